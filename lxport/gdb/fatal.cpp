// fatal.cpp -- the fatal-error exit and small services.
#include "fatal.h"

#include <cstdarg>
#include <cstdio>

#include "memreserve.h"
#include "progkit.h"

std::string FormatText(const char *Fmt, va_list Args)
{
    va_list Again;
    va_copy(Again, Args);
    int Len = vsnprintf(nullptr, 0, Fmt, Args);
    std::string Text;
    if (Len > 0) {
        Text.resize(size_t(Len) + 1);
        vsnprintf(&Text[0], Text.size(), Fmt, Again);
        Text.resize(size_t(Len));
    }
    va_end(Again);
    return Text;
}

// Formats the message into a FatalExit.  The run is ending: the memory
// set aside for that is given back first.  A system call that found no
// memory ends the run as any allocation that fails does.
__attribute__((format(printf, 3, 0)))
static FatalExit MakeFatal(int About, int SysErr, const char *Fmt, va_list Args)
{
    FreeMemoryReserve();
    FatalExit Exit;
    if (SysErr == ENOMEM) {
        Exit.About = AboutNone;
        Exit.Msg = "Out of memory";
        return Exit;
    }
    Exit.About = About;
    Exit.SysErr = SysErr;
    Exit.Msg = FormatText(Fmt, Args);
    return Exit;
}

void Fatal(const char *Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    FatalExit Exit = MakeFatal(AboutDb, 0, Fmt, Args);
    va_end(Args);
    throw Exit;
}

void FatalAbout(int About, const char *Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    FatalExit Exit = MakeFatal(About, 0, Fmt, Args);
    va_end(Args);
    throw Exit;
}

void FatalSys(int About, int SysErr, const char *Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    FatalExit Exit = MakeFatal(About, SysErr, Fmt, Args);
    va_end(Args);
    throw Exit;
}

void FatalLine(size_t Line, const char *Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    FatalExit Exit = MakeFatal(AboutInput, 0, Fmt, Args);
    va_end(Args);
    Exit.Line = Line;
    throw Exit;
}

void CheckStdout()
{
    int Err = FlushStdout();
    if (Err > 0)
        FatalSys(AboutNone, Err, "error writing standard output");
    if (Err)
        FatalAbout(AboutNone, "error writing standard output");
}
