// End-to-end: workbooks and databases made against the workbook form.  A
// hostile workbook is refused, naming what it breaks, in bounded time and
// memory whatever its parts share, repeat or nest, from a file or a pipe,
// and leaves nothing behind, not even after kill -9; a database of any
// texts exports a workbook whose every part is well-formed XML and that
// reads back as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "fixtures.h"
#include "lxtest.h"
#include "xlsxbuild.h"

namespace {

// Fixed area: 0 bytebool, 1 and 3 the slots of name and count, 5 date, 8
// the category's slot, 10 note; FixedSize 13.
const size_t FixedSize = 13;

struct Record {
    std::string Name;
    std::string Category;
    int16_t Note;            // -1: none
};

// A database of a field of most kinds, whose names, categories and texts
// are given.
Bytes HostileDb(const std::vector<Record> &Records, const std::string &Categories = "Work;Home",
                const std::vector<std::string> &Notes = {}, const std::string &NameField = "Name")
{
    std::vector<Bytes> Recs = {
        MakeFieldDef(0, {FtString, 1, FlagRelative, 0, NameField}),
        MakeFieldDef(1, {FtByteBool, 0, 0, 0x01, "Member"}),
        MakeFieldDef(2, {FtNumber, 3, FlagRelative, 0, "Count"}),
        MakeFieldDef(3, {FtDate, 5, 0, 0, "Since"}),
        MakeFieldDef(4, {FtCategory, 8, FlagRelative, 5, "Category"}),
        MakeFieldDef(5, {FtNote, 10, 0, 0, "Note"}),
        MakeCategoryRec(Categories),
    };
    for (size_t i = 0; i < Notes.size(); i++)
        Recs.push_back(MakeNoteRec(int16_t(i), Notes[i]));
    for (size_t i = 0; i < Records.size(); i++) {
        DataImage Data = NewData(FixedSize);
        PutText(&Data, 1, Records[i].Name);
        PutText(&Data, 3, "");
        PutDate(&Data, 5, 0xFF, 0xFF, 0xFF);
        PutText(&Data, 8, Records[i].Category);
        PutWord(&Data, 10, uint16_t(Records[i].Note));
        Recs.push_back(MakeDataRec(int16_t(i), Data));
    }
    return BuildGdb(Recs);
}

const std::string Heading = "<row r=\"1\">" + InlineCell("A1", "Name") + InlineCell("B1", "Member")
                            + InlineCell("C1", "Count") + InlineCell("D1", "Since")
                            + InlineCell("E1", "Category") + InlineCell("F1", "Note") + "</row>";
const std::string Fields =
    "\"Name\", \"Member\", \"Count\", \"Since\", \"Category\", \"Note\"";

std::string Repeat(const std::string &Text, size_t Cnt)
{
    std::string All;
    All.reserve(Text.size() * Cnt);
    for (size_t i = 0; i < Cnt; i++)
        All += Text;
    return All;
}

std::vector<ZipPart> WithPart(std::vector<ZipPart> Parts, const ZipPart &Changed)
{
    for (ZipPart &P : Parts)
        if (P.Name == Changed.Name)
            P = Changed;
    return Parts;
}

std::vector<ZipPart> WithExtra(std::vector<ZipPart> Parts, const ZipPart &Extra)
{
    Parts.push_back(Extra);
    return Parts;
}

// The lines of standard error a refused import gives: the first twenty
// faults (Line(i) is the i-th, from 0) and the count of the others.
std::string FaultLines(size_t Cnt, const std::function<std::string(size_t)> &Line)
{
    std::string Err;
    for (size_t i = 0; i < Cnt && i < 20; i++)
        Err += "lxport: new.xlsx:" + Line(i) + "\n";
    if (Cnt > 20)
        Err += "lxport: new.xlsx: " + std::to_string(Cnt - 20) + " more errors\n";
    return Err;
}

struct RefusedCase {
    const char *pName;
    std::function<std::vector<ZipPart>()> Parts;   // made when the case runs
    std::string Err;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.pName;
}

// Runs the import of Parts, written as new.xlsx, into a copy of the
// database, under Extras' limits; it must end with status 1, Err on
// standard error and no file left.
void ExpectRefused(const std::vector<ZipPart> &Parts, const std::string &Err,
                   const RunExtras &Extras = RunExtras())
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", HostileDb({}));
    WriteZip(Dir / "new.xlsx", Parts);
    RunResult r = RunProgram({LXPORT_BIN, "--xlsx", "--replace", "db.gdb", "new.xlsx", "out.gdb"},
                             Dir.Path, "", Extras);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, Err);
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"db.gdb", "new.xlsx"}));
}

class XlsxRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(XlsxRefused, NamesWhatItBreaks)
{
    ExpectRefused(GetParam().Parts(), GetParam().Err);
}

// Ten megabytes of one shared string.
const std::string TenMegabytes(10 << 20, 'x');

// Amplifiers: a small file that makes a reader hold or do what grows with
// its repetitions, gigabytes or minutes of it.  Each runs in 160 MB of
// address space and is ended after ten seconds, where the build can
// limit the address space; the sanitizers and an emulator, which cannot,
// run a program some five to twenty times slower, and get 200 seconds.
class XlsxAmplified : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(XlsxAmplified, IsRefusedInBoundedMemoryAndTime)
{
    RunExtras Extras;
    std::string Why;
    bool CanLimit = CanLimitAddressSpace(&Why);
    if (CanLimit)
        Extras.AddressSpace = size_t(160) << 20;
    int LimitMs = CanLimit ? 10000 : 200000;
    Extras.During = [LimitMs](int Pid) { KillUnlessEnded(Pid, LimitMs); };
    ExpectRefused(GetParam().Parts(), GetParam().Err, Extras);
}

INSTANTIATE_TEST_SUITE_P(Amplifiers, XlsxAmplified, ::testing::Values(
    // One shared string in a thousand cells of a row: held once, never
    // copied for a cell.
    RefusedCase{"OneSharedStringInAThousandCellsOfARow",
                [] {
                    return WorkbookParts(Heading + "<row r=\"2\">"
                                             + Repeat("<c t=\"s\"><v>0</v></c>", 1000) + "</row>",
                                         "<si><t>" + TenMegabytes + "</t></si>");
                },
                FaultLines(1000, [](size_t i) {
                    const char *pNames[] = {"Name (A)", "Member (B)", "Count (C)", "Since (D)",
                                            "Category (E)", "Note (F)"};
                    return i < 6 ? std::string("2: ") + pNames[i] + ": a text of 10485760 bytes, "
                                       "more than a record holds"
                                 : "2: column " + std::to_string(i + 1)
                                       + ": more values than the heading has columns (6)";
                })},
    RefusedCase{"OneSharedStringInAThousandHeadingCells",
                [] {
                    return WorkbookParts("<row r=\"1\">" + Repeat("<c t=\"s\"><v>0</v></c>", 1000)
                                             + "</row>",
                                         "<si><t>" + TenMegabytes + "</t></si>");
                },
                FaultLines(1000, [](size_t i) {
                    return "1: heading: column " + std::to_string(i + 1) + " \""
                           + std::string(256, 'x') + "...\" names no field; the fields are "
                           + Fields;
                })},
    RefusedCase{"OneSharedStringInAThousandRows",
                [] {
                    std::string Rows;
                    for (int i = 2; i < 1002; i++)
                        Rows += "<row r=\"" + std::to_string(i) + "\"><c r=\"F" + std::to_string(i)
                                + "\" t=\"s\"><v>0</v></c></row>";
                    return WorkbookParts(Heading + Rows, "<si><t>" + TenMegabytes + "</t></si>");
                },
                FaultLines(1000, [](size_t i) {
                    return std::to_string(i + 2) + ": Note (F): a text of 10485760 bytes, more than "
                                                   "a record holds";
                })},
    RefusedCase{"TenMillionElementsNested",
                [] {
                    return WithPart(WorkbookParts(Heading),
                                    {"_rels/.rels", "<Relationships>" + Repeat("<a>", 10000000)});
                },
                "lxport: new.xlsx: _rels/.rels: elements nested more than 64 deep: refused\n"},
    RefusedCase{"EmptySharedStringsPastADatabase",
                [] { return WorkbookParts(Heading, Repeat("<si/>", 3000000)); },
                "lxport: new.xlsx: more than 1048576 shared strings, more than a database "
                "holds: refused\n"},
    RefusedCase{"SharedTextPastADatabase",
                [] { return WorkbookParts(Heading, "<si><t>" + std::string(65 << 20, 'x') + "</t></si>"); },
                "lxport: new.xlsx: the shared strings hold more than 64 MB of text, more than a "
                "database holds: refused\n"},
    RefusedCase{"CellsAtOneReference",
                [] {
                    return WorkbookParts(Heading + "<row r=\"2\">"
                                         + Repeat("<c r=\"A2\"><v>1</v></c>", 100000) + "</row>");
                },
                "lxport: new.xlsx:2: cell A2 appears twice: refused\n"},
    RefusedCase{"CellsPastADatabase",
                [] {
                    std::string Row = "<row>" + Repeat("<c/>", 16384) + "</row>";
                    return WorkbookParts(Heading + Repeat(Row, 1025));
                },
                "lxport: new.xlsx: more than 16777216 cells, more than a database holds: "
                "refused\n"},
    // Faulty rows are never written, so the database's own limits do not
    // stop them.
    RefusedCase{"RowsPastADatabase",
                [] {
                    return WorkbookParts(Heading + Repeat("<row>" + InlineCell("D", "x") + "</row>",
                                                          8192));
                },
                "lxport: new.xlsx:8193: more than 8191 rows of records, more than a database "
                "holds: refused\n"},
    RefusedCase{"OneSharedNoteInManyRows",
                [] {
                    std::string Row = "<row><c r=\"F\" t=\"s\"><v>0</v></c></row>";
                    return WorkbookParts(Heading + Repeat(Row, 400),
                                         "<si><t>" + std::string(200000, 'n') + "</t></si>");
                },
                "lxport: new.xlsx:337: the worksheet's texts take more than 64 MB, more than a "
                "database holds: refused\n"},
    RefusedCase{"TagOfSixteenMegabytes",
                [] {
                    return WithPart(WorkbookParts(Heading),
                                    {"xl/worksheets/sheet1.xml",
                                     "<worksheet><sheetData><row r=\"1\" x=\""
                                         + std::string(16 << 20, 'x') + "\"/></sheetData></worksheet>"});
                },
                "lxport: new.xlsx: xl/worksheets/sheet1.xml: a tag, a comment or nesting larger "
                "than 8 MB of XML: refused\n"}),
    [](const ::testing::TestParamInfo<RefusedCase> &i) { return std::string(i.param.pName); });

