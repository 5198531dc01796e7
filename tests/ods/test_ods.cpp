// End-to-end: OpenDocument spreadsheets (--ods) both ways.  A database's
// .ods reads back to the same records, through either option, as its
// workbook does; a damaged or hostile .ods is refused naming what it
// breaks, in bounded memory, and leaves nothing behind; a sheet of a
// million empty rows reads as one.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures.h"
#include "lxtest.h"
#include "xlsxbuild.h"

namespace {

// An array rather than a pointer, so that sizeof gives its length: 47 with the terminating null,
// 46 bytes of text, which the round trip test counts on.
const char OdsMime[] = "application/vnd.oasis.opendocument.spreadsheet";

// Reserves the whole size first, because the largest use joins 1048574 rows of 54 bytes, about 57
// MB, and growing step by step would copy that again and again.
std::string Repeat(const std::string &Text, size_t Cnt)
{
    std::string All;
    All.reserve(Text.size() * Cnt);
    for (size_t i = 0; i < Cnt; i++)
        All += Text;
    return All;
}

// The parts of an .ods whose first sheet holds Rows (table:table-row
// elements), the heading of NameDb's one column first.
std::vector<ZipPart> OdsParts(const std::string &Rows, const std::string &Prolog = "")
{
    // Prolog stands before the root element, the one place where XML allows a document type
    // declaration. The heading takes row 1, so the first element of Rows is row 2 in the messages
    // expected below. Rows goes in as it is: the caller must pass well-formed XML.
    std::string Content =
        Prolog
        + "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
          " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
          " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
          "<office:spreadsheet><table:table table:name=\"db\">"
          "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Name</text:p>"
          "</table:table-cell></table:table-row>"
        + Rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
    return {{"mimetype", OdsMime}, {"content.xml", Content}};
}

// Name is not escaped, so a caller has to write & or < as an entity.
std::string NameRow(const std::string &Name)
{
    return "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" + Name
           + "</text:p></table:table-cell></table:table-row>";
}

// Needs db.gdb and new.ods in Dir. The result goes to out.gdb, and --replace makes it hold the
// sheet's records instead of those of db.gdb. Extras carries the limits and hooks of the run.
RunResult ImportOds(const ScratchDir &Dir, const char *pOpt = "--ods",
                    const RunExtras &Extras = RunExtras())
{
    return RunProgram({LXPORT_BIN, pOpt, "--replace", "db.gdb", "new.ods", "out.gdb"}, Dir.Path,
                      "", Extras);
}

// The .ods of every type's database, and of NameDb's, come back as their
// --csv, through --ods and through --xlsx; the workbook through --ods too.
TEST(OdsRoundTrip, ComesBackAsItsCsvThroughEitherOption)
{
    // The names hold what a plain copy into XML would lose or break: OpenDocument collapses runs
    // of spaces and wants elements for tabs and line breaks, & and < need escaping, and a phone
    // number with a leading plus must stay text.
    for (const Bytes &Db : {EveryTypeDb(), NameDb({"  two  spaces", "tab\there", "a & <b>",
                                                    "line\r\nbreak", "+4930 0815"})}) {
        ScratchDir Dir;
        WriteFile(Dir / "db.gdb", Db);
        // The source's own CSV is the yardstick: each import below has to export to the same
        // bytes.
        RunResult Csv = RunLxportProcess(Dir, {"--csv", "db.gdb"});
        ASSERT_EQ(Csv.Status, 0) << Csv.Err;
        ASSERT_EQ(RunLxportProcess(Dir, {"--ods", "db.gdb"}, Dir / "new.ods").Status, 0);
        ASSERT_EQ(RunLxportProcess(Dir, {"--xlsx", "db.gdb"}, Dir / "new.xlsx").Status, 0);
        std::string Ods = ReadFile(Dir / "new.ods");
        // The mimetype first and stored, where a reader looks for it.
        ASSERT_GT(Ods.size(), 38 + sizeof OdsMime);
        // A zip's local header is 30 bytes, followed by the part's name. "mimetype" has 8 letters,
        // so its content begins at 30 + 8 = 38, provided there is no extra field. Finding the type
        // there as plain text also shows that the part is not compressed. The size check above
        // keeps substr from throwing on a short file.
        EXPECT_EQ(Ods.substr(30, 8), "mimetype");
        EXPECT_EQ(Ods.substr(38, sizeof OdsMime - 1), OdsMime);
        // Option and file are crossed on purpose: either option has to read either format, so the
        // reader must go by the content and not by the option.
        for (auto Run : std::vector<std::pair<const char *, const char *>>{
                 {"--ods", "new.ods"}, {"--xlsx", "new.ods"}, {"--ods", "new.xlsx"}}) {
            RunResult Import = RunLxportProcess(
                Dir, {Run.first, "--replace", "db.gdb", Run.second, "out.gdb"});
            EXPECT_EQ(Import.Status, 0) << Run.first << " " << Run.second << ": " << Import.Err;
            EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "out.gdb"}).Out, Csv.Out)
                << Run.first << " " << Run.second;
            // Without this, an import that wrote nothing could pass on the file left by the pair
            // before it.
            std::remove((Dir / "out.gdb").c_str());
        }
    }
}

