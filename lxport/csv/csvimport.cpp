// csvimport.cpp -- spreadsheet CSV into a new database: the heading row
// says which column feeds which data field, and each record's values are
// read as a sheet's row (import/sheetrows.cpp) and fed to the import.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "gdb/fatal.h"
#include "csv/csv.h"
#include "csv/csvread.h"
#include "import/importsteps.h"
#include "text/cp850.h"
#include "values/sheetvalue.h"

// A record's values, notes included, cannot hold more than this: its data
// record and a note record of 65 535 bytes each, with room to spare.
static const size_t MaxCsvRecord = 3 * 0x10000;

// Reads one record, or ends the run on a fault of the CSV itself, which
// is named by the line where it lies.
static int ReadRow(CsvInput *pIn, const SheetColumns *pCols,
                   std::vector<std::string_view> *pValues, size_t *pLine, InputFaults *pFaults)
{
    CsvFault Fault;
    int Got;
    AllocOrFatal("Out of memory reading CSV",
                 [&] { Got = ReadCsvRecord(pIn, MaxCsvRecord, pValues, pLine, &Fault); });
    if (Got >= 0)
        return Got;
    if (Fault.Kind == CsvReadFailed)
        FatalSys(AboutInput, errno, "Error reading import file");
    if (Fault.Kind == CsvRecordTooLong) {
        AddInputFault(pFaults, *pLine, "new record too long");
        FailInput(pFaults);
    }
    std::string Column = "column " + std::to_string(Fault.ValueNum);
    if (pCols && Fault.ValueNum >= 1 && Fault.ValueNum <= pCols->Names.size())
        Column = pCols->Names[Fault.ValueNum - 1];
    AddInputFault(pFaults, Fault.LineNum, "%s: %s (byte %zu of the line)", Column.c_str(),
                  GetCsvFaultText(Fault.Kind), Fault.ColNum);
    FailInput(pFaults);
}

// Reads the heading row and matches each name to a data field; an empty
// name takes no field, and the values under it must be empty.  A name
// that matches none, or a field named twice, is a fault whose message
// lists the fields.  Returns false when the input holds no row.
static bool ReadCsvHeading(const Gdb *pDb, CsvInput *pIn, int Encoding, SheetColumns *pCols,
                           InputFaults *pFaults)
{
    size_t Line;
    if (!ReadRow(pIn, nullptr, &pCols->Values, &Line, pFaults))
        return false;
    pCols->Names.assign(pCols->Values.begin(), pCols->Values.end());
    // A byte-order mark says what the input is, whatever the option says.
    pCols->Encoding = pIn->Utf16 != NotUtf16 || pIn->Utf8Bom ? EncUtf8 : Encoding;
    MatchSheetHeading(pDb, Line, pIn->RunEnds[CsvRunEndCnt - 1], pCols, pFaults);
    return true;
}

// Reads the next CSV record into the values of pDataArray; a note
// field's text goes into its Str, for the caller to make a note of.
// Returns 1 for a record, 0 at the end of the data; *pLine is the line
// where the record starts.  A value that is no value of its field is a
// fault named by its line and column; a fault of the CSV itself ends the
// run, with the faults found before it.
static int16_t ImportCsvRecord(const Gdb *pDb, CsvInput *pIn, SheetColumns *pCols,
                               FieldData *pDataArray, size_t *pLine, InputFaults *pFaults)
{
    std::vector<std::string_view> &Values = pCols->Values;
    if (!ReadRow(pIn, pCols, &Values, pLine, pFaults))
        return 0;
    size_t ColCnt = pCols->FldOfCol.size();
    if (Values.size() > ColCnt)
        AddInputFault(pFaults, *pLine, "column %zu: more values than the heading has columns (%zu)",
                      ColCnt + 1, ColCnt);
    for (int16_t k = 0; k < pDb->DataFldCnt; k++)
        DefaultData(pDb->DataFlds[size_t(k)], &pDataArray[k]);
    for (size_t c = 0; c < Values.size() && c < ColCnt; c++)
        ImportSheetValue(pDb, pCols, c, Values[c], *pLine, pDataArray, pFaults);
    return 1;
}

void ImportCsv(Gdb *pDb, FILE *pIn, NewDbFile *pNew, const ImportOpts &Opts,
               MsgReport *pReport)
{
    ImportRun Run;
    StartImport(pDb, pNew, Opts.ReplaceOpt, pReport, &Run);
    CsvInput Csv;
    SheetColumns Cols;
    Cols.pReport = pReport;
    Cols.pSource = pDb;
    InputFaults Faults;
    AllocOrFatal("Out of memory reading CSV", [&] { StartCsvInput(&Csv, pIn); });
    SetCsvSeparator(&Csv, Opts.Separator ? Opts.Separator : GuessCsvSeparator(&Csv));
    // Without its heading row a CSV file names no column, and with
    // --replace an empty one would silently leave no records.
    if (!ReadCsvHeading(pDb, &Csv, Opts.Encoding, &Cols, &Faults))
        FatalAbout(AboutInput, "no heading row: the input is empty");
    InputPlace Place;
    Place.pCols = &Cols;
    // CSV messages show names in UTF-8 whatever the input's encoding.
    Place.Utf8Opt = true;
    FieldData *pDataArray = Run.DataArray.data();
    // The record being read is the one each message names, by the line
    // where it starts, once read.
    for (uint16_t InpRecNum = 1;; InpRecNum++) {
        Place.InpRecNum = InpRecNum;
        pReport->Line = 0;
        if (!ImportCsvRecord(pDb, &Csv, &Cols, pDataArray, &Place.RowLine, &Faults))
            break;
        pReport->Line = Place.RowLine;
        AddImportRecord(pDb, &Run, Place, &Faults);
    }
    pReport->Line = 0;
    if (Faults.Cnt)
        FailInput(&Faults);
    FinishImport(&Run);
}
