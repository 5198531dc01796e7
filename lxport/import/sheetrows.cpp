// sheetrows.cpp -- the rows of a sheet (CSV, a workbook) become field
// values: the heading row says which column feeds which data field, and
// every value is read as the texts a spreadsheet writes (sheetvalue.h);
// the faults of an input are gathered and named together.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "gdb/fatal.h"
#include "import/importsteps.h"
#include "text/cp850.h"
#include "values/sheetvalue.h"

void AddInputFault(InputFaults *pFaults, size_t Line, const char *Fmt, ...)
{
    pFaults->Cnt++;
    if (pFaults->Listed.size() >= MaxListedFaults)
        return;
    va_list Args;
    va_start(Args, Fmt);
    pFaults->Listed.push_back({Line, FormatText(Fmt, Args)});
    va_end(Args);
}

void FailInput(InputFaults *pFaults)
{
    FatalExit Exit = FatalPlace(AboutInput, 0, pFaults->Listed[0].Line, TailNone);
    Exit.More.assign(pFaults->Listed.begin() + 1, pFaults->Listed.end());
    Exit.MoreCnt = pFaults->Cnt - pFaults->Listed.size();
    ThrowFatal(std::move(Exit), "%s", pFaults->Listed[0].Msg.c_str());
}

// The value in UTF-8 into *pUtf8: Value itself in a UTF-8 input, else
// converted into the columns' buffer, which the next call uses again.
// False, after a fault, for a byte that has no character in the input's
// encoding.
static bool GetUtf8Value(std::string_view Value, SheetColumns *pCols, size_t Line,
                         const std::string &Column, InputFaults *pFaults,
                         std::string_view *pUtf8)
{
    if (pCols->Encoding == EncUtf8) {
        *pUtf8 = Value;
        return true;
    }
    std::string &Utf8 = pCols->Utf8;
    Utf8.clear();
    size_t BadOff;
    if (AppendUtf8FromEncoding(pCols->Encoding, &Utf8, Value.data(), Value.size(), &BadOff)) {
        *pUtf8 = Utf8;
        return true;
    }
    AddInputFault(pFaults, Line, "%s: byte 0x%02X (byte %zu of the value) has no character in %s",
                  Column.c_str(), unsigned(uint8_t(Value[BadOff])), BadOff + 1,
                  GetEncodingName(pCols->Encoding));
    return false;
}

// The names a column may give for a data field: its own and its
// heading field's, each also without the marks of a hot key; for a radio
// field also those of every button of its column.
static std::vector<std::string> GetFieldNames(const Gdb *pDb, const FieldDef *pFld)
{
    std::vector<const FieldDef *> Named = {pFld, GetHeadingField(pDb, pFld)};
    if (pFld->FieldType == FtRadio)
        for (const FieldDef &Other : pDb->Fld)
            if (IsRadioOfColumn(&Other, pFld))
                Named.push_back(&Other);
    std::vector<std::string> Names;
    for (const FieldDef *p : Named) {
        Names.push_back(GetFieldName(p));
        Names.push_back(GetHeadingName(GetFieldName(p)));
    }
    std::sort(Names.begin(), Names.end());
    Names.erase(std::unique(Names.begin(), Names.end()), Names.end());
    return Names;
}

// The data fields that one name, or one name in any case, stands for.
struct NameKey {
    std::vector<int> Flds;   // in field order
    size_t FreeAt = 0;       // the Flds before it are taken
    size_t FreeCnt = 0;      // the Flds not taken
    int FirstTaken = -1;     // the first taken, -1: none
};

// Every name of every data field, for a heading match whose time grows
// with the number of names and columns, not with their product.
struct NameIndex {
    std::unordered_map<std::string, size_t> Exact, AnyCase;   // to Keys
    std::vector<NameKey> Keys;
    std::vector<std::vector<size_t>> KeysOfFld;
    std::vector<bool> Taken;
};

// Adds data field k to the key of Name in *pMap.
static void AddName(NameIndex *pIndex, std::unordered_map<std::string, size_t> *pMap,
                    const std::string &Name, int k)
{
    auto Got = pMap->emplace(Name, pIndex->Keys.size());
    if (Got.second)
        pIndex->Keys.emplace_back();
    size_t KeyNum = Got.first->second;
    NameKey *pKey = &pIndex->Keys[KeyNum];
    if (!pKey->Flds.empty() && pKey->Flds.back() == k)
        return;
    pKey->Flds.push_back(k);
    pKey->FreeCnt++;
    pIndex->KeysOfFld[size_t(k)].push_back(KeyNum);
}

