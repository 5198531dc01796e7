// odsread.cpp -- the first sheet of an OpenDocument spreadsheet becomes
// records of a new database.  content.xml is parsed as it unpacks, with
// the workbook reader's archive and its bounds (xlsxzip.h): of the sheet
// only the row being read is held, a run of repeated cells or rows as one
// cell or row with its count, so that a sheet of a million empty rows
// takes no more memory than one.  The rows go into the import pipeline
// as a workbook's do, with the same rules and messages.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gdb/fatal.h"
#include "import/import.h"
#include "ods/ods.h"
#include "text/shown.h"
#include "values/sheetvalue.h"
#include "values/values.h"
#include "xlsx/xlsx.h"
#include "xlsx/xlsxdate.h"
#include "xlsx/xlsxzip.h"

// A sheet has at most 16 384 columns and 1 048 576 rows.
static const size_t MaxColumns = 16384;
static const size_t MaxRows = 1048576;
// A cell's text past this is no cell's: it is kept as its length.
static const size_t MaxValueBytes = size_t(1) << 18;
// A row holds no more text than a database's 16 MB.
static const size_t MaxRowText = size_t(16) << 20;
// The elements of a sheet, by their names as the parser gives them.
static const char TableNs[] = "urn:oasis:names:tc:opendocument:xmlns:table:1.0|";
// A heading longer than this names no field; it is kept cut.
static const size_t MaxHeadingBytes = 200;

// One cell's value, by its type.
enum OdsKind { OdsEmpty, OdsString, OdsNumber, OdsDate, OdsTime, OdsBool, OdsNoValue };

// A cell of the row being read, standing for Repeat cells side by side.
struct OdsCell {
    OdsKind Kind = OdsEmpty;
    size_t Col = 0;
    size_t Repeat = 1;
    std::string Text;      // a string's text; a date's or time's attribute
    double Number = 0;     // a number; a boolean's 0 or 1
};

struct OdsParse {
    XmlState Xml;
    const Gdb *pDb = nullptr;
    ImportRun *pRun = nullptr;
    SheetColumns Cols;
    InputFaults Faults;
    bool HasHeading = false;
    int TableDepth = 0;            // tables open: 1 inside the first sheet
    bool SheetDone = false;        // the first sheet has ended
    size_t RecordCnt = 0;
    SheetTextCount Texts;          // of the values given to fields
    // The row being read.
    size_t RowNum = 1;             // of the row being read, from 1
    size_t RowRepeat = 1;
    size_t NextCol = 0;
    size_t RowText = 0;            // bytes of its cells' texts
    std::vector<OdsCell> Cells;    // its cells that hold a value
    bool RowHasValue = false;      // a record is being filled
    // The cell being read.
    bool InCell = false;
    int ParaCnt = 0;               // its paragraphs so far
    int InPara = 0;                // depth inside a paragraph
    int InNote = 0;                // depth inside an annotation, whose text is no value
    size_t ValueLen = 0;
    OdsCell Current;
};

// A repetition count: decimal digits alone, from 1, at most MaxRows;
// anything else is a fault of the part.
static size_t GetRepeat(OdsParse *p, const char *pText)
{
    if (!pText)
        return 1;
    size_t Num = 0;
    std::string_view Text(pText);
    std::from_chars_result Res = std::from_chars(Text.data(), Text.data() + Text.size(), Num);
    if (Res.ec != std::errc() || Res.ptr != Text.data() + Text.size() || Num == 0
        || Num > MaxRows)
        FatalAbout(AboutInput, "%s: a repetition count \"%s\" that is no count from 1 to %zu",
                   p->Xml.Part.c_str(), GetShownText(Text).c_str(), MaxRows);
    return Num;
}

// Appends text to the cell being read, of which the first MaxValueBytes
// are kept.
static void AddCellText(OdsParse *p, const char *pText, size_t Len)
{
    if (p->Current.Kind != OdsString && p->Current.Kind != OdsEmpty)
        return;
    p->ValueLen += Len;
    if (p->ValueLen <= MaxValueBytes)
        p->Current.Text.append(pText, Len);
}

