// export.h -- what lxport writes on standard output about a database: the
// structure report, the category list, every data record as one
// comma-delimited line, and the notes listing.  Uses the gdb and values
// layers.
#ifndef EXPORT_H
#define EXPORT_H

#include <cstdint>
#include <vector>

#include "gdb/gdb.h"

// The field definitions, one line each, and then the category list.
void ShowFieldDefs(const Gdb *pDb);
void ShowCategories(Gdb *pDb);

// Every data record as one line; with NotesOpt, each line starts with
// "D " and the record's note follows as "N " lines.
void OutputData(Gdb *pDb, bool NotesOpt);
void ShowDataFields(Gdb *pDb, const std::vector<uint8_t> &Dat, bool NotesOpt);

#endif