// Write is a function and not ready-made bytes, so that a large document is built only while its
// own test runs. Err is the whole of standard error, line end included.
struct RefusedCase {
    const char *pName;
    std::function<void(const std::string &Path)> Write;   // writes new.ods
    std::string Err;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.pName;
}

// Wraps a maker of zip parts as a Write function. Make is called only when the file is written,
// which keeps the 300 MB case out of memory during registration.
std::function<void(const std::string &)> Parts(std::function<std::vector<ZipPart>()> Make)
{
    return [Make](const std::string &Path) { WriteZip(Path, Make()); };
}

class OdsRefused : public ::testing::TestWithParam<RefusedCase> {};

// Each runs in 160 MB of address space where the build can limit it.
TEST_P(OdsRefused, NamesWhatItBreaksAndWritesNothing)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", NameDb({"x"}));
    GetParam().Write(Dir / "new.ods");
    RunExtras Extras;
    std::string Why;
    // Where no limit can be set the case still runs, and then checks the message and the files but
    // not the memory.
    if (CanLimitAddressSpace(&Why))
        Extras.AddressSpace = size_t(160) << 20;
    RunResult r = ImportOds(Dir, "--ods", Extras);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, GetParam().Err);
    // The exact list shows that neither out.gdb nor a temporary file stays behind.
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"db.gdb", "new.ods"}));
}

// The zip bomb is 300 MB of spaces, which deflate to very little. Its limit of 256 MB lies above
// the 160 MB of address space, so the reader has to count while it unpacks and cannot hold the
// content first.
INSTANTIATE_TEST_SUITE_P(Damage, OdsRefused, ::testing::Values(
    RefusedCase{"Doctype",
                Parts([] { return OdsParts(NameRow("x"), "<!DOCTYPE a [<!ENTITY e \"x\">]>"); }),
                "lxport: new.ods: a document type declaration in the workbook: refused\n"},
    RefusedCase{"ZipBombInContent",
                Parts([] { return OdsParts(NameRow(std::string(300u << 20, ' '))); }),
                "lxport: new.ods: content.xml unpacks to more than 256 MB: refused\n"},
    RefusedCase{"RepeatPastASheet",
                Parts([] {
                    // One more than 1048576, the largest count accepted, so the number itself is
                    // refused before any row is repeated.
                    return OdsParts("<table:table-row table:number-rows-repeated=\"1048577\"/>");
                }),
                "lxport: new.ods: content.xml: a repetition count \"1048577\" that is no count "
                "from 1 to 1048576\n"},
    RefusedCase{"ValueRowsPastADatabase",
                Parts([] {
                    // One short element stands for 100000 records. The heading is row 1, so row
                    // 8190 is the 8189th record, and the import stops there instead of expanding
                    // the rest.
                    return OdsParts("<table:table-row table:number-rows-repeated=\"100000\">"
                                    "<table:table-cell office:value-type=\"string\"><text:p>x"
                                    "</text:p></table:table-cell></table:table-row>");
                }),
                "lxport: new.ods:8190: new database too large for lookup table\n"},
    RefusedCase{"ValuePastTheLastRow",
                Parts([] {
                    // The count is legal by itself. After the heading the empty rows fill 2 to
                    // 1048577, which puts "x" in row 1048578. The message names that row, so it is
                    // the value and not the empty rows that is refused.
                    return OdsParts("<table:table-row table:number-rows-repeated=\"1048576\"/>"
                                    + NameRow("x"));
                }),
                "lxport: new.ods:1048578: a value past the last row a sheet has: refused\n"},
    RefusedCase{"CellsPastTheLastColumn",
                Parts([] {
                    // The empty cells fill columns 1 to 16384, all a sheet has, so the number
                    // falls in column 16385.
                    return OdsParts("<table:table-row><table:table-cell "
                                    "table:number-columns-repeated=\"16384\"/>"
                                    "<table:table-cell office:value-type=\"float\" "
                                    "office:value=\"1\"/></table:table-row>");
                }),
                "lxport: new.ods:2: column 16385: past the last column a sheet has\n"},
    RefusedCase{"FormulaWithoutAValue",
                Parts([] {
                    // The cell has a formula but no office:value. Taking it as empty would lose
                    // data silently, so the import names the row and the field.
                    return OdsParts("<table:table-row><table:table-cell table:formula=\"of:=1\"/>"
                                    "</table:table-row>");
                }),
                "lxport: new.ods:2: Name: a formula without a cached value, or a cell whose "
                "value is damaged\n"},
    RefusedCase{"NoSheet",
                Parts([] { return std::vector<ZipPart>{{"mimetype", OdsMime},
                                                       {"content.xml", "<a/>"}}; }),
                "lxport: new.ods: not a spreadsheet: content.xml holds no sheet\n"},
    RefusedCase{"AnXlsFile",
                [](const std::string &Path) {
                    // Written directly, since this file is no zip. The signature's length is given
                    // explicitly, and 8 + 504 makes 512 bytes.
                    WriteFile(Path, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)
                                        + std::string(504, '\0'));
                },
                "lxport: new.ods: an .xls file (the older binary format): lxport reads .xlsx "
                "workbooks and .ods spreadsheets: save it as one of those\n"},
    RefusedCase{"ANumbersDocument",
                Parts([] { return std::vector<ZipPart>{{"Index/Document.iwa", "x"}}; }),
                "lxport: new.ods: a Numbers document: lxport reads .xlsx workbooks and .ods "
                "spreadsheets: save it as one of those\n"}),
    [](const ::testing::TestParamInfo<RefusedCase> &i) { return std::string(i.param.pName); });

