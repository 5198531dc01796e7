// End-to-end: the workbook form (--xlsx).  Workbooks lxport writes come
// back whole; workbooks built here part by part, as other programs write
// them, import to the expected records or are refused with their row and
// column; damaged archives and zip bombs are refused and leave no file.
#include <gtest/gtest.h>
#include <expat.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "adbbuild.h"
#include "fixtures.h"
#include "lxtest.h"
#include "xlsxbuild.h"

namespace {

// Fixed area: 0 bytebool, 1 time, 3 date, 6 radio pair, 8 note, 10 and 12
// the slots of name and phone; FixedSize 15.
const size_t FixedSize = 15;

// One record in the units the database stores, so a test can also set values no calendar or button
// has. SheetDb copies each member to its offset unchecked; a wrong value here shows up only in the
// exported text.
struct Row {
    std::string Name;
    uint8_t Member;
    // Minutes since midnight: 9 * 60 + 5 is 09:05 and 23 * 60 + 59, or 1439, the last minute of a
    // day. Rows without a time carry 0x8000, which lies far past that range.
    uint16_t Time;
    // Year less 1900, then month and day both counted from 0: {0, 1, 27} is 1900-02-28, {254, 11,
    // 30} is 2154-12-31. Three bytes of 0xFF stand for no date.
    uint8_t Date[3];
    // The value of the button that is set, 1 for "Small" or 2 for "Large" in SheetDb, and 0 for
    // none.
    uint16_t Radio;
    // The position of the row's text in the Notes given to SheetDb, or 0xFFFF for a row without a
    // note.
    uint16_t Note;
    std::string Phone;
};

// Builds a whole database image: field definitions, then notes, then data records. Every Note in
// Rows must be a position in Notes or 0xFFFF, as nothing here checks it. With both lists empty it
// gives the bare field definitions, which the import tests use as their target.
Bytes SheetDb(const std::vector<Row> &Rows, const std::vector<std::string> &Notes)
{
    // The offsets must agree with the Put calls below. Both radio buttons lie at offset 6 and so
    // share one stored word; an export shows them as a single column headed by the group's text,
    // "Size", which is why nine definitions give seven columns.
    std::vector<Bytes> Records = {
        MakeFieldDef(0, {FtString, 10, FlagRelative, 0, "Name"}),
        MakeFieldDef(1, {FtByteBool, 0, 0, 0x01, "Member"}),
        MakeFieldDef(2, {FtTime, 1, 0, 0, "Call at"}),
        MakeFieldDef(3, {FtDate, 3, 0, 0, "Since"}),
        MakeFieldDef(4, {FtGroup, 0, FlagNoData, 0, "Size"}),
        MakeFieldDef(5, {FtRadio, 6, 0, 1, "Small"}),
        MakeFieldDef(6, {FtRadio, 6, 0, 2, "Large"}),
        MakeFieldDef(7, {FtNote, 8, 0, 0, "Note"}),
        MakeFieldDef(8, {FtPhone, 12, FlagRelative, 0, "Phone"}),
    };
    // A note's record number is its position in the list, and that number is what a row's Note
    // holds: Note 1 finds Notes[1].
    for (size_t i = 0; i < Notes.size(); i++)
        Records.push_back(MakeNoteRec(int16_t(i), Notes[i]));
    for (size_t i = 0; i < Rows.size(); i++) {
        // A new image for each row, so that no text or value of the row before is carried over.
        DataImage Data = NewData(FixedSize);
        PutByte(&Data, 0, Rows[i].Member);
        PutWord(&Data, 1, Rows[i].Time);
        PutDate(&Data, 3, Rows[i].Date[0], Rows[i].Date[1], Rows[i].Date[2]);
        PutWord(&Data, 6, Rows[i].Radio);
        PutWord(&Data, 8, Rows[i].Note);
        // Name and phone are relative fields: offsets 10 and 12 are their slots in the fixed area,
        // not the place of the text itself.
        PutText(&Data, 10, Rows[i].Name);
        PutText(&Data, 12, Rows[i].Phone);
        Records.push_back(MakeDataRec(int16_t(i), Data));
    }
    return BuildGdb(Records);
}

// Texts a spreadsheet would take for numbers or formulas, the workbook's
// own escape, control codes, spaces at the ends, code page 850 letters;
// the first and last days a cell can hold and those around the 1900
// system's 1900-02-29; midnight and the last minute.
const std::vector<Row> Rows = {
    {"=1+1", 1, 0, {0, 0, 0}, 2, 0, "+491727226399"},
    {"_x0041_ and _x005F_", 0, 23 * 60 + 59, {0, 1, 27}, 1, 0xFFFF, "0815"},
    {"tab\there \x01\x1F", 1, 9 * 60 + 5, {0, 2, 0}, 0, 1, "  spaced  "},
    {"M\x81ller \x9A\xE1", 0, 0x8000, {254, 11, 30}, 1, 0xFFFF, ""},
    {"", 0, 0x8000, {0xFF, 0xFF, 0xFF}, 0, 0xFFFF, "4711"},
};
// Rows[0] points at the first and Rows[2] at the second. They hold what a line-based or quoted
// form easily spoils: a line end inside the text, a comma, double quotes, and empty lines at the
// start.
const std::vector<std::string> Notes = {"first\r\nsecond, \"third\"", "\r\n\r\nlast"};

// A database of Cnt rows, each with a note of 30 000 letters that
// compress little, the last one of LastLen: its sheet is deflated in many
// pieces.
Bytes NoisyDb(int Cnt, size_t LastLen = 30000)
{
    // Both lists grow together, so row i owns note i. The numbers pass through int16_t in SheetDb,
    // which keeps Cnt to at most 32768.
    std::vector<Row> Many;
    std::vector<std::string> Texts;
    // A fixed start makes the same database at every call and on every machine; the tests that
    // compare two runs' workbooks depend on that.
    uint32_t Seed = 1;
    for (int i = 0; i < Cnt; i++) {
        Many.push_back({"x" + std::to_string(i), 0, 0x8000, {0xFF, 0xFF, 0xFF}, 0, uint16_t(i), ""});
        std::string Text;
        // With Cnt 40 and LastLen 40000, rows 0 to 38 get 30000 letters and row 39 gets 40000,
        // more than a cell holds. The fault then comes after more than a million letters have gone
        // through.
        size_t Len = i + 1 < Cnt ? 30000 : LastLen;
        // A linear congruential generator in uint32_t, whose overflow wraps by definition. The
        // letter is taken from the upper bits because the low bits of such a generator repeat
        // after a few steps. Seed runs on from one note to the next, so the notes differ.
        for (size_t k = 0; k < Len; k++, Seed = Seed * 1103515245 + 12345)
            Text.push_back(char('a' + (Seed >> 16) % 26));
        Texts.push_back(Text);
    }
    return SheetDb(Many, Texts);
}

// Export and import are checked against each other by way of the --csv form: the source and the
// new database must list the same text. The files' bytes are not compared.
TEST(XlsxRoundTrip, FixturesComeBackWhole)
{
    // Together they cover awkward values, the field types of EveryTypeDb, a sheet that has a
    // heading row and nothing else, and a sheet of 40 * 30000 letters.
    const std::vector<std::pair<const char *, Bytes>> Dbs = {
        {"sheet.gdb", SheetDb(Rows, Notes)},
        {"everytype.gdb", EveryTypeDb()},
        {"empty.gdb", SheetDb({}, {})},
        {"noisy.gdb", NoisyDb(40)},
    };
    for (const auto &Db : Dbs) {
        SCOPED_TRACE(Db.first);
        ScratchDir Dir;
        WriteFile(Dir / Db.first, Db.second);
        // The third argument sends standard output to a file; the workbook is binary and is read
        // back from there by the import.
        RunResult Export = RunLxportProcess(Dir, {"--xlsx", Db.first}, Dir / "db.xlsx");
        ASSERT_EQ(Export.Status, 0) << Export.Err;
        // A warning would also be a failure: none of these databases holds a value the export has
        // to remark on.
        EXPECT_EQ(Export.Err, "");
        // With --replace the new database holds the workbook's records alone. Without it the
        // source's records would come first and the comparison below would see each one twice.
        RunResult Import = RunLxportProcess(Dir, {"--xlsx", "--replace", Db.first, "db.xlsx",
                                                  "new.gdb"});
        ASSERT_EQ(Import.Status, 0) << Import.Err;
        EXPECT_EQ(Import.Out + Import.Err, "");
        EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "new.gdb"}).Out,
                  RunLxportProcess(Dir, {"--csv", Db.first}).Out);
    }
}

