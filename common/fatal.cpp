// fatal.cpp -- the fatal-error exit.
#include "common/fatal.h"

#include <cstdio>

#include "common/memreserve.h"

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

FatalExit FatalPlace(int About, int SysErr, size_t Line, int Tail)
{
    FatalExit Exit;
    Exit.About = About;
    Exit.SysErr = SysErr;
    Exit.Line = Line;
    Exit.Tail = Tail;
    return Exit;
}

// The run is ending: the memory set aside for that is given back before
// the message is formatted.  A system call that found no memory ends the
// run as any allocation that fails does.
void ThrowFatal(FatalExit Exit, const char *Fmt, ...)
{
    FreeMemoryReserve();
    if (Exit.SysErr == ENOMEM) {
        Exit = FatalPlace(AboutNone, 0, 0, TailNone);
        Exit.Msg = "Out of memory";
        throw Exit;
    }
    va_list Args;
    va_start(Args, Fmt);
    Exit.Msg = FormatText(Fmt, Args);
    va_end(Args);
    throw Exit;
}