// Deeper than 64 inside a cell, a worksheet or a workbook.
const std::string DeepCell = Repeat("<x>", 60) + Repeat("</x>", 60);

INSTANTIATE_TEST_SUITE_P(Cells, XlsxRefused, ::testing::Values(
    RefusedCase{"NumbersAreDecimal",
                [] {
                    std::string Rows;
                    int Row = 2;
                    for (const char *pValue : {"0x10", "1e-400", "-1e400", "inf", "nan", "1e", "+1",
                                               ".", "1.2.3"})
                        Rows += "<row><c r=\"C" + std::to_string(Row++) + "\"><v>" + pValue
                                + "</v></c></row>";
                    return WorkbookParts(Heading + Rows);
                },
                "lxport: new.xlsx:2: Count (C): number cell \"0x10\" holds no number\n"
                "lxport: new.xlsx:3: Count (C): number cell \"1e-400\" is beyond the numbers a "
                "cell holds\n"
                "lxport: new.xlsx:4: Count (C): number cell \"-1e400\" is beyond the numbers a "
                "cell holds\n"
                "lxport: new.xlsx:5: Count (C): number cell \"inf\" holds no number\n"
                "lxport: new.xlsx:6: Count (C): number cell \"nan\" holds no number\n"
                "lxport: new.xlsx:7: Count (C): number cell \"1e\" holds no number\n"
                "lxport: new.xlsx:8: Count (C): number cell \"+1\" holds no number\n"
                "lxport: new.xlsx:9: Count (C): number cell \".\" holds no number\n"
                "lxport: new.xlsx:10: Count (C): number cell \"1.2.3\" holds no number\n"},
    RefusedCase{"BooleansAreZeroOrOne",
                [] {
                    return WorkbookParts(Heading
                                         + "<row><c r=\"B2\" t=\"b\"><v>2</v></c></row>"
                                           "<row><c r=\"B3\" t=\"b\"><v>yes</v></c></row>"
                                           "<row><c r=\"B4\" t=\"b\"><v>TRUE</v></c></row>"
                                           "<row><c r=\"B5\" t=\"b\"><v></v></c></row>");
                },
                "lxport: new.xlsx:2: Member (B): boolean cell \"2\" is neither 0 nor 1\n"
                "lxport: new.xlsx:3: Member (B): boolean cell \"yes\" is neither 0 nor 1\n"
                "lxport: new.xlsx:4: Member (B): boolean cell \"TRUE\" is neither 0 nor 1\n"
                "lxport: new.xlsx:5: Member (B): boolean cell \"\" is neither 0 nor 1\n"},
    RefusedCase{"ACellRepeated",
                [] {
                    return WorkbookParts(Heading + "<row r=\"3\">" + InlineCell("B3", "1")
                                         + InlineCell("A3", "x") + InlineCell("B3", "0") + "</row>");
                },
                "lxport: new.xlsx:3: cell B3 appears twice: refused\n"},
    // A cell without a reference is the one after the last.
    RefusedCase{"ACellRepeatedByItsPlace",
                [] {
                    return WorkbookParts(Heading + "<row r=\"2\"><c r=\"C2\"/><c r=\"A2\"/><c/><c/>"
                                                   "</row>");
                },
                "lxport: new.xlsx:2: cell C2 appears twice: refused\n"},
    RefusedCase{"ARowRepeated",
                [] {
                    return WorkbookParts(Heading + "<row r=\"2\">" + InlineCell("A2", "x")
                                         + "</row><row r=\"3\"/><row r=\"2\">"
                                         + InlineCell("F2", "y") + "</row>");
                },
                "lxport: new.xlsx:2: row 2 appears twice: refused\n"},
    // A row without a number takes its first cell's.
    RefusedCase{"ARowRepeatedByItsCell",
                [] {
                    return WorkbookParts(Heading + "<row>" + InlineCell("A5", "x") + "</row><row>"
                                         + InlineCell("A5", "y") + "</row>");
                },
                "lxport: new.xlsx:5: row 5 appears twice: refused\n"},
    RefusedCase{"ACellOfAnotherRow",
                [] { return WorkbookParts(Heading + "<row r=\"2\">" + InlineCell("A3", "x") + "</row>"); },
                "lxport: new.xlsx:2: cell A3 in row 2: refused\n"},
    RefusedCase{"ARowPastTheLast",
                [] { return WorkbookParts(Heading + "<row r=\"1048577\"><c/></row>"); },
                "lxport: new.xlsx: row 1048577: past the last row a worksheet has (1048576): "
                "refused\n"},
    RefusedCase{"AValueLongerThanACell",
                [] {
                    return WorkbookParts(Heading + "<row>" + InlineCell("F2", std::string(300000, 'n'))
                                         + "</row>");
                },
                "lxport: new.xlsx:2: Note (F): a value of 300000 bytes, more than a cell holds\n"},
    RefusedCase{"ElementsNestedInACell",
                [] {
                    return WorkbookParts(Heading + "<row><c r=\"A2\" t=\"inlineStr\"><is><t>x</t>"
                                         + DeepCell + "</is></c></row>");
                },
                "lxport: new.xlsx: xl/worksheets/sheet1.xml: elements nested more than 64 deep: "
                "refused\n"}),
    [](const ::testing::TestParamInfo<RefusedCase> &i) { return std::string(i.param.pName); });

