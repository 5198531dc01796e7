// fatal.h -- how lxport reports an error that ends a run, and a warning,
// in the form its command line has; the ending itself is common/fatal.h.
#ifndef FATAL_H
#define FATAL_H

#include <cstdio>

#include "common/fatal.h"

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


// Ends the run with a fatal error once a write to standard output failed.
void CheckStdout();

// Ends the run with "error writing standard output" once a write to pOut
// has failed.
void CheckOutput(FILE *pOut);

#endif
