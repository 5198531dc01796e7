// fatal.cpp -- the fatal-error exit and small services.
#include "fatal.h"

#include <cstdarg>
#include <cstdio>

void Fatal(const char *Fmt, ...)
{
    // A message may quote a text of any length from the input.
    va_list Args, Again;
    va_start(Args, Fmt);
    va_copy(Again, Args);
    int Len = vsnprintf(nullptr, 0, Fmt, Args);
    va_end(Args);
    FatalExit Exit;
    if (Len > 0) {
        Exit.Msg.resize(size_t(Len) + 1);
        vsnprintf(&Exit.Msg[0], Exit.Msg.size(), Fmt, Again);
        Exit.Msg.resize(size_t(Len));
    }
    va_end(Again);
    throw Exit;
}

void StrLower(char *pString)
{
    for (; *pString; pString++)
        if (*pString >= 'A' && *pString <= 'Z')
            *pString = static_cast<char>(*pString - 'A' + 'a');
}

void CheckStdout()
{
    if (ferror(stdout) || fflush(stdout) != 0)
        Fatal("error writing standard output");
}