static void BuildNameIndex(const Gdb *pDb, NameIndex *pIndex)
{
    pIndex->KeysOfFld.resize(size_t(pDb->DataFldCnt));
    pIndex->Taken.assign(size_t(pDb->DataFldCnt), false);
    for (int k = 0; k < pDb->DataFldCnt; k++) {
        for (const std::string &Name : GetFieldNames(pDb, pDb->DataFlds[size_t(k)])) {
            AddName(pIndex, &pIndex->Exact, Name, k);
            AddName(pIndex, &pIndex->AnyCase, GetLowerAscii(Name), k);
        }
    }
}

// Data field k is taken by a column.
static void TakeField(NameIndex *pIndex, int k)
{
    pIndex->Taken[size_t(k)] = true;
    for (size_t KeyNum : pIndex->KeysOfFld[size_t(k)]) {
        NameKey *pKey = &pIndex->Keys[KeyNum];
        pKey->FreeCnt--;
        if (pKey->FirstTaken < 0 || k < pKey->FirstTaken)
            pKey->FirstTaken = k;
    }
}

// The first field of the key that no column has taken; it has one.
static int GetFirstFree(const NameIndex &Index, NameKey *pKey)
{
    while (Index.Taken[size_t(pKey->Flds[pKey->FreeAt])])
        pKey->FreeAt++;
    return pKey->Flds[pKey->FreeAt];
}

// The data field a heading names: the first field of that name that no
// column has taken yet, so that fields of one name take their columns in
// order; else, ignoring case, the one field that matches so.  A field
// already taken is returned when no other matches (it is named twice);
// -1 when none does.
static int MatchColumn(NameIndex *pIndex, const std::string &Heading)
{
    auto At = pIndex->Exact.find(Heading);
    if (At == pIndex->Exact.end()) {
        At = pIndex->AnyCase.find(GetLowerAscii(Heading));
        if (At == pIndex->AnyCase.end())
            return -1;
        NameKey *pKey = &pIndex->Keys[At->second];
        return pKey->FreeCnt == 1 ? GetFirstFree(*pIndex, pKey) : pKey->FirstTaken;
    }
    NameKey *pKey = &pIndex->Keys[At->second];
    return pKey->FreeCnt > 0 ? GetFirstFree(*pIndex, pKey) : pKey->FirstTaken;
}

// The data fields' names, as the export's heading gives them.
static std::string ListFieldNames(const Gdb *pDb)
{
    std::string List;
    for (const FieldDef *pFld : pDb->DataFlds) {
        std::string Name = GetColumnName(pDb, pFld), Utf8;
        AppendUtf8FromCp850(&Utf8, Name.data(), Name.size());
        if (!List.empty())
            List += ", ";
        List += '"' + GetShownText(Utf8) + '"';
    }
    return List;
}

// A heading in UTF-8, the text of its name in code page 850 into
// *pCp850; false when it has no such text (it then names no field).
static bool GetHeadingText(const std::string &Heading, int Encoding, std::string *pUtf8,
                           std::string *pCp850)
{
    size_t BadOff;
    uint32_t BadChar;
    pUtf8->clear();
    if (Encoding == EncCp850) {
        AppendUtf8FromCp850(pUtf8, Heading.data(), Heading.size());
        *pCp850 = Heading;
        return true;
    }
    if (Encoding != EncUtf8 && !AppendUtf8FromEncoding(Encoding, pUtf8, Heading.data(),
                                                       Heading.size(), &BadOff)) {
        *pUtf8 = Heading;
        return false;
    }
    if (Encoding == EncUtf8)
        *pUtf8 = Heading;
    return Cp850FromUtf8(*pUtf8, pCp850, &BadOff, &BadChar);
}

void MatchSheetHeading(const Gdb *pDb, size_t Line, char Sep, SheetColumns *pCols,
                       InputFaults *pFaults)
{
    pCols->FldOfCol.clear();
    NameIndex Index;
    BuildNameIndex(pDb, &Index);
    std::vector<int> ColOfFld(size_t(pDb->DataFldCnt), -1);
    std::string Fields = ListFieldNames(pDb);
    std::string Utf8, Cp850;
    for (size_t c = 0; c < pCols->Names.size(); c++) {
        std::string *pName = &pCols->Names[c];
        pCols->FldOfCol.push_back(NoHeadingCol);
        if (pName->empty()) {
            *pName = "column " + std::to_string(c + 1);
            continue;
        }
        // Field names are stored in code page 850; a heading that cannot
        // be written in it matches none.
        int k = GetHeadingText(*pName, pCols->Encoding, &Utf8, &Cp850) ? MatchColumn(&Index, Cp850)
                                                                       : -1;
        std::string Shown = GetShownText(Utf8);
        bool OtherSep = Sep == ',' && Utf8.find_first_of(";\t") != std::string::npos;
        if (k < 0)
            AddInputFault(pFaults, Line, "heading: column %zu \"%s\" names no field; the fields are %s%s",
                          c + 1, Shown.c_str(), Fields.c_str(),
                          OtherSep ? "; values are separated by commas, --separator sets another" : "");
        else if (ColOfFld[size_t(k)] >= 0)
            AddInputFault(pFaults, Line,
                          "heading: column %zu \"%s\" names the field of column %d again; the fields are %s",
                          c + 1, Shown.c_str(), ColOfFld[size_t(k)] + 1, Fields.c_str());
        *pName = Shown;
        pCols->FldOfCol.back() = FaultyHeadingCol;
        if (k < 0 || ColOfFld[size_t(k)] >= 0)
            continue;
        ColOfFld[size_t(k)] = int(c);
        TakeField(&Index, k);
        pCols->FldOfCol.back() = k;
    }
}

