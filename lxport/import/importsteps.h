// importsteps.h -- the import's inner steps, which only import/ calls:
// reading the CSV heading and records, the comma-delimited lines, the
// category list and the data records made of them.
#ifndef IMPORTSTEPS_H
#define IMPORTSTEPS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "import/import.h"

// What a CSV column feeds when it feeds no data field.
enum {
    NoHeadingCol = -1,       // its heading is empty: its values must be too
    FaultyHeadingCol = -2    // its heading is a fault: its values are not read
};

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
