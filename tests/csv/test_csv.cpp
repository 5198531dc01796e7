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

// The order of the definitions, not of the offsets, gives the order of the CSV columns: Name lies
// at offset 10 and still comes first. Eleven definitions make eight columns, because the two
// buttons at offset 6 share the one named by the group before them, and the static label has none.
// The ampersands inside names are dropped in the exported heading, so P&hone becomes Phone.
std::vector<Bytes> SheetFields()
{
    return {
        MakeFieldDef(0, {FtString, 10, FlagRelative, 0, "&Name"}),
        MakeFieldDef(1, {FtByteBool, 0, 0, 0x01, "Member"}),
        MakeFieldDef(2, {FtTime, 1, 0, 0, "Call at"}),
        MakeFieldDef(3, {FtDate, 3, 0, 0, "Since"}),
        MakeFieldDef(4, {FtGroup, 0, FlagNoData, 0, "Size"}),
        MakeFieldDef(5, {FtRadio, 6, 0, 1, "Small"}),
        MakeFieldDef(6, {FtRadio, 6, 0, 2, "&Large"}),
        MakeFieldDef(7, {FtNote, 8, 0, 0, "Note"}),
        MakeFieldDef(8, {FtMultiline, 12, FlagRelative, 0, "Lines"}),
        MakeFieldDef(9, {FtPhone, 14, FlagRelative, 0, "P&hone"}),
        MakeFieldDef(10, {FtStatic, 0, FlagNoData, 0, "Label"}),
    };
}

// One data record as stored, before any conversion. Several members have a value of their own for
// "nothing entered", and it differs from zero except for the radio pair.
struct SheetRow {
    std::string Name;
    // The whole byte at offset 0; the Member field is bit 0x01 of it.
    uint8_t Member;
    // Minutes since midnight: 9 * 60 + 5 is 545 and exports as 09:05. Zero is a real time, 00:00,
    // while 0x8000 means no time and exports as an empty value.
    uint16_t Time;
    // {95, 2, 14} is 1995-03-15. Three bytes of 0xFF mean no date. The year byte 254 stands for
    // 2154, the last year the import takes, since 2155-01-01 is refused below.
    uint8_t Date[3];         // year since 1900, month - 1, day - 1
    // The value of the chosen button, 1 or 2 here; 0 is no choice and exports as "0", not as an
    // empty value.
    uint16_t Radio;
    // Number of a note record, counted from 0 in the order of the Notes passed to SheetDb; 0xFFFF
    // means the record has no note.
    uint16_t Note;
    // Line breaks are stored as CR LF and come out of the CSV export as a bare line feed.
    std::string Lines;
    std::string Phone;
};

// Puts definitions, notes and data records into one list and builds the file from it. With two
// empty lists the result is a database that has the structure and no records, which the import
// tests use as their source.
Bytes SheetDb(const std::vector<SheetRow> &Rows, const std::vector<std::string> &Notes)
{
    std::vector<Bytes> Records = SheetFields();
    // The position in the list becomes the note's number, so a row refers to Notes[i] by storing
    // i.
    for (size_t i = 0; i < Notes.size(); i++)
        Records.push_back(MakeNoteRec(int16_t(i), Notes[i]));
    for (size_t i = 0; i < Rows.size(); i++) {
        const SheetRow &Row = Rows[i];
        // The offsets used below must agree with those in SheetFields, and FixedSize must cover
        // the last of them; a change in one place needs the same change in the other.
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
// The second note holds nothing but a line break. It exports as a quoted line feed, which tells a
// note without words from a record without a note.
const std::vector<std::string> Notes = {"first\r\nsecond, \"third\"", "\r\n"};

// The radio pair stands here under the name of its group, Size, and not under the name of a
// button.
const std::string Heading = "\"Name\",\"Member\",\"Call at\",\"Since\",\"Size\",\"Note\",\"Lines\",\"Phone\"\n";
// What the four rows must look like: quotes doubled, line breaks as LF, years in full, letters of
// code page 850 as two UTF-8 bytes (0x81 becomes C3 BC). The other encodings and separators are
// derived from this text, so a change to the rows is made here once.
const std::string Utf8Rows =
    "\"12\"\" LP, \"\"used\"\"\",\"T\",\"09:05\",\"1995-03-15\",\"2\",\"first\nsecond, \"\"third\"\"\","
    "\"one\ntwo\",\"555\"\n"
    "\"M\xC3\xBCller \xC3\x9C\xC3\x9F\",\"F\",\"\",\"\",\"1\",\"\",\"\",\"\"\n"
    "\"\",\"T\",\"23:59\",\"2000-01-01\",\"0\",\"\n\",\"x\",\"+1\"\n"
    "\"Late\",\"F\",\"00:00\",\"2154-12-31\",\"1\",\"\",\"\",\"\"\n";

// Args is the whole command line, the file name included; Out is the whole standard output with
// its heading.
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

// The database is the same for each case, so a difference in output comes from the arguments
// alone.
TEST_P(CsvExport, WritesTheHeadingAndEveryRecord)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", SheetDb(Rows, Notes));
    RunResult r = RunLxportProcess(Dir, GetParam().Args);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, GetParam().Out);
}