// A database and a book with a password give, with the word, the
// workbook of the same file without one, every part but the time it was
// made; a workbook imported into a database with a password makes a new
// one with that password, which reads back with the word as the file
// without it does.
TEST(XlsxPassword, ReadsAndKeepsThePassword)
{
    const std::string Word = "--password=Kennwort";
    for (const Bytes &Db : {SheetDb(Rows, Notes), EveryKindAdb()}) {
        // Two folders, so that both databases can be called db.gdb. The sheet is named after the
        // file, and with two different names xl/workbook.xml would differ for a reason that has
        // nothing to do with the password.
        ScratchDir PlainDir, Dir;
        WriteFile(PlainDir / "db.gdb", Db);
        WriteFile(Dir / "db.gdb", ProtectGdb(Db, "Kennwort"));
        ASSERT_EQ(RunLxportProcess(PlainDir, {"--xlsx", "db.gdb"}, PlainDir / "db.xlsx").Status, 0);
        RunResult Export = RunLxportProcess(Dir, {"--xlsx", Word, "db.gdb"}, Dir / "db.xlsx");
        ASSERT_EQ(Export.Status, 0) << Export.Err;
        std::vector<ZipPart> Want = ReadZip(PlainDir / "db.xlsx"), Got = ReadZip(Dir / "db.xlsx");
        // This has to stop the test on a mismatch, since the loop takes Want[i] for every index of
        // Got.
        ASSERT_EQ(Got.size(), Want.size());
        for (size_t i = 0; i < Got.size(); i++) {
            EXPECT_EQ(Got[i].Name, Want[i].Name);
            // This part holds the time the workbook was made, and the two runs may fall into
            // different seconds.
            if (Got[i].Name != "docProps/core.xml") {
                EXPECT_EQ(Got[i].Content, Want[i].Content) << Got[i].Name;
            }
        }
    }
    // The import half. The same workbook goes into the plain and the protected database, without
    // --replace, so both results hold the five source rows followed by the same five from the
    // workbook.
    ScratchDir PlainDir, Dir;
    WriteFile(PlainDir / "db.gdb", SheetDb(Rows, Notes));
    WriteFile(Dir / "db.gdb", ProtectGdb(SheetDb(Rows, Notes), "Kennwort"));
    ASSERT_EQ(RunLxportProcess(PlainDir, {"--xlsx", "db.gdb"}, PlainDir / "in.xlsx").Status, 0);
    WriteFile(Dir / "in.xlsx", ReadBytes(PlainDir / "in.xlsx"));
    ASSERT_EQ(RunLxportProcess(PlainDir, {"--xlsx", "db.gdb", "in.xlsx", "new.gdb"}).Status, 0);
    RunResult Import = RunLxportProcess(Dir, {"--xlsx", Word, "db.gdb", "in.xlsx", "new.gdb"});
    ASSERT_EQ(Import.Status, 0) << Import.Err;
    RunResult Back = RunLxportProcess(Dir, {"--csv", Word, "new.gdb"});
    EXPECT_EQ(Back.Status, 0) << Back.Err;
    EXPECT_EQ(Back.Out, RunLxportProcess(PlainDir, {"--csv", "new.gdb"}).Out);
    // Without the password the new file must be refused. The comparison above alone would also
    // pass if the import had written the database unprotected.
    EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "new.gdb"}).Status, 1);
}

// The same round trip as for the built databases, on files from a real device, which may not be
// present; the test is then skipped and does not fail.
TEST(XlsxRoundTrip, FilesThePalmtopWrote)
{
    if (!std::ifstream(std::string(REALDATA_DIR) + "/TEST.GDB"))
        GTEST_SKIP() << "no " << REALDATA_DIR << ": the palmtop's files are not here";
    for (const char *pName : {"TEST.GDB", "SMS.SDB", "RADIO.GDB", "LEER.NDB"}) {
        SCOPED_TRACE(pName);
        ScratchDir Dir;
        // The run works on a copy, and new.gdb lands beside that copy, so the originals are only
        // ever read.
        WriteFile(Dir / pName, ReadBytes(std::string(REALDATA_DIR) + "/" + pName));
        ASSERT_EQ(RunLxportProcess(Dir, {"--xlsx", pName}, Dir / "db.xlsx").Status, 0);
        RunResult Import = RunLxportProcess(Dir, {"--xlsx", "--replace", pName, "db.xlsx",
                                                  "new.gdb"});
        ASSERT_EQ(Import.Status, 0) << Import.Err;
        EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "new.gdb"}).Out,
                  RunLxportProcess(Dir, {"--csv", pName}).Out);
    }
}

// The part Name of the zip archive at Path, unpacked.
std::string ReadPart(const std::string &Path, const char *pName)
{
    // A name the archive lacks gives an empty string. Callers that search the result for some text
    // then fail at that search, without a check of their own.
    for (const ZipPart &Part : ReadZip(Path))
        if (Part.Name == pName)
            return Part.Content;
    return std::string();
}

