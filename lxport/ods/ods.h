// ods.h -- the OpenDocument spreadsheet form: a database or an
// appointment book written as an .ods of one sheet, and the first sheet
// of an .ods (or, as its content shows, an .xlsx) read into a new
// database.  The layer uses gdb, values, import, book and the workbook
// layer's archive reader; only formslib.cpp uses it.
#ifndef ODS_H
#define ODS_H

#include <cstdio>

#include "gdb/fatal.h"
#include "gdb/gdb.h"

struct NewDbFile;

// Writes the spreadsheet of pDb, named after pDbName's file, to standard
// output: with IsBook the book's items, else the records, each cell typed
// by its column (warnings through *pReport).  It is made whole in an
// unnamed temporary file first, so a fault leaves standard output empty.
void ExportOds(Gdb *pDb, const char *pDbName, bool IsBook, const MsgReport *pReport);

// Imports the first sheet of pIn into *pNew as ImportXlsx does: an
// OpenDocument spreadsheet here, a workbook by ImportXlsx.  Other files
// (an .xls, a Numbers document) are refused, naming the formats read.
void ImportSpreadsheet(Gdb *pDb, FILE *pIn, NewDbFile *pNew, bool ReplaceOpt,
                       MsgReport *pReport);

#endif
