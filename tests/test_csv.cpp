// End-to-end: spreadsheet CSV (--csv), the export.  A heading row, every
// value quoted, texts in UTF-8 or as stored, dates with four-digit years,
// notes and multiline texts whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include "fixtures.h"
#include "lxtest.h"

namespace {

// Fixed area: 0 bytebool, 1 time, 3 date, 6 the radio pair, 8 note, 10 to
// 14 the slots of name, multiline and phone; FixedSize 17.
const size_t FixedSize = 17;

// The list order is the column order of the export, and the offsets are those SheetDb writes to.
// The radio buttons Small and Large share offset 6 and differ in their number, 1 or 2, so the
// export gives the pair one column, headed by the group before them. Label is a static text
// without data and gets no column. The & in &Name and P&hone is left out of the heading.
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

// Stored values as they go into a data record. Rows fills the members by position, so their order
// matters.
struct SheetRow {
    std::string Name;
    uint8_t Member;
    // Minutes since midnight, 545 for 09:05; 0x8000 for no time.
    uint16_t Time;
    uint8_t Date[3];         // year since 1900, month - 1, day - 1
    // Number of the pressed button: 1 for Small, 2 for Large, 0 for neither.
    uint16_t Radio;
    // Index into the Notes given to SheetDb; 0xFFFF for no note.
    uint16_t Note;
    std::string Lines;
    std::string Phone;
};

// Field definitions come first, then notes, then data records, and notes and data are each
// numbered from 0. A note's number is therefore its index in Notes, which Row.Note refers to. With
// both lists empty the result is a database of structure alone.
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
// The second note is a bare line break: it has to come out as a value holding one newline, unlike
// the empty value of a row without a note.
const std::vector<std::string> Notes = {"first\r\nsecond, \"third\"", "\r\n"};

const std::string Heading = "\"Name\",\"Member\",\"Call at\",\"Since\",\"Size\",\"Note\",\"Lines\",\"Phone\"\n";
// Quotes come out doubled, CR LF as LF, and a missing date, time or note as an empty value. The
// date {254, 11, 30} is year 1900 + 254, month 11 + 1, day 30 + 1, so 2154-12-31.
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

// GoogleTest finds this by the argument type and prints a case by its name instead of dumping its
// bytes.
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

// Derived from Utf8Rows, so it has to stand below it: objects in one file are initialized from top
// to bottom. Only the one name with letters beyond ASCII differs.
const std::string Cp850Rows = [] {
    std::string s = Utf8Rows;
    const std::string Utf8 = "M\xC3\xBCller \xC3\x9C\xC3\x9F";
    s.replace(s.find(Utf8), Utf8.size(), "M\x81ller \x9A\xE1");
    return s;
}();

// OldFormInUtf8 leaves out --csv and pins the contrast: no heading, inner quotes not doubled, the
// note left empty, a CRLF mark in place of a multiline text, and the year less 1900, so 100 for
// 2000. The pName of a case becomes part of the test's name, so it must be unique and made of
// letters and digits.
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
    // The structure text is taken from a run with -s alone, so this test fixes only its place
    // before the heading, not its wording. The database has no records, hence nothing follows the
    // heading.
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
    // The second record shows the blanks: a truth value is still F and the radio group still 0,
    // while the other types give an empty value.
    EXPECT_EQ(r.Out,
              "\"Member\",\"Paid\",\"Name\",\"Phone\",\"Count\",\"Price\",\"Category\",\"Call at\","
              "\"Since\",\"Size\",\"Note\",\"Lines\",\"Pick\",\"Choice\",\"Own\"\n"
              "\"T\",\"T\",\"Smith, John\",\"555-1234\",\"12\",\"3.50\",\"Work\",\"12:30\","
              "\"1995-03-15\",\"2\",\"first line\nsecond line\",\"two\nlines\",\"\",\"blue\",\"mine\"\n"
              "\"F\",\"F\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\",\"\",\"\",\"\"\n");
}

} // namespace