INSTANTIATE_TEST_SUITE_P(Archives, XlsxRefused, ::testing::Values(
    RefusedCase{"APartRepeated",
                [] { return WithExtra(WorkbookParts(Heading), {"xl/worksheets/sheet1.xml", "<worksheet/>"}); },
                "lxport: new.xlsx: the archive holds two parts named xl/worksheets/sheet1.xml: "
                "refused\n"},
    // Parts are named without regard to case; a name is shown with its
    // control bytes escaped.
    RefusedCase{"APartRepeatedInOtherLetters",
                [] {
                    return WithExtra(WithExtra(WorkbookParts(Heading), {"a\x1b]0;x\a", ""}),
                                     {"A\x1b]0;X\a", ""});
                },
                "lxport: new.xlsx: the archive holds two parts named A\\x1b]0;X\\x07: refused\n"},
    RefusedCase{"APartPackedByBzip2",
                [] { return WithPart(WorkbookParts(Heading), {"xl/workbook.xml", "BZh9", 0, 12}); },
                "lxport: new.xlsx: xl/workbook.xml is packed by bzip2 (zip method 12), which "
                "lxport does not unpack: refused\n"},
    RefusedCase{"APartPackedByAnUnknownMethod",
                [] { return WithPart(WorkbookParts(Heading), {"xl/workbook.xml", "?", 0, 77}); },
                "lxport: new.xlsx: xl/workbook.xml is packed by an unknown method (zip method "
                "77), which lxport does not unpack: refused\n"},
    RefusedCase{"AnEncryptedPart",
                [] {
                    return WithPart(WorkbookParts(Heading),
                                    {"xl/worksheets/sheet1.xml", "0123456789ab", 0, 0, true});
                },
                "lxport: new.xlsx: xl/worksheets/sheet1.xml is encrypted: refused\n"},
    RefusedCase{"ElementsNestedInTheWorkbookPart",
                [] {
                    return WithPart(WorkbookParts(Heading),
                                    {"xl/workbook.xml", "<workbook>" + Repeat("<x>", 64) + "</workbook>"});
                },
                "lxport: new.xlsx: xl/workbook.xml: elements nested more than 64 deep: refused\n"},
    RefusedCase{"MorePartsThanAZipHolds",
                [] {
                    std::vector<ZipPart> Parts = WorkbookParts(Heading);
                    for (int i = 0; i < 9997; i++)
                        Parts.push_back({std::to_string(i), ""});
                    return Parts;
                },
                "lxport: new.xlsx: the archive holds 10001 parts, more than a workbook has: "
                "refused\n"},
    RefusedCase{"PartNamesOfMoreThanAMegabyte",
                [] {
                    std::vector<ZipPart> Parts = WorkbookParts(Heading);
                    for (char c = 'a'; c <= 'r'; c++)
                        Parts.push_back({std::string(60000, c), ""});
                    return Parts;
                },
                "lxport: new.xlsx: the archive's parts have names of more than 1048576 bytes in "
                "all, more than a workbook's: refused\n"},
    RefusedCase{"ASheetTargetNamesNoPart",
                [] {
                    return WithPart(WorkbookParts(Heading),
                                    {"xl/_rels/workbook.xml.rels",
                                     "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
                                     "Target=\"s\x7f&#x9b;.xml\"/></Relationships>"});
                },
                "lxport: new.xlsx: not a workbook: no part xl/s\\x7f\\xc2\\x9b.xml\n"}),
    [](const ::testing::TestParamInfo<RefusedCase> &i) { return std::string(i.param.pName); });