// A sheet of 1 048 576 empty rows, written out or as one repeated row,
// reads in bounded memory and time, and its last row is a record.
TEST(OdsEmptyRows, AMillionStayFlat)
{
    const std::string Empty = "<table:table-row><table:table-cell/></table:table-row>";
    // Heading, 1048574 empty rows and "last" make exactly 1048576 rows, the most a sheet has. The
    // second form also repeats 16384 cells in each row, some 17 thousand million cells, which a
    // reader can pass only by not expanding them.
    for (const std::string &Rows :
         {Repeat(Empty, 1048574) + NameRow("last"),
          "<table:table-row table:number-rows-repeated=\"1048574\"><table:table-cell "
          "table:number-columns-repeated=\"16384\"/></table:table-row>" + NameRow("last")}) {
        ScratchDir Dir;
        WriteFile(Dir / "db.gdb", NameDb({"x"}));
        WriteZip(Dir / "new.ods", OdsParts(Rows));
        RunExtras Extras;
        std::string Why;
        if (CanLimitAddressSpace(&Why))
            Extras.AddressSpace = size_t(160) << 20;
        // The hook gets the process number of the running import, so that one which walks through
        // every repeated cell does not hold up the tests.
        Extras.During = [](int Pid) { KillUnlessEnded(Pid, 200000); };
        RunResult r = ImportOds(Dir, "--ods", Extras);
        EXPECT_EQ(r.Status, 0) << r.Err;
        // The blank rows give no records, and "x" from db.gdb is gone because of --replace.
        EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "out.gdb"}).Out, "\"Name\"\n\"last\"\n");
    }
}

// Every prefix of an exported .ods is refused with a message, never a
// crash, and leaves no file.
TEST(OdsPrefixes, AreRefusedWithAMessage)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", EveryTypeDb());
    ASSERT_EQ(RunLxportProcess(Dir, {"--ods", "db.gdb"}, Dir / "whole.ods").Status, 0);
    std::string Whole = ReadFile(Dir / "whole.ods");
    // Runs from the empty file to one byte short of the whole. The complete file, which would
    // import, is never tried.
    for (size_t Len = 0; Len < Whole.size(); Len++) {
        WriteFile(Dir / "new.ods", Whole.substr(0, Len));
        RunResult r = ImportOds(Dir);
        ASSERT_EQ(r.Status, 1) << Len << ": " << r.Err;
        // Compares just the 13 characters up to "new.o", since the rest of the message depends on
        // where the cut falls. The assertions end the test at the first bad length instead of
        // repeating the failure for thousands.
        ASSERT_EQ(r.Err.compare(0, 13, "lxport: new.o"), 0) << Len << ": " << r.Err;
        ASSERT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"db.gdb", "new.ods", "whole.ods"}));
    }
}

// The options --ods refuses beside it, each with its message and status 2.
TEST(OdsCommandLine, OptionsThatDoNotGoWithIt)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> Cases = {
        {{"--ods", "--csv", "db.gdb"}, "--ods and --csv are two forms: choose one"},
        {{"--ods", "--xlsx", "db.gdb"}, "--ods and --xlsx are two forms: choose one"},
        {{"--ods", "--ics", "db.gdb"}, "--ods and --ics are two forms of the export: choose one"},
        {{"--ods", "-s", "db.gdb"}, "--ods writes or reads the spreadsheet alone: not with -s or -n"},
        {{"--ods", "-n", "db.gdb"}, "--ods writes or reads the spreadsheet alone: not with -s or -n"},
        {{"--ods", "-x", "db.gdb", "in.ods", "out.gdb"},
         "--ods with three names imports: not with -x"},
        {{"--ods", "--encoding=utf-8", "db.gdb"}, "--ods holds UTF-8: --encoding does not apply"},
        {{"--ods", "--replace", "db.gdb"}, "--replace is for an import: give three names"},
        {{"--ods", "--separator=;", "db.gdb"}, "--separator is for --csv"},
    };
    // Stays empty: db.gdb is never written, so a message about the options shows that they are
    // checked before a file is opened.
    ScratchDir Dir;
    for (const auto &Case : Cases) {
        RunResult r = RunLxportProcess(Dir, Case.first);
        EXPECT_EQ(r.Status, 2) << Case.second;
        EXPECT_EQ(r.Err, "lxport: " + Case.second + "\n" + UnixUsageText);
    }
}

}  // namespace
