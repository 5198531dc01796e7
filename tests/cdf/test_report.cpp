// End-to-end: the structure report (option S) and the category list.
#include <gtest/gtest.h>

#include "lxtest.h"

namespace {

// Runs the program with option s on databases built in memory and compares its output, byte for
// byte, with the report expected. A case pairs a database with the lines due after the heading;
// the parameterised test writes the database into a scratch directory, starts the program there
// and wants no error output, status 0 and the exact text. WithoutEntryMarks alters a built file
// before it becomes a case, and the last test joins the report with an export to settle which
// comes first.
const char *const Heading = "Fld Name                 Type      Off Reserved     Flags\n";

// A database whose lookup entries carry no Status-1 mark, so that a
// definition with header Status 1 still takes a slot, as in files whose
// table and records disagree.
Bytes WithoutEntryMarks(const std::vector<Bytes> &Records)
{
    Bytes File = BuildGdb(Records);
    // The entries run from entry 0 up to the table found by TypeFirstAt. Adding the entry size
    // before the comparison keeps the loop to whole entries, so the flag byte written lies inside
    // the lookup table and nothing behind it changes.
    for (size_t At = LookupEntryAt(File, 0); At + LookupEntrySize <= TypeFirstAt(File);
         At += LookupEntrySize)
        File[At + LuFlagsOff] = 0;
    return File;
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct ReportCase {
    const char *pName;
    Bytes File;
    std::string Out;             // after the heading
};

// Found by googletest when it describes a parameter; without it a failure would dump the bytes of
// the structure.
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

// The first column numbers fields, not definitions: a static label gets no line, a group no
// number, and radio buttons in a row share one, so Neg at 10 and Pos at 12 are both 6. A group
// that ends such a run leaves the number standing, which is why S is 1 again after A and B. Masks
// print as unsigned hex (0x8000), radio values as signed decimals (-1). Category names are split
// at semicolons and may end at a zero or at the record's end.
INSTANTIATE_TEST_SUITE_P(Forms, Report, ::testing::Values(
    ReportCase{"EveryColumnForm", WithoutEntryMarks({
        MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
        MakeFieldDef(1, {FtGroup, 0, FlagNoData, 0, "Sex"}),
        MakeFieldDef(2, {FtRadio, 2, 0, 1, "Male"}),
        MakeFieldDef(3, {FtRadio, 2, 0, 2, "Female"}),
        MakeFieldDef(4, {FtDate, 4, 0, 0, "Born"}),
        MakeFieldDef(5, {FtByteBool, 7, 0, 1, "Flag"}),
        MakeFieldDef(6, {FtWordBool, 8, 0, int16_t(0x8000), "Big"}),
        MakeFieldDef(7, {FtRadio, 10, 0, -1, "Neg"}),
        MakeFieldDef(8, {FtRadio, 12, 0, 1, "Pos"}),
        MakeFieldDef(9, {FtStatic, 0, FlagNoData, 0, "Label"}),
        MakeFieldDef(10, {20, 14, 0, 0, "Odd"}),
        MakeFieldDef(11, {FtCategory, 14, FlagReserved | FlagRelative | FlagNullTitle, 5, "Cat"}),
        MakeFieldDef(12, {FtString, 16, FlagRelative, 0, "Gone"}, 1),
        MakeFieldDef(13, {FtString, 18, FlagRelative, 0, "ABCDEFGHIJKLMNOPQRSTUV"})}),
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
        MakeFieldDef(0, {FtRadio, 0, 0, 1, "A"}),
        MakeFieldDef(1, {FtRadio, 0, 0, 2, "B"}),
        MakeFieldDef(2, {FtGroup, 0, FlagNoData, 0, "G"}),
        MakeFieldDef(3, {FtString, 2, FlagRelative, 0, "S"})}),
        "  1 A                    radio       0 Value=1    \n"
        "  1 B                    radio       0 Value=2    \n"
        "\n"
        "    G                    group\n"
        "  1 S                    string      2              Relative\n"},
    ReportCase{"CategoryListSkipsEmptyNames", BuildGdb({
        MakeFieldDef(0, {FtCategory, 0, FlagRelative, 0, "Cat"}),
        MakeCategoryRec("Home;;Work;")}),
        "  1 Cat                  category    0 CatRec=0     Relative\n"
        "\n"
        "Categories:\n"
        "  Home\n"
        "  Work\n"},
    ReportCase{"CategoryListWithoutZero", BuildGdb({
        MakeFieldDef(0, {FtCategory, 0, FlagRelative, 0, "Cat"}),
        MakeRecord(CategoryRec, 0, {'A', ';', 'B'})}),
        "  1 Cat                  category    0 CatRec=0     Relative\n"
        "\n"
        "Categories:\n"
        "  A\n"
        "  B\n"},
    ReportCase{"NoCategoryRecordNoList", BuildGdb({
        MakeFieldDef(0, {FtCategory, 0, FlagRelative, 0, "Cat"}),
        MakeRecord(20, 0, {1, 2, 3})}),
        "  1 Cat                  category    0 CatRec=0     Relative\n"}),
    [](const ::testing::TestParamInfo<ReportCase> &i) { return std::string(i.param.pName); });

TEST(Report, StandsBeforeTheExportedLines)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", NameDb({"Alpha"}));
    RunResult r = RunLxportProcess(Dir, {"db.gdb/x/s"});
    // Heading is a pointer and cannot be added to a literal, so it becomes a string first. No
    // blank line parts the report from the first record.
    EXPECT_EQ(r.Out, std::string(Heading) +
                         "  1 Name                 string      0              Relative\n"
                         "\"Alpha\"\n");
}

} // namespace