// The rules the cases fix: only the last extension goes, characters a sheet name may not have
// become "_", an apostrophe is replaced at the ends but kept inside, and the name is cut to 31
// characters (26 letters and "01234"). Bytes that are not UTF-8 give one "_" each, so the
// surrogate half gives three, while the well-formed three bytes of U+FFFF give one.
TEST(XlsxExport, SheetIsNamedAfterTheFile)
{
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"phone.gdb", "phone"},
        {"x.y.gdb", "x.y"},
        {"a[b]c*d?e:f.gdb", "a_b_c_d_e_f"},
        {"'quoted'.gdb", "_quoted_"},
        {"abcdefghijklmnopqrstuvwxyz0123456789.gdb", "abcdefghijklmnopqrstuvwxyz01234"},
        {"M\xC3\xBCller\xFF.gdb", "M\xC3\xBCller_"},
        {"a&b\"c<d>e.gdb", "a&amp;b&quot;c&lt;d&gt;e"},
        {"it's_x0041_.gdb", "it's_x005F_x0041_"},
        // U+FFFF, which XML cannot hold, a surrogate half and an overlong
        // form, which are no UTF-8.
        {"a\xEF\xBF\xBF" "b.gdb", "a_b"},
        {"s\xED\xA0\x80t.gdb", "s___t"},
        {"o\xC0\xAFv.gdb", "o__v"},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.first);
        ScratchDir Dir;
        WriteFile(Dir / Case.first, SheetDb({}, {}));
        ASSERT_EQ(RunLxportProcess(Dir, {"--xlsx", Case.first}, Dir / "db.xlsx").Status, 0);
        std::string Book = ReadPart(Dir / "db.xlsx", "xl/workbook.xml");
        // The search takes in the closing quote, so a name that merely begins with the expected
        // one does not match.
        EXPECT_NE(Book.find("<sheet name=\"" + Case.second + "\""), std::string::npos) << Book;
    }
}

// Every part of a workbook is well-formed XML: expat parses it whole, or
// says where it stops.
std::string GetXmlFault(const std::string &Xml)
{
    // With no encoding given, expat goes by the document's own declaration.
    XML_Parser Parser = XML_ParserCreate(nullptr);
    // The last argument marks this as the final piece, so a document that breaks off with open
    // elements counts as a fault and not as one still waiting for more.
    bool Parsed = XML_Parse(Parser, Xml.data(), int(Xml.size()), 1) == XML_STATUS_OK;
    // The error code and the byte position belong to the parser and have to be fetched before it
    // is freed.
    std::string Fault = Parsed ? "" : std::string(XML_ErrorString(XML_GetErrorCode(Parser))) + " at "
                                          + std::to_string(XML_GetCurrentByteIndex(Parser));
    XML_ParserFree(Parser);
    return Fault;
}

// Control codes in a category name and in texts, the characters XML
// marks up, and a text that reads as the workbook's escape: each part
// parses, each text is escaped as a spreadsheet reads it, and the
// workbook imports to the same records.
TEST(XlsxExport, EveryTextIsEscapedAndEveryPartParses)
{
    // Three slots of two bytes: the name's text at 0, the category's at 2 and the note's number at
    // 4. They must match the offsets in the field definitions below.
    DataImage Data = NewData(6);
    // The literal is split after \x02 because a hex escape takes in every hex digit that follows:
    // \x02b would be the one character 0x2B, a plus sign.
    PutText(&Data, 0, "a\x02" "b&<c>\"d\"\x7F_x0041_");
    // The same text as the first entry of the category record below, control code included.
    PutText(&Data, 2, "Wo\x01rk");
    PutWord(&Data, 4, 0);
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", BuildGdb({MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name\x03"}),
                                        MakeFieldDef(1, {FtCategory, 2, FlagRelative, 5, "Group"}),
                                        MakeFieldDef(2, {FtNote, 4, 0, 0, "Note"}),
                                        MakeCategoryRec("Wo\x01rk;<A&B>;say \"hi\";_x0041_;\x1F"),
                                        MakeNoteRec(0, "line\r\n\x1B[31mred\ttab\r"),
                                        MakeDataRec(0, Data)}));
    RunResult Export = RunLxportProcess(Dir, {"--xlsx", "db.gdb"}, Dir / "db.xlsx");
    ASSERT_EQ(Export.Status, 0) << Export.Err;
    EXPECT_EQ(Export.Err, "");
    std::vector<ZipPart> Parts = ReadZip(Dir / "db.xlsx");
    // The count also keeps the loop below honest: with an archive read as empty it would check
    // nothing and pass.
    EXPECT_EQ(Parts.size(), 8u);
    for (const ZipPart &Part : Parts)
        EXPECT_EQ(GetXmlFault(Part.Content), "") << Part.Name;
    std::string Sheet = ReadPart(Dir / "db.xlsx", "xl/worksheets/sheet1.xml");
    // Control codes become _xHHHH_, while tab, newline and 0x7F, which XML 1.0 allows, stay as
    // they are. A carriage return, alone or before a newline, becomes one newline. A text that
    // already reads like an escape has its first underscore written as _x005F_, so _x0041_ does
    // not come back as "A". The last string is the category column's list: commas between the
    // entries, quotes doubled as in a formula, and then the XML marks.
    for (const char *pXml : {"<t>Name_x0003_</t>", "<t>a_x0002_b&amp;&lt;c&gt;\"d\"\x7F_x005F_x0041_</t>",
                             "<t>Wo_x0001_rk</t>",
                             "<t xml:space=\"preserve\">line\n_x001B_[31mred\ttab\n</t>",
                             "<formula1>\"Wo_x0001_rk,&lt;A&amp;B&gt;,say \"\"hi\"\",_x005F_x0041_,"
                             "_x001F_\"</formula1>"})
        EXPECT_NE(Sheet.find(pXml), std::string::npos) << pXml << " not in " << Sheet;
    RunResult Import = RunLxportProcess(Dir, {"--xlsx", "--replace", "db.gdb", "db.xlsx", "new.gdb"});
    ASSERT_EQ(Import.Status, 0) << Import.Err;
    EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "new.gdb"}).Out,
              RunLxportProcess(Dir, {"--csv", "db.gdb"}).Out);
}

// The 1900 date system counts 1900-02-29, which never was: the days
// before 1900-03-01 have numbers one lower than the days since 1899-12-30.
TEST(XlsxExport, DatesAreTheDayNumbersSpreadsheetsCount)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", SheetDb(Rows, Notes));
    ASSERT_EQ(RunLxportProcess(Dir, {"--xlsx", "db.gdb"}, Dir / "db.xlsx").Status, 0);
    std::string Sheet = ReadPart(Dir / "db.xlsx", "xl/worksheets/sheet1.xml");
    // Row i of Rows stands in sheet row i + 2. 1900-01-01 is day 1, 1900-02-28 is 59 and the next
    // day, 1900-03-01, is 61, because 60 is the day that never was; 2154-12-31 is 93138. The time
    // is a fraction of a day: 23:59 is 1439 / 1440.
    for (const char *pCell : {"<c r=\"D2\" s=\"3\"><v>1</v>", "<c r=\"D3\" s=\"3\"><v>59</v>",
                              "<c r=\"D4\" s=\"3\"><v>61</v>", "<c r=\"D5\" s=\"3\"><v>93138</v>",
                              "<c r=\"C3\" s=\"2\"><v>0.9993055555555556</v>"})
        EXPECT_NE(Sheet.find(pCell), std::string::npos) << pCell;
}

