// fatal.h -- how a program ends a run on an error: the message and what
// it concerns are thrown up to the run function, which reports them in
// its own form, and the stack unwinds on the way, so every file the run
// holds is closed.  The report itself is the program's.
#ifndef COMMON_FATAL_H
#define COMMON_FATAL_H

#include <cerrno>
#include <cstdarg>
#include <new>
#include <string>
#include <vector>

// The file a fatal error concerns, which the program's report of it may
// name: lxport's files by their place on its command line.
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

// What a message about the comma-delimited record being read ends with:
// " in record N" or " in line N", N the record's line (MsgReport).
enum {
    TailNone = 0,
    TailRecord = 1,
    TailLine = 2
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
    int Tail = TailNone;     // what the report adds after Msg
    std::vector<LineMsg> More;
    size_t MoreCnt = 0;
};

// What a fatal error concerns, before its message is formatted.
FatalExit FatalPlace(int About, int SysErr, size_t Line, int Tail);

// Formats the message into Exit and ends the run: it throws Exit, which
// the run function catches to report the message and return its status.
// The stack unwinds on the way, so every file the run holds is closed.
[[noreturn]] void ThrowFatal(FatalExit Exit, const char *Fmt, ...)
    __attribute__((format(printf, 2, 3)));

// The ways to end a run, each a ThrowFatal: Fatal concerns the database;
// FatalAbout names the file; FatalSys also keeps the reason the system
// gave; FatalLine concerns line Line of the import's input.
// FatalInRecord and FatalInLine concern the comma-delimited record being
// read, which the report names after the message.
#define Fatal(...) ThrowFatal(FatalPlace(AboutDb, 0, 0, TailNone), __VA_ARGS__)
#define FatalAbout(About, ...) ThrowFatal(FatalPlace(About, 0, 0, TailNone), __VA_ARGS__)
#define FatalSys(About, SysErr, ...) ThrowFatal(FatalPlace(About, SysErr, 0, TailNone), __VA_ARGS__)
#define FatalLine(Line, ...) ThrowFatal(FatalPlace(AboutInput, 0, Line, TailNone), __VA_ARGS__)
#define FatalInRecord(...) ThrowFatal(FatalPlace(AboutInput, 0, 0, TailRecord), __VA_ARGS__)
#define FatalInLine(...) ThrowFatal(FatalPlace(AboutInput, 0, 0, TailLine), __VA_ARGS__)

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

#endif
