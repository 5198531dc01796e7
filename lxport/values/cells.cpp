// cells.cpp -- a data record read for its spreadsheet cells, the
// category list's names, and the drop-down lists of a sheet's columns.
#include <algorithm>

#include "text/cp850.h"
#include "values/cells.h"
#include "values/values.h"

// The note that note field k names, fetched unless it is the one in hand.
// False when the field holds no note number or no note has it.
static bool FetchCellNote(Gdb *pDb, const FieldBytes &Bytes, RecordCells *pCells)
{
    int16_t NoteNum;
    if (!GetNoteNumber(Bytes, &NoteNum))
        return false;
    if (NoteNum != pCells->NoteNum) {
        pCells->NoteNum = -1;
        pCells->HasNote = GetNote(pDb, NoteNum, &pCells->Note);
        pCells->NoteNum = NoteNum;
    }
    return pCells->HasNote;
}

static FieldBytes LocateCell(const RecordCells &Cells, const FieldDef *pFld)
{
    return LocateField(Cells.Dat.data() + RecHdrSize, Cells.Dat.size() - RecHdrSize, pFld);
}

bool ReadRecordCells(Gdb *pDb, int16_t Nbr, RecordCells *pCells)
{
    if (!GetRecord(pDb, &pCells->Dat, DataRec, Nbr))
        return false;
    for (const FieldDef *pFld : pDb->DataFlds)
        if (pFld->FieldType == FtNote)
            FetchCellNote(pDb, LocateCell(*pCells, pFld), pCells);
    return true;
}

void GetCellText(Gdb *pDb, size_t k, RecordCells *pCells, const char **pp, size_t *pCnt)
{
    const FieldDef *pFld = pDb->DataFlds[k];
    FieldBytes Bytes = LocateCell(*pCells, pFld);
    pCells->Text.clear();
    *pp = pCells->Text.data();
    *pCnt = 0;
    if (FindStoredText(Bytes, pFld, CsvForm, pp, pCnt))
        return;
    if (pFld->FieldType != FtNote) {
        AppendValueText(Bytes, pFld, CsvForm, &pCells->Text);
        *pp = pCells->Text.data();
        *pCnt = pCells->Text.size();
    } else if (FetchCellNote(pDb, Bytes, pCells)) {
        *pp = reinterpret_cast<const char *>(pCells->Note.data()) + RecHdrSize;
        *pCnt = pCells->Note.size() - RecHdrSize;
    }
}

// The list is a text of names separated by ';'.  A list without its zero
// byte ends with the record; a record of another type in its place lists
// nothing.
bool GetCategoryNames(Gdb *pDb, std::vector<std::string> *pNames)
{
    pNames->clear();
    std::vector<uint8_t> Rec;
    if (!GetRecord(pDb, &Rec, CategoryRec, 0, FetchAnyType)
        || static_cast<int8_t>(Rec[RecTypeOff]) != CategoryRec)
        return false;
    std::string Name;
    for (size_t i = RecHdrSize; i <= Rec.size(); i++) {
        char c = i < Rec.size() ? static_cast<char>(Rec[i]) : 0;
        if (c == ';' || c == 0) {
            if (!Name.empty())
                pNames->push_back(Name);
            Name.clear();
            if (c == 0)
                break;
        } else {
            Name.push_back(c);
        }
    }
    return true;
}

std::vector<ColumnList> GetColumnLists(Gdb *pDb)
{
    std::vector<ColumnList> Lists;
    std::vector<std::string> Categories;
    bool HasCategories = GetCategoryNames(pDb, &Categories);
    for (std::string &Name : Categories) {
        std::string Utf8;
        AppendUtf8FromCp850(&Utf8, Name.data(), Name.size());
        Name.swap(Utf8);
    }
    for (size_t c = 0; c < pDb->DataFlds.size(); c++) {
        const FieldDef *pFld = pDb->DataFlds[c];
        if (pFld->FieldType == FtCategory && HasCategories)
            Lists.push_back({c, Categories, false});
        if (pFld->FieldType != FtRadio)
            continue;
        std::vector<std::string> Values;
        for (const FieldDef &Other : pDb->Fld)
            if (IsRadioOfColumn(&Other, pFld))
                Values.push_back(std::to_string(Other.Reserved));
        if (std::find(Values.begin(), Values.end(), "0") == Values.end())
            Values.push_back("0");
        Lists.push_back({c, Values, true});
    }
    return Lists;
}
