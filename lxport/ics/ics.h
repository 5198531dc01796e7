// ics.h -- the iCalendar form (RFC 5545): an appointment book written as
// one calendar, and a calendar read into a new book with the chains and
// tables the application keeps.  The ics layer uses the book's layout
// (book/), the gdb reader and its safe output; the export needs no
// library, the import (icsread.cpp, bookwrite.cpp) needs libical and is
// reached through forms.h.
#ifndef ICS_H
#define ICS_H

#include <cstdio>
#include <string>

#include "gdb/fatal.h"
#include "gdb/gdb.h"

// Writes the calendar of the book to pOut: a VEVENT or VTODO per item in
// number order.  UIDs are made of IcsUidPrefix and the record number.
// A repeat whose meaning is not known is left without its
// RRULE, kept whole in X-HP100LX-REPEAT and named in a warning through
// *pReport.  Every record is decoded before anything is written, so
// a damaged record leaves pOut as it was; then items are written one at a
// time.
void ExportIcs(Gdb *pDb, FILE *pOut, const MsgReport *pReport);

// What the UID of each item begins with, the record number following:
// it names the item, whatever the book's file is called.
extern const char IcsUidPrefix[];

// The record number a UID of lxport's names: one of IcsUidPrefix, or of
// the older form that put the file's name between prefix and number;
// -1 for any other UID.
int GetUidRecordNumber(const std::string &Uid);

// What the import is asked for.
struct IcsImportOpts {
    bool ReplaceOpt = false;   // the calendar's items replace the book's own
    bool StrictOpt = false;    // what a book cannot hold refuses the import
    const char *pZone = nullptr;   // wall clock of zoned times; null: the host's
    MsgReport *pReport = nullptr;  // the run's, for warnings and the new book's check
};

// Writes OutName: the book pDb with the items of the calendar read from
// pIn after its own items, or in their place with ReplaceOpt.  Without
// ReplaceOpt, an item whose UID names a record of the book of its kind
// takes that record's place instead (a sync).  What the book cannot hold of an item is named in a
// warning, or with StrictOpt ends the run; OutName is then left as it was.
void ImportIcs(Gdb *pDb, FILE *pIn, const char *OutName, const IcsImportOpts &Opts);

// The zone named Zone is known to libical; true also for null (the
// host's zone).
bool IsKnownIcsZone(const char *pZone);

#endif
