// adbcsv.cpp -- an appointment book as spreadsheet CSV: a heading row,
// then one line per data record, in the forms of the CSV export: every
// value in double quotes, dates yyyy-mm-dd, times hh:mm, T and F.
#include <cstdio>
#include <cstring>
#include <string>

#include "book/adbsteps.h"
#include "csv/csv.h"
#include "values/datetext.h"
#include "values/values.h"


// The heading and a row per item to pOut; with pOut null, to no stream,
// which checks every item and every text's encoding.
static void WriteAdbCsv(Gdb *pDb, const CsvFormat &Form, const AdbSettings &Book, FILE *pOut,
                        const MsgReport *pReport)
{
    CsvWriter Csv;
    Csv.pOut = pOut;
    Csv.Form = Form;
    for (const char *pName : AdbColumns)
        WriteCsvCell(&Csv, pName, strlen(pName));
    EndCsvRow(&Csv);
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    AdbItem Item;
    AdbRow Row;
    for (int n = 0; n < RecCnt; n++) {
        if (!ReadAdbItem(pDb, n, &Item))
            continue;
        if (pOut)
            WarnUndatedExcepts(Item, pReport);
        GetAdbRow(Item, Book, &Row);
        for (const std::string &Value : Row)
            WriteCsvCell(&Csv, Value);
        EndCsvRow(&Csv);
    }
}

// As the calendar: the whole export is made once to no stream, so that a
// damaged record or a character the encoding lacks ends the run before
// anything is written; then it is made again and written as it is made.
void ExportAdbCsv(Gdb *pDb, const CsvFormat &Form, FILE *pOut, const MsgReport *pReport)
{
    AdbSettings Book = ReadAdbSettings(pDb);
    WriteAdbCsv(pDb, Form, Book, nullptr, pReport);
    WriteAdbCsv(pDb, Form, Book, pOut, pReport);
}