namespace {

struct Trip {
    std::string Name;
    Bytes File;
};

// Export, import with --replace, export again: the same CSV, and the same
// values and notes in the comma-delimited listing.
void ExpectRoundTrip(const Trip &t)
{
    SCOPED_TRACE(t.Name);
    ScratchDir Dir;
    WriteFile(Dir / "a.gdb", t.File);
    RunResult a = RunLxportProcess(Dir, {"--csv", "a.gdb"}, Dir / "a.csv");
    // A failed ASSERT returns from this helper alone, so the caller still tries its remaining
    // files.
    ASSERT_EQ(a.Status, 0) << a.Err;
    RunResult Import = RunLxportProcess(Dir, {"--csv", "--replace", "a.gdb", "a.csv", "b.gdb"});
    ASSERT_EQ(Import.Status, 0) << Import.Err;
    EXPECT_EQ(Import.Err, "");
    RunResult b = RunLxportProcess(Dir, {"--csv", "b.gdb"});
    EXPECT_EQ(b.Status, 0);
    EXPECT_EQ(b.Out, ReadFile(Dir / "a.csv"));
    // This comparison goes through the comma-delimited writer, so a difference that the CSV form
    // does not show has another chance to be seen.
    EXPECT_EQ(RunLxportProcess(Dir, {"-n", "b.gdb"}).Out, RunLxportProcess(Dir, {"-n", "a.gdb"}).Out);
}

TEST(CsvRoundTrip, FixturesAndTheSample)
{
    ExpectRoundTrip({"sheet", SheetDb(Rows, Notes)});
    ExpectRoundTrip({"every type", EveryTypeDb()});
    ExpectRoundTrip({"every type without a table", EveryTypeDb(GdbOptions{false})});
    ExpectRoundTrip({"sample", ReadBytes(EXAMPLES_DIR "/sample.gdb")});
    // Two fields of one name, and two sets of radio buttons of the same
    // two names without a group before them: columns match in order.
    DataImage Twice = NewData(9);
    // The two texts differ, and the two sets have different buttons pressed, No in the first and
    // Yes in the second, so columns matched in the wrong order would change the output.
    PutText(&Twice, 0, "first");
    PutText(&Twice, 2, "second");
    PutWord(&Twice, 4, 2);
    PutWord(&Twice, 6, 1);
    ExpectRoundTrip({"names twice", BuildGdb({
        MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
        MakeFieldDef(1, {FtString, 2, FlagRelative, 0, "Name"}),
        MakeFieldDef(2, {FtRadio, 4, 0, 1, "Yes"}),
        MakeFieldDef(3, {FtRadio, 4, 0, 2, "No"}),
        MakeFieldDef(4, {FtRadio, 6, 0, 1, "Yes"}),
        MakeFieldDef(5, {FtRadio, 6, 0, 2, "No"}),
        MakeDataRec(0, Twice)})});
}

TEST(CsvRoundTrip, FilesThePalmtopWrote)
{
    if (access(REALDATA_DIR, F_OK) != 0)
        GTEST_SKIP() << "no " << REALDATA_DIR << ": the palmtop's files are not here";
    for (const char *pName : {"TEST.GDB", "SMS.SDB", "RADIO.GDB", "LEER.NDB"})
        ExpectRoundTrip({pName, ReadBytes(std::string(REALDATA_DIR) + "/" + pName)});
}

// Without --replace the input's records follow the source's, and their
// notes follow the source's notes.
TEST(CsvImport, AddsRecordsAfterTheSourceOnes)
{
    ScratchDir Dir;
    WriteFile(Dir / "a.gdb", SheetDb(Rows, Notes));
    // Two of the eight columns are given; the others take their blank values, such as F for Member
    // and 0 for Size. The new note must reach its record although the source already holds notes 0
    // and 1.
    WriteFile(Dir / "new.csv", std::string("Name,Note\nNew,\"a\nnote\"\n"));
    RunResult r = RunLxportProcess(Dir, {"--csv", "a.gdb", "new.csv", "b.gdb"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    RunResult b = RunLxportProcess(Dir, {"--csv", "b.gdb"});
    EXPECT_EQ(b.Out, Heading + Utf8Rows + "\"New\",\"F\",\"\",\"\",\"0\",\"a\nnote\",\"\",\"\"\n");
}

// One input file and its outcome. Rows counts only when Status is 0, while Err is compared in both
// cases and is empty for a successful import.
struct ImportCase {
    const char *pName;
    std::string Csv;
    int Status;
    std::string Rows;        // the export of the new file, after its heading
    std::string Err;
};

void PrintTo(const ImportCase &c, std::ostream *os)
{
    *os << c.pName;
}

class CsvImportLines : public ::testing::TestWithParam<ImportCase> {};

// Imports into an empty copy of the sheet's structure; a failed import
// leaves no new file behind.
TEST_P(CsvImportLines, GiveTheseRecordsOrThisMessage)
{
    const ImportCase &c = GetParam();
    ScratchDir Dir;
    // The source holds four records of its own, which --replace must drop: the expected rows come
    // from new.csv alone.
    WriteFile(Dir / "a.gdb", SheetDb(Rows, Notes));
    WriteFile(Dir / "new.csv", c.Csv);
    RunResult r = RunLxportProcess(Dir, {"--csv", "--replace", "a.gdb", "new.csv", "b.gdb"});
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Err, c.Err);
    // After a failure the whole folder is listed, which would show a partly written b.gdb and also
    // a leftover under another name.
    if (c.Status == 0)
        EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "b.gdb"}).Out, Heading + c.Rows);
    else
        EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"a.gdb", "new.csv"}));
}