// Built while the program starts, which works because Utf8Rows is defined further up in the same
// file and is therefore initialised first. The letters outside ASCII occur in one row, so a single
// replacement is enough. If they were not found, replace would throw before any test ran.
const std::string Cp850Rows = [] {
    std::string s = Utf8Rows;
    const std::string Utf8 = "M\xC3\xBCller \xC3\x9C\xC3\x9F";
    s.replace(s.find(Utf8), Utf8.size(), "M\x81ller \x9A\xE1");
    return s;
}();

// Text with every separator between quoted values a semicolon.
std::string WithSemicolons(std::string Text)
{
    // Looks for quote, comma, quote, and so leaves the comma in the first name alone, which has a
    // space after it. Stepping on by 3 lands just behind the next value's opening quote; if that
    // value is empty, its closing quote is the very next character and can start the next match.
    for (size_t At = 0; (At = Text.find("\",\"", At)) != std::string::npos; At += 3)
        Text[At + 1] = ';';
    return Text;
}

// The three letters have the same single bytes in cp1252 and in Latin-1 (FC, DC, DF), so this text
// serves the cases of both encodings.
const std::string Cp1252Rows = [] {
    std::string s = Utf8Rows;
    const std::string Utf8 = "M\xC3\xBCller \xC3\x9C\xC3\x9F";
    s.replace(s.find(Utf8), Utf8.size(), "M\xFCller \xDC\xDF");
    return s;
}();

// The options -n and -x leave the CSV form as it is. The last case gives an encoding without --csv
// and gets the comma-delimited form: no heading, quotes not doubled, an empty text for the note,
// <CRLF> for the multiline text, and the year as the stored number, so that 2000 prints as 100 and
// 2154 as 254.
INSTANTIATE_TEST_SUITE_P(Forms, CsvExport, ::testing::Values(
    CsvCase{"Semicolons", {"--csv", "--separator=;", "db.gdb"}, WithSemicolons(Heading + Utf8Rows)},
    CsvCase{"Cp1252", {"--csv", "--encoding=cp1252", "db.gdb"}, Heading + Cp1252Rows},
    CsvCase{"Latin1", {"--csv", "--encoding=latin1", "db.gdb"}, Heading + Cp1252Rows},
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

// A character of code page 850 that cp1252 lacks is refused, not replaced.
TEST(CsvExport, RefusesACharacterTheEncodingLacks)
{
    ScratchDir Dir;
    // Byte 0xB0 is the shading character U+2591 in code page 850. The record before it converts
    // without trouble, so the test also shows how far the output gets.
    WriteFile(Dir / "db.gdb", NameDb({"ok", "\xB0"}));
    RunResult r = RunLxportProcess(Dir, {"--csv", "--encoding=cp1252", "db.gdb"});
    EXPECT_EQ(r.Status, 1);
    // The heading and the first record are already out when the second fails; a caller has to look
    // at the status to know that the output is incomplete.
    EXPECT_EQ(r.Out, "\"Name\"\n\"ok\"\n");
    // Records are counted from 1 in this message, and the heading is not one of them.
    EXPECT_EQ(r.Err, "lxport: character U+2591 in record 2 has no code in cp1252; "
                     "--encoding=utf-8 writes every character\n");
}

// The export's separator and encoding come back through the import.
TEST(CsvRoundTrip, SeparatorAndEncodingBothWays)
{
    ScratchDir Dir;
    WriteFile(Dir / "a.gdb", SheetDb(Rows, Notes));
    // The first set spells out its type because the type of the list is deduced from it. The tab
    // set gives no encoding and so runs with the default, UTF-8.
    for (const std::vector<std::string> &Opts :
         {std::vector<std::string>{"--separator=tab"}, {"--separator=;", "--encoding=cp1252"}}) {
        std::vector<std::string> Export = {"--csv", "a.gdb"}, Import = {"--csv", "--replace"};
        // The options go before --csv on the export and behind --replace on the import. Either way
        // they stand ahead of the file names.
        Export.insert(Export.begin(), Opts.begin(), Opts.end());
        Import.insert(Import.end(), Opts.begin(), Opts.end());
        Import.insert(Import.end(), {"a.gdb", "a.csv", "b.gdb"});
        // The third argument names the file that takes the standard output. A failed export ends
        // the test here, since the import would otherwise read an incomplete file.
        ASSERT_EQ(RunLxportProcess(Dir, Export, Dir / "a.csv").Status, 0);
        RunResult r = RunLxportProcess(Dir, Import);
        ASSERT_EQ(r.Status, 0) << r.Err;
        // This export uses the default separator and encoding, so both rounds are held against the
        // same text. The second round writes b.gdb over the one of the first.
        EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "b.gdb"}).Out, Heading + Utf8Rows);
    }
}

