// End-to-end: the structure report (option S) and the category list.
#include <gtest/gtest.h>

#include "lxtest.h"

namespace {

// Runs the program on small databases built in memory and compares the whole printed report with
// the expected text. Each ReportCase carries a database and the lines due after the shared
// heading; Report writes the file to a scratch folder, runs the program with option s, and expects
// status 0 and nothing on standard error. A last test combines the report with an export to fix
// their order.
const char *const Heading = "Fld Name                 Type      Off Reserved     Flags\n";

// A database whose lookup entries carry no Status-1 mark, so that a
// definition with header Status 1 still takes a slot, as in files whose
// table and records disagree.
Bytes WithoutEntryMarks(const std::vector<Bytes> &Records)
{
    Bytes File = BuildGdb(Records);
    // The walk starts at entry 0 and stops where the type-first table begins, since writing
    // further would damage that table. The whole flags byte is cleared, not one bit of it.
    for (size_t At = LookupEntryAt(File, 0); At + LookupEntrySize <= TypeFirstAt(File);
         At += LookupEntrySize)
        File[At + LuFlagsOff] = 0;
    return File;
}

// pName also becomes the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct ReportCase {
    const char *pName;
    Bytes File;
    std::string Out;             // after the heading
};

// GoogleTest finds this by its name and prints the case with it; otherwise a failure would dump
// the raw bytes of the struct.
void PrintTo(const ReportCase &c, std::ostream *os)
{
    *os << c.pName;
}

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, PrintsEveryDefinition)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", GetParam().File);
    RunResult r = RunLxportProcess(Dir, {"db.gdb/s"});
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, Heading + GetParam().Out);
}

// Field numbers count fields, not definitions: Male and Female share 2, a group has none, and the
// type 12 definition prints no line at all. Adjacent radios share a number even at different
// offsets, as Neg and Pos do at 10 and 12. A group right after radios does not advance the number,
// so S is still 1. Flags 0x70 print as three words, and 0x8000 stays a mask although it is held as
// a negative int16_t. The category list drops empty names, ends with the record when no zero
// closes it, and is absent without a category record.
INSTANTIATE_TEST_SUITE_P(Forms, Report, ::testing::Values(
    ReportCase{"EveryColumnForm", WithoutEntryMarks({
        MakeFieldDef(0, {2, 0, 0x20, 0, "Name"}),
        MakeFieldDef(1, {11, 0, 0x80, 0, "Sex"}),
        MakeFieldDef(2, {9, 2, 0x00, 1, "Male"}),
        MakeFieldDef(3, {9, 2, 0x00, 2, "Female"}),
        MakeFieldDef(4, {8, 4, 0x00, 0, "Born"}),
        MakeFieldDef(5, {0, 7, 0x00, 1, "Flag"}),
        MakeFieldDef(6, {1, 8, 0x00, int16_t(0x8000), "Big"}),
        MakeFieldDef(7, {9, 10, 0x00, -1, "Neg"}),
        MakeFieldDef(8, {9, 12, 0x00, 1, "Pos"}),
        MakeFieldDef(9, {12, 0, 0x80, 0, "Label"}),
        MakeFieldDef(10, {20, 14, 0x00, 0, "Odd"}),
        MakeFieldDef(11, {6, 14, 0x70, 5, "Cat"}),
        MakeFieldDef(12, {2, 16, 0x20, 0, "Gone"}, 1),
        MakeFieldDef(13, {2, 18, 0x20, 0, "ABCDEFGHIJKLMNOPQRSTUV"})}),
        "  1 Name                 string      0              Relative\n"
        "\n"
        "    Sex                  group\n"
        "  2 Male                 radio       2 Value=1    \n"
        "  2 Female               radio       2 Value=2    \n"
        "\n"
        "  3 Born                 date        4             \n"
        "  4 Flag                 bytebool    7 Mask=0x0001 \n"
        "  5 Big                  wordbool    8 Mask=0x8000 \n"
        "  6 Neg                  radio      10 Value=-1   \n"
        "  6 Pos                  radio      12 Value=1    \n"
        "\n"
        "  7 Odd                  ?unknown?  14             \n"
        "  8 Cat                  category   14 CatRec=5     Reserved Relative NullTitle\n"
        "  9 Gone                 string     16              Relative\n"
        // A name that fills its 20 bytes has no zero; nothing after them.
        " 10 ABCDEFGHIJKLMNOPQRST string     18              Relative\n"},
    ReportCase{"RadioThenGroupKeepsTheNumber", BuildGdb({
        MakeFieldDef(0, {9, 0, 0x00, 1, "A"}),
        MakeFieldDef(1, {9, 0, 0x00, 2, "B"}),
        MakeFieldDef(2, {11, 0, 0x80, 0, "G"}),
        MakeFieldDef(3, {2, 2, 0x20, 0, "S"})}),
        "  1 A                    radio       0 Value=1    \n"
        "  1 B                    radio       0 Value=2    \n"
        "\n"
        "    G                    group\n"
        "  1 S                    string      2              Relative\n"},
    ReportCase{"CategoryListSkipsEmptyNames", BuildGdb({
        MakeFieldDef(0, {6, 0, 0x20, 0, "Cat"}),
        MakeCategoryRec("Home;;Work;")}),
        "  1 Cat                  category    0 CatRec=0     Relative\n"
        "\n"
        "Categories:\n"
        "  Home\n"
        "  Work\n"},
    ReportCase{"CategoryListWithoutZero", BuildGdb({
        MakeFieldDef(0, {6, 0, 0x20, 0, "Cat"}),
        MakeRecord(5, 0, {'A', ';', 'B'})}),
        "  1 Cat                  category    0 CatRec=0     Relative\n"
        "\n"
        "Categories:\n"
        "  A\n"
        "  B\n"},
    ReportCase{"NoCategoryRecordNoList", BuildGdb({
        MakeFieldDef(0, {6, 0, 0x20, 0, "Cat"}),
        MakeRecord(20, 0, {1, 2, 3})}),
        "  1 Cat                  category    0 CatRec=0     Relative\n"}),
    [](const ::testing::TestParamInfo<ReportCase> &i) { return std::string(i.param.pName); });

TEST(Report, StandsBeforeTheExportedLines)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", NameDb({"Alpha"}));
    RunResult r = RunLxportProcess(Dir, {"db.gdb/x/s"});
    // Heading is a plain pointer, so it must become a std::string before a literal can be added to
    // it.
    EXPECT_EQ(r.Out, std::string(Heading) +
                         "  1 Name                 string      0              Relative\n"
                         "\"Alpha\"\n");
}

} // namespace
