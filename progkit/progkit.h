// progkit.h -- what lxport and memosplit share as programs: which form
// their command line is of, standard descriptors held at the start, the
// last check of standard output, and the version text.
#ifndef PROGKIT_H
#define PROGKIT_H

// True when an argument begins with a dash: the command line is of the
// Unix form.  A lone "-" counts only when LoneDashCounts; otherwise it is
// a name in both forms.
bool IsUnixForm(int argc, char **argv, bool LoneDashCounts);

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

// The version text of --version: the program, its version, the licence.
void ShowVersion(const char *pProgram, const char *pVersion);

#endif