// A stored date need not exist. Turned into a day number it would silently become some day in
// March, so the cell holds the date as text.
TEST(XlsxExport, ADateTheCalendarLacksIsATextCell)
{
    ScratchDir Dir;
    // {95, 1, 30} is year 1995, month index 1 and day index 30: February 31.
    WriteFile(Dir / "db.gdb", SheetDb({{"x", 0, 0x8000, {95, 1, 30}, 0, 0xFFFF, ""}}, {}));
    ASSERT_EQ(RunLxportProcess(Dir, {"--xlsx", "db.gdb"}, Dir / "db.xlsx").Status, 0);
    std::string Sheet = ReadPart(Dir / "db.xlsx", "xl/worksheets/sheet1.xml");
    EXPECT_NE(Sheet.find("<c r=\"D2\" t=\"inlineStr\"><is><t>1995-02-31</t></is></c>"),
              std::string::npos) << Sheet;
}

// A radio column offers the values of every button at its position, a
// NoData one and one that another field separates too, and no others.
TEST(XlsxExport, RadioColumnsListTheirButtonsValues)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", RadioColumnsDb({{2, 9 * 60, 1}}));
    ASSERT_EQ(RunLxportProcess(Dir, {"--xlsx", "db.gdb"}, Dir / "db.xlsx").Status, 0);
    std::string Sheet = ReadPart(Dir / "db.xlsx", "xl/worksheets/sheet1.xml");
    // Each list runs from the first data row to 1048576, the last row an xlsx sheet can have, and
    // ends with 0, the value for no button.
    for (const char *pList : {"sqref=\"B2:B1048576\"><formula1>\"1,2,3,0\"</formula1>",
                              "sqref=\"D2:D1048576\"><formula1>\"1,2,0\"</formula1>"})
        EXPECT_NE(Sheet.find(pList), std::string::npos) << pList;
    // Column C stands between the two radio columns and must not get a list.
    EXPECT_EQ(Sheet.find("sqref=\"C2"), std::string::npos);
}

// A radio value no button has is exported as it stands and imports back
// from the database's own workbook, named by its cell's column.
TEST(XlsxImport, StoredRadioValuesOutsideTheButtonsRoundTrip)
{
    ScratchDir Dir;
    // 0xFFFF read as a signed 16-bit number is the -1 in the warning below.
    WriteFile(Dir / "db.gdb", RadioColumnsDb({{0xFFFF, 9 * 60, 1}}));
    ASSERT_EQ(RunLxportProcess(Dir, {"--xlsx", "db.gdb"}, Dir / "db.xlsx").Status, 0);
    RunResult r = RunLxportProcess(Dir, {"--xlsx", "--replace", "db.gdb", "db.xlsx", "new.gdb"});
    // Such a value from the database's own export is a warning, not a refusal: the import goes on
    // and the value must survive it. A value neither a button nor the database has is refused, as
    // the case EveryFaultIsReported shows with a 7.
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "lxport: db.xlsx:2: warning: Size (B): -1 is no button's value; taken as the "
                     "database holds it\n");
    EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "new.gdb"}).Out,
              RunLxportProcess(Dir, {"--csv", "db.gdb"}).Out);
}

// The workbook is made in a temporary file in $TMPDIR, which holds
// nothing once the run is over, whether it wrote the workbook or not; a
// fault, at the first row or when the rows are deflated by threads, leaves
// standard output empty.
TEST(XlsxExport, TemporaryFolderIsLeftEmpty)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", SheetDb(Rows, Notes));
    // A note of 40000 letters is over the cell limit of 32767, here in the very first row. In
    // longlast.gdb the same fault waits in the last of 40 rows, when earlier pieces may already be
    // deflated.
    WriteFile(Dir / "long.gdb", SheetDb({Rows[0]}, {std::string(40000, 'n')}));
    WriteFile(Dir / "longlast.gdb", NoisyDb(40, 40000));
    mkdir((Dir / "tmp").c_str(), 0700);
    for (const char *pDb : {"db.gdb", "long.gdb", "longlast.gdb"}) {
        // env sets TMPDIR for this run alone and leaves the test process's own environment as it
        // was.
        RunResult r = RunProgram({"/usr/bin/env", "TMPDIR=" + Dir / "tmp", LXPORT_BIN, "--xlsx", pDb},
                                 Dir.Path, Dir / "out.xlsx");
        bool Fits = std::string(pDb) == "db.gdb";
        EXPECT_EQ(r.Status, Fits ? 0 : 1) << pDb;
        // One comparison for both outcomes: the workbook must be there when the run succeeded, and
        // not a single byte of it when the run failed.
        EXPECT_EQ(ReadFile(Dir / "out.xlsx").empty(), !Fits) << pDb;
        EXPECT_EQ(ListDir(Dir / "tmp"), std::vector<std::string>{}) << pDb;
    }
    // A $TMPDIR that does not exist is an error that names the folder; the run does not fall back
    // on another one.
    RunResult r = RunProgram({"/usr/bin/env", "TMPDIR=" + Dir / "missing", LXPORT_BIN, "--xlsx",
                              "db.gdb"}, Dir.Path, Dir / "out.xlsx");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: Open file failed for " + Dir / "missing" + ": No such file or directory\n");
    EXPECT_EQ(ReadFile(Dir / "out.xlsx"), "");
}

// The workbook's temporary files have no name in $TMPDIR: killed while
// it copies the finished workbook to a pipe nobody reads, a run leaves
// nothing there, as it showed nothing there before.
TEST(XlsxExport, AKilledRunLeavesNoTemporaryFile)
{
    ScratchDir Dir;
    // 20 * 30000 random letters stay far larger, even deflated, than the 64 KB a Linux pipe holds
    // by default. With nobody reading, the run is stuck in its copy and still alive when it is
    // killed.
    WriteFile(Dir / "db.gdb", NoisyDb(20));
    mkdir((Dir / "tmp").c_str(), 0700);
    ASSERT_EQ(mkfifo((Dir / "out").c_str(), 0600), 0);
    // Set to something other than an empty list, so that a pipe that never becomes ready fails the
    // check below; an empty start value would pass without having looked.
    std::vector<std::string> Seen = {"not looked"};
    RunExtras Extras;
    Extras.During = [&](int Pid) {
        // Opening a FIFO to write waits for a reader, so this end has to be opened for the run to
        // get on. O_NONBLOCK lets this open return at once even if no writer is there yet.
        int Fd = open((Dir / "out").c_str(), O_RDONLY | O_NONBLOCK);
        struct pollfd Out = {Fd, POLLIN, 0};
        // Waits up to 20 seconds for the first bytes, but does not read them: their arrival shows
        // that the run has come to the copy, the moment at which the folder is looked at.
        if (Fd >= 0 && poll(&Out, 1, 20000) == 1)
            Seen = ListDir(Dir / "tmp");
        // The kill has to come before the close. With the read end closed first, the run could die
        // of SIGPIPE and the status would not be that of SIGKILL. env replaces itself with lxport,
        // so Pid is the run itself.
        kill(Pid, SIGKILL);
        close(Fd);
    };
    RunResult r = RunProgram({"/usr/bin/env", "TMPDIR=" + Dir / "tmp", LXPORT_BIN, "--xlsx", "db.gdb"},
                             Dir.Path, Dir / "out", Extras);
    // The usual form for a death by signal: SIGKILL is 9, so the status is 137.
    EXPECT_EQ(r.Status, 128 + SIGKILL);
    EXPECT_EQ(Seen, std::vector<std::string>{});
    EXPECT_EQ(ListDir(Dir / "tmp"), std::vector<std::string>{});
}

