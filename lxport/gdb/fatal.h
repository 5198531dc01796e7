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

// How a message reaches standard error: the command line's form, the
// files a message may concern, and the context the step under way gives
// its messages.  The run owns it; a step that owns a context sets it
// while it runs and clears it after, so that an error ending the run
// inside the step is reported with it.
struct MsgReport {
    bool UnixOpt = false;
    const char *pNames[AboutNone] = {};  // by About, as the user named them; null: none
    // The line of the import's input where the record being read starts
    // (the comma-delimited record's number); 0: none.
    size_t Line = 0;
    // While a new file is checked: the start of every fatal message,
    // which then concerns the output; null: none.
    const char *pCheckMsg = nullptr;
};

// Writes the fatal error to standard error.  The old form: "Fatal error: "
// and the message.  The Unix form: the program, the file concerned as the
// user named it, and the system's reason where a system call failed,
// else the message.  Allocates nothing: memory may have run out.
void ReportFatal(const MsgReport &Report, const FatalExit &Exit);

// Writes a warning about the file About to standard error, and the run
// goes on.  The old form: "Warning: ", the message and a full stop.  The
// Unix form as an error of that file, the record's line when the input's
// record is being read, then "warning: " and the message.
void Warn(const MsgReport *pReport, int About, const char *Fmt, ...)
    __attribute__((format(printf, 3, 4)));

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

// Ends the run with "error writing standard output" once a write to pOut
// has failed.
void CheckOutput(FILE *pOut);

#endif
