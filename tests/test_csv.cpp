// End-to-end: spreadsheet CSV (--csv), the export.  A heading row, every
// value quoted, texts in UTF-8 or as stored, dates with four-digit years,
// notes and multiline texts whole.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "lxtest.h"

namespace {

// Fixed area: 0 bytebool, 1 time, 3 date, 6 the radio pair, 8 note, 10 to
// 14 the slots of name, multiline and phone; FixedSize 17.
const size_t FixedSize = 17;

std::vector<Bytes> SheetFields()
{
    return {
        MakeFieldDef(0, {FtString, 10, FlagRelative, 0, "&Name"}),
        MakeFieldDef(1, {FtByteBool, 0, 0, 0x01, "Member"}),
        MakeFieldDef(2, {FtTime, 1, 0, 0, "Call at"}),
        MakeFieldDef(3, {FtDate, 3, 0, 0, "Since"}),
        MakeFieldDef(4, {FtGroup, 0, FlagNoData, 0, "Size"}),
        MakeFieldDef(5, {FtRadio, 6, 0, 1, "Small"}),
        MakeFieldDef(6, {FtRadio, 6, 0, 2, "Large"}),
        MakeFieldDef(7, {FtNote, 8, 0, 0, "Note"}),
        MakeFieldDef(8, {FtMultiline, 12, FlagRelative, 0, "Lines"}),
        MakeFieldDef(9, {FtPhone, 14, FlagRelative, 0, "P&hone"}),
        MakeFieldDef(10, {FtStatic, 0, FlagNoData, 0, "Label"}),
    };
}

struct SheetRow {
    std::string Name;
    uint8_t Member;
    uint16_t Time;
    uint8_t Date[3];         // year since 1900, month - 1, day - 1
    uint16_t Radio;
    uint16_t Note;
    std::string Lines;
    std::string Phone;
};

Bytes SheetDb(const std::vector<SheetRow> &Rows, const std::vector<std::string> &Notes)
{
    std::vector<Bytes> Records = SheetFields();
    for (size_t i = 0; i < Notes.size(); i++)
        Records.push_back(MakeNoteRec(int16_t(i), Notes[i]));
    for (size_t i = 0; i < Rows.size(); i++) {
        const SheetRow &Row = Rows[i];
        DataImage Data = NewData(FixedSize);
        PutByte(&Data, 0, Row.Member);
        PutWord(&Data, 1, Row.Time);
        PutDate(&Data, 3, Row.Date[0], Row.Date[1], Row.Date[2]);
        PutWord(&Data, 6, Row.Radio);
        PutWord(&Data, 8, Row.Note);
        PutText(&Data, 10, Row.Name);
        PutText(&Data, 12, Row.Lines);
        PutText(&Data, 14, Row.Phone);
        Records.push_back(MakeDataRec(int16_t(i), Data));
    }
    return BuildGdb(Records);
}

// A quote, a comma, line breaks, an empty text, code page 850 letters
// (0x81 u umlaut, 0x9A U umlaut, 0xE1 sharp s), dates on both sides of
// 2000, no date, no time, no note.
const std::vector<SheetRow> Rows = {
    {"12\" LP, \"used\"", 1, 9 * 60 + 5, {95, 2, 14}, 2, 0, "one\r\ntwo", "555"},
    {"M\x81ller \x9A\xE1", 0, 0x8000, {0xFF, 0xFF, 0xFF}, 1, 0xFFFF, "", ""},
    {"", 1, 23 * 60 + 59, {100, 0, 0}, 0, 1, "x", "+1"},
    {"Late", 0, 0, {254, 11, 30}, 1, 0xFFFF, "", ""},
};
const std::vector<std::string> Notes = {"first\r\nsecond, \"third\"", "\r\n"};

const std::string Heading = "\"Name\",\"Member\",\"Call at\",\"Since\",\"Size\",\"Note\",\"Lines\",\"Phone\"\n";
const std::string Utf8Rows =
    "\"12\"\" LP, \"\"used\"\"\",\"T\",\"09:05\",\"1995-03-15\",\"2\",\"first\nsecond, \"\"third\"\"\","
    "\"one\ntwo\",\"555\"\n"
    "\"M\xC3\xBCller \xC3\x9C\xC3\x9F\",\"F\",\"\",\"\",\"1\",\"\",\"\",\"\"\n"
    "\"\",\"T\",\"23:59\",\"2000-01-01\",\"0\",\"\n\",\"x\",\"+1\"\n"
    "\"Late\",\"F\",\"00:00\",\"2154-12-31\",\"1\",\"\",\"\",\"\"\n";

struct CsvCase {
    const char *pName;
    std::vector<std::string> Args;
    std::string Out;
};

void PrintTo(const CsvCase &c, std::ostream *os)
{
    *os << c.pName;
}

class CsvExport : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvExport, WritesTheHeadingAndEveryRecord)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", SheetDb(Rows, Notes));
    RunResult r = RunLxportProcess(Dir, GetParam().Args);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, GetParam().Out);
}