TEST(CsvExport, StructureFirstWhenAskedFor)
{
    ScratchDir Dir;
    // With no records the CSV part shrinks to its heading row, and the expected text is simply the
    // report and that row.
    WriteFile(Dir / "db.gdb", SheetDb({}, {}));
    // The report is taken from a run of its own instead of being spelled out, so a change to its
    // layout does not touch this test.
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
    // The second record has nothing entered: its two yes/no fields still export as F and its radio
    // set as 0, while the remaining columns are empty texts.
    EXPECT_EQ(r.Out,
              "\"Member\",\"Paid\",\"Name\",\"Phone\",\"Count\",\"Price\",\"Category\",\"Call at\","
              "\"Since\",\"Size\",\"Note\",\"Lines\",\"Pick\",\"Choice\",\"Own\"\n"
              "\"T\",\"T\",\"Smith, John\",\"555-1234\",\"12\",\"3.50\",\"Work\",\"12:30\","
              "\"1995-03-15\",\"2\",\"first line\nsecond line\",\"two\nlines\",\"\",\"blue\",\"mine\"\n"
              "\"F\",\"F\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\",\"\",\"\",\"\"\n");
}

} // namespace

namespace {

// Name serves just to tell the trips apart in a failure message.
struct Trip {
    std::string Name;
    Bytes File;
};

// Export, import with --replace, export again: the same CSV, and the same
// values and notes in the comma-delimited listing.
void ExpectRoundTrip(const Trip &t)
{
    // The calls share the checks below, so without the trace a failure would not say which
    // database it belongs to. A failed ASSERT leaves this function but not the calling test, and
    // the trips after it still run.
    SCOPED_TRACE(t.Name);
    ScratchDir Dir;
    WriteFile(Dir / "a.gdb", t.File);
    RunResult a = RunLxportProcess(Dir, {"--csv", "a.gdb"}, Dir / "a.csv");
    ASSERT_EQ(a.Status, 0) << a.Err;
    // a.gdb supplies the structure, and --replace leaves its records out; without that option
    // b.gdb would hold each record twice.
    RunResult Import = RunLxportProcess(Dir, {"--csv", "--replace", "a.gdb", "a.csv", "b.gdb"});
    ASSERT_EQ(Import.Status, 0) << Import.Err;
    EXPECT_EQ(Import.Err, "");
    RunResult b = RunLxportProcess(Dir, {"--csv", "b.gdb"});
    EXPECT_EQ(b.Status, 0);
    EXPECT_EQ(b.Out, ReadFile(Dir / "a.csv"));
    // This second comparison goes through the comma-delimited writer, with notes switched on, and
    // so does not depend on the CSV writer alone.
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
    // The two fields of one name hold different texts, so columns matched in the wrong order would
    // show.
    PutText(&Twice, 0, "first");
    PutText(&Twice, 2, "second");
    // The two sets hold opposite choices for the same reason: 2 is No in the first, 1 is Yes in
    // the second.
    PutWord(&Twice, 4, 2);
    PutWord(&Twice, 6, 1);
    // The radio sets have no group and are told apart by their offsets, 4 and 6; both columns are
    // then headed Yes.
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
    // Skipping returns from the test at once. When the directory exists, the four files named
    // below are expected in it.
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
    // The heading names two of the eight fields and is not quoted. The rest of the new record
    // takes the empty form of its type: F for Member, 0 for Size, an empty text elsewhere.
    WriteFile(Dir / "new.csv", std::string("Name,Note\nNew,\"a\nnote\"\n"));
    RunResult r = RunLxportProcess(Dir, {"--csv", "a.gdb", "new.csv", "b.gdb"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    RunResult b = RunLxportProcess(Dir, {"--csv", "b.gdb"});
    // The old rows must come out unchanged, and that includes their notes. A new note numbered
    // from 0 again would collide with the one the first row refers to.
    EXPECT_EQ(b.Out, Heading + Utf8Rows + "\"New\",\"F\",\"\",\"\",\"0\",\"a\nnote\",\"\",\"\"\n");
}

struct ImportCase {
    const char *pName;
    // Written to new.csv as it stands. A literal with a zero inside needs its length given, as in
    // NulByte with its nine bytes; otherwise the string would end at the zero.
    std::string Csv;
    int Status;
    // Compared when Status is 0; a case that fails leaves it empty.
    std::string Rows;        // the export of the new file, after its heading
    std::string Err;
    // A byte order mark in the input wins over an encoding given here: Utf8MarkOverAnEncodingGiven
    // asks for cp1252, yet C3 BC behind the mark is read as one letter.
    std::vector<std::string> Opts = {};   // before the names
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
    // The source has rows and notes of its own, so a case would also fail if --replace let any of
    // those rows through.
    WriteFile(Dir / "a.gdb", SheetDb(Rows, Notes));
    WriteFile(Dir / "new.csv", c.Csv);
    std::vector<std::string> Args = {"--csv", "--replace"};
    Args.insert(Args.end(), c.Opts.begin(), c.Opts.end());
    Args.insert(Args.end(), {"a.gdb", "new.csv", "b.gdb"});
    RunResult r = RunLxportProcess(Dir, Args);
    EXPECT_EQ(r.Status, c.Status);
    // Checked whatever the status is, and before the output file is looked at.
    EXPECT_EQ(r.Err, c.Err);
    if (c.Status == 0)
        EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "b.gdb"}).Out, Heading + c.Rows);
    else
        EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"a.gdb", "new.csv"}));
}

