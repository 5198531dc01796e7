// xlsxtemp.h -- the scratch files of the workbook form (the parts of a
// workbook being made, a workbook read from a pipe): in $TMPDIR, and
// under no name that a run ended by kill -9 could leave behind.
#ifndef XLSXTEMP_H
#define XLSXTEMP_H

#include <cstdio>

// The folder scratch files go in: $TMPDIR, else /tmp.
const char *GetTempFolder();

// Creates a file in the scratch folder, open to write and read back,
// that has no name: an unnamed file where the folder's file system makes
// them, else one named .lxport-XXXXXX and removed as soon as it is made,
// every signal held in between.  The caller closes it.  A failure ends
// the run with "Open file failed for" the folder and the system's reason.
FILE *OpenScratchFile();

#endif