// The sheet's pieces are deflated by threads where there are cores, by
// the run alone on one core: the workbook holds the same, but the time in
// its properties.
TEST(XlsxExport, OneCoreOrManyMakeTheSameWorkbook)
{
    // Without taskset there is no way here to hold the run to one core, so the test is skipped.
    if (access("/usr/bin/taskset", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/taskset (util-linux) to run lxport on one core";
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", NoisyDb(40));
    RunResult Many = RunLxportProcess(Dir, {"--xlsx", "db.gdb"}, Dir / "many.xlsx");
    // Pins the run to core 0. The run before it may use every core the machine offers.
    RunResult One = RunProgram({"/usr/bin/taskset", "-c", "0", LXPORT_BIN, "--xlsx", "db.gdb"},
                               Dir.Path, Dir / "one.xlsx");
    ASSERT_EQ(Many.Status, 0) << Many.Err;
    ASSERT_EQ(One.Status, 0) << One.Err;
    std::vector<ZipPart> ManyParts = ReadZip(Dir / "many.xlsx"), OneParts = ReadZip(Dir / "one.xlsx");
    ASSERT_EQ(ManyParts.size(), OneParts.size());
    for (size_t i = 0; i < ManyParts.size(); i++) {
        if (ManyParts[i].Name == "docProps/core.xml")
            continue;
        // Compared with == inside EXPECT_TRUE, so that a difference prints the part's name and not
        // two texts of over a million characters.
        EXPECT_TRUE(ManyParts[i].Content == OneParts[i].Content) << ManyParts[i].Name;
    }
}

// The packers take no address space of their own beyond their stacks:
// from the least the forms need, every limit gives the same workbook.
TEST(XlsxExport, EveryAddressSpaceLimitGivesTheWorkbook)
{
    std::string Why;
    // Not every system or build can run under such a limit; the helper fills Why with the reason
    // for the skip.
    if (!CanLimitAddressSpace(&Why))
        GTEST_SKIP() << Why;
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", NoisyDb(40));
    ASSERT_EQ(RunLxportProcess(Dir, {"--xlsx", "db.gdb"}, Dir / "free.xlsx").Status, 0);
    // The sheet of a run without a limit is the measure for all the limited ones.
    std::string Sheet = ReadPart(Dir / "free.xlsx", "xl/worksheets/sheet1.xml");
    // 17 limits, 64 MB to 320 MB in steps of 16. The steps are there to catch a limit in the
    // middle, under which some threads get their stack and others do not.
    for (size_t Mb = 64; Mb <= 320; Mb += 16) {
        SCOPED_TRACE(std::to_string(Mb) + " MB");
        RunExtras Extras;
        // Megabytes to bytes: 64 << 20 is 67108864.
        Extras.AddressSpace = Mb << 20;
        RunResult r = RunProgram({LXPORT_BIN, "--xlsx", "db.gdb"}, Dir.Path, Dir / "db.xlsx", Extras);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_TRUE(ReadPart(Dir / "db.xlsx", "xl/worksheets/sheet1.xml") == Sheet);
    }
}

TEST(XlsxExport, ATextLongerThanACellHoldsIsRefused)
{
    ScratchDir Dir;
    // One character more than the 32767 a cell may hold, the smallest text that must be refused.
    WriteFile(Dir / "db.gdb", SheetDb({{"x", 0, 0x8000, {0xFF, 0xFF, 0xFF}, 0, 0, ""}},
                                      {std::string(32768, 'n')}));
    RunResult r = RunLxportProcess(Dir, {"--xlsx", "db.gdb"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    // The row is the sheet's, which counts the heading as row 1; the first record is therefore row
    // 2.
    EXPECT_EQ(r.Err, "lxport: db.gdb: row 2, column Note: a text of 32768 characters, more "
                     "than a workbook cell holds (32767)\n");
    EXPECT_EQ(ListDir(Dir.Path), std::vector<std::string>{"db.gdb"});
}

// The heading row of the sheet database's columns, A to H.
const std::string HeadingRow = "<row r=\"1\">" + InlineCell("A1", "Name") + InlineCell("B1", "Member")
                               + InlineCell("C1", "Call at") + InlineCell("D1", "Since")
                               + InlineCell("E1", "Size") + InlineCell("F1", "Note")
                               + InlineCell("G1", "Phone") + "</row>";
// The first line of every --csv export of a SheetDb database. It has to follow the field
// definitions there, as the import cases give only the lines after it.
const std::string CsvHeading =
    "\"Name\",\"Member\",\"Call at\",\"Since\",\"Size\",\"Note\",\"Phone\"\n";

// One workbook and what its import must give. Csv decides which: an empty one means a refusal, so
// an import that succeeds without adding a record cannot be written as a case here.
struct ImportCase {
    // Also the name of the generated test, so it must be unique within its list and made of
    // letters and digits.
    const char *pName;
    std::vector<ZipPart> Parts;
    std::string Csv;       // the new database's --csv export; empty: refused with Err
    std::string Err = "";  // standard error: the refusal, or the warnings of an import
};

// googletest finds this by argument-dependent lookup and prints the case's name with a failure;
// otherwise it would dump the structure's bytes.
void PrintTo(const ImportCase &c, std::ostream *os)
{
    *os << c.pName;
}

class XlsxImport : public ::testing::TestWithParam<ImportCase> {};

TEST_P(XlsxImport, GivesTheseRecordsOrThisMessage)
{
    ScratchDir Dir;
    // The target has fields but no records, so each line in the result comes from the workbook.
    WriteFile(Dir / "db.gdb", SheetDb({}, {}));
    WriteZip(Dir / "new.xlsx", GetParam().Parts);
    RunResult r = RunLxportProcess(Dir, {"--xlsx", "--replace", "db.gdb", "new.xlsx", "out.gdb"});
    // A refusal has to be complete: status 1, nothing on standard output, the exact message, and
    // neither out.gdb nor a leftover temporary file in the folder.
    if (GetParam().Csv.empty()) {
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, GetParam().Err);
        EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"db.gdb", "new.xlsx"}));
        return;
    }
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "");
    // Checked on success too: a case without Err must import without any warning.
    EXPECT_EQ(r.Err, GetParam().Err);
    EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "out.gdb"}).Out, CsvHeading + GetParam().Csv);
}