// What follows the name in a record that got no other value. It begins with the comma, so a case
// puts the quoted name in front.
const std::string Empty = ",\"F\",\"\",\"\",\"0\",\"\",\"\",\"\"\n";

INSTANTIATE_TEST_SUITE_P(Cases, CsvImportLines, ::testing::Values(
    ImportCase{"OwnExport", Heading + Utf8Rows, 0, Utf8Rows, ""},
    ImportCase{"CrLfBomAndBlankLines", "\xEF\xBB\xBFName\r\n\r\nA\r\n\r\n\r\nB\r\n\r\n", 0,
               "\"A\"" + Empty + "\"B\"" + Empty, ""},
    ImportCase{"ColumnsInAnyOrderAndMissing", "Since,Name\n2001-02-03,X\n", 0,
               "\"X\",\"F\",\"\",\"2001-02-03\",\"0\",\"\",\"\",\"\"\n", ""},
    ImportCase{"StoredNamesAndCase", "&Name,p&hone,MEMBER\nX,1,T\n", 0,
               "\"X\",\"T\",\"\",\"\",\"0\",\"\",\"\",\"1\"\n", ""},
    ImportCase{"RadioByAnyOfItsNames", "Large\n2\n", 0, "\"\",\"F\",\"\",\"\",\"2\",\"\",\"\",\"\"\n", ""},
    ImportCase{"OldDatesAndShortTimes", "Name,Since,Call at\nA,03/15/95,9:05\nB,15.03.99,23:59\n", 0,
               "\"A\",\"F\",\"09:05\",\"1995-03-15\",\"0\",\"\",\"\",\"\"\n"
               "\"B\",\"F\",\"23:59\",\"1999-03-15\",\"0\",\"\",\"\",\"\"\n", ""},
    ImportCase{"FewerValuesThanColumns", "Name,Member\nA\n", 0, "\"A\"" + Empty, ""},
    ImportCase{"NoHeadingAtAll", "\n\n", 1, "", "lxport: new.csv: no heading row: the input is empty\n"},
    ImportCase{"FieldsOfOneNameInOrder", "Phone,Name,Name\n1,2,3\n", 1, "",
               "lxport: new.csv:1: heading: column 3 \"Name\" names the field of column 2 again; "
               "the fields are \"Name\", \"Member\", \"Call at\", \"Since\", \"Size\", \"Note\", "
               "\"Lines\", \"Phone\"\n"},
    ImportCase{"UnknownHeading", "Name,Nmae\n", 1, "",
               "lxport: new.csv:1: heading: column 2 \"Nmae\" names no field; the fields are "
               "\"Name\", \"Member\", \"Call at\", \"Since\", \"Size\", \"Note\", \"Lines\", \"Phone\"\n"},
    ImportCase{"FieldNamedTwice", "Name,Small,NAME\n", 1, "",
               "lxport: new.csv:1: heading: column 3 \"NAME\" names the field of column 1 again; "
               "the fields are \"Name\", \"Member\", \"Call at\", \"Since\", \"Size\", \"Note\", "
               "\"Lines\", \"Phone\"\n"},
    ImportCase{"InvalidDate", "Name,Since\nA,2001-12-01\n\"B\nb\",2001-13-01\n", 1, "",
               "lxport: new.csv:3: Since: invalid date 2001-13-01\n"},
    ImportCase{"YearPastTheLast", "Since\n2155-01-01\n", 1, "",
               "lxport: new.csv:2: Since: invalid date 2155-01-01\n"},
    ImportCase{"InvalidTime", "Call at\n24:00\n", 1, "", "lxport: new.csv:2: Call at: invalid time 24:00\n"},
    ImportCase{"NoCodePage850Character", "Name\n\xE2\x82\xAC 5\n", 1, "",
               "lxport: new.csv:2: Name: character U+20AC (\"\xE2\x82\xAC\") has no code in code page 850\n"},
    ImportCase{"NotUtf8", "Name\nM\xFCller\n", 1, "",
               "lxport: new.csv:2: Name: bytes that are not UTF-8 (0xFC at byte 2 of the value); "
               "a file in another encoding needs --encoding=cp1252, latin1 or cp850\n"},
    ImportCase{"QuoteInPlainValue", "Name,Phone\nab\"c,1\"\n", 0,
               "\"ab\"\"c\",\"F\",\"\",\"\",\"0\",\"\",\"\",\"1\"\"\"\n", ""},
    ImportCase{"TextAfterClosingQuote", "Name,Phone\n1,\"ab\"c\n", 1, "",
               "lxport: new.csv:2: Phone: text after a closing quote (byte 7 of the line)\n"},
    ImportCase{"UnclosedQuote", "Name\nA\n\"open\nmore\n", 1, "",
               "lxport: new.csv:3: Name: quoted value not closed at end of file (byte 1 of the line)\n"},
    ImportCase{"NulByte", std::string("Name\na\0b\n", 9), 1, "",
               "lxport: new.csv:2: Name: NUL byte (byte 2 of the line)\n"},
    ImportCase{"MoreValuesThanColumns", "Name\nA,B\n", 1, "",
               "lxport: new.csv:2: column 2: more values than the heading has columns (1)\n"}),
    [](const ::testing::TestParamInfo<ImportCase> &i) { return std::string(i.param.pName); });

