// fixtures.cpp -- the fixed inputs of the fuzz targets.
#include "fixtures.h"

const std::string ImportIntoLines = "\"\"\n\"Work;New\"\n";

Bytes EveryTypeDb(const GdbOptions &Opts)
{
    // Fixed area: 0 bytebool, 1 wordbool, 3 to 11 the slots of string,
    // phone, number, currency and category, 13 time, 15 date, 18 the radio
    // pair, 20 note, 22 to 26 the slots of multiline, combo and user; the
    // list field stores nothing; FixedSize 29.
    const size_t FixedSize = 29;
    std::vector<Bytes> Records = {
        MakeFieldDef(0, {0, 0, 0x00, 0x01, "Member"}),
        MakeFieldDef(1, {1, 1, 0x00, 0x0100, "Paid"}),
        MakeFieldDef(2, {2, 3, 0x20, 0, "Name"}),
        MakeFieldDef(3, {3, 5, 0x20, 0, "Phone"}),
        MakeFieldDef(4, {4, 7, 0x20, 0, "Count"}),
        MakeFieldDef(5, {5, 9, 0x20, 0, "Price"}),
        MakeFieldDef(6, {6, 11, 0x20, 5, "Category"}),
        MakeFieldDef(7, {7, 13, 0x00, 0, "Call at"}),
        MakeFieldDef(8, {8, 15, 0x00, 0, "Since"}),
        MakeFieldDef(9, {11, 0, 0x80, 0, "Size"}),
        MakeFieldDef(10, {9, 18, 0x00, 1, "Small"}),
        MakeFieldDef(11, {9, 18, 0x00, 2, "Large"}),
        MakeFieldDef(12, {10, 20, 0x00, 0, "Note"}),
        MakeFieldDef(13, {12, 0, 0x80, 0, "Address"}),
        MakeFieldDef(14, {13, 22, 0x20, 0, "Lines"}),
        MakeFieldDef(15, {14, 28, 0x00, 0, "Pick"}),
        MakeFieldDef(16, {15, 24, 0x20, 0, "Choice"}),
        MakeFieldDef(17, {16, 26, 0x20, 0, "Own"}),
        MakeCategoryRec("Work;Home"),
        MakeNoteRec(0, "first line\r\nsecond line"),
    };

    DataImage Smith = NewData(FixedSize);
    PutByte(&Smith, 0, 0x01);
    PutWord(&Smith, 1, 0x0100);
    PutText(&Smith, 3, "Smith, John");
    PutText(&Smith, 5, "555-1234");
    PutText(&Smith, 7, "12");
    PutText(&Smith, 9, "3.50");
    PutText(&Smith, 11, "Work");
    PutWord(&Smith, 13, 12 * 60 + 30);
    PutDate(&Smith, 15, 95, 2, 14);
    PutWord(&Smith, 18, 2);
    PutWord(&Smith, 20, 0);
    PutText(&Smith, 22, "two\r\nlines");
    PutText(&Smith, 24, "blue");
    PutText(&Smith, 26, "mine");
    Records.push_back(MakeDataRec(0, Smith));

    DataImage Empty = NewData(FixedSize);
    for (size_t Slot : {3, 5, 7, 9, 11, 22, 24, 26})
        PutText(&Empty, Slot, "");
    PutWord(&Empty, 13, 0x8000);
    PutDate(&Empty, 15, 0xFF, 0xFF, 0xFF);
    PutWord(&Empty, 20, 0xFFFF);
    Records.push_back(MakeDataRec(1, Empty));

    return BuildGdb(Records, Opts);
}
