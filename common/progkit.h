// progkit.h -- what lxport and memosplit share as programs: which form
// their command line is of, the table their Unix form's options are read
// from, standard descriptors held at the start, the last check of
// standard output, the same-file test, and the version text.
#ifndef PROGKIT_H
#define PROGKIT_H

#include <cstddef>
#include <sys/stat.h>

// True when an argument begins with a dash: the command line is of the
// Unix form.  A lone "-" counts only when LoneDashCounts; otherwise it is
// a name in both forms.
bool IsUnixForm(int argc, char **argv, bool LoneDashCounts);

// One option of the Unix form, a row of a program's table of them.
struct ProgOpt {
    const char *pName;      // after "--"; null: a letter alone
    char Letter;            // after "-"; 0: a long name alone
    bool TakesValue;        // long: after "=", which must be there
    int Id;                 // what the option stands for, in the program's terms
};

// The option of the OptCnt at pOpts that pArg, "--" and more, names whole:
// "--name" for one without a value, "--name=value" for one with, the
// value then at *ppValue.  Null for none: a name is never shortened.
const ProgOpt *FindLongOpt(const ProgOpt *pOpts, size_t OptCnt, const char *pArg,
                           const char **ppValue);

// The option of the OptCnt at pOpts with the letter Letter; null for none.
const ProgOpt *FindShortOpt(const ProgOpt *pOpts, size_t OptCnt, char Letter);

// Gives each standard descriptor that was closed when the program started
// to /dev/null, read-only: otherwise the next file opened would take its
// number, and messages meant for the terminal would land in it.  A write
// there still fails and is reported.  Ends the process with status 127
// when /dev/null cannot take the descriptor.
void HoldStdDescriptors();

// Flushes standard output.  Returns 0 when everything written to it has
// gone out; else the system's error number when the flush failed and the
// system gave one, or -1: an earlier write failed, or the flush without
// a reason.
int FlushStdout();

// True when A and B describe one file, under whatever names or links.
bool IsSameFile(const struct stat &A, const struct stat &B);

// The version text of --version: the program, its version, the licence.
void ShowVersion(const char *pProgram, const char *pVersion);

#endif
