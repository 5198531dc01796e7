// fatal.h -- how every part of lxport ends a run on an error, and the
// small services that go with it.  Includes nothing of lxport's own.
#ifndef FATAL_H
#define FATAL_H

#include <new>
#include <string>

// What a fatal error carries up to the run function: the formatted
// message, without "Fatal error: " and without a line end.
struct FatalExit {
    std::string Msg;
};

// Formats the message and ends the run: it throws FatalExit, which the
// run function catches to report the message and return status 255.
// The stack unwinds on the way, so every file the run holds is closed.
[[noreturn]] void Fatal(const char *Fmt, ...) __attribute__((format(printf, 1, 2)));

// Runs Step, which allocates; when memory runs out the run ends with
// fatal Msg instead.
template <typename Step> void AllocOrFatal(const char *Msg, Step Alloc)
{
    try {
        Alloc();
    } catch (const std::bad_alloc &) {
        Fatal("%s", Msg);
    }
}

// Lowers the letters A to Z of pString in place; every other byte stays.
void StrLower(char *pString);

// Ends the run with a fatal error once a write to standard output failed.
void CheckStdout();

#endif