// What the reader takes that a stricter one might not: a number with
// XML white space around it, an exponent, a part's name in other
// letters, a row without a number that takes its cell's.
TEST(XlsxTaken, NumbersBooleansAndNamesAsWorkbooksWriteThem)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", HostileDb({}));
    std::vector<ZipPart> Parts = WorkbookParts(
        Heading + "<row><c r=\"B4\" t=\"b\"><v>true</v></c><c r=\"C4\"><v> 1.5e3\n</v></c></row>"
                  "<row r=\"7\"><c r=\"B7\" t=\"b\"><v>0</v></c><c r=\"C7\"><v>-0.25</v></c></row>"
                  "<row><c r=\"B8\" t=\"b\"><v>false</v></c><c r=\"C8\"><v>1E+2</v></c></row>");
    Parts[3].Name = "XL/Worksheets/Sheet1.XML";
    WriteZip(Dir / "new.xlsx", Parts);
    RunResult r = RunLxportProcess(Dir, {"--xlsx", "--replace", "db.gdb", "new.xlsx", "out.gdb"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
    EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "out.gdb"}).Out,
              "\"Name\",\"Member\",\"Count\",\"Since\",\"Category\",\"Note\"\n"
              "\"\",\"T\",\"1500\",\"\",\"\",\"\"\n"
              "\"\",\"F\",\"-0.25\",\"\",\"\",\"\"\n"
              "\"\",\"F\",\"100\",\"\",\"\",\"\"\n");
}

