// mksample.cpp -- writes the sample database, examples/sample.gdb:
//
//   mksample sample.gdb
//
// An address list with a text that holds a comma, two yes/no fields that
// share one byte, a time, a date, a radio group, a category field with
// its category list, and a note of two lines.
#include <cstdio>

#include "gdbbuild.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mksample out.gdb\n");
        return 1;
    }
    // Fixed area: 0 name slot, 2 the two flags, 3 time, 5 date, 8 size,
    // 10 category slot, 12 note; FixedSize 16, texts from 16 on.
    const size_t FixedSize = 16;
    std::vector<Bytes> Records = {
        MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
        MakeFieldDef(1, {FtByteBool, 2, 0, 0x01, "Member"}),
        MakeFieldDef(2, {FtByteBool, 2, 0, 0x04, "Paid"}),
        MakeFieldDef(3, {FtTime, 3, 0, 0, "Call at"}),
        MakeFieldDef(4, {FtDate, 5, 0, 0, "Since"}),
        MakeFieldDef(5, {FtGroup, 0, FlagNoData, 0, "Size"}),
        MakeFieldDef(6, {FtRadio, 8, 0, 1, "Small"}),
        MakeFieldDef(7, {FtRadio, 8, 0, 2, "Large"}),
        MakeFieldDef(8, {FtCategory, 10, FlagRelative, 5, "Category"}),
        MakeFieldDef(9, {FtNote, 12, 0, 0, "Note"}),
        MakeCategoryRec("Business;Personal"),
        MakeNoteRec(0, "Call about the order\r\nBring the catalogue"),
    };

    DataImage Smith = NewData(FixedSize);
    PutText(&Smith, 0, "Smith, John");
    PutByte(&Smith, 2, 0x05);                // Member and Paid
    PutWord(&Smith, 3, 9 * 60 + 30);
    PutDate(&Smith, 5, 95, 2, 14);           // 03/15/95
    PutWord(&Smith, 8, 2);                   // Large
    PutText(&Smith, 10, "Business");
    PutWord(&Smith, 12, 0);                  // note 0
    Records.push_back(MakeDataRec(0, Smith));

    DataImage Jones = NewData(FixedSize);
    PutText(&Jones, 0, "Jones");
    PutByte(&Jones, 2, 0x01);                // Member only
    PutWord(&Jones, 3, 0x8000);              // no time
    PutDate(&Jones, 5, 0xFF, 0xFF, 0xFF);    // no date
    PutWord(&Jones, 8, 1);                   // Small
    PutText(&Jones, 10, "");
    PutWord(&Jones, 12, 0xFFFF);             // no note
    Records.push_back(MakeDataRec(1, Jones));

    WriteFile(argv[1], BuildGdb(Records));
    return 0;
}
