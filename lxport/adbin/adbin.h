// adbin.h -- an iCalendar calendar written into a new appointment book:
// the book's structure and settings, the calendar's items, and the chains
// and tables the application keeps.  The adbin layer sits above adb and
// import: it reads the book through the gdb reader and the book's layout
// (adb/adbitem.h), writes through the import's safe output, and only
// run.cpp uses it.
#ifndef ADBIN_H
#define ADBIN_H

#include <cstdio>

#include "gdb/fatal.h"
#include "gdb/gdb.h"

// What the import is asked for.
struct IcsImportOpts {
    bool ReplaceOpt = false;   // the calendar's items replace the book's own
    bool StrictOpt = false;    // what a book cannot hold refuses the import
    const char *pZone = nullptr;   // wall clock of zoned times; null: the host's
    MsgReport *pReport = nullptr;  // the run's, for warnings and the new book's check
};

// True when this lxport reads iCalendar (it was built with libical).
bool CanReadIcs();

// Writes OutName: the book pDb, named pDbName, with the items of the
// calendar read from pIn after its own items, or in their place with
// ReplaceOpt.  What the book cannot hold of an item is named in a
// warning, or with StrictOpt ends the run; OutName is then left as it was.
void ImportIcs(Gdb *pDb, const char *pDbName, FILE *pIn, const char *OutName,
               const IcsImportOpts &Opts);

// The zone named Zone is known; true also for null (the host's zone).
bool IsKnownZone(const char *pZone);

#endif
