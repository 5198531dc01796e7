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
#include "import/csvread.h"
#include "values/charsets.h"
#include "values/values.h"

// The new database file while it is written.  A file with no lookup table
// is opened again by a scan, whose table has one entry for every type and
// number up to each type's highest number, and one for itself; the counts
// here let every record be refused that such a table could not describe.
// Table is that table, counted as the records are written.
struct InputPlace;

struct GdbOut {
    FILE *f = nullptr;
    const InputPlace *pPlace = nullptr;  // the input's record being written; null: none
    uint32_t Offset = 0;                 // where the next record starts
    int32_t TrueSize[LookupRec] = {};    // per type: highest number + 1
    int32_t EntryCnt = 1;                // the table's own entry
    WrittenTable Table;
    // Per data record number: the last one written breaks the export's
    // rule of one note, as the source's data fields read it.
    std::vector<bool> NoteRuleBroken;
};

// What the import is asked for.
struct ImportOpts {
    bool CsvOpt = false;       // the input is spreadsheet CSV with a heading row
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

// The CSV input's columns and how its values are read.
struct CsvColumns {
    std::vector<int> FldOfCol;       // the data field each feeds, or one of those
    std::vector<std::string> Names;  // as the heading gives them, shown for messages
    int Encoding = EncUtf8;          // of the values
    bool NotUtf8Told = false;        // the encodings to try were named once
    // Buffers each record uses again, held here so that none outlives
    // the import that owns the columns.
    std::vector<std::string_view> Values;  // the row's values, in the reader's buffer
    std::string Utf8;                 // a value converted into UTF-8
    std::string Msg;                  // a value's fault
};

// Matches the heading names in pCols->Names, found on line Line, to the
// data fields as ReadCsvHeading does; the names become those shown in
// messages.  Sep, when a comma, lets a name that holds a semicolon or a
// tab hint at another separator.
void MatchCsvHeading(const Gdb *pDb, size_t Line, char Sep, CsvColumns *pCols,
                     InputFaults *pFaults);
// Puts the text Value of column c into its field's place in pDataArray,
// as a CSV record's value: in the columns' encoding, read as the texts a
// spreadsheet writes.  A value that is not valid is a fault of line Line
// and the column.
void ImportCsvValue(const Gdb *pDb, CsvColumns *pCols, size_t c, std::string_view Value,
                    size_t Line, FieldData *pDataArray, InputFaults *pFaults);

// Where the input's record stands, for the messages about it.
struct InputPlace {
    size_t CsvLine = 0;                  // the CSV record's first line; 0: comma-delimited
    uint16_t InpRecNum = 0;              // the comma-delimited record
    const CsvColumns *pCols = nullptr;   // the CSV input's columns
    bool Utf8Opt = false;                // names in messages in UTF-8
};

// Appends Length bytes of pRec, a whole record, unless the new file's
// lookup table could not describe it; pFailMsg reports a short write.
void WriteNewRecord(GdbOut *pOut, const uint8_t *pRec, size_t Length, const char *pFailMsg);

// The new database file while it is written: a temporary file in the
// folder of the file that OutName stands for.
struct NewDbFile {
    FILE *f = nullptr;
    std::vector<char> Buf;           // f's buffer, while f is open
    const char *pOutName = nullptr;  // as given, for messages
    std::string FinalPath;           // the output, its symbolic links followed
    std::string TempPath;            // ".lxport.XXXXXX" beside FinalPath
};

// Creates the temporary file for OutName, with the read, write and
// execute bits of the file it will replace, and removes it again when a
// signal ends the run.  An output that exists and is not a regular file,
// or that this user may not write, is refused, and so are a dangling link
// and a link that the kernel would not follow for this user.
void CreateNewDb(NewDbFile *pNew, const char *OutName);
// Creates a temporary file in the folder pFolder for a program that
// writes a file by its name (TempPath), such as the workbook library; it
// is removed again when a signal ends the run, and by DiscardNewDb.
void CreateTempFile(NewDbFile *pNew, const char *pFolder);
// Flushes the file, closes it and renames it to the output.
void CommitNewDb(NewDbFile *pNew);
// Closes the file and removes it unless it was committed; the signals
// get back their earlier actions.  Runs on every way out of an import.
void DiscardNewDb(NewDbFile *pNew);

// The lookup entries the new file's table gains when record Number of
// Type is written.
int32_t EntriesGained(const GdbOut *pOut, uint8_t Type, int32_t Number);

// The header the new file starts with: the source's, 25 bytes long
// whatever its Length said, and without a lookup table.
void MakeNewHeader(const Gdb *pDb, uint8_t *pHdr);

// Writes the signature, a provisional header and every source record up
// to the lookup table, but those of the types whose bit (1 << type) is
// set in LeaveOutTypes; the category record is held back in *pCatRec.
void CopyGDB(Gdb *pDb, GdbOut *pOut, std::vector<uint8_t> *pCatRec, uint32_t LeaveOutTypes);
// An import while it runs: the new file, the counts of what it holds and
// the header it gets at the end.  The new file is the caller's, which
// discards it on every way out.
struct ImportRun {
    NewDbFile *pNew = nullptr;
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
};

// Copies the source's records into *pNew, which CreateNewDb made
// (without its data records and notes with ReplaceOpt); messages go
// through *pReport.
void StartImport(Gdb *pDb, NewDbFile *pNew, bool ReplaceOpt, MsgReport *pReport,
                 ImportRun *pRun);
// Appends the record whose values DataArray holds, and its notes, unless
// the export would refuse it; a fault of the input's record is named by
// Place, and with pFaults, which a CSV record or workbook row (CsvLine)
// has, added there (nothing is written once it holds one), else it ends
// the run.
void AddImportRecord(const Gdb *pDb, ImportRun *pRun, const InputPlace &Place,
                     InputFaults *pFaults);
// Writes the category record and the final header, checks that the file
// opens and gives it its name.
void FinishImport(ImportRun *pRun);

// Writes the complete new database into *pNew, which CreateNewDb made,
// and gives it the output's name; on any failure a file of that name is
// left as it was, and the caller discards *pNew.  Messages go through
// *pReport, which the import gives the record it reads.
void ImportData(Gdb *pDb, FILE *InCDF, NewDbFile *pNew, const ImportOpts &Opts,
                MsgReport *pReport);

#endif