const std::string Xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Numbers worth tracing: 0.39583 of a day is 569.995 minutes and rounds to 09:30, 0.99965 is
// 1439.5 less a trace and gives 23:59. In 34773.75 the date field drops the fraction and gives
// 1995-03-15; the 1904 system counts 1462 days fewer for the same day, 33311. Day 93139 is one
// past 2154-12-31. Phonetic text (rPh) is not part of a string. Faults are gathered over all rows
// and listed in sheet order, and one is enough to refuse the whole workbook.
INSTANTIATE_TEST_SUITE_P(Cells, XlsxImport, ::testing::Values(
    ImportCase{"SharedRichAndInlineStrings",
               WorkbookParts(HeadingRow + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c>"
                                      "<c r=\"F2\" t=\"s\"><v>1</v></c>"
                                      "<c r=\"G2\" t=\"inlineStr\"><is><r><t>+49 </t></r><r><rPr><b/>"
                                      "</rPr><t>89</t></r></is></c></row>",
                         "<si><t xml:space=\"preserve\"> M\xC3\xBCller_x000D__x005F_x0041_ </t></si>"
                         "<si><r><t>one</t></r><r><t>\ntwo</t></r><rPh><t>yomi</t></rPh></si>"),
               "\" M\xC3\xBCller\n_x0041_ \",\"F\",\"\",\"\",\"0\",\"one\ntwo\",\"+49 89\"\n"},
    ImportCase{"EscapedNulDoesNotCutTheText",
               WorkbookParts(HeadingRow + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>"
                                      "ab_x0000_cd</t></is></c></row>"),
               "\"ab?cd\",\"F\",\"\",\"\",\"0\",\"\",\"\"\n"},
    ImportCase{"TypedCellsAndCachedFormulas",
               WorkbookParts(HeadingRow + "<row r=\"2\"><c r=\"A2\"><v>4711</v></c><c r=\"B2\" t=\"b\">"
                                      "<v>1</v></c><c r=\"C2\"><v>0.39583</v></c><c r=\"D2\">"
                                      "<v>34773.75</v></c><c r=\"E2\"><v>2</v></c><c r=\"G2\">"
                                      "<f>1/4</f><v>0.25</v></c></row>"
                                      "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab"
                                      "</v></c><c r=\"B3\"><v>0</v></c><c r=\"C3\"><v>0.99965</v></c>"
                                      "<c r=\"D3\"><v>61</v></c><c r=\"G3\" t=\"b\"><v>0</v></c></row>"),
               "\"4711\",\"T\",\"09:30\",\"1995-03-15\",\"2\",\"\",\"0.25\"\n"
               "\"ab\",\"F\",\"23:59\",\"1900-03-01\",\"0\",\"\",\"FALSE\"\n",
               "lxport: new.xlsx:2: warning: Phone (G): a number cell in a phone field, stored as the "
               "text \"0.25\"; a + or a leading 0 needs a text cell\n"},
    // Dates as texts: with the midnight pandas writes, and with two-digit
    // years, each named.
    ImportCase{"DateTexts",
               WorkbookParts(HeadingRow + "<row r=\"2\">" + InlineCell("D2", "2000-02-29 00:00:00")
                             + "</row><row r=\"3\">" + InlineCell("D3", "2000-02-29T00:00:00")
                             + "</row><row r=\"4\">" + InlineCell("D4", "01.01.00") + "</row>"),
               "\"\",\"F\",\"\",\"2000-02-29\",\"0\",\"\",\"\"\n"
               "\"\",\"F\",\"\",\"2000-02-29\",\"0\",\"\",\"\"\n"
               "\"\",\"F\",\"\",\"2000-01-01\",\"0\",\"\",\"\"\n",
               "lxport: new.xlsx:4: warning: Since (D): two-digit year: 01.01.00 taken as 2000-01-01\n"},
    ImportCase{"DateTextWithATimeOfDay",
               WorkbookParts(HeadingRow + "<row r=\"2\">" + InlineCell("D2", "2000-02-29 09:30:00")
                             + "</row>"), "",
               "lxport: new.xlsx:2: Since (D): invalid date 2000-02-29 09:30:00: a date holds no time "
               "of day but midnight\n"},
    // openpyxl writes a text that begins with "=" as a formula, with an
    // empty value.
    ImportCase{"FormulaWithAnEmptyValue",
               WorkbookParts(HeadingRow + "<row r=\"2\"><c r=\"A2\"><f>x</f><v></v></c></row>"), "",
               "lxport: new.xlsx:2: Name (A): a formula without a cached value\n"},
    ImportCase{"Dates1904",
               WorkbookParts(HeadingRow + "<row r=\"2\"><c r=\"D2\"><v>0</v></c></row>"
                                      "<row r=\"3\"><c r=\"D3\"><v>33311</v></c></row>",
                         "", "<workbookPr date1904=\"1\"/>"),
               "\"\",\"F\",\"\",\"1904-01-01\",\"0\",\"\",\"\"\n"
               "\"\",\"F\",\"\",\"1995-03-15\",\"0\",\"\",\"\"\n"},
    ImportCase{"EmptyRowsAndTrailingColumnsAreSkipped",
               WorkbookParts("<row r=\"1\">" + InlineCell("A1", "Phone") + InlineCell("B1", "Name")
                         + InlineCell("D1", "") + "<c r=\"E1\"/></row>"
                           "<row r=\"2\">" + InlineCell("A2", "") + "<c r=\"B2\"/></row>"
                           "<row r=\"5\">" + InlineCell("B5", "x") + InlineCell("E5", "") + "</row>"),
               "\"x\",\"F\",\"\",\"\",\"0\",\"\",\"\"\n"},
    ImportCase{"NoHeadingColumnForAValue",
               WorkbookParts("<row r=\"1\">" + InlineCell("A1", "Name") + "</row><row r=\"12\">"
                         + InlineCell("A12", "x") + InlineCell("C12", "y") + "</row>"),
               "", "lxport: new.xlsx:12: column 3: more values than the heading has columns (1)\n"},
    // A row numbered 0 is the row after the last, as one without a
    // number is: its faults are listed beside the others' with a row.
    ImportCase{"RowNumberedZeroIsTheNextRow",
               WorkbookParts(HeadingRow + "<row r=\"3\">" + InlineCell("D3", "1995-02-29")
                             + "</row><row r=\"0\">" + InlineCell("D4", "1995-02-30") + "</row>"
                             "<row>" + InlineCell("D5", "1995-02-31") + "</row>"),
               "", "lxport: new.xlsx:3: Since (D): invalid date 1995-02-29\n"
                   "lxport: new.xlsx:4: Since (D): invalid date 1995-02-30\n"
                   "lxport: new.xlsx:5: Since (D): invalid date 1995-02-31\n"},
    ImportCase{"InvalidDateText",
               WorkbookParts(HeadingRow + "<row r=\"12\">" + InlineCell("D12", "2001-02-31") + "</row>"),
               "", "lxport: new.xlsx:12: Since (D): invalid date 2001-02-31\n"},
    ImportCase{"StringsAsSpreadsheetsWriteThem",
               WorkbookParts(HeadingRow + "<row r=\"2\">" + InlineCell("B2", "WAHR")
                             + InlineCell("C2", "9:30 PM") + InlineCell("D2", "24.12.2001")
                             + InlineCell("E2", "Large") + "</row>"),
               "\"\",\"T\",\"21:30\",\"2001-12-24\",\"2\",\"\",\"\"\n"},
    ImportCase{"EveryFaultIsReported",
               WorkbookParts(HeadingRow + "<row r=\"2\"><c r=\"B2\"><v>2</v></c>"
                             + InlineCell("D2", "1995-02-29") + "<c r=\"E2\"><v>7</v></c></row>"
                             "<row r=\"3\"><c r=\"C3\"><v>-0.25</v></c><c r=\"G3\" t=\"e\">"
                             "<v>#N/A</v></c></row>"),
               "", "lxport: new.xlsx:2: Member (B): invalid yes/no value 2: yes is T, Y, yes, true, 1, "
                   "WAHR, VRAI, VERDADERO, VERO, WAAR, VERDADEIRO, SAND or SANT, no is F, N, no, "
                   "false, 0, FALSCH, FAUX, FALSO, ONWAAR, FALSK, FALSKT or empty, in any case\n"
                   "lxport: new.xlsx:2: Since (D): invalid date 1995-02-29\n"
                   "lxport: new.xlsx:2: Size (E): invalid choice 7: the choices are 1 \"Small\", "
                   "2 \"Large\", or 0 for none\n"
                   "lxport: new.xlsx:3: Call at (C): invalid time: the cell's -0.25 days are no time "
                   "of day\n"
                   "lxport: new.xlsx:3: Phone (G): an error cell (#N/A)\n"},
    ImportCase{"DateNumberPast2154",
               WorkbookParts(HeadingRow + "<row r=\"2\"><c r=\"D2\"><v>93139</v></c></row>"), "",
               "lxport: new.xlsx:2: Since (D): invalid date: the cell's day number 93139 is no day "
               "from 1900 to 2154\n"},
    ImportCase{"The1900SystemsFebruary29",
               WorkbookParts(HeadingRow + "<row r=\"2\"><c r=\"D2\"><v>60</v></c></row>"), "",
               "lxport: new.xlsx:2: Since (D): invalid date: the cell's day number 60 is no day "
               "from 1900 to 2154\n"},
    ImportCase{"TimeOfMoreThanADay",
               WorkbookParts(HeadingRow + "<row r=\"2\"><c r=\"C2\"><v>1.5</v></c></row>"), "",
               "lxport: new.xlsx:2: Call at (C): invalid time: the cell's 1.5 days are no time of day\n"},
    ImportCase{"FormulaWithoutCachedValue",
               WorkbookParts(HeadingRow + "<row r=\"3\"><c r=\"G3\"><f>A1</f></c></row>"), "",
               "lxport: new.xlsx:3: Phone (G): a formula without a cached value\n"},
    ImportCase{"ErrorCell",
               WorkbookParts(HeadingRow + "<row r=\"4\"><c r=\"A4\" t=\"e\"><f>1/0</f><v>#DIV/0!</v>"
                                      "</c></row>"), "",
               "lxport: new.xlsx:4: Name (A): an error cell (#DIV/0!)\n"},
    ImportCase{"HeadingNamesNoField",
               WorkbookParts("<row r=\"1\">" + InlineCell("A1", "Name") + InlineCell("B1", "Nmae") + "</row>"),
               "", "lxport: new.xlsx:1: heading: column 2 \"Nmae\" names no field; the fields are "
                   "\"Name\", \"Member\", \"Call at\", \"Since\", \"Size\", \"Note\", \"Phone\"\n"},
    ImportCase{"HeadingNotInRow1",
               WorkbookParts("<row r=\"2\">" + InlineCell("A2", "Name") + "</row>"), "",
               "lxport: new.xlsx:1: no heading row: row 1 is empty\n"},
    ImportCase{"EmptyWorksheet", WorkbookParts(""), "",
               "lxport: new.xlsx: no heading row: the worksheet is empty\n"},
    ImportCase{"MissingSharedString",
               WorkbookParts(HeadingRow + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>5</v></c></row>",
                         "<si><t>only</t></si>"), "",
               "lxport: new.xlsx:2: Name (A): shared string 5: the workbook has no such string\n"}),
    [](const ::testing::TestParamInfo<ImportCase> &i) { return std::string(i.param.pName); });

