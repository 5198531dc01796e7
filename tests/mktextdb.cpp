// mktextdb.cpp -- writes a database of text fields for the csv tests:
//
//   mktextdb out.gdb rows
//
// The fields are Name (string), Phone (phone), Amount (number), Group
// (category, list "Business;Personal") and Remark (combo).  rows holds the
// records' texts as bytes: each record ends with 0x1E and its texts are
// separated by 0x1F; missing texts are empty.
#include <cstdio>
#include <string>

#include "gdbbuild.h"

static const char RecEnd = 0x1E;
static const char TextEnd = 0x1F;
static const size_t TextCnt = 5;

static Bytes MakeTextRec(int16_t Number, const std::string &Texts)
{
    DataImage Data = NewData(1 + 2 * TextCnt);
    size_t Start = 0;
    for (size_t i = 0; i < TextCnt; i++) {
        size_t End = Texts.find(TextEnd, Start);
        if (End == std::string::npos)
            End = Texts.size();
        PutText(&Data, 2 * i, Start < Texts.size() ? Texts.substr(Start, End - Start) : "");
        Start = End + 1;
    }
    return MakeDataRec(Number, Data);
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: mktextdb out.gdb rows\n");
        return 1;
    }
    std::vector<Bytes> Records = {
        MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
        MakeFieldDef(1, {FtPhone, 2, FlagRelative, 0, "Phone"}),
        MakeFieldDef(2, {FtNumber, 4, FlagRelative, 0, "Amount"}),
        MakeFieldDef(3, {FtCategory, 6, FlagRelative, 5, "Group"}),
        MakeFieldDef(4, {FtCombo, 8, FlagRelative, 0, "Remark"}),
        MakeCategoryRec("Business;Personal"),
    };
    std::string Rows = ReadFile(argv[2]);
    int16_t Number = 0;
    for (size_t Start = 0; Start < Rows.size();) {
        size_t End = Rows.find(RecEnd, Start);
        if (End == std::string::npos)
            End = Rows.size();
        Records.push_back(MakeTextRec(Number++, Rows.substr(Start, End - Start)));
        Start = End + 1;
    }
    WriteFile(argv[1], BuildGdb(Records));
    return 0;
}
