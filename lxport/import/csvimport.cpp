// csvimport.cpp -- spreadsheet CSV becomes field values: the heading row
// says which column feeds which data field, and every record's values are
// encoded by the CSV form of the value codec.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "gdb/fatal.h"
#include "import.h"
#include "values/cp850.h"

// A record's values, notes included, cannot hold more than this: its data
// record and a note record of 65 535 bytes each, with room to spare.
static const size_t MaxCsvRecord = 3 * 0x10000;

// Reads one record or ends the run on a fault of the CSV itself.
static int ReadRow(CsvInput *pIn, const CsvColumns *pCols, std::vector<std::string> *pValues,
                   size_t *pLine)
{
    CsvFault Fault;
    int Got;
    AllocOrFatal("Out of memory reading CSV",
                 [&] { Got = ReadCsvRecord(pIn, MaxCsvRecord, pValues, pLine, &Fault); });
    if (Got >= 0)
        return Got;
    if (Fault.Kind == CsvReadFailed)
        FatalSys(AboutInput, errno, "Error reading import file");
    if (Fault.Kind == CsvRecordTooLong)
        FatalLine(*pLine, "new record too long");
    std::string Column = "column " + std::to_string(Fault.ValueNum);
    if (pCols && Fault.ValueNum >= 1 && Fault.ValueNum <= pCols->Names.size())
        Column = pCols->Names[Fault.ValueNum - 1];
    FatalLine(*pLine, "%s: %s at line %zu, byte %zu", Column.c_str(),
             GetCsvFaultText(Fault.Kind), Fault.LineNum, Fault.ColNum);
}

// Replaces *pText with Text, each line feed in it after a CR.  Runs
// without one are appended whole.
static void StoreLineBreaks(const std::string &Text, std::string *pText)
{
    pText->clear();
    for (size_t Off = 0;;) {
        size_t Lf = Text.find('\n', Off);
        if (Lf == std::string::npos) {
            pText->append(Text, Off, std::string::npos);
            return;
        }
        pText->append(Text, Off, Lf - Off);
        pText->append("\r\n");
        Off = Lf + 1;
    }
}

// The stored text of a CSV value: code page 850 from UTF-8 with Utf8Opt,
// and each line break as CR LF.  A character code page 850 cannot hold,
// or bytes that are not UTF-8, end the run: nothing is replaced silently.
static void GetStoredText(const std::string &Value, bool Utf8Opt, size_t Line,
                          const std::string &Column, std::string *pText)
{
    if (!Utf8Opt) {
        StoreLineBreaks(Value, pText);
        return;
    }
    // A text without a line break is converted into its place directly.
    static std::string Cp850;
    bool HasLf = Value.find('\n') != std::string::npos;
    size_t BadOff;
    uint32_t BadChar;
    if (!Cp850FromUtf8(Value, HasLf ? &Cp850 : pText, &BadOff, &BadChar)) {
        if (BadChar == NotUtf8Char)
            FatalLine(Line, "%s: bytes that are not UTF-8 (0x%02X at byte %zu of the value)",
                     Column.c_str(), unsigned(uint8_t(Value[BadOff])), BadOff + 1);
        uint8_t Lead = static_cast<uint8_t>(Value[BadOff]);
        size_t CharLen = Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
        FatalLine(Line, "%s: character U+%04X (\"%s\") has no code in code page 850",
                 Column.c_str(), unsigned(BadChar), Value.substr(BadOff, CharLen).c_str());
    }
    if (HasLf)
        StoreLineBreaks(Cp850, pText);
}

// The names a column may give for a data field: its own, without the
// marks of a hot key; for a radio field also its group's and those of
// every radio field at its position.
static std::vector<std::string> GetFieldNames(const Gdb *pDb, const FieldDef *pFld)
{
    std::vector<const FieldDef *> Named = {pFld};
    if (pFld->FieldType == FtRadio) {
        size_t i = static_cast<size_t>(pFld - pDb->Fld.data());
        if (i > 0 && pDb->Fld[i - 1].FieldType == FtGroup)
            Named.push_back(&pDb->Fld[i - 1]);
        for (const FieldDef &Other : pDb->Fld)
            if (Other.FieldType == FtRadio && Other.DataOffset == pFld->DataOffset)
                Named.push_back(&Other);
    }
    std::vector<std::string> Names;
    for (const FieldDef *p : Named) {
        Names.push_back(GetFieldName(p));
        Names.push_back(GetHeadingName(GetFieldName(p)));
    }
    return Names;
}

static std::string GetLower(std::string Text)
{
    StrLower(&Text[0]);
    return Text;
}

// True when one of the names of data field k is Heading, exactly or, with
// AnyCase, ignoring case.
static bool IsNamed(const Gdb *pDb, int k, const std::string &Heading, bool AnyCase)
{
    for (const std::string &Name : GetFieldNames(pDb, pDb->DataFlds[size_t(k)]))
        if (AnyCase ? GetLower(Name) == GetLower(Heading) : Name == Heading)
            return true;
    return false;
}