// What follows the name in a row with nothing else entered. It starts with the comma, so a case
// puts the quoted name in front.
const std::string Empty = ",\"F\",\"\",\"\",\"0\",\"\",\"\",\"\"\n";

// A row of the sheet's export with these values and the rest empty.
std::string ExportedRow(const std::string &Name, const std::string &Member = "F",
                     const std::string &Time = "", const std::string &Date = "",
                     const std::string &Radio = "0", const std::string &Note = "",
                     const std::string &Phone = "")
{
    // Values go in as given, without doubling quotes, so a caller passes them in exported form: a
    // date as 2001-02-03, a line break as LF. The Lines column is fixed as empty.
    return "\"" + Name + "\",\"" + Member + "\",\"" + Time + "\",\"" + Date + "\",\"" + Radio
           + "\",\"" + Note + "\",\"\",\"" + Phone + "\"\n";
}

// The part that heading errors have in common; it lists the names as exported, without ampersands.
const std::string FieldList = "the fields are \"Name\", \"Member\", \"Call at\", \"Since\", \"Size\", "
                              "\"Note\", \"Lines\", \"Phone\"";

// Excel's "Unicode text": UTF-16 little-endian after its mark, each byte
// of Text the unit of that number.
std::string Utf16Le(const std::string &Text)
{
    // The low byte goes first and the high byte is zero, so a text can hold code points up to
    // 0xFF: the byte 0xFC turns into FC 00, which is U+00FC. NotUtf16 appends its two bytes by
    // hand because the unit 0xDC00, half of a surrogate pair, is out of reach here.
    std::string Out = "\xFF\xFE";
    for (char c : Text) {
        Out.push_back(c);
        Out.push_back('\0');
    }
    return Out;
}

// Bad values of every kind, twenty-five of them.
std::string ManyBadRows()
{
    std::string Csv = "Name,Member\n";
    // The values x0 to x24 differ, so the expected messages show which rows were reported and in
    // what order.
    for (int i = 0; i < 25; i++)
        Csv += "A,x" + std::to_string(i) + "\n";
    return Csv;
}

std::string ManyBadErrors()
{
    std::string Err;
    for (int i = 0; i < 20; i++)
        Err += "lxport: new.csv:" + std::to_string(i + 2) + ": Member: invalid yes/no value x" + std::to_string(i)
               + ": yes is T, Y, yes, true, 1, WAHR, VRAI, VERDADERO, VERO, WAAR, VERDADEIRO, SAND or SANT, "
                 "no is F, N, no, false, 0, FALSCH, FAUX, FALSO, ONWAAR, FALSK, FALSKT or empty, in any case\n";
    return Err + "lxport: new.csv: 5 more errors\n";
}

