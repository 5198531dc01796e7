// everytype.h -- a small database with a field of every type, a category
// list, a note and two data records; the fixed source database of the
// import fuzz target and of the replayed import inputs.
#ifndef EVERYTYPE_H
#define EVERYTYPE_H

#include "gdbbuild.h"

Bytes EveryTypeDb(const GdbOptions &Opts = GdbOptions());

#endif
