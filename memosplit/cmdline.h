// cmdline.h -- memosplit's two command lines, the old form and the Unix
// form, read into the job the splitter does; the texts they show.
#ifndef MEMOSPLIT_CMDLINE_H
#define MEMOSPLIT_CMDLINE_H

#include <cstddef>

#include "common/progkit.h"

// What the command line asks for.
struct SplitJob {
    const char *pInName;        // "-" in the Unix form: standard input
    const char *pListName;
    const char *pDir;           // where the note files and a relative list go
    bool UnixOpt;               // messages as the Unix form gives them
    bool QuietOpt;              // nothing on standard output
};

// True when the command line is of the Unix form: an argument begins
// with a dash and goes on.
bool IsMemosplitUnixForm(int argc, char **argv);

// Reads the old form, two names, into *pJob.  Returns -1 when the run is
// to go on, else 1 after the usage text on standard output.
int ReadOldArgs(int argc, char **argv, SplitJob *pJob);

// Reads the Unix form into *pJob.  Returns -1 when the run is to go on,
// else the status to end with: 0 after the help or the version, 2 after
// a usage error, reported on standard error.
int ReadUnixArgs(int argc, char **argv, SplitJob *pJob);

// The Unix form's options, *pCnt of them: those its help lists.
const ProgOpt *GetMemosplitOptions(size_t *pCnt);

// The old form's first line, which its runs begin with.
void ShowBanner();

#endif
