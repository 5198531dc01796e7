// zipstream.h -- minizip's file functions over a stdio stream that the
// caller opened and closes: a workbook is read from and written to
// streams, never opened by its name.
#ifndef ZIPSTREAM_H
#define ZIPSTREAM_H

#include <cstdio>

#include <ioapi.h>

// Fills *pFuncs so that minizip reads, writes and seeks f, for zipOpen2_64
// or unzOpen2_64 with any file name; its close leaves f open.
void SetZipStream(zlib_filefunc64_def *pFuncs, FILE *f);

#endif
