// csvexport.cpp -- a database as spreadsheet CSV: a heading row of the
// data fields' names, then one row per data record.
#include "csv/csv.h"
#include "csv/csvwrite.h"
#include "values/cells.h"
#include "values/values.h"

// Each value goes out as it is made: a row whose note fields all name one
// long note takes the memory of that note, not of the row.
void OutputCsv(Gdb *pDb, const CsvFormat &Form, FILE *pOut)
{
    CsvWriter Csv;
    Csv.pOut = pOut;
    Csv.Form = Form;
    for (const FieldDef *pFld : pDb->DataFlds)
        WriteCsvCell(&Csv, GetColumnName(pDb, pFld));
    EndCsvRow(&Csv);
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    RecordCells Cells;
    for (int i = 0; i < RecCnt; i++) {
        if (!ReadRecordCells(pDb, static_cast<int16_t>(i), &Cells))
            continue;
        for (size_t k = 0; k < pDb->DataFlds.size(); k++) {
            const char *p;
            size_t Cnt;
            GetCellText(pDb, k, &Cells, &p, &Cnt);
            WriteCsvCell(&Csv, p, Cnt);
        }
        EndCsvRow(&Csv);
    }
}
