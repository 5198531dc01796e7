// fatal.h -- how every part of lxport ends a run on an error, and the
// small services that go with it.  Includes nothing of lxport's own.
#ifndef FATAL_H
#define FATAL_H

#include <cerrno>
#include <cstdarg>
#include <new>
#include <string>
#include <vector>

// The file a fatal error concerns, which a message in the Unix form names.
enum {
    AboutDb = 0,         // the database named first
    AboutInput = 1,      // the import's text input
    AboutOutput = 2,     // the import's new database
    AboutNone = 3        // no file: standard output, memory
};

// A message about one line of the file a fatal error concerns.
struct LineMsg {
    size_t Line;
    std::string Msg;
};

// What a fatal error carries up to the run function: the formatted
// message, without "Fatal error: " and without a line end, the file it
// concerns, and the errno of a system call that failed (0: none).  An
// input found faulty in many places carries the first fault here, the
// others in More and the count of those not listed in MoreCnt.
struct FatalExit {
    std::string Msg;
    int About = AboutDb;
    int SysErr = 0;
    size_t Line = 0;         // the line of the file it concerns; 0: none
    std::vector<LineMsg> More;
    size_t MoreCnt = 0;
};

// Formats the message and ends the run: it throws FatalExit, which the
// run function catches to report the message and return its status.  The
// stack unwinds on the way, so every file the run holds is closed.  Fatal
// concerns the database; FatalAbout names the file; FatalSys also keeps
// the reason the system gave.
[[noreturn]] void Fatal(const char *Fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void FatalAbout(int About, const char *Fmt, ...)
    __attribute__((format(printf, 2, 3)));
[[noreturn]] void FatalSys(int About, int SysErr, const char *Fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Concerns line Line of the import's input.
[[noreturn]] void FatalLine(size_t Line, const char *Fmt, ...) __attribute__((format(printf, 2, 3)));

// Runs Step, which allocates; when memory runs out the run ends with
// fatal Msg instead.
template <typename Step> void AllocOrFatal(const char *Msg, Step Alloc)
{
    try {
        Alloc();
    } catch (const std::bad_alloc &) {
        FatalAbout(AboutNone, "%s", Msg);
    }
}

// The text of a printf format and its arguments, of any length: a
// message may quote a text of any length from the input.
std::string FormatText(const char *Fmt, va_list Args) __attribute__((format(printf, 1, 0)));

// Ends the run with a fatal error once a write to standard output failed.
void CheckStdout();

#endif
