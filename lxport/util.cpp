// util.cpp -- the option flags, the fatal-error exit and small services.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "lxport.h"

int16_t StructOpt;
int16_t NotesOpt;
int16_t ExportOpt;
int16_t ImportOpt;

void Fatal(const char *Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    fputs("Fatal error: ", stderr);
    vfprintf(stderr, Fmt, Args);
    fputs("\n", stderr);
    va_end(Args);
#ifdef LXPORT_FATAL_THROWS
    // Unwinds to whoever catches FatalExit, so the process lives on.
    throw FatalExit{};
#else
    exit(255);
#endif
}

void StrLower(char *pString)
{
    for (; *pString; pString++)
        if (*pString >= 'A' && *pString <= 'Z')
            *pString = static_cast<char>(*pString - 'A' + 'a');
}

void CheckStdout()
{
    // ferror recalls an earlier failed write; fflush forces out what is still buffered, so a full
    // disk shows here instead of going unnoticed at exit.
    if (ferror(stdout) || fflush(stdout) != 0)
        Fatal("error writing standard output");
}
