// xlsxtemp.cpp -- scratch files that no name reaches.
#include "xlsx/xlsxtemp.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "gdb/fatal.h"

const char *GetTempFolder()
{
    const char *pDir = getenv("TMPDIR");
    return pDir && *pDir ? pDir : "/tmp";
}

// A file system without unnamed files, or a kernel that does not know
// them, refuses one with one of these.
static bool IsNoUnnamedFile(int Err)
{
    return Err == EOPNOTSUPP || Err == EISDIR || Err == EINVAL;
}

// Only kill -9 can come between the named file's creation and its
// removal.
static int OpenUnnamedFile(const char *pFolder)
{
#ifdef O_TMPFILE
    int Fd = open(pFolder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (Fd >= 0)
        return Fd;
    if (!IsNoUnnamedFile(errno))
        FatalSys(AboutNone, errno, "Open file failed for %s", pFolder);
#endif
    std::string Templ = std::string(pFolder) + "/.lxport-XXXXXX";
    sigset_t All, Old;
    sigfillset(&All);
    sigprocmask(SIG_BLOCK, &All, &Old);
    int NamedFd = mkostemp(&Templ[0], O_CLOEXEC);
    int Err = errno;
    if (NamedFd >= 0)
        unlink(Templ.c_str());
    sigprocmask(SIG_SETMASK, &Old, nullptr);
    if (NamedFd < 0)
        FatalSys(AboutNone, Err, "Open file failed for %s", pFolder);
    return NamedFd;
}

FILE *OpenScratchFile()
{
    const char *pFolder = GetTempFolder();
    int Fd = OpenUnnamedFile(pFolder);
    FILE *f = fdopen(Fd, "w+b");
    if (!f) {
        int Err = errno;
        close(Fd);
        FatalSys(AboutNone, Err, "Open file failed for %s", pFolder);
    }
    return f;
}