static void StartCell(OdsParse *p, const XML_Char **ppAttrs)
{
    p->InCell = true;
    p->ParaCnt = 0;
    p->ValueLen = 0;
    p->Current = OdsCell();
    p->Current.Col = p->NextCol;
    p->Current.Repeat = GetRepeat(p, GetAttr(ppAttrs, "number-columns-repeated"));
    const char *pType = GetAttr(ppAttrs, "value-type");
    const char *pFormula = GetAttr(ppAttrs, "formula");
    if (!pType) {
        p->Current.Kind = pFormula ? OdsNoValue : OdsEmpty;
        return;
    }
    const char *pValue = nullptr;
    if (strcmp(pType, "float") == 0 || strcmp(pType, "percentage") == 0
        || strcmp(pType, "currency") == 0) {
        p->Current.Kind = OdsNumber;
        pValue = GetAttr(ppAttrs, "value");
    } else if (strcmp(pType, "date") == 0) {
        p->Current.Kind = OdsDate;
        pValue = GetAttr(ppAttrs, "date-value");
    } else if (strcmp(pType, "time") == 0) {
        p->Current.Kind = OdsTime;
        pValue = GetAttr(ppAttrs, "time-value");
    } else if (strcmp(pType, "boolean") == 0) {
        p->Current.Kind = OdsBool;
        pValue = GetAttr(ppAttrs, "boolean-value");
    } else {
        p->Current.Kind = OdsString;
        if ((pValue = GetAttr(ppAttrs, "string-value")) != nullptr)
            AddCellText(p, pValue, strlen(pValue));
        return;
    }
    std::string Value = pValue ? pValue : "";
    if (Value.size() > 64)
        Value.resize(64);
    if (p->Current.Kind == OdsBool) {
        bool True = Value == "true" || Value == "1";
        p->Current.Number = True ? 1 : 0;
        if (!True && Value != "false" && Value != "0")
            p->Current.Kind = OdsNoValue;
    } else if (p->Current.Kind == OdsNumber) {
        char *pEnd = nullptr;
        p->Current.Number = strtod(Value.c_str(), &pEnd);
        if (Value.empty() || *pEnd || !std::isfinite(p->Current.Number)
            || Value.find_first_of("xXnN") != std::string::npos)
            p->Current.Kind = OdsNoValue;
    }
    p->Current.Text = Value;
}

// A time cell's PTxxHxxMxxS as minutes of the day; -1 for another text.
static int GetTimeMinutes(const std::string &Text)
{
    int Hours = 0, Minutes = 0;
    double Seconds = 0;
    char Tail = 0;
    if (sscanf(Text.c_str(), "PT%dH%dM%lfS%c", &Hours, &Minutes, &Seconds, &Tail) != 3
        || Hours < 0 || Minutes < 0 || Minutes > 59 || Seconds < 0 || Seconds >= 60)
        return -1;
    double All = Hours * 60 + Minutes + Seconds / 60;
    All = std::floor(All + 0.5);
    return All < MinutesPerDay ? int(All) : -1;
}

// The cell's value as a text in the CSV form, for a column whose field
// takes a text.
static std::string GetCellText(const OdsCell &C)
{
    switch (C.Kind) {
    case OdsNumber:
        return GetShortestText(C.Number);
    case OdsBool:
        return C.Number != 0 ? "TRUE" : "FALSE";
    case OdsDate:
        return C.Text.size() >= 10 && (C.Text.size() == 10 || C.Text.compare(10, 9, "T00:00:00") == 0)
                   ? C.Text.substr(0, 10) : C.Text;
    case OdsTime: {
        int Minutes = GetTimeMinutes(C.Text);
        char Text[16];
        if (Minutes < 0)
            return C.Text;
        snprintf(Text, sizeof Text, "%02d:%02d", Minutes / 60, Minutes % 60);
        return Text;
    }
    default:
        return C.Text;
    }
}

// A date cell in a date field: its day; a time of day it may hold is
// dropped.
static void ImportDateCell(OdsParse *p, const std::string &Column, const OdsCell &C,
                           FieldData *pData)
{
    int Year = 0, Month = 0, Day = 0;
    char Sep = 0;
    int Got = sscanf(C.Text.c_str(), "%4d-%2d-%2d%c", &Year, &Month, &Day, &Sep);
    if ((Got == 3 && C.Text.size() == 10) || (Got == 4 && Sep == 'T' && C.Text.size() > 10))
        if (MakeSheetDate(Year, Month, Day, pData->date))
            return;
    AddInputFault(&p->Faults, p->RowNum, "%s: invalid date: the cell's date %s is no day from "
                  "1900 to 2154", Column.c_str(), GetShownText(C.Text).c_str());
}