// Dates with slashes and the year last are read month first, dates with dots day first: 03/04/2001
// gives 2001-03-04, but 03.04.2001 gives 2001-04-03. A comma in the heading settles the separator
// even beside a semicolon, so "Name;Phone,Since" has a first column called Name;Phone. A bad value
// or heading does not end the reading; the rows after it are still checked, and their errors
// follow in the order of the lines.
INSTANTIATE_TEST_SUITE_P(Cases, CsvImportLines, ::testing::Values(
    ImportCase{"OwnExport", Heading + Utf8Rows, 0, Utf8Rows, ""},
    ImportCase{"CrLfBomAndBlankLines", "\xEF\xBB\xBFName\r\n\r\nA\r\n\r\n\r\nB\r\n\r\n", 0,
               "\"A\"" + Empty + "\"B\"" + Empty, ""},
    ImportCase{"ColumnsInAnyOrderAndMissing", "Since,Name\n2001-02-03,X\n", 0,
               "\"X\",\"F\",\"\",\"2001-02-03\",\"0\",\"\",\"\",\"\"\n", ""},
    ImportCase{"StoredNamesAndCase", "&Name,p&hone,MEMBER\nX,1,T\n", 0,
               "\"X\",\"T\",\"\",\"\",\"0\",\"\",\"\",\"1\"\n", ""},
    ImportCase{"RadioByAnyOfItsNames", "Large\n2\n", 0, "\"\",\"F\",\"\",\"\",\"2\",\"\",\"\",\"\"\n", ""},
    // A two-digit year is read in the window spreadsheets use, and named.
    ImportCase{"TwoDigitYearsAndShortTimes",
               "Name,Since,Call at\nA,03/15/95,9:05\nB,15.03.99,23:59\nC,12/24/01,\nD,01.01.00,\n", 0,
               "\"A\",\"F\",\"09:05\",\"1995-03-15\",\"0\",\"\",\"\",\"\"\n"
               "\"B\",\"F\",\"23:59\",\"1999-03-15\",\"0\",\"\",\"\",\"\"\n"
               "\"C\",\"F\",\"\",\"2001-12-24\",\"0\",\"\",\"\",\"\"\n"
               "\"D\",\"F\",\"\",\"2000-01-01\",\"0\",\"\",\"\",\"\"\n",
               "lxport: new.csv:2: warning: Since: two-digit year: 03/15/95 taken as 1995-03-15\n"
               "lxport: new.csv:3: warning: Since: two-digit year: 15.03.99 taken as 1999-03-15\n"
               "lxport: new.csv:4: warning: Since: two-digit year: 12/24/01 taken as 2001-12-24\n"
               "lxport: new.csv:5: warning: Since: two-digit year: 01.01.00 taken as 2000-01-01\n"},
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
               "lxport: new.csv:2: column 2: more values than the heading has columns (1)\n"},
    // What spreadsheets write.
    ImportCase{"SpreadsheetTimes", "Name,Call at\nA,09:51:00 PM\nB,21:51:00\nC,8:05 am\nD,12:00 AM\nE,12:30PM\n", 0,
               ExportedRow("A", "F", "21:51") + ExportedRow("B", "F", "21:51") + ExportedRow("C", "F", "08:05")
                   + ExportedRow("D", "F", "00:00") + ExportedRow("E", "F", "12:30"), ""},
    ImportCase{"SpreadsheetDates", "Name,Since\nA,1995/3/15\nB,3/15/1995\nC,15.3.1995\nD,2000-02-29\nE,03/04/2001\n"
               "F,03.04.2001\n", 0,
               ExportedRow("A", "F", "", "1995-03-15") + ExportedRow("B", "F", "", "1995-03-15")
                   + ExportedRow("C", "F", "", "1995-03-15") + ExportedRow("D", "F", "", "2000-02-29")
                   + ExportedRow("E", "F", "", "2001-03-04") + ExportedRow("F", "F", "", "2001-04-03"), ""},
    ImportCase{"YesNoWords", "Name,Member\nA,WAHR\nB,falsch\nC,1\nD,0\nE,Vrai\nF,\nG,yes\nH,TRUE\n", 0,
               ExportedRow("A", "T") + ExportedRow("B", "F") + ExportedRow("C", "T") + ExportedRow("D", "F")
                   + ExportedRow("E", "T") + ExportedRow("F", "F") + ExportedRow("G", "T") + ExportedRow("H", "T"), ""},
    ImportCase{"RadioByNumberOrName", "Name,Size\nA,small\nB,&LARGE\nC,2\nD,0\nE,\nF,Large\n", 0,
               ExportedRow("A", "F", "", "", "1") + ExportedRow("B", "F", "", "", "2") + ExportedRow("C", "F", "", "", "2")
                   + ExportedRow("D", "F", "", "", "0") + ExportedRow("E", "F", "", "", "0")
                   + ExportedRow("F", "F", "", "", "2"), ""},
    ImportCase{"EveryErrorOfTheInput",
               "Name,Member,Call at,Since,Size\nA,maybe,09:51:30,2001-02-31,Medium\nB,T,12:00,1995-02-29,7\n"
               "C,F,25:00,,\n", 1, "",
               "lxport: new.csv:2: Member: invalid yes/no value maybe: yes is T, Y, yes, true, 1, WAHR, VRAI, "
               "VERDADERO, VERO, WAAR, VERDADEIRO, SAND or SANT, no is F, N, no, false, 0, FALSCH, FAUX, FALSO, "
               "ONWAAR, FALSK, FALSKT or empty, in any case\n"
               "lxport: new.csv:2: Call at: invalid time 09:51:30: the seconds must be 00, a time is kept in minutes\n"
               "lxport: new.csv:2: Since: invalid date 2001-02-31\n"
               "lxport: new.csv:2: Size: invalid choice Medium: the choices are 1 \"Small\", 2 \"Large\", or 0 for none\n"
               "lxport: new.csv:3: Since: invalid date 1995-02-29\n"
               "lxport: new.csv:3: Size: invalid choice 7: the choices are 1 \"Small\", 2 \"Large\", or 0 for none\n"
               "lxport: new.csv:4: Call at: invalid time 25:00\n"},
    // A minus sign is read only before a button's value below zero.
    ImportCase{"RadioMinusZeroIsNoChoice", "Name,Size\nA,-0\nB,-2\n", 1, "",
               "lxport: new.csv:2: Size: invalid choice -0: the choices are 1 \"Small\", 2 \"Large\", or 0 for none\n"
               "lxport: new.csv:3: Size: invalid choice -2: the choices are 1 \"Small\", 2 \"Large\", or 0 for none\n"},
    ImportCase{"TwentyErrorsThenACount", ManyBadRows(), 1, "", ManyBadErrors()},
    ImportCase{"ErrorsOfTheHeadingAndTheRows", "Nmae,Since,Name\nx,1.1.1,y\n", 1, "",
               "lxport: new.csv:1: heading: column 1 \"Nmae\" names no field; " + FieldList + "\n"
               "lxport: new.csv:2: Since: invalid date 1.1.1\n"},
    ImportCase{"FaultOfTheCsvAfterErrors", "Name,Since\nA,x\n\"B\"c,\n", 1, "",
               "lxport: new.csv:2: Since: invalid date x\n"
               "lxport: new.csv:3: Name: text after a closing quote (byte 4 of the line)\n"},
    ImportCase{"ControlBytesEscaped", "Name,Call at\nA,\"9:00\x1b[2J\r\"\n", 1, "",
               "lxport: new.csv:2: Call at: invalid time 9:00\\x1b[2J\\n\n"},
    ImportCase{"ControlBytesOfTheHeading", "Na\x1bme\r\n", 1, "",
               "lxport: new.csv:1: heading: column 1 \"Na\\x1bme\" names no field; " + FieldList + "\n"},
    ImportCase{"LoneCrLineEnds", "Name,Note\r\"A\",\"x\ry\"\rB,\r\rC,1.1.1\r", 0,
               ExportedRow("A", "F", "", "", "0", "x\ny") + ExportedRow("B") + ExportedRow("C", "F", "", "", "0", "1.1.1"), ""},
    ImportCase{"LoneCrLineNumbers", "Name,Since\r\"A\ra\",1\rB,2\r", 1, "",
               "lxport: new.csv:2: Since: invalid date 1\nlxport: new.csv:4: Since: invalid date 2\n"},
    ImportCase{"EmptyHeadingsOverEmptyColumns", "Name,Phone,,\nA,1,,\nB,2\n", 0,
               ExportedRow("A", "F", "", "", "0", "", "1") + ExportedRow("B", "F", "", "", "0", "", "2"), ""},
    ImportCase{"ValueUnderAnEmptyHeading", "Name,,Phone\nA,x,1\n", 1, "",
               "lxport: new.csv:2: column 2: a value in a column whose heading names no field\n"},
    ImportCase{"Semicolons", "Name;Member;Since\n\"A;a\";WAHR;15.3.1995\n", 0,
               ExportedRow("A;a", "T", "", "1995-03-15"), ""},
    ImportCase{"Tabs", "Name\tPhone\r\nA,a\t+1\r\n", 0, ExportedRow("A,a", "F", "", "", "0", "", "+1"), ""},
    ImportCase{"CommaDecidesOverSemicolon", "Name;Phone,Since\n", 1, "",
               "lxport: new.csv:1: heading: column 1 \"Name;Phone\" names no field; " + FieldList
                   + "; values are separated by commas, --separator sets another\n"},
    ImportCase{"SeparatorGiven", "Name|Phone\nA,a|1\n", 0, ExportedRow("A,a", "F", "", "", "0", "", "1"), "",
               {"--separator=|"}},
    ImportCase{"TabGivenByName", "Name\tPhone,Since\nA\t1\n", 1, "",
               "lxport: new.csv:1: heading: column 2 \"Phone,Since\" names no field; " + FieldList + "\n",
               {"--separator=tab"}},
    ImportCase{"Utf16WithTabs", Utf16Le("Name\tPhone\tNote\r\nM\xFCller\t+1\t\"a\r\nb\"\r\n"), 0,
               ExportedRow("M\xC3\xBCller", "F", "", "", "0", "a\nb", "+1"), ""},
    ImportCase{"Utf16OverAnEncodingGiven", Utf16Le("Name\n\xFC\n"), 0, ExportedRow("\xC3\xBC"), "",
               {"--encoding=cp1252"}},
    ImportCase{"Utf8MarkOverAnEncodingGiven", "\xEF\xBB\xBFName\n\xC3\xBC\n", 0, ExportedRow("\xC3\xBC"), "",
               {"--encoding=cp1252"}},
    ImportCase{"NotUtf16", Utf16Le("Name\nA") + std::string("\x00\xDC", 2), 1, "",
               "lxport: new.csv:2: Name: bytes that are not UTF-16 (byte 2 of the line)\n"},
    ImportCase{"Cp1252", "Name,Phone\nM\xFCller \xDC\xDF,\x93x\x94\n", 1, "",
               "lxport: new.csv:2: Phone: character U+201C (\"\xE2\x80\x9C\") has no code in code page 850\n",
               {"--encoding=cp1252"}},
    ImportCase{"Cp1252Letters", "Name\nM\xFCller \xDC\xDF\n", 0, ExportedRow("M\xC3\xBCller \xC3\x9C\xC3\x9F"), "",
               {"--encoding=cp1252"}},
    ImportCase{"Cp1252HasNoByte81", "Name\nA\x81\n", 1, "",
               "lxport: new.csv:2: Name: byte 0x81 (byte 2 of the value) has no character in cp1252\n",
               {"--encoding=cp1252"}},
    ImportCase{"Latin1", "Name\nM\xFCller\n", 0, ExportedRow("M\xC3\xBCller"), "", {"--encoding=latin1"}},
    ImportCase{"AsStored", "Name,Size\nM\x81ller,large\n", 0, ExportedRow("M\xC3\xBCller", "F", "", "", "2"), "",
               {"--encoding=cp850"}},
    ImportCase{"EncodingsNamedOnce", "Name,Phone\nM\xFCller,\xFC\n", 1, "",
               "lxport: new.csv:2: Name: bytes that are not UTF-8 (0xFC at byte 2 of the value); "
               "a file in another encoding needs --encoding=cp1252, latin1 or cp850\n"
               "lxport: new.csv:2: Phone: bytes that are not UTF-8 (0xFC at byte 1 of the value)\n"}),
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
    // One value of 1048576 characters. The message has the same wording as for a record that grew
    // too long, with the line on which the value stands.
    WriteFile(Dir / "new.csv", "Name\n" + std::string(1 << 20, 'x') + "\n");
    RunResult r = RunLxportProcess(Dir, {"--csv", "a.gdb", "new.csv", "b.gdb"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: new.csv:2: new record too long\n");
}

} // namespace