// The damaged and hostile archives.
std::vector<ZipPart> WithPart(std::vector<ZipPart> Parts, const ZipPart &Changed)
{
    // Works on its own copy of the list. A name that matches no part changes nothing and says
    // nothing, so Changed.Name must be spelled exactly as WorkbookParts has it, or the case would
    // test an intact workbook.
    for (ZipPart &P : Parts)
        if (P.Name == Changed.Name)
            P = Changed;
    return Parts;
}

// Each case spoils one thing. ZipBomb gives the sheet a size of 1 << 30 bytes, four times the 256
// MB allowed; SizeThatLies gives 20 for a part of 100023 characters. An archive without any entry
// gets the same message as a file that is no zip. The document type declaration is refused as
// such, whatever its entity points to.
INSTANTIATE_TEST_SUITE_P(Archives, XlsxImport, ::testing::Values(
    ImportCase{"NoSheet",
               WithPart(WorkbookParts(""), {"xl/workbook.xml", "<workbook><sheets/></workbook>"}),
               "", "lxport: new.xlsx: the workbook holds no sheet\n"},
    ImportCase{"EmptyArchive", {}, "",
               "lxport: new.xlsx: not a workbook: not a zip archive, or a damaged one\n"},
    ImportCase{"NoWorkbookPart", {{"hello.txt", "hello"}}, "",
               "lxport: new.xlsx: not a workbook: no part xl/workbook.xml\n"},
    ImportCase{"ZipBomb",
               WithPart(WorkbookParts(""), {"xl/worksheets/sheet1.xml", "<worksheet/>", 1ull << 30}),
               "", "lxport: new.xlsx: xl/worksheets/sheet1.xml unpacks to more than 256 MB: "
                   "refused\n"},
    ImportCase{"SizeThatLies",
               WithPart(WorkbookParts(""), {"xl/worksheets/sheet1.xml",
                                        "<worksheet>" + std::string(100000, ' ') + "</worksheet>", 20}),
               "", "lxport: new.xlsx: not a workbook: its part xl/worksheets/sheet1.xml is "
                   "damaged\n"},
    ImportCase{"EntityDeclaration",
               WithPart(WorkbookParts(""), {"xl/worksheets/sheet1.xml",
                                        Xml + "<!DOCTYPE w [<!ENTITY x SYSTEM \"/etc/passwd\">]>"
                                              "<worksheet>&x;</worksheet>"}),
               "", "lxport: new.xlsx: a document type declaration in the workbook: refused\n"},
    ImportCase{"MalformedXml",
               WithPart(WorkbookParts(""), {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>"}),
               "", "lxport: new.xlsx: xl/worksheets/sheet1.xml: not well-formed XML at line 1: "
                   "no element found\n"}),
    [](const ::testing::TestParamInfo<ImportCase> &i) { return std::string(i.param.pName); });

TEST(XlsxImport, CorruptArchiveIsRefused)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", SheetDb({}, {}));
    // An intact archive to cut from. It stays in the folder, which is why it appears in the
    // listing below.
    WriteZip(Dir / "good.xlsx", WorkbookParts(HeadingRow));
    std::string Good = ReadFile(Dir / "good.xlsx");
    // The first starts with the signature of a zip entry, so a look at the first bytes is not
    // enough to refuse it. The second loses its end, where a zip keeps its directory of entries.
    const std::vector<std::pair<const char *, std::string>> Damaged = {
        {"not a zip", "PK\x03\x04 and then nothing a zip holds"},
        {"cut short", Good.substr(0, Good.size() / 2)},
        {"empty", ""},
    };
    for (const auto &Case : Damaged) {
        SCOPED_TRACE(Case.first);
        // Overwrites the file of the case before; the folder always holds the same three names.
        WriteFile(Dir / "new.xlsx", Case.second);
        RunResult r = RunLxportProcess(Dir, {"--xlsx", "db.gdb", "new.xlsx", "out.gdb"});
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, "lxport: new.xlsx: not a workbook: not a zip archive, or a damaged one\n");
        EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"db.gdb", "good.xlsx", "new.xlsx"}));
    }
}