// The data field a heading names: the first field of that name that no
// column has taken yet, so that fields of one name take their columns in
// order; else, ignoring case, the one field that matches so.  A field
// already taken is returned when no other matches (it is named twice);
// -1 when none does.
static int MatchColumn(const Gdb *pDb, const std::string &Heading, const std::vector<int> &ColOfFld)
{
    int Taken = -1;
    for (int Pass = 0; Pass < 2; Pass++) {
        int Free = -1;
        int FreeCnt = 0;
        for (int k = 0; k < pDb->DataFldCnt; k++) {
            if (!IsNamed(pDb, k, Heading, Pass == 1))
                continue;
            if (ColOfFld[size_t(k)] >= 0) {
                if (Taken < 0)
                    Taken = k;
            } else if (FreeCnt++ == 0) {
                Free = k;
            }
        }
        if (Free >= 0 && (Pass == 0 || FreeCnt == 1))
            return Free;
        if (Taken >= 0)
            return Taken;
    }
    return -1;
}

// The data fields' names, as the export's heading gives them.
static std::string ListFieldNames(const Gdb *pDb, bool Utf8Opt)
{
    std::string List;
    for (const FieldDef *pFld : pDb->DataFlds) {
        std::string Name = GetColumnName(pDb, pFld);
        if (!List.empty())
            List += ", ";
        List += '"';
        if (Utf8Opt)
            AppendUtf8FromCp850(&List, Name.data(), Name.size());
        else
            List += Name;
        List += '"';
    }
    return List;
}

bool ReadCsvHeading(const Gdb *pDb, CsvInput *pIn, bool Utf8Opt, CsvColumns *pCols)
{
    size_t Line;
    if (!ReadRow(pIn, nullptr, &pCols->Names, &Line))
        return false;
    MatchCsvHeading(pDb, Line, Utf8Opt, pCols);
    return true;
}

void MatchCsvHeading(const Gdb *pDb, size_t Line, bool Utf8Opt, CsvColumns *pCols)
{
    pCols->FldOfCol.clear();
    std::vector<int> ColOfFld(size_t(pDb->DataFldCnt), -1);
    for (size_t c = 0; c < pCols->Names.size(); c++) {
        // Field names are stored in code page 850; a heading that cannot
        // be written in it matches none.
        const std::string &Heading = pCols->Names[c];
        std::string Name = Heading;
        std::string Cp850;
        size_t BadOff;
        uint32_t BadChar;
        if (Utf8Opt && Cp850FromUtf8(Heading, &Cp850, &BadOff, &BadChar))
            Name = Cp850;
        int k = MatchColumn(pDb, Name, ColOfFld);
        if (k < 0)
            FatalLine(Line, "heading: column %zu \"%s\" names no field; the fields are %s", c + 1,
                     Heading.c_str(), ListFieldNames(pDb, Utf8Opt).c_str());
        if (ColOfFld[size_t(k)] >= 0)
            FatalLine(Line, "heading: column %zu \"%s\" names the field of column %d again; the fields are %s",
                     c + 1, Heading.c_str(), ColOfFld[size_t(k)] + 1,
                     ListFieldNames(pDb, Utf8Opt).c_str());
        ColOfFld[size_t(k)] = int(c);
        pCols->FldOfCol.push_back(k);
    }
}

int16_t ImportCsvRecord(const Gdb *pDb, CsvInput *pIn, const CsvColumns &Cols, bool Utf8Opt,
                        FieldData *pDataArray, size_t *pLine)
{
    static std::vector<std::string> Values;
    if (!ReadRow(pIn, &Cols, &Values, pLine))
        return 0;
    if (Values.size() > Cols.FldOfCol.size())
        FatalLine(*pLine, "column %zu: more values than the heading has columns (%zu)",
                 Cols.FldOfCol.size() + 1, Cols.FldOfCol.size());
    for (int16_t k = 0; k < pDb->DataFldCnt; k++)
        DefaultData(pDb->DataFlds[size_t(k)], &pDataArray[k]);
    for (size_t c = 0; c < Values.size(); c++)
        ImportCsvValue(pDb, Cols, c, Values[c], Utf8Opt, *pLine, pDataArray);
    return 1;
}

void ImportCsvValue(const Gdb *pDb, const CsvColumns &Cols, size_t c, const std::string &Value,
                    bool Utf8Opt, size_t Line, FieldData *pDataArray)
{
    static std::string Text;
    int k = Cols.FldOfCol[c];
    const FieldDef *pFld = pDb->DataFlds[size_t(k)];
    FieldData *pData = &pDataArray[k];
    GetStoredText(Value, Utf8Opt, Line, Cols.Names[c], &Text);
    if (pFld->FieldType == FtNote) {
        if (Text.size() > 0xFFFF - RecHdrSize)
            FatalLine(Line, "%s: note too long", Cols.Names[c].c_str());
        pData->Str = Text;   // a copy: Text keeps its room for the next value
        return;
    }
    try {
        EncodeData(Text.c_str(), pFld, pData, 0, CsvForm);
    } catch (FatalExit &Exit) {
        Exit.Line = Line;
        Exit.Msg = Cols.Names[c] + ": " + Exit.Msg;
        throw;
    }
}

void ConvertUtf8Texts(const Gdb *pDb, FieldData *pDataArray, uint16_t InpRecNum)
{
    std::string Cp850;
    size_t BadOff;
    uint32_t BadChar;
    for (int16_t k = 0; k < pDb->DataFldCnt; k++) {
        std::string *pStr = &pDataArray[k].Str;
        if (!IsTextType(pDb->DataFlds[size_t(k)]->FieldType) || pStr->empty())
            continue;
        if (!Cp850FromUtf8(*pStr, &Cp850, &BadOff, &BadChar))
            FatalAbout(AboutInput, "text that is not UTF-8 or has no code in code page 850 in record %d",
                       InpRecNum);
        pStr->swap(Cp850);
    }
}
