// export.h -- what lxport writes on standard output about a database: the
// structure report, the category list, every data record as one
// comma-delimited line, and the notes listing.  Uses the gdb and values
// layers.
#ifndef EXPORT_H
#define EXPORT_H

#include <cstdint>
#include <vector>

#include "export/csvwrite.h"
#include "gdb/gdb.h"

// The field definitions, one line each, and then the category list.
void ShowFieldDefs(const Gdb *pDb);
void ShowCategories(Gdb *pDb);

// Every data record as one line; with NotesOpt, each line starts with
// "D " and the record's note follows as "N " lines.  With Utf8Opt the
// texts are written in UTF-8 instead of the stored code page 850.
void OutputData(Gdb *pDb, bool NotesOpt, bool Utf8Opt = false);
void ShowDataFields(Gdb *pDb, const std::vector<uint8_t> &Dat, bool NotesOpt, bool Utf8Opt);

// Spreadsheet CSV: a heading row of the data fields' names, then every
// data record as one row, notes in their note field's column, written as
// Form says.
void OutputCsv(Gdb *pDb, const CsvFormat &Form);

#endif
