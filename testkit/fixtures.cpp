// fixtures.cpp -- the fixed inputs of the fuzz targets.
#include "fixtures.h"

// Assembles the constant inputs in code. EveryTypeDb lists the field definitions, the category
// list and a note, fills two data records through the Put functions, and hands the list to
// BuildGdb, which works out the file offsets and tables. The offsets in the definitions and in the
// Put calls must agree, since nothing here compares them.
const std::string ImportIntoLines = "\"\"\n\"Work;New\"\n";

const std::string FuzzPassword = "Fuzz17";

Bytes EveryTypeDb(const GdbOptions &Opts)
{
    // Fixed area: 0 bytebool, 1 wordbool, 3 to 11 the slots of string,
    // phone, number, currency and category, 13 time, 15 date, 18 the radio
    // pair, 20 note, 22 to 26 the slots of multiline, combo and user; the
    // list field stores nothing; FixedSize 29.
    const size_t FixedSize = 29;
    // Byte 28, the last of the fixed area, must stay zero: PutText points empty texts at it.
    std::vector<Bytes> Records = {
        MakeFieldDef(0, {FtByteBool, 0, 0, 0x01, "Member"}),
        MakeFieldDef(1, {FtWordBool, 1, 0, 0x0100, "Paid"}),
        MakeFieldDef(2, {FtString, 3, FlagRelative, 0, "Name"}),
        MakeFieldDef(3, {FtPhone, 5, FlagRelative, 0, "Phone"}),
        MakeFieldDef(4, {FtNumber, 7, FlagRelative, 0, "Count"}),
        MakeFieldDef(5, {FtCurrency, 9, FlagRelative, 0, "Price"}),
        MakeFieldDef(6, {FtCategory, 11, FlagRelative, 5, "Category"}),
        MakeFieldDef(7, {FtTime, 13, 0, 0, "Call at"}),
        MakeFieldDef(8, {FtDate, 15, 0, 0, "Since"}),
        MakeFieldDef(9, {FtGroup, 0, FlagNoData, 0, "Size"}),
        MakeFieldDef(10, {FtRadio, 18, 0, 1, "Small"}),
        MakeFieldDef(11, {FtRadio, 18, 0, 2, "Large"}),
        MakeFieldDef(12, {FtNote, 20, 0, 0, "Note"}),
        MakeFieldDef(13, {FtStatic, 0, FlagNoData, 0, "Address"}),
        MakeFieldDef(14, {FtMultiline, 22, FlagRelative, 0, "Lines"}),
        MakeFieldDef(15, {FtList, 28, 0, 0, "Pick"}),
        MakeFieldDef(16, {FtCombo, 24, FlagRelative, 0, "Choice"}),
        MakeFieldDef(17, {FtUser, 26, FlagRelative, 0, "Own"}),
        MakeCategoryRec("Work;Home"),
        MakeNoteRec(0, "first line\r\nsecond line"),
    };

    DataImage Smith = NewData(FixedSize);
    PutByte(&Smith, 0, 0x01);
    PutWord(&Smith, 1, 0x0100);
    // Texts are appended in call order: this one starts at 29 and takes 12 bytes with its zero, so
    // the phone text starts at 41.
    PutText(&Smith, 3, "Smith, John");
    PutText(&Smith, 5, "555-1234");
    PutText(&Smith, 7, "12");
    PutText(&Smith, 9, "3.50");
    PutText(&Smith, 11, "Work");
    PutWord(&Smith, 13, 12 * 60 + 30);
    // Month and day count from 0, so this is 1995-03-15.
    PutDate(&Smith, 15, 95, 2, 14);
    // Matches the Reserved value of "Large"; both buttons share this word.
    PutWord(&Smith, 18, 2);
    PutWord(&Smith, 20, 0);
    PutText(&Smith, 22, "two\r\nlines");
    PutText(&Smith, 24, "blue");
    PutText(&Smith, 26, "mine");
    Records.push_back(MakeDataRec(0, Smith));

    DataImage Empty = NewData(FixedSize);
    // All eight slots get offset 28 and nothing is appended, so this payload stays 29 bytes long.
    for (size_t Slot : {3u, 5u, 7u, 9u, 11u, 22u, 24u, 26u})
        PutText(&Empty, Slot, "");
    PutWord(&Empty, 13, 0x8000);
    PutDate(&Empty, 15, 0xFF, 0xFF, 0xFF);
    PutWord(&Empty, 20, 0xFFFF);
    Records.push_back(MakeDataRec(1, Empty));

    return BuildGdb(Records, Opts);
}