// lxport in Dir with standard input from InPath and TMPDIR set.
RunResult RunWithTemp(const ScratchDir &Dir, const std::string &TempDir,
                      const std::vector<std::string> &Args, const RunExtras &Extras = RunExtras())
{
    std::vector<std::string> Argv = {"/usr/bin/env", "TMPDIR=" + TempDir, LXPORT_BIN};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    return RunProgram(Argv, Dir.Path, "", Extras);
}

// The import of the workbook that Command writes to a pipe, in Dir, with
// TMPDIR set to TempDir, into OutName.
RunResult RunPiped(const ScratchDir &Dir, const std::string &Command, const std::string &TempDir,
                   const std::string &OutName)
{
    return RunProgram({"/bin/sh", "-c", Command + " | TMPDIR=" + TempDir + " exec " LXPORT_BIN
                                            " --xlsx --replace db.gdb - " + OutName},
                      Dir.Path);
}

// A workbook on a pipe is copied to an unnamed file in $TMPDIR (not in
// /tmp whatever it says), and only up to the largest workbook read; a
// file as large is refused the same way.
TEST(XlsxPipe, IsCopiedIntoTheTemporaryFolderUpToTheBound)
{
    ScratchDir Dir;
    mkdir((Dir / "tmp").c_str(), 0700);
    WriteFile(Dir / "db.gdb", HostileDb({}));
    WriteZip(Dir / "new.xlsx", WorkbookParts(Heading + "<row>" + InlineCell("A2", "piped") + "</row>"));
    RunResult r = RunPiped(Dir, "cat new.xlsx", "tmp", "out.gdb");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "out.gdb"}).Out,
              "\"Name\",\"Member\",\"Count\",\"Since\",\"Category\",\"Note\"\n"
              "\"piped\",\"F\",\"\",\"\",\"\",\"\"\n");
    EXPECT_EQ(ListDir(Dir / "tmp"), std::vector<std::string>{});

    r = RunPiped(Dir, "cat new.xlsx", "missing", "two.gdb");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: Open file failed for missing: No such file or directory\n");

    r = RunPiped(Dir, "yes", "tmp", "two.gdb");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: -: the workbook is larger than 256 MB: refused\n");

    // A file of that size, which takes no room.
    int Fd = open((Dir / "big.xlsx").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(ftruncate(Fd, (off_t(256) << 20) + 1), 0);
    close(Fd);
    r = RunLxportProcess(Dir, {"--xlsx", "--replace", "db.gdb", "big.xlsx", "two.gdb"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: big.xlsx: the workbook is larger than 256 MB: refused\n");
    EXPECT_EQ(ListDir(Dir / "tmp"), std::vector<std::string>{});
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"big.xlsx", "db.gdb", "new.xlsx",
                                                            "out.gdb", "tmp"}));
}

