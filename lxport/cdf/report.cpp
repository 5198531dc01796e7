// report.cpp -- the structure report: one line per field definition,
// then the category list.
#include <cstdio>
#include <string>

#include "cdf/cdf.h"
#include "values/cells.h"

static void ShowFieldLine(int DataFldNum, const FieldDef *pFld, FILE *pOut)
{
    int Type = pFld->FieldType;
    const char *pTypeName = Type >= 0 && Type < FldTypeCnt ? FldTypes[Type] : "?unknown?";
    fprintf(pOut, "%3d %-20s %s %3d", DataFldNum, GetFieldName(pFld).c_str(), pTypeName,
            pFld->DataOffset);
    switch (Type) {
    case FtByteBool: case FtWordBool:
        fprintf(pOut, " Mask=0x%04x ", unsigned(uint16_t(pFld->Reserved)));
        break;
    case FtCategory:
        fprintf(pOut, " CatRec=%-5d", pFld->Reserved);
        break;
    case FtRadio:
        fprintf(pOut, " Value=%-5d", pFld->Reserved);
        break;
    default:
        fprintf(pOut, "             ");
        break;
    }
    if (pFld->Flags & FlagReserved)
        fprintf(pOut, " Reserved");
    if (pFld->Flags & FlagRelative)
        fprintf(pOut, " Relative");
    if (pFld->Flags & FlagNullTitle)
        fprintf(pOut, " NullTitle");
    fprintf(pOut, "\n");
}

// A run of radio fields shares one number; the number moves on at the
// first later field that is neither a radio field nor a group.  The
// number counts the report's lines, not columns (IsRadioOfColumn): two
// runs at two positions side by side share one, though they are two
// columns, and the report has always numbered them so.
void ShowFieldDefs(const Gdb *pDb, FILE *pOut)
{
    int LastType = -1;
    int DataFldNum = 1;
    fprintf(pOut, "Fld Name                 Type      Off Reserved     Flags\n");
    for (const FieldDef &Fld : pDb->Fld) {
        if (LastType == FtRadio && Fld.FieldType != FtRadio && Fld.FieldType != FtGroup) {
            DataFldNum++;
            fprintf(pOut, "\n");
        }
        if (Fld.Flags & FlagNoData) {
            if (Fld.FieldType == FtGroup)
                fprintf(pOut, "\n    %-20s group\n", GetFieldName(&Fld).c_str());
        } else {
            ShowFieldLine(DataFldNum, &Fld, pOut);
            if (Fld.FieldType != FtRadio)
                DataFldNum++;
        }
        LastType = Fld.FieldType;
    }
}


void ShowCategories(Gdb *pDb, FILE *pOut)
{
    std::vector<std::string> Names;
    if (!GetCategoryNames(pDb, &Names))
        return;
    fprintf(pOut, "\nCategories:\n");
    for (const std::string &Name : Names)
        fprintf(pOut, "  %s\n", Name.c_str());
}
