// report.cpp -- the structure report: one line per field definition,
// then the category list.
#include <cstdio>
#include <string>

#include "export.h"


static void ShowFieldLine(int DataFldNum, const FieldDef *pFld)
{
    int Type = pFld->FieldType;
    const char *pTypeName = Type >= 0 && Type < FldTypeCnt ? FldTypes[Type] : "?unknown?";
    printf("%3d %-20s %s %3d", DataFldNum, GetFieldName(pFld).c_str(), pTypeName, pFld->DataOffset);
    switch (Type) {
    case FtByteBool: case FtWordBool:
        printf(" Mask=0x%04x ", unsigned(uint16_t(pFld->Reserved)));
        break;
    case FtCategory:
        printf(" CatRec=%-5d", pFld->Reserved);
        break;
    case FtRadio:
        printf(" Value=%-5d", pFld->Reserved);
        break;
    default:
        printf("             ");
        break;
    }
    if (pFld->Flags & FlagReserved)
        printf(" Reserved");
    if (pFld->Flags & FlagRelative)
        printf(" Relative");
    if (pFld->Flags & FlagNullTitle)
        printf(" NullTitle");
    printf("\n");
}

// A run of radio fields shares one number; the number moves on at the
// first later field that is neither a radio field nor a group.
void ShowFieldDefs(const Gdb *pDb)
{
    int LastType = -1;
    int DataFldNum = 1;
    printf("Fld Name                 Type      Off Reserved     Flags\n");
    for (const FieldDef &Fld : pDb->Fld) {
        if (LastType == FtRadio && Fld.FieldType != FtRadio && Fld.FieldType != FtGroup) {
            DataFldNum++;
            printf("\n");
        }
        if (Fld.Flags & FlagNoData) {
            if (Fld.FieldType == FtGroup)
                printf("\n    %-20s group\n", GetFieldName(&Fld).c_str());
        } else {
            ShowFieldLine(DataFldNum, &Fld);
            if (Fld.FieldType != FtRadio)
                DataFldNum++;
        }
        LastType = Fld.FieldType;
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

void ShowCategories(Gdb *pDb)
{
    std::vector<std::string> Names;
    if (!GetCategoryNames(pDb, &Names))
        return;
    printf("\nCategories:\n");
    for (const std::string &Name : Names)
        printf("  %s\n", Name.c_str());
}