// A number in a date field is a day's number, counted from 1899-12-30.
static void ImportDateNumber(OdsParse *p, const std::string &Column, double Number,
                             FieldData *pData)
{
    int Year = 0, Month = 0, Day = 0;
    double Serial = std::floor(Number);
    if (Serial < 61 || Serial > 1e9 || !GetSerialDate(long(Serial), false, &Year, &Month, &Day)
        || !MakeSheetDate(Year, Month, Day, pData->date))
        AddInputFault(&p->Faults, p->RowNum, "%s: invalid date: the cell's day number %s is no "
                      "day from 1900 to 2154", Column.c_str(), GetShortestText(Number).c_str());
}

// One cell of column c into its field's place, as a workbook's cell goes.
static void ImportCell(OdsParse *p, const OdsCell &C, size_t c)
{
    FieldData *pDataArray = p->pRun->DataArray.data();
    if (c >= p->Cols.FldOfCol.size()) {
        AddInputFault(&p->Faults, p->RowNum,
                      "column %zu: more values than the heading has columns (%zu)", c + 1,
                      p->Cols.FldOfCol.size());
        return;
    }
    const std::string &Column = p->Cols.Names[c];
    int k = p->Cols.FldOfCol[c];
    std::string Text = GetCellText(C);
    if (k < 0) {
        ImportSheetValue(p->pDb, &p->Cols, c, Text, p->RowNum, pDataArray, &p->Faults);
        return;
    }
    FieldData *pData = &pDataArray[k];
    int Kind = GetValueKind(p->pDb->DataFlds[size_t(k)]->FieldType);
    int Minutes = C.Kind == OdsTime ? GetTimeMinutes(C.Text) : -1;
    if (C.Kind == OdsNoValue)
        AddInputFault(&p->Faults, p->RowNum, "%s: a formula without a cached value, or a cell "
                      "whose value is damaged", Column.c_str());
    else if (Kind == KindDate && C.Kind == OdsDate)
        ImportDateCell(p, Column, C, pData);
    else if (Kind == KindDate && C.Kind == OdsNumber)
        ImportDateNumber(p, Column, C.Number, pData);
    else if (Kind == KindTime && C.Kind == OdsTime && Minutes >= 0)
        pData->word = uint16_t(Minutes);
    else if (Kind == KindTime && C.Kind == OdsTime)
        AddInputFault(&p->Faults, p->RowNum, "%s: invalid time: the cell's %s is no time of day",
                      Column.c_str(), GetShownText(C.Text).c_str());
    else if (Kind == KindTime && C.Kind == OdsNumber) {
        double All = std::floor(C.Number * MinutesPerDay + 0.5);
        if (C.Number < 0 || All >= MinutesPerDay)
            AddInputFault(&p->Faults, p->RowNum, "%s: invalid time: the cell's %s days are no "
                          "time of day", Column.c_str(), GetShortestText(C.Number).c_str());
        else
            pData->word = uint16_t(All);
    } else if (Kind == KindBool
               && (C.Kind == OdsBool || (C.Kind == OdsNumber && (C.Number == 0 || C.Number == 1))))
        pData->boolean = C.Number != 0;
    else if (CountRecordText(&p->Texts, &p->Faults, p->RowNum, "sheet", Column, Text.size()))
        ImportSheetValue(p->pDb, &p->Cols, c, Text, p->RowNum, pDataArray, &p->Faults);
}

static void StartRecord(OdsParse *p)
{
    if (p->RecordCnt == size_t(MaxLookupEntries))
        FatalLine(p->RowNum, "more than %d rows of records, more than a database holds: refused",
                  MaxLookupEntries);
    p->RecordCnt++;
    p->Texts.Row = 0;
    FieldData *pDataArray = p->pRun->DataArray.data();
    for (int16_t k = 0; k < p->pDb->DataFldCnt; k++)
        DefaultData(p->pDb->DataFlds[size_t(k)], &pDataArray[k]);
}

// The heading row's cells as the columns' names.
static void ReadHeading(OdsParse *p)
{
    if (p->RowNum != 1) {
        AddInputFault(&p->Faults, 1, "no heading row: row 1 is empty");
        FailInput(&p->Faults);
    }
    std::vector<std::string> *pNames = &p->Cols.Names;
    for (const OdsCell &C : p->Cells)
        for (size_t r = 0; r < C.Repeat; r++) {
            if (C.Kind == OdsNoValue)
                AddInputFault(&p->Faults, 1, "heading: column %zu: a formula without a cached "
                              "value", C.Col + r + 1);
            if (pNames->size() <= C.Col + r)
                pNames->resize(C.Col + r + 1);
            std::string Name = C.Kind == OdsNoValue ? "" : GetCellText(C);
            if (Name.size() > MaxHeadingBytes)
                Name = Name.substr(0, MaxHeadingBytes) + "...";
            (*pNames)[C.Col + r] = Name;
        }
    p->Cols.Encoding = EncUtf8;
    MatchSheetHeading(p->pDb, 1, 0, &p->Cols, &p->Faults);
    p->HasHeading = true;
}