const std::string Cp850Rows = [] {
    std::string s = Utf8Rows;
    const std::string Utf8 = "M\xC3\xBCller \xC3\x9C\xC3\x9F";
    s.replace(s.find(Utf8), Utf8.size(), "M\x81ller \x9A\xE1");
    return s;
}();

INSTANTIATE_TEST_SUITE_P(Forms, CsvExport, ::testing::Values(
    CsvCase{"Utf8", {"--csv", "db.gdb"}, Heading + Utf8Rows},
    CsvCase{"NotesAreAColumnAnyway", {"--csv", "-n", "db.gdb"}, Heading + Utf8Rows},
    CsvCase{"ExplicitUtf8", {"--csv", "--encoding=utf-8", "-x", "db.gdb"}, Heading + Utf8Rows},
    CsvCase{"AsStored", {"--csv", "--encoding=cp850", "db.gdb"}, Heading + Cp850Rows},
    CsvCase{"OldFormInUtf8", {"--encoding=utf-8", "db.gdb"},
            "\"12\" LP, \"used\"\",\"T\",\"09:05\",\"03/15/95\",\"2\",\"\",<CRLF>,\"555\"\n"
            "\"M\xC3\xBCller \xC3\x9C\xC3\x9F\",\"F\",\"\",\"\",\"1\",\"\",<CRLF>,\"\"\n"
            "\"\",\"T\",\"23:59\",\"01/01/100\",\"0\",\"\",<CRLF>,\"+1\"\n"
            "\"Late\",\"F\",\"00:00\",\"12/31/254\",\"1\",\"\",<CRLF>,\"\"\n"}),
    [](const ::testing::TestParamInfo<CsvCase> &i) { return std::string(i.param.pName); });

TEST(CsvExport, StructureFirstWhenAskedFor)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", SheetDb({}, {}));
    RunResult Report = RunLxportProcess(Dir, {"-s", "db.gdb"});
    RunResult r = RunLxportProcess(Dir, {"-s", "-x", "--csv", "db.gdb"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, Report.Out + Heading);
}

TEST(CsvExport, EveryFieldTypeHasItsForm)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", EveryTypeDb());
    RunResult r = RunLxportProcess(Dir, {"--csv", "db.gdb"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out,
              "\"Member\",\"Paid\",\"Name\",\"Phone\",\"Count\",\"Price\",\"Category\",\"Call at\","
              "\"Since\",\"Size\",\"Note\",\"Lines\",\"Pick\",\"Choice\",\"Own\"\n"
              "\"T\",\"T\",\"Smith, John\",\"555-1234\",\"12\",\"3.50\",\"Work\",\"12:30\","
              "\"1995-03-15\",\"2\",\"first line\nsecond line\",\"two\nlines\",\"\",\"blue\",\"mine\"\n"
              "\"F\",\"F\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\",\"\",\"\",\"\"\n");
}

} // namespace