// The texts the export writes for the values the source's records hold in
// each radio field that are no button's (such as -1), by data field.
static void FindStrayRadios(SheetColumns *pCols)
{
    Gdb *pDb = pCols->pSource;
    pCols->StrayRadiosFound = true;
    pCols->StrayRadios.assign(size_t(pDb->DataFldCnt), {});
    std::vector<uint8_t> Rec;
    std::string Text, Msg;
    FieldData Data;
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    for (int i = 0; i < RecCnt; i++) {
        if (!GetRecord(pDb, &Rec, DataRec, int16_t(i)))
            continue;
        for (int k = 0; k < pDb->DataFldCnt; k++) {
            const FieldDef *pFld = pDb->DataFlds[size_t(k)];
            if (pFld->FieldType != FtRadio)
                continue;
            Text.clear();
            AppendValueText(LocateField(Rec.data() + RecHdrSize, Rec.size() - RecHdrSize, pFld),
                            pFld, CsvForm, &Text);
            std::vector<std::string> &Stray = pCols->StrayRadios[size_t(k)];
            if (!Text.empty() && ParseSheetValue(pDb, pFld, Text, &Data, &Msg) != SheetValueOk
                && std::find(Stray.begin(), Stray.end(), Text) == Stray.end())
                Stray.push_back(Text);
        }
    }
}

// A radio value that is no button's is taken when the source database
// holds it, as its export wrote it: the round trip of every database
// holds.  True when Text is such a value, put into *pData, with a warning.
static bool TakeStrayRadio(SheetColumns *pCols, int k, const std::string &Column,
                           std::string_view Text, size_t Line, FieldData *pData)
{
    if (!pCols->pSource)
        return false;
    if (!pCols->StrayRadiosFound)
        FindStrayRadios(pCols);
    const std::vector<std::string> &Stray = pCols->StrayRadios[size_t(k)];
    if (std::find(Stray.begin(), Stray.end(), Text) == Stray.end())
        return false;
    pData->word = static_cast<uint16_t>(atoi(std::string(Text).c_str()));
    if (pCols->pReport) {
        MsgReport Report = *pCols->pReport;
        Report.Line = Line;
        Warn(&Report, AboutInput, "%s: %s is no button's value; taken as the database holds it",
             Column.c_str(), GetShownText(Text).c_str());
    }
    return true;
}

void ImportSheetValue(const Gdb *pDb, SheetColumns *pCols, size_t c, std::string_view Value,
                      size_t Line, FieldData *pDataArray, InputFaults *pFaults)
{
    std::string &Msg = pCols->Msg;
    int k = pCols->FldOfCol[c];
    const std::string &Column = pCols->Names[c];
    if (k == FaultyHeadingCol)
        return;
    if (k == NoHeadingCol) {
        if (!Value.empty())
            AddInputFault(pFaults, Line, "%s: a value in a column whose heading names no field",
                          Column.c_str());
        return;
    }
    std::string_view Text;
    if (!GetUtf8Value(Value, pCols, Line, Column, pFaults, &Text))
        return;
    SheetValueResult Got;
    AllocOrFatal("Out of memory for string field", [&] {
        Got = ParseSheetValue(pDb, pDb->DataFlds[size_t(k)], Text, &pDataArray[k], &Msg,
                              &pCols->Note);
    });
    if (Got == SheetValueOk && !pCols->Note.empty() && pCols->pReport) {
        MsgReport Report = *pCols->pReport;
        Report.Line = Line;
        Warn(&Report, AboutInput, "%s: %s", Column.c_str(), pCols->Note.c_str());
    }
    if (Got == SheetValueOk)
        return;
    if (Got == SheetValueBad && pDb->DataFlds[size_t(k)]->FieldType == FtRadio
        && TakeStrayRadio(pCols, k, Column, Text, Line, &pDataArray[k]))
        return;
    if (Got == SheetValueNotUtf8 && !pCols->NotUtf8Told) {
        Msg += "; a file in another encoding needs --encoding=cp1252, latin1 or cp850";
        pCols->NotUtf8Told = true;
    }
    AddInputFault(pFaults, Line, "%s: %s", Column.c_str(), Msg.c_str());
}
