// cdf.h -- the comma-delimited form: the structure report, the category
// list, every data record as one comma-delimited line, the notes listing,
// and comma-delimited lines read into a new database.  Each export writes
// to the stream it is given and holds no more than one record and one
// note at a time.  Uses the gdb, values and import layers.
#ifndef CDF_H
#define CDF_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gdb/gdb.h"
#include "import/import.h"

// The field definitions, one line each, and then the category list.
void ShowFieldDefs(const Gdb *pDb, FILE *pOut);
void ShowCategories(Gdb *pDb, FILE *pOut);

// Every data record as one line; with NotesOpt, each line starts with
// "D " and the record's note follows as "N " lines.  With Utf8Opt the
// texts are written in UTF-8 instead of the stored code page 850.
void OutputData(Gdb *pDb, bool NotesOpt, bool Utf8Opt, FILE *pOut);

// Writes the complete new database into *pNew, which CreateNewDb made:
// the source's records and one data record per comma-delimited line of
// InCDF, and gives it the output's name; on any failure a file of that
// name is left as it was, and the caller discards *pNew.  Messages go
// through *pReport, which the import gives the record it reads.
void ImportCdf(Gdb *pDb, FILE *InCDF, NewDbFile *pNew, const ImportOpts &Opts,
               MsgReport *pReport);

#endif