// The files process Pid holds open in Folder, as /proc shows them: an
// unnamed one is "Folder/#inode (deleted)", one removed after it was
// made "Folder/name (deleted)".
std::vector<std::string> OpenFilesIn(int Pid, const std::string &Folder)
{
    std::vector<std::string> Links;
    std::string FdDir = "/proc/" + std::to_string(Pid) + "/fd";
    for (const std::string &Fd : ListDir(FdDir)) {
        char Target[4096];
        ssize_t Len = readlink((FdDir + "/" + Fd).c_str(), Target, sizeof Target - 1);
        if (Len > 0 && std::string(Target, size_t(Len)).rfind(Folder + "/", 0) == 0)
            Links.push_back(std::string(Target, size_t(Len)));
    }
    return Links;
}

// Waits, up to ten seconds, until Pid holds a file open in Folder.
std::vector<std::string> WaitForOpenFile(int Pid, const std::string &Folder)
{
    std::vector<std::string> Open;
    for (int Wait = 0; Wait < 1000 && Open.empty(); Wait++) {
        Open = OpenFilesIn(Pid, Folder);
        if (Open.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Open;
}

bool AreAllUnnamed(const std::vector<std::string> &Links)
{
    for (const std::string &Link : Links)
        if (Link.size() < 10 || Link.compare(Link.size() - 10, 10, " (deleted)") != 0)
            return false;
    return !Links.empty();
}

// kill -9 while the pipe's copy is made, or while the finished workbook
// waits to go out, leaves nothing in the temporary folder: the files
// there never had a name a user could see.
TEST(XlsxTemporaryFile, HasNoNameThatKillCouldLeave)
{
    ScratchDir Dir;
    std::string Tmp = Dir / "tmp";
    mkdir(Tmp.c_str(), 0700);
    WriteFile(Dir / "db.gdb", HostileDb({}));
    ASSERT_EQ(mkfifo((Dir / "in.xlsx").c_str(), 0644), 0);
    RunExtras Extras;
    Extras.InPath = Dir / "in.xlsx";
    std::vector<std::string> Seen, Named;
    Extras.During = [&](int Pid) {
        int Fd = open((Dir / "in.xlsx").c_str(), O_WRONLY);
        ASSERT_GE(Fd, 0);
        ASSERT_EQ(write(Fd, "PK\3\4", 4), 4);
        Seen = WaitForOpenFile(Pid, Tmp);
        Named = ListDir(Tmp);
        kill(Pid, SIGKILL);
        close(Fd);
    };
    RunResult r = RunWithTemp(Dir, Tmp, {"--xlsx", "--replace", "db.gdb", "-", "out.gdb"}, Extras);
    EXPECT_EQ(r.Status, 128 + SIGKILL);
    EXPECT_TRUE(AreAllUnnamed(Seen)) << testing::PrintToString(Seen);
    EXPECT_EQ(Named, std::vector<std::string>{});
    EXPECT_EQ(ListDir(Tmp), std::vector<std::string>{});

    // A workbook of more than a pipe holds, its names letters that do not
    // pack, to a pipe nobody reads.
    std::vector<Record> Many;
    uint32_t Seed = 1;
    for (int i = 0; i < 6000; i++) {
        std::string Name;
        for (int k = 0; k < 40; k++) {
            Seed = Seed * 1103515245u + 12345u;
            Name.push_back(char('a' + (Seed >> 16) % 26));
        }
        Many.push_back({Name, "Work", -1});
    }
    WriteFile(Dir / "many.gdb", HostileDb(Many));
    ASSERT_EQ(mkfifo((Dir / "out.xlsx").c_str(), 0644), 0);
    RunExtras Export;
    Export.During = [&](int Pid) {
        Seen = WaitForOpenFile(Pid, Tmp);
        Named = ListDir(Tmp);
        kill(Pid, SIGKILL);
    };
    std::vector<std::string> Argv = {"/usr/bin/env", "TMPDIR=" + Tmp, LXPORT_BIN, "--xlsx",
                                     "many.gdb"};
    r = RunProgram(Argv, Dir.Path, Dir / "out.xlsx", Export);
    EXPECT_EQ(r.Status, 128 + SIGKILL);
    EXPECT_TRUE(AreAllUnnamed(Seen)) << testing::PrintToString(Seen);
    EXPECT_EQ(Named, std::vector<std::string>{});
    EXPECT_EQ(ListDir(Tmp), std::vector<std::string>{});
}

// The parts of the workbook at Path that are not well-formed XML, each
// with expat's reason; every part of a workbook is XML.
std::vector<std::string> GetMalformedParts(const std::string &Path)
{
    std::vector<std::string> Bad;
    std::vector<ZipPart> Parts = ReadZip(Path);
    if (Parts.empty())
        Bad.push_back("not a zip archive");
    for (const ZipPart &Part : Parts) {
        XML_Parser Parser = XML_ParserCreate(nullptr);
        if (XML_Parse(Parser, Part.Content.data(), int(Part.Content.size()), 1) != XML_STATUS_OK)
            Bad.push_back(Part.Name + ": " + XML_ErrorString(XML_GetErrorCode(Parser)));
        XML_ParserFree(Parser);
    }
    return Bad;
}

// Every control byte a database may hold, in a field's name, a category
// name, a text and a note, is written as the workbook's escape, so that
// every part is XML and the import reads the bytes back.
TEST(XlsxExport, ControlBytesAreEscapedAndComeBack)
{
    std::string Controls;
    for (char c = 1; c < 0x20; c++)
        if (c != '\r' && c != '\n')
            Controls += c;
    Controls += "\x7f_x0041_";
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", HostileDb({{"a" + Controls + "z", "Wo\x01rk\x1b", 0},
                                         {"\x1b[31mred", "Home", -1}},
                                        "Wo\x01rk\x1b;Home;B\x0b", {"n\x02ote\r\n\x1f"},
                                        "Na\x1bme"));
    RunResult Export = RunLxportProcess(Dir, {"--xlsx", "db.gdb"}, Dir / "db.xlsx");
    ASSERT_EQ(Export.Status, 0) << Export.Err;
    EXPECT_EQ(Export.Err, "");
    EXPECT_EQ(GetMalformedParts(Dir / "db.xlsx"), std::vector<std::string>{});
    std::string Sheet;
    for (const ZipPart &Part : ReadZip(Dir / "db.xlsx"))
        if (Part.Name == "xl/worksheets/sheet1.xml")
            Sheet = Part.Content;
    EXPECT_NE(Sheet.find("<formula1>\"Wo_x0001_rk_x001B_,Home,B_x000B_\"</formula1>"),
              std::string::npos) << Sheet;
    RunResult Import = RunLxportProcess(Dir, {"--xlsx", "--replace", "db.gdb", "db.xlsx", "new.gdb"});
    ASSERT_EQ(Import.Status, 0) << Import.Err;
    EXPECT_EQ(Import.Out + Import.Err, "");
    EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "new.gdb"}).Out,
              RunLxportProcess(Dir, {"--csv", "db.gdb"}).Out);
}

// The databases of the fuzz corpus and of the replayed crashes export
// workbooks of well-formed parts, or are refused with a message of
// lxport's own.
TEST(XlsxExport, EveryCorpusDatabaseGivesWellFormedXml)
{
    size_t Exported = 0;
    for (const std::string &Folder : {std::string(EXAMPLES_DIR) + "/../fuzz/seeds/gdb",
                                      std::string(CRASHES_DIR) + "/gdb"}) {
        for (const std::string &Name : ListDir(Folder)) {
            SCOPED_TRACE(Name);
            ScratchDir Dir;
            WriteFile(Dir / Name, ReadBytes(Folder + "/" + Name));
            RunResult r = RunLxportProcess(Dir, {"--xlsx", Name}, Dir / "out.xlsx");
            ASSERT_TRUE(r.Status == 0 || r.Status == 1) << r.Err;
            EXPECT_EQ(r.Err.find('['), std::string::npos) << r.Err;
            if (r.Status != 0)
                continue;
            Exported++;
            EXPECT_EQ(GetMalformedParts(Dir / "out.xlsx"), std::vector<std::string>{});
        }
    }
    EXPECT_GE(Exported, 5u);
}

}  // namespace
