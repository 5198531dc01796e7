// export.h -- what lxport writes about a database: the structure report,
// the category list, every data record as one comma-delimited line, the
// notes listing, and spreadsheet CSV.  Each writes to the stream it is
// given and holds no more than one record and one note at a time.  Uses
// the gdb and values layers.
#ifndef EXPORT_H
#define EXPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "export/csvwrite.h"
#include "gdb/gdb.h"

// The field definitions, one line each, and then the category list.
void ShowFieldDefs(const Gdb *pDb, FILE *pOut);
void ShowCategories(Gdb *pDb, FILE *pOut);

// Every data record as one line; with NotesOpt, each line starts with
// "D " and the record's note follows as "N " lines.  With Utf8Opt the
// texts are written in UTF-8 instead of the stored code page 850.
void OutputData(Gdb *pDb, bool NotesOpt, bool Utf8Opt, FILE *pOut);

// Spreadsheet CSV: a heading row of the data fields' names, then every
// data record as one row, notes in their note field's column, written as
// Form says.
void OutputCsv(Gdb *pDb, const CsvFormat &Form, FILE *pOut);

// A data record read for its spreadsheet cells, one value per data field
// (pDb->DataFlds) in column order, for any writer of rows.  The note last
// fetched is kept, so that cells naming one note fetch it once.
struct RecordCells {
    std::vector<uint8_t> Dat;      // the record, header included
    std::vector<uint8_t> Note;     // note NoteNum, header included
    int NoteNum = -1;              // -1: none fetched yet
    bool HasNote = false;          // NoteNum names a note, held in Note
    std::string Text;
};

// Reads data record Nbr into *pCells, and fetches every note its cells
// name, so that a damaged note ends the run before any cell of the row is
// written.  False when no record has that number.
bool ReadRecordCells(Gdb *pDb, int16_t Nbr, RecordCells *pCells);

// The text of cell k in the CSV form, in stored bytes: *pp and *pCnt,
// valid until the next call.  A note field's text is its note's.
void GetCellText(Gdb *pDb, size_t k, RecordCells *pCells, const char **pp, size_t *pCnt);

// Ends the run with "error writing standard output" once a write to pOut
// has failed.
void CheckOutput(FILE *pOut);

#endif
