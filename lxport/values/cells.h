// cells.h -- a database's records as cells of a sheet, for any writer of
// rows (CSV, workbooks): each data field's text as the CSV form gives it,
// a note field's its note's; and the names of the category list.
#ifndef CELLS_H
#define CELLS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gdb/gdb.h"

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

// The names of the category list, category record 0; false when the
// database has none.
bool GetCategoryNames(Gdb *pDb, std::vector<std::string> *pNames);

// The values a column's drop-down offers, for any writer of sheets: a
// category column's names of the category list, in UTF-8 (not Strict:
// other names are taken too), and a radio column's, every value the
// import takes by number: each button's, and 0 (or the empty cell) for
// none (Strict).
struct ColumnList {
    size_t Col;
    std::vector<std::string> Values;
    bool Strict;
};
std::vector<ColumnList> GetColumnLists(Gdb *pDb);

#endif
