// xlsx.h -- the workbook form: a database or an appointment book written
// as an Office Open XML workbook, and a workbook's first worksheet read
// into a new database.  The layer uses gdb, values, export, import and
// adb; only run.cpp uses it.
#ifndef XLSX_H
#define XLSX_H

#include <cstdio>

#include "gdb/fatal.h"
#include "gdb/gdb.h"

struct NewDbFile;

// Writes a workbook of one sheet, named after pDbName's file, to standard
// output: the heading row of the CSV export, then one row per data
// record with each cell typed by its field.  The workbook is made whole
// in a temporary file first, so a fault leaves standard output empty.
void ExportXlsx(Gdb *pDb, const char *pDbName);
// The same for an appointment book, with the columns of its CSV export;
// warnings go through *pReport.
void ExportAdbXlsx(Gdb *pDb, const char *pDbName, const MsgReport *pReport);

// Imports the first worksheet of the workbook pIn into the new database
// *pNew, which CreateNewDb made, as the CSV import does with its rows;
// with ReplaceOpt its rows replace the database's records.  The caller
// discards *pNew on every way out.  Messages go through *pReport, which
// the import gives the row it reads.
void ImportXlsx(Gdb *pDb, FILE *pIn, NewDbFile *pNew, bool ReplaceOpt, MsgReport *pReport);

#endif
