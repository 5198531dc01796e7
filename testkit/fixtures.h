// fixtures.h -- the fixed inputs of the fuzz targets, which the
// replayed crash inputs need as well.
#ifndef FIXTURES_H
#define FIXTURES_H

#include <string>

#include "gdbbuild.h"

// A small database with a field of every type, a category list, a note
// and two data records: the source that the import target imports into.
Bytes EveryTypeDb(const GdbOptions &Opts = GdbOptions());

// What the database target imports into a database that opened: a line
// that gives every field its default, then one that gives the first
// column a text of two categories.
extern const std::string ImportIntoLines;

// The password of the protected seeds, which the targets give with
// --password: EveryTypeDb and EveryKindAdb protected with it
// (ProtectGdb) are seeds of the database target and the sources of the
// import target's protected runs.
extern const std::string FuzzPassword;

#endif