// A row that holds values, Repeat times: the heading, or records.
static void EndRow(OdsParse *p)
{
    size_t Repeat = p->RowRepeat;
    if (p->Cells.empty()) {
        p->RowNum += Repeat;
        return;
    }
    if (!p->HasHeading) {
        ReadHeading(p);
        p->RowNum++;
        Repeat--;
    }
    for (; Repeat > 0; Repeat--, p->RowNum++) {
        StartRecord(p);
        for (const OdsCell &C : p->Cells)
            for (size_t r = 0; r < C.Repeat; r++)
                ImportCell(p, C, C.Col + r);
        InputPlace Place;
        Place.RowLine = p->RowNum;
        Place.pCols = &p->Cols;
        Place.Utf8Opt = true;
        p->pRun->pReport->Line = p->RowNum;
        AddImportRecord(p->pDb, p->pRun, Place, &p->Faults);
        p->pRun->pReport->Line = 0;
    }
}

static void EndCell(OdsParse *p)
{
    OdsCell *pCell = &p->Current;
    p->InCell = false;
    p->NextCol = pCell->Col + pCell->Repeat;
    if (pCell->Kind == OdsEmpty && !pCell->Text.empty())
        pCell->Kind = OdsString;
    if (pCell->Kind == OdsEmpty || (pCell->Kind == OdsString && p->ValueLen == 0))
        return;
    if (p->RowNum > MaxRows)
        FatalLine(p->RowNum, "a value past the last row a sheet has: refused");
    if (pCell->Col + pCell->Repeat > MaxColumns) {
        AddInputFault(&p->Faults, p->RowNum, "column %zu: past the last column a sheet has",
                      std::max(pCell->Col, MaxColumns) + 1);
        return;
    }
    if (p->ValueLen > MaxValueBytes) {
        AddInputFault(&p->Faults, p->RowNum, "column %zu: a value of %zu bytes, more than a cell "
                      "holds", pCell->Col + 1, p->ValueLen);
        return;
    }
    p->RowText += pCell->Text.size();
    if (p->RowText > MaxRowText)
        FatalLine(p->RowNum, "a row holds more than %zu MB of text, more than a database holds: "
                  "refused", MaxRowText >> 20);
    p->Cells.push_back(std::move(*pCell));
}

static void StartTableElement(OdsParse *p, const char *pLocal, const XML_Char **ppAttrs)
{
    if (strcmp(pLocal, "table-row") == 0) {
        p->RowRepeat = GetRepeat(p, GetAttr(ppAttrs, "number-rows-repeated"));
        p->NextCol = 0;
        p->RowText = 0;
        p->Cells.clear();
    } else if (strcmp(pLocal, "table-cell") == 0 || strcmp(pLocal, "covered-table-cell") == 0) {
        StartCell(p, ppAttrs);
    } else if (!p->InCell) {
        return;
    } else if (strcmp(pLocal, "annotation") == 0 || p->InNote) {
        p->InNote++;
    } else if (strcmp(pLocal, "p") == 0 || strcmp(pLocal, "h") == 0) {
        if (p->InPara++ == 0 && p->ParaCnt++ > 0)
            AddCellText(p, "\n", 1);
    } else if (!p->InPara) {
        return;
    } else if (strcmp(pLocal, "s") == 0) {
        const char *pCnt = GetAttr(ppAttrs, "c");
        size_t Cnt = pCnt ? GetRepeat(p, pCnt) : 1;
        for (size_t i = 0; i < Cnt && p->ValueLen <= MaxValueBytes; i++)
            AddCellText(p, " ", 1);
    } else if (strcmp(pLocal, "tab") == 0) {
        AddCellText(p, "\t", 1);
    } else if (strcmp(pLocal, "line-break") == 0) {
        AddCellText(p, "\n", 1);
    }
}

// A table:table element: a sheet, or a table inside a cell.
static bool IsSheetTable(const XML_Char *pName)
{
    return strncmp(pName, TableNs, sizeof TableNs - 1) == 0
           && strcmp(pName + sizeof TableNs - 1, "table") == 0;
}

static void XMLCALL StartContent(void *pData, const XML_Char *pName, const XML_Char **ppAttrs)
{
    OdsParse *p = static_cast<OdsParse *>(pData);
    if (!EnterElement(&p->Xml))
        return;
    const char *pLocal = GetLocalName(pName);
    try {
        if (IsSheetTable(pName)) {
            p->TableDepth++;
        } else if (p->TableDepth == 1 && !p->SheetDone) {
            StartTableElement(p, pLocal, ppAttrs);
        }
    } catch (...) {
        KeepFault(&p->Xml);
    }
}