// The import without --replace: the source's records stay in front, in their order, and the
// workbook's follow.
TEST(XlsxImport, AddsRecordsAfterTheSourceOnes)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", SheetDb({Rows[0]}, {Notes[0]}));
    // The heading names two of the seven fields. The others get what an empty cell gives: F for
    // yes/no, 0 for the radio value, and nothing for time, date and phone.
    WriteZip(Dir / "new.xlsx", WorkbookParts("<row r=\"1\">" + InlineCell("A1", "Name") + InlineCell("B1", "Note")
                                         + "</row><row r=\"2\">" + InlineCell("A2", "added")
                                         + InlineCell("B2", "its note") + "</row>"));
    RunResult r = RunLxportProcess(Dir, {"--xlsx", "db.gdb", "new.xlsx", "out.gdb"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string Before = RunLxportProcess(Dir, {"--csv", "db.gdb"}).Out;
    // Before already has the heading line and the source record, so the new line must stand at the
    // very end and nothing before it may have changed.
    EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "out.gdb"}).Out,
              Before + "\"added\",\"F\",\"\",\"\",\"0\",\"its note\",\"\"\n");
}

// The export lists a record's note only from its last note field: a
// workbook row with a note in both is refused by its row and column.
TEST(XlsxImport, ARecordTheExportWouldRefuseIsNotWritten)
{
    ScratchDir Dir;
    // Slots for the name at 0 and for two note numbers at 2 and 4. Both notes are 0xFFFF, so the
    // source itself can be exported and the fault lies in the workbook alone.
    DataImage Old = NewData(7);
    PutText(&Old, 0, "Old");
    PutWord(&Old, 2, 0xFFFF);
    PutWord(&Old, 4, 0xFFFF);
    WriteFile(Dir / "db.gdb", BuildGdb({MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
                                        MakeFieldDef(1, {FtNote, 2, 0, 0, "Note"}),
                                        MakeFieldDef(2, {FtNote, 4, 0, 0, "Extra"}),
                                        MakeDataRec(0, Old)}));
    // The row is numbered 3 and there is no row 2: the message must name the sheet's own row
    // number, not a count of the rows read.
    WriteZip(Dir / "new.xlsx", WorkbookParts("<row r=\"1\">" + InlineCell("A1", "Name")
                                             + InlineCell("B1", "Note") + InlineCell("C1", "Extra")
                                             + "</row><row r=\"3\">" + InlineCell("A3", "New")
                                             + InlineCell("B3", "a") + InlineCell("C3", "b")
                                             + "</row>"));
    RunResult r = RunLxportProcess(Dir, {"--xlsx", "db.gdb", "new.xlsx", "out.gdb"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: new.xlsx:3: Note (B): a record holds one note, in its last note field "
                     "\"Extra\"\n");
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"db.gdb", "new.xlsx"}));
}

// A command line and the message it must get, without the "lxport: " in front and the usage text
// behind, which the test adds.
struct UsageCase {
    std::vector<std::string> Args;
    std::string Err;
};

TEST(XlsxCommandLine, OptionsThatDoNotGoWithIt)
{
    const std::vector<UsageCase> Cases = {
        {{"--xlsx", "--csv", "db.gdb"}, "--xlsx and --csv are two forms: choose one"},
        {{"--xlsx", "--ics", "db.gdb"}, "--xlsx and --ics are two forms of the export: choose one"},
        {{"--xlsx", "-s", "db.gdb"}, "--xlsx writes or reads the workbook alone: not with -s or -n"},
        {{"--xlsx", "-n", "db.gdb"}, "--xlsx writes or reads the workbook alone: not with -s or -n"},
        {{"--xlsx", "-x", "db.gdb", "in.xlsx", "out.gdb"},
         "--xlsx with three names imports: not with -x"},
        {{"--xlsx", "--encoding=cp850", "db.gdb"}, "--xlsx holds UTF-8: --encoding does not apply"},
        {{"--xlsx", "--replace", "db.gdb"}, "--replace is for an import: give three names"},
    };
    // The folder stays empty: db.gdb and in.xlsx do not exist. That the message is about the
    // options shows that they are checked before any file is opened.
    ScratchDir Dir;
    for (const UsageCase &Case : Cases) {
        RunResult r = RunLxportProcess(Dir, Case.Args);
        // Status 2 is for a wrong command line; faults in the files themselves give 1.
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err, "lxport: " + Case.Err + "\n" + UnixUsageText);
    }
}

TEST(XlsxExport, AppointmentBookImportIsRefused)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", SheetDb({}, {}));
    // A proper workbook, made from another database, so that nothing in the workbook can be the
    // cause of the refusal.
    RunResult r = RunLxportProcess(Dir, {"--xlsx", "db.gdb"}, Dir / "db.xlsx");
    ASSERT_EQ(r.Status, 0);
    WriteFile(Dir / "book.adb", ReadBytes(std::string(EXAMPLES_DIR) + "/../fuzz/seeds/gdb/everykind.adb"));
    r = RunLxportProcess(Dir, {"--xlsx", "book.adb", "db.xlsx", "out.gdb"});
    EXPECT_EQ(r.Status, 1);
    // The message names the book and the form that does work for it, not the workbook.
    EXPECT_EQ(r.Err, "lxport: book.adb: an appointment book is imported into from iCalendar only: "
                     "use --ics\n");
}

}  // namespace
