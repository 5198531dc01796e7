// csv.h -- the spreadsheet CSV form (RFC 4180): a database or an
// appointment book written as CSV, and CSV read into a new database.
#ifndef CSV_H
#define CSV_H

#include <cstdio>

#include "csv/csvwrite.h"
#include "gdb/fatal.h"
#include "gdb/gdb.h"
#include "import/import.h"

// Spreadsheet CSV: a heading row of the data fields' names, then every
// data record as one row, notes in their note field's column, written as
// Form says.
void OutputCsv(Gdb *pDb, const CsvFormat &Form, FILE *pOut);

// Writes a heading row and one line per data record to pOut, with Form's
// separator and texts in its encoding.  Like ExportIcs, it writes nothing
// when a record is damaged or a text has no code in the encoding.
void ExportAdbCsv(Gdb *pDb, const CsvFormat &Form, FILE *pOut, const MsgReport *pReport);

// Writes the complete new database into *pNew, as ImportCdf does, from the
// CSV records of pIn after its heading row.  Every faulty value is named;
// nothing is written while one is found.
void ImportCsv(Gdb *pDb, FILE *pIn, NewDbFile *pNew, const ImportOpts &Opts,
               MsgReport *pReport);

#endif