namespace {

// Without --encoding the Unix form warns once of a comma-delimited input
// that reads as UTF-8, and imports its bytes as they are; the old form
// and a given encoding do not warn.
TEST(CsvImport, CommaDelimitedUtf8IsNamedOnce)
{
    ScratchDir Dir;
    WriteFile(Dir / "a.gdb", SheetDb({}, {}));
    WriteFile(Dir / "new.cdf", std::string("\"plain\"\n\"M\xC3\xBCller\"\n\"\xC3\x9C\"\n"));
    RunResult r = RunLxportProcess(Dir, {"-x", "a.gdb", "new.cdf", "b.gdb"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "lxport: new.cdf:2: warning: a text reads as UTF-8 but is taken as code page 850; "
                     "give --encoding=utf-8 if the file is UTF-8\n");
    // The listing shows stored bytes, so finding C3 BC again proves that nothing was converted.
    // The line feed and the comma around the text make it a whole first value, in a row that is
    // not the first.
    EXPECT_NE(RunLxportProcess(Dir, {"b.gdb"}).Out.find("\n\"M\xC3\xBCller\","), std::string::npos);
    // Three runs that must stay silent: an encoding is given, the -x option is absent, or the text
    // holds the single byte 0x81, which is not valid UTF-8.
    for (const std::vector<std::string> &Args :
         {std::vector<std::string>{"--encoding=cp850", "a.gdb", "new.cdf", "c.gdb"},
          {"a.gdb", "new.cdf", "d.gdb"}, {"-x", "a.gdb", "plain.cdf", "e.gdb"}}) {
        // Written ahead of each run, so the file is there when the third one reads it.
        WriteFile(Dir / "plain.cdf", std::string("\"M\x81ller\"\n"));
        r = RunLxportProcess(Dir, Args);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
    }
}

// --encoding=utf-8 converts the comma-delimited form's texts on the way
// in too, and refuses what code page 850 cannot hold.
TEST(CsvImport, CommaDelimitedFormReadAsUtf8)
{
    ScratchDir Dir;
    WriteFile(Dir / "a.gdb", SheetDb({}, {}));
    WriteFile(Dir / "ok.cdf", std::string("\"M\xC3\xBCller\"\n"));
    // The first record can be imported, the euro sign in the second cannot; the message has to
    // count to 2.
    WriteFile(Dir / "bad.cdf", std::string("\"ok\"\n\"\xE2\x82\xAC\"\n"));
    RunResult r = RunLxportProcess(Dir, {"--encoding=utf-8", "a.gdb", "ok.cdf", "ok.gdb"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Nine bytes are the quoted name and its comma when the u umlaut takes one byte: 1 + 6 + 1 +
    // 1. Had the two UTF-8 bytes been stored, the comma would fall outside.
    EXPECT_EQ(RunLxportProcess(Dir, {"ok.gdb"}).Out.substr(0, 9), "\"M\x81ller\",");
    r = RunLxportProcess(Dir, {"--encoding=utf-8", "a.gdb", "bad.cdf", "bad.gdb"});
    EXPECT_EQ(r.Status, 1);
    // The comma-delimited import names the record here, where the CSV import names the line and
    // the field.
    EXPECT_EQ(r.Err, "lxport: bad.cdf: text that is not UTF-8 or has no code in code page 850 in record 2\n");
}

// A radio field belongs to the column of its position, whatever stands
// between, a NoData button too; a run at another position right after is
// a column of its own, though the report gives it the same number.
TEST(RadioColumns, OnePositionIsOneColumnInEveryForm)
{
    ScratchDir Dir;
    // A row gives the value at position 2, the time and the value at position 6; the names r0 and
    // r1 appear in the output below. The 3 of the second row belongs to the button Huge, which has
    // no line in the report.
    WriteFile(Dir / "a.gdb", RadioColumnsDb({{2, 9 * 60, 1}, {3, 0x8000, 0}}));
    RunResult r = RunLxportProcess(Dir, {"-s", "a.gdb"});
    // Large comes after the time field and gets a number of its own, 4, though it shares position
    // 2 with Small. Yes and No follow it directly and keep that 4 at position 6, so these numbers
    // cannot serve to tell columns apart.
    EXPECT_EQ(r.Out, "Fld Name                 Type      Off Reserved     Flags\n"
                     "  1 Name                 string      0              Relative\n"
                     "\n    Size                 group\n"
                     "  2 Small                radio       2 Value=1    \n"
                     "\n  3 At                   time        4             \n"
                     "  4 Large                radio       2 Value=2    \n"
                     "  4 Yes                  radio       6 Value=1    \n"
                     "  4 No                   radio       6 Value=2    \n");
    r = RunLxportProcess(Dir, {"a.gdb"});
    // Four values a record: the button at position 2 has its value in the second column, and Large
    // adds no further one behind the time.
    const std::string Exported = "\"r0\",\"2\",\"09:00\",\"1\"\n\"r1\",\"3\",\"\",\"0\"\n";
    EXPECT_EQ(r.Out, Exported);
    // The second set has no group of its own, so its column takes the name of its first button.
    const std::string Columns = "\"Name\",\"Size\",\"At\",\"Yes\"\n";
    r = RunLxportProcess(Dir, {"--csv", "a.gdb"});
    EXPECT_EQ(r.Out, Columns + Exported);
    // Large and no are button names used as headings, and each leads to the column of its set. The
    // values mix names in any case with numbers: huge becomes 3, No and 2 both become 2, yes
    // becomes 1.
    WriteFile(Dir / "new.csv",
              std::string("Name,Large,At,no\nA,Large,09:00,No\nB,huge,,2\nC,Small,,yes\n"));
    r = RunLxportProcess(Dir, {"--csv", "--replace", "a.gdb", "new.csv", "b.gdb"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "b.gdb"}).Out,
              Columns + "\"A\",\"2\",\"09:00\",\"2\"\n\"B\",\"3\",\"\",\"2\"\n\"C\",\"1\",\"\",\"1\"\n");
    // Yes is a button, but of the other set, so under Size it is refused. The choices listed
    // include Huge, although the report does not show it.
    WriteFile(Dir / "bad.csv", std::string("Name,Size\nD,Yes\n"));
    r = RunLxportProcess(Dir, {"--csv", "--replace", "a.gdb", "bad.csv", "c.gdb"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: bad.csv:2: Size: invalid choice Yes: the choices are 1 \"Small\", "
                     "2 \"Large\", 3 \"Huge\", or 0 for none\n");
}

// A radio value that no button has (0xFFFF, 7) is exported as it stands,
// and the database's own export imports back to it, named; a new value
// outside the buttons stays refused.
TEST(RadioColumns, StoredValuesOutsideTheButtonsRoundTrip)
{
    ScratchDir Dir;
    // 0xFFFF is exported as the signed number -1. The second row has ordinary values, and its time
    // 0 is midnight, not an empty time.
    WriteFile(Dir / "a.gdb", RadioColumnsDb({{0xFFFF, 9 * 60, 7}, {1, 0, 2}}));
    const std::string Exported = "\"Name\",\"Size\",\"At\",\"Yes\"\n"
                                 "\"r0\",\"-1\",\"09:00\",\"7\"\n\"r1\",\"1\",\"00:00\",\"2\"\n";
    // Builds the warning for a stored value that is let through. The line is fixed at 2 because in
    // both inputs the value in question stands in the first row after the heading.
    auto Kept = [](const char *pCsv, const char *pColumn, const char *pValue) {
        return std::string("lxport: ") + pCsv + ":2: warning: " + pColumn + ": " + pValue
               + " is no button's value; taken as the database holds it\n";
    };
    RunResult r = RunLxportProcess(Dir, {"--csv", "a.gdb"}, Dir / "a.csv");
    // The import below reads this file, so the test ends here if its content is not as expected.
    ASSERT_EQ(ReadFile(Dir / "a.csv"), Exported);
    r = RunLxportProcess(Dir, {"--csv", "--replace", "a.gdb", "a.csv", "b.gdb"});
    EXPECT_EQ(r.Status, 0);
    // One warning for each of the two columns, in column order; they do not change the status,
    // which stays 0.
    EXPECT_EQ(r.Err, Kept("a.csv", "Size", "-1") + Kept("a.csv", "Yes", "7"));
    EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "b.gdb"}).Out, Exported);
    // The database holds 7 under Yes, so that value is accepted again. It holds -1 under Size but
    // not -2, which shows that being outside the buttons is not enough: the value must be one the
    // column already has.
    WriteFile(Dir / "new.csv", std::string("Name,Size,Yes\nD,-2,7\n"));
    r = RunLxportProcess(Dir, {"--csv", "--replace", "a.gdb", "new.csv", "c.gdb"});
    EXPECT_EQ(r.Status, 1);
    // The warning for Yes comes before the error for Size, although Size is the earlier column.
    EXPECT_EQ(r.Err, Kept("new.csv", "Yes", "7")
                     + "lxport: new.csv:2: Size: invalid choice -2: the choices are 1 \"Small\", "
                     "2 \"Large\", 3 \"Huge\", or 0 for none\n");
}

} // namespace
