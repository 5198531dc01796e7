// importsteps.h -- the import's inner steps, which only import/ calls:
// reading the CSV heading and records, the comma-delimited lines, the
// category list and the data records made of them.
#ifndef IMPORTSTEPS_H
#define IMPORTSTEPS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "import.h"

// What a CSV column feeds when it feeds no data field.
enum {
    NoHeadingCol = -1,       // its heading is empty: its values must be too
    FaultyHeadingCol = -2    // its heading is a fault: its values are not read
};

// Reads the heading row and matches each name to a data field; an empty
// name takes no field, and the values under it must be empty.  A name
// that matches none, or a field named twice, is a fault whose message
// lists the fields.  Returns false when the input holds no row.
bool ReadCsvHeading(const Gdb *pDb, CsvInput *pIn, int Encoding, CsvColumns *pCols,
                    InputFaults *pFaults);
// Reads the next CSV record into the values of pDataArray; a note
// field's text goes into its Str, for the caller to make a note of.
// Returns 1 for a record, 0 at the end of the data; *pLine is the line
// where the record starts.  A value that is no value of its field is a
// fault named by its line and column; a fault of the CSV itself ends the
// run, with the faults found before it.
int16_t ImportCsvRecord(const Gdb *pDb, CsvInput *pIn, CsvColumns *pCols, FieldData *pDataArray,
                        size_t *pLine, InputFaults *pFaults);

// The texts of one comma-delimited record, read as UTF-8, in code page
// 850; a text that cannot be stored so ends the run, a fault of the
// record being read.
void ConvertUtf8Texts(const Gdb *pDb, FieldData *pDataArray);
// True when a text of the comma-delimited record holds bytes beyond ASCII
// and is UTF-8 all the same: a file in UTF-8 read as code page 850.
bool HasUtf8Texts(const Gdb *pDb, const FieldData *pDataArray);

// Reads the next line of InFile into *pLine, a buffer the caller keeps
// for every record, and fills DataFldCnt values of pDataArray from it.
// Returns 1 for a record, 0 at the end of the data: the end of the file
// or a line that is blank once trailing spaces are gone.  A fault ends
// the run, a fault of the record being read.
int16_t ImportRecord(const Gdb *pDb, FILE *InFile, std::string *pLine, FieldData *pDataArray);

// Adds the names of a category text that the held category record lacks.
// pCatRec holds the whole record, or is empty when there is none; the
// text itself is never changed.  What it leaves out is warned of
// through *pReport.
void CheckCategories(const FieldData *pFieldData, std::vector<uint8_t> *pCatRec,
                     const MsgReport *pReport);

// Makes the data record numbered RecNo in *pRec, whole; the texts of
// pDataArray are released once copied.  Returns false, *pRec unfinished,
// when the texts do not fit in a record.
bool MakeDataRecord(const Gdb *pDb, uint16_t RecNo, FieldData *pDataArray,
                    std::vector<uint8_t> *pCatRec, std::vector<uint8_t> *pRec,
                    const MsgReport *pReport);
// The first data field whose bytes overlap those of a note field, and
// that note field, as indexes into DataFlds; false when none does.
bool FindNoteOverlap(const Gdb *pDb, int *pFldNum, int *pNoteNum);
// Refuses the input's record at Place, whose data record is Rec, when
// the export would refuse it: a note in a note field that another note
// field follows.  Returns true when it does.  The refusal of a CSV
// record or workbook row is added to *pFaults; that of a comma-delimited
// record ends the run.
bool CheckRecordNotes(const Gdb *pDb, const std::vector<uint8_t> &Rec, const InputPlace &Place,
                      InputFaults *pFaults);
// Refuses the input's record at Place, as CheckRecordNotes does: data
// field Fld overlaps note field NoteFld.
void RefuseNoteOverlap(const Gdb *pDb, int Fld, int NoteFld, const InputPlace &Place,
                       InputFaults *pFaults);

#endif
