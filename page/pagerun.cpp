// pagerun.cpp -- lxport in the page: the run of a command line on files
// the page has put in the module's memory file system, its standard
// output and standard error caught in files that the page reads after it.
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include <emscripten/emscripten.h>

#include "run.h"

// Written to files, the streams go out in blocks as large as the native
// program's (main.cpp); the buffers live as long as the streams.
static char OutBuf[1 << 16];
static char ErrBuf[1 << 12];

// Runs lxport in the current folder on the ArgCnt arguments at pArgs, each
// ended by a NUL, the program's name first, as main would; standard output
// goes to pOutName and standard error to pErrName, each written anew.
// Returns the exit status, or 127 when a stream cannot be redirected.
extern "C" EMSCRIPTEN_KEEPALIVE int RunPageLxport(char *pArgs, int ArgCnt, const char *pOutName,
                                                  const char *pErrName)
{
    // The module starts with a umask of 0777, which would leave a new
    // database with no permissions at all; this is the usual one.
    umask(022);
    std::vector<char *> Argv;
    for (int i = 0; i < ArgCnt; i++) {
        Argv.push_back(pArgs);
        pArgs += strlen(pArgs) + 1;
    }
    Argv.push_back(nullptr);
    if (!freopen(pOutName, "wb", stdout) || !freopen(pErrName, "wb", stderr))
        return 127;
    setvbuf(stdout, OutBuf, _IOFBF, sizeof OutBuf);
    setvbuf(stderr, ErrBuf, _IOLBF, sizeof ErrBuf);
    int Status = RunLxport(ArgCnt, Argv.data());
    fflush(stdout);
    fflush(stderr);
    return Status;
}
