// End-to-end: lxport's command line, option letters and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lxtest.h"

namespace {

// What /s prints for a NameDb database: its single string field at offset 0.
const char *const Report =
    "Fld Name                 Type      Off Reserved     Flags\n"
    "  1 Name                 string      0              Relative\n";
// The old form's export has no heading row, unlike --csv. The comma in the second name is kept by
// the quotes.
const char *const Lines = "\"Alpha\"\n\"Bravo, Jr.\"\n";

// Out and Err are compared whole, so an empty string means that the stream must stay silent.
struct CmdCase {
    const char *pName;
    std::vector<std::string> Args;
    int Status;
    std::string Out;
    std::string Err;
};

void PrintTo(const CmdCase &c, std::ostream *os)
{
    *os << c.pName;
}

// The table's tests are registered as Forms/CmdLine, so the plain TESTs named CmdLine below form a
// suite of their own and do not clash with this fixture.
class CmdLine : public ::testing::TestWithParam<CmdCase> {};

TEST_P(CmdLine, RunsWhatTheLettersAsk)
{
    const CmdCase &c = GetParam();
    ScratchDir Dir;
    WriteFile(Dir / "data.gdb", NameDb({"Alpha", "Bravo, Jr."}));
    WriteFile(Dir / "in.cdf", std::string("\"Charlie\"\n"));
    // Serves two purposes: it holds a database to be reached by a path, and it is an output name
    // that cannot be opened for writing.
    mkdir((Dir / "dir").c_str(), 0755);
    WriteFile(Dir / "dir/data.gdb", NameDb({"Alpha", "Bravo, Jr."}));
    RunResult r = RunLxportProcess(Dir, c.Args);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, c.Err);
}

// The report comes before the records whatever the order of the letters: /S /x and /x/s both give
// this.
const std::string Both = std::string(Report) + Lines;
const std::string Unknown = FatalText("Unknown option letter");

// Status 1 goes with a bare usage text, 255 with a fatal message. nosuch.gdb/q complains of the
// letter and not of the file, so letters are checked before the database is opened. Only the first
// character after a slash counts: /sx is just /s. An import takes exactly three arguments, all
// names; a fourth, even a letter, turns the run into an export. MissingInput still prints its
// report, as that is written before the input is opened.
INSTANTIATE_TEST_SUITE_P(Forms, CmdLine, ::testing::Values(
    CmdCase{"NoArgument", {}, 1, UsageText, ""},
    CmdCase{"OneNameExports", {"data.gdb"}, 0, Lines, ""},
    CmdCase{"LetterSOnly", {"data.gdb/s"}, 0, Report, ""},
    CmdCase{"LettersInOwnArguments", {"data.gdb", "/S", "/x"}, 0, Both, ""},
    CmdCase{"LettersInOneArgument", {"data.gdb/x/s"}, 0, Both, ""},
    CmdCase{"OnlyFirstCharAfterSlash", {"data.gdb/sx"}, 0, Report, ""},
    CmdCase{"NImpliesX", {"data.gdb/n"}, 0, "D \"Alpha\"\nD \"Bravo, Jr.\"\n", ""},
    CmdCase{"SlashAtEnd", {"nosuch.gdb/"}, 255, UsageText, Unknown},
    CmdCase{"UnknownLetter", {"nosuch.gdb/q"}, 255, UsageText, Unknown},
    CmdCase{"PathToAFile", {"dir/data.gdb"}, 0, Lines, ""},
    CmdCase{"PathToAFileWithLetters", {"dir/data.gdb", "/s"}, 0, Report, ""},
    CmdCase{"PathIntoAFolder", {"dir/nosuch.gdb"}, 255, "", FatalText("Open file failed for dir/nosuch.gdb")},
    CmdCase{"LettersAfterAPath", {"dir/data.gdb/s"}, 255, UsageText, Unknown},
    CmdCase{"LettersFirstLeaveEmptyName", {"/s", "data.gdb"}, 255, "",
            FatalText("Open file failed for ")},
    CmdCase{"MissingDatabase", {"nosuch.gdb"}, 255, "", FatalText("Open file failed for nosuch.gdb")},
    CmdCase{"TwoNamesAreNoJob", {"data.gdb", "in.cdf"}, 1, UsageText, ""},
    CmdCase{"FourNamesAreNoJob", {"data.gdb", "in.cdf", "out.gdb", "more"}, 1, UsageText, ""},
    CmdCase{"EmptyThirdNameIsNoJob", {"data.gdb", "in.cdf", ""}, 1, UsageText, ""},
    CmdCase{"FourArgumentsNoImport", {"data.gdb", "in.cdf", "out.gdb", "/x"}, 0, Lines, ""},
    CmdCase{"EmptyThirdNoImport", {"data.gdb", "in.cdf", "/x"}, 0, Lines, ""},
    CmdCase{"MissingInput", {"data.gdb/s", "nosuch.cdf", "out.gdb"}, 255, Report,
            FatalText("Open file failed for nosuch.cdf")},
    CmdCase{"OutputNotCreatable", {"data.gdb", "in.cdf", "dir"}, 255, "",
            FatalText("Open file failed for dir")}),
    [](const ::testing::TestParamInfo<CmdCase> &i) { return std::string(i.param.pName); });

// The table above checks what this command line prints; here the point is that out.gdb is not even
// created.
TEST(CmdLine, FourArgumentsLeaveOutputUntouched)
{
    ScratchDir Dir;
    WriteFile(Dir / "data.gdb", NameDb({"Alpha"}));
    WriteFile(Dir / "in.cdf", std::string("\"Charlie\"\n"));
    RunLxportProcess(Dir, {"data.gdb", "in.cdf", "out.gdb", "/x"});
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"data.gdb", "in.cdf"}));
}

TEST(CmdLine, FailedWriteToStandardOutputIsFatal)
{
    ScratchDir Dir;
    WriteFile(Dir / "data.gdb", NameDb({"Alpha", "Bravo"}));
    // On Linux every write to /dev/full fails for lack of space. Output this short may sit in a
    // buffer until the end, so the error can surface as late as the final flush. The records, the
    // report and the usage text are tried in turn, and even the usage run, otherwise status 1, has
    // to end with 255.
    for (const std::vector<std::string> &Args :
         {std::vector<std::string>{"data.gdb"}, {"data.gdb/s"}, {}}) {
        RunResult r = RunLxportProcess(Dir, Args, "/dev/full");
        EXPECT_EQ(r.Status, 255);
        EXPECT_EQ(r.Err, FatalText("error writing standard output"));
    }
}

} // namespace
