// import.h -- comma-delimited lines become data records of a new database
// file that also carries the source's records and its merged category
// list.  Uses the gdb and values layers.
#ifndef IMPORT_H
#define IMPORT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "gdb/fatal.h"
#include "gdb/gdb.h"
#include "gdb/gdbout.h"
#include "text/charsets.h"
#include "values/values.h"

// What the import is asked for.
struct ImportOpts {
    bool ReplaceOpt = false;   // the input's records replace the source's
    int Encoding = EncCp850;   // the input's texts (TextEncoding); CSV: without a byte-order mark
    char Separator = 0;        // CSV: between values; 0: as the heading row shows
    // The comma-delimited input gets a warning when its texts read as
    // UTF-8 though the encoding was not given.
    bool WarnUtf8Opt = false;
};

// The faults found in an input so far: the first MaxListedFaults listed,
// all of them counted.
struct InputFaults {
    std::vector<LineMsg> Listed;
    size_t Cnt = 0;
};
const size_t MaxListedFaults = 20;

// Adds a fault of line Line to *pFaults.
void AddInputFault(InputFaults *pFaults, size_t Line, const char *Fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Ends the run with every fault of *pFaults, which holds at least one.
[[noreturn]] void FailInput(InputFaults *pFaults);

// The columns of a sheet's rows (CSV records, workbook rows) and how
// their values are read.
struct SheetColumns {
    std::vector<int> FldOfCol;       // the data field each feeds, or one of those
    std::vector<std::string> Names;  // as the heading gives them, shown for messages
    int Encoding = EncUtf8;          // of the values
    bool NotUtf8Told = false;        // the encodings to try were named once
    // Buffers each record uses again, held here so that none outlives
    // the import that owns the columns.
    std::vector<std::string_view> Values;  // the row's values, in the reader's buffer
    std::string Utf8;                 // a value converted into UTF-8
    std::string Msg;                  // a value's fault
    std::string Note;                 // a value's warning
    // Where a value's warning goes, by the line of its row; null: nowhere.
    const MsgReport *pReport = nullptr;
    // The source database, whose radio values outside their buttons are
    // taken back as its export writes them (read at the first radio value
    // refused, into StrayRadios, by data field); null: none are.
    Gdb *pSource = nullptr;
    bool StrayRadiosFound = false;
    std::vector<std::vector<std::string>> StrayRadios;
};

// Matches the heading names in pCols->Names, found on line Line, to the
// data fields; the names become those shown in messages.  Sep, when a
// comma, lets a name that holds a semicolon or a tab hint at another
// separator.
void MatchSheetHeading(const Gdb *pDb, size_t Line, char Sep, SheetColumns *pCols,
                       InputFaults *pFaults);
// Puts the text Value of column c into its field's place in pDataArray,
// as a row's value: in the columns' encoding, read as the texts a
// spreadsheet writes.  A value that is not valid is a fault of line Line
// and the column.
void ImportSheetValue(const Gdb *pDb, SheetColumns *pCols, size_t c, std::string_view Value,
                      size_t Line, FieldData *pDataArray, InputFaults *pFaults);

// Where the input's record stands, for the messages about it.
struct InputPlace {
    size_t RowLine = 0;                  // a sheet's row or a vCard: its line or row; 0: comma-delimited
    uint16_t InpRecNum = 0;              // the comma-delimited record
    const SheetColumns *pCols = nullptr; // the sheet's columns; null: no columns
    bool Utf8Opt = false;                // names in messages in UTF-8
};

// Writes the signature, a provisional header and every source record up
// to the lookup table, but those of the types whose bit (1 << type) is
// set in LeaveOutTypes; the category record is held back in *pCatRec.
// A source with a password gives its password record to the new file,
// whose records *pOut then scrambles as the source's are.
void CopyGDB(Gdb *pDb, GdbOut *pOut, std::vector<uint8_t> *pCatRec, uint32_t LeaveOutTypes);

// An import while it runs: the new file, the counts of what it holds and
// the header it gets at the end.  The new file is the caller's, which
// discards it on every way out.
struct ImportRun {
    NewDbFile *pNew = nullptr;
    const Gdb *pSource = nullptr;    // the database copied, whose password the new file keeps
    MsgReport *pReport = nullptr;    // the run's, which the import gives its context
    GdbOut Out;
    std::vector<uint8_t> CatRec;     // the category record, merged at the end
    uint16_t DataRecNo = 0;          // the next data record's number
    uint16_t NoteNo = 0;             // the next note's number
    uint8_t NewHdr[DbHeaderSize] = {};
    std::vector<FieldData> DataArray;  // the record being imported, DataFldCnt values
    std::vector<uint8_t> Rec;        // its data record
    bool Overlaps = false;           // a data field overlaps a note field:
    int OverlapFld = -1;             // this one, as FindNoteOverlap gives it,
    int OverlapNote = -1;            // and this note field
    std::vector<FieldDef> CheckedFlds;  // the source's data fields, which the records were checked with
    // A merge (StartMergeImport): the source, whose data records and
    // notes FinishImport copies after the input's, but those the input
    // replaced; null: none.
    Gdb *pMergeSource = nullptr;
    std::vector<bool> Replaced;      // per data record number of the source: replaced
    int PlaceNbr = -1;               // the next record takes this number; -1: the next free
    // Per note number of the source, the data records that name it, and
    // of those the ones replaced; counted once a record is first replaced.
    bool NotesCounted = false;
    std::vector<uint16_t> NoteNamers, ReplacedNamers;
    // The numbers the next record's notes take first: the notes that only
    // the record it replaces named.
    std::vector<uint16_t> FreeNotes;
};

// Copies the source's records into *pNew, which CreateNewDb made
// (without its data records and notes with ReplaceOpt); messages go
// through *pReport.
void StartImport(Gdb *pDb, NewDbFile *pNew, bool ReplaceOpt, MsgReport *pReport,
                 ImportRun *pRun);
// Starts an import as StartImport does without ReplaceOpt, but for an
// input whose records may each take the place of a data record of the
// source (TakeSourcePlace): the source's data records and notes are
// copied by FinishImport, after the input's, but those replaced and the
// notes that only those name.
void StartMergeImport(Gdb *pDb, NewDbFile *pNew, MsgReport *pReport, ImportRun *pRun);
// The next record AddImportRecord writes takes the place, and the number,
// of the source's data record Nbr.  False when the source has no such
// record, or when a record of the input took its place already.
bool TakeSourcePlace(Gdb *pDb, ImportRun *pRun, int Nbr);
// True when the new file's lookup table has room for the record whose
// values DataArray holds and for its notes.
bool HasRoomForRecord(const Gdb *pDb, const ImportRun &Run);

// Appends the record whose values DataArray holds, and its notes, unless
// the export would refuse it; a fault of the input's record is named by
// Place, and with pFaults, which a sheet's row (RowLine)
// has, added there (nothing is written once it holds one), else it ends
// the run.
void AddImportRecord(const Gdb *pDb, ImportRun *pRun, const InputPlace &Place,
                     InputFaults *pFaults);
// Writes the category record and the final header, checks that the file
// opens and gives it its name.
void FinishImport(ImportRun *pRun);

#endif
