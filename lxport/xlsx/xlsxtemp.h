// xlsxtemp.h -- the scratch files of the workbook form (a workbook being
// made, a workbook read from a pipe): in $TMPDIR, and under no name that
// a run ended by kill -9 could leave behind.
#ifndef XLSXTEMP_H
#define XLSXTEMP_H

// The folder scratch files go in: $TMPDIR, else /tmp.
const char *GetTempFolder();

// Creates a file in pFolder, open for reading and writing, that has no
// name: an unnamed file where the folder's file system makes them, else
// one removed as soon as it is made, every signal held in between.
// Returns its descriptor; a failure ends the run with "Open file failed
// for" the folder and the system's reason.
int OpenUnnamedFile(const char *pFolder);

#endif