static void XMLCALL EndContent(void *pData, const XML_Char *pName)
{
    OdsParse *p = static_cast<OdsParse *>(pData);
    LeaveElement(&p->Xml);
    if (p->Xml.Fault)
        return;
    const char *pLocal = GetLocalName(pName);
    try {
        if (IsSheetTable(pName)) {
            if (--p->TableDepth == 0)
                p->SheetDone = true;
        } else if (p->TableDepth != 1 || p->SheetDone) {
            return;
        } else if (strcmp(pLocal, "table-row") == 0) {
            EndRow(p);
        } else if (strcmp(pLocal, "table-cell") == 0
                   || strcmp(pLocal, "covered-table-cell") == 0) {
            EndCell(p);
        } else if (p->InNote) {
            p->InNote--;
        } else if (p->InPara && (strcmp(pLocal, "p") == 0 || strcmp(pLocal, "h") == 0)) {
            p->InPara--;
        }
    } catch (...) {
        KeepFault(&p->Xml);
    }
}

static void XMLCALL AddContentText(void *pData, const XML_Char *pChars, int Len)
{
    OdsParse *p = static_cast<OdsParse *>(pData);
    if (!p->InCell || !p->InPara || p->InNote || p->TableDepth != 1 || p->SheetDone)
        return;
    try {
        AddCellText(p, pChars, size_t(Len));
    } catch (...) {
        KeepFault(&p->Xml);
    }
}

static void ImportOds(Gdb *pDb, WorkbookZip *pZip, NewDbFile *pNew, bool ReplaceOpt,
                      MsgReport *pReport)
{
    ImportRun Run;
    StartImport(pDb, pNew, ReplaceOpt, pReport, &Run);
    OdsParse Sheet;
    Sheet.pDb = pDb;
    Sheet.pRun = &Run;
    ParserHandle Parser = NewParser(&Sheet.Xml);
    XML_SetElementHandler(Parser.get(), StartContent, EndContent);
    XML_SetCharacterDataHandler(Parser.get(), AddContentText);
    if (!ParsePart(pZip, "content.xml", &Sheet.Xml))
        FatalAbout(AboutInput, "not a spreadsheet: no part content.xml");
    if (!Sheet.SheetDone)
        FatalAbout(AboutInput, "not a spreadsheet: content.xml holds no sheet");
    if (!Sheet.HasHeading)
        FatalAbout(AboutInput, "no heading row: the worksheet is empty");
    if (Sheet.Faults.Cnt)
        FailInput(&Sheet.Faults);
    FinishImport(&Run);
}

static void CloseZip(WorkbookZip *pZip)
{
    CloseWorkbookZip(pZip);
}

static const char FormatsRead[] = "lxport reads .xlsx workbooks and .ods spreadsheets: "
                                  "save it as one of those";

void ImportSpreadsheet(Gdb *pDb, FILE *pIn, NewDbFile *pNew, bool ReplaceOpt,
                       MsgReport *pReport)
{
    // An .xls (and any file of the compound document format) starts so.
    int First = getc(pIn);
    if (First == 0xD0)
        FatalAbout(AboutInput, "an .xls file (the older binary format): %s", FormatsRead);
    if (First != EOF && ungetc(First, pIn) == EOF)
        FatalAbout(AboutInput, "Error reading import file");
    WorkbookZip Zip;
    std::unique_ptr<WorkbookZip, void (*)(WorkbookZip *)> Open(&Zip, CloseZip);
    OpenWorkbookZip(pIn, &Zip);
    const PartPlaces &Places = Zip.Places;
    if (Places.count("index/document.iwa"))
        FatalAbout(AboutInput, "a Numbers document: %s", FormatsRead);
    if (Places.count("content.xml") && !Places.count("[content_types].xml")) {
        ImportOds(pDb, &Zip, pNew, ReplaceOpt, pReport);
        return;
    }
    // A workbook, which its reader opens again from the start.
    FILE *pSeekable = Zip.pCopy ? Zip.pCopy : pIn;
    unzClose(Zip.Zip);
    Zip.Zip = nullptr;
    if (fseeko(pSeekable, 0, SEEK_SET) != 0)
        FatalSys(AboutInput, errno, "Error reading import file");
    ImportXlsx(pDb, pSeekable, pNew, ReplaceOpt, pReport);
}