// Texts that fit the reader's limit but not a record are refused naming
// the record's line.
TEST(CsvImport, ARecordTooLongNamesItsLine)
{
    ScratchDir Dir;
    WriteFile(Dir / "a.gdb", SheetDb({}, {}));
    std::string Long(35000, 'x');
    WriteFile(Dir / "new.csv", "Name,Phone\nA,1\n" + Long + "," + Long + "\n");
    RunResult r = RunLxportProcess(Dir, {"--csv", "a.gdb", "new.csv", "b.gdb"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: new.csv:3: new record too long\n");
}

TEST(CsvImport, ALongLineIsRefusedEarly)
{
    ScratchDir Dir;
    WriteFile(Dir / "a.gdb", SheetDb({}, {}));
    // One value of 1048576 bytes. The message is the one for a record that is too long, with the
    // line's own number.
    WriteFile(Dir / "new.csv", "Name\n" + std::string(1 << 20, 'x') + "\n");
    RunResult r = RunLxportProcess(Dir, {"--csv", "a.gdb", "new.csv", "b.gdb"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: new.csv:2: new record too long\n");
}

} // namespace

namespace {

// --encoding=utf-8 converts the comma-delimited form's texts on the way
// in too, and refuses what code page 850 cannot hold.
TEST(CsvImport, CommaDelimitedFormReadAsUtf8)
{
    ScratchDir Dir;
    WriteFile(Dir / "a.gdb", SheetDb({}, {}));
    WriteFile(Dir / "ok.cdf", std::string("\"M\xC3\xBCller\"\n"));
    WriteFile(Dir / "bad.cdf", std::string("\"ok\"\n\"\xE2\x82\xAC\"\n"));
    RunResult r = RunLxportProcess(Dir, {"--encoding=utf-8", "a.gdb", "ok.cdf", "ok.gdb"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Without --encoding the listing shows the stored bytes, so the u umlaut appears as 0x81. Nine
    // bytes are the six letters, the two quotes and the comma.
    EXPECT_EQ(RunLxportProcess(Dir, {"ok.gdb"}).Out.substr(0, 9), "\"M\x81ller\",");
    r = RunLxportProcess(Dir, {"--encoding=utf-8", "a.gdb", "bad.cdf", "bad.gdb"});
    EXPECT_EQ(r.Status, 1);
    // This form's message counts records, not lines; the good first record shows that the second
    // is meant.
    EXPECT_EQ(r.Err, "lxport: bad.cdf: text that is not UTF-8 or has no code in code page 850 in record 2\n");
}

} // namespace
