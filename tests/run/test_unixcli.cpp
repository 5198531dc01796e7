// End-to-end: lxport's Unix command line (-s -x -n, --help, --version, --,
// standard input), its messages and exit statuses, and that it does the
// same work as the old form, byte for byte.
#include <gtest/gtest.h>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "lxtest.h"

namespace {

const char *const Report =
    "Fld Name                 Type      Off Reserved     Flags\n"
    "  1 Name                 string      0              Relative\n";
// The comma in the second name shows that a value is quoted whole and not split at the comma.
const char *const Lines = "\"Alpha\"\n\"Bravo, Jr.\"\n";
const char *const NoteLines = "D \"Alpha\"\nD \"Bravo, Jr.\"\n";
// The report comes before the records whatever the order of the options: "-x -s" must give this
// text too.
const std::string Both = std::string(Report) + Lines;

// The whole of standard error for a wrong command line: one line with the reason, then the full
// usage text. For "-q" the first line is "lxport: unknown option: -q".
std::string UsageError(const std::string &What)
{
    return "lxport: " + What + "\n" + UnixUsageText;
}

// One run of lxport and all it must produce. Out and Err are compared whole, so an empty string
// demands silence. pName becomes part of the test's name, so it must be unique in the table and
// made of letters, digits or underscores.
struct UnixCase {
    const char *pName;
    std::vector<std::string> Args;
    int Status;
    std::string Out;
    std::string Err;
};

// GoogleTest finds this function through the type's namespace and shows the case by name; without
// it a failure would print the bytes of the struct.
void PrintTo(const UnixCase &c, std::ostream *os)
{
    *os << c.pName;
}

// A folder with data.gdb, the same file under dir/ and as -dash.gdb, a
// file that is no database, and an input line.
void FillFolder(const ScratchDir &Dir)
{
    Bytes Db = NameDb({"Alpha", "Bravo, Jr."});
    WriteFile(Dir / "data.gdb", Db);
    // The folder has to be there for the copy that goes into it; it also serves as the name that
    // is a directory in the Folder case.
    mkdir((Dir / "dir").c_str(), 0755);
    WriteFile(Dir / "dir/data.gdb", Db);
    WriteFile(Dir / "-dash.gdb", Db);
    // Two bytes are too few for the signature, so opening works and reading fails.
    WriteFile(Dir / "short.gdb", std::string("hc"));
    WriteFile(Dir / "in.cdf", std::string("\"Charlie\"\n"));
}

// Carries the parameter for the table below. The plain TEST cases of the same name do not use this
// class. The table's tests are listed as Options/UnixForm, so a filter of UnixForm.* selects the
// plain ones alone.
class UnixForm : public ::testing::TestWithParam<UnixCase> {};

TEST_P(UnixForm, RunsWhatTheOptionsAsk)
{
    const UnixCase &c = GetParam();
    // A new folder for each case, so no case can see a file that another has written.
    ScratchDir Dir;
    FillFolder(Dir);
    RunResult r = RunLxportProcess(Dir, c.Args);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, c.Err);
}

// Status 0 means the work was done, 1 that a file could not be used, 2 that the command line was
// wrong. With 2 nothing goes to standard output and the usage text follows the reason. With 1 the
// message stands alone, but earlier output stays: in MissingInput the report is already printed
// when the input turns out to be missing. In a group of short options only the bad letter is
// named, so "-sq" complains of "-q". The last argument takes each test's name from pName.
INSTANTIATE_TEST_SUITE_P(Options, UnixForm, ::testing::Values(
    UnixCase{"Structure", {"-s", "data.gdb"}, 0, Report, ""},
    UnixCase{"StructureLong", {"--structure", "data.gdb"}, 0, Report, ""},
    UnixCase{"Export", {"-x", "data.gdb"}, 0, Lines, ""},
    UnixCase{"ExportLong", {"data.gdb", "--export"}, 0, Lines, ""},
    UnixCase{"Notes", {"-n", "data.gdb"}, 0, NoteLines, ""},
    UnixCase{"NotesLong", {"--notes", "data.gdb"}, 0, NoteLines, ""},
    UnixCase{"CombinedShort", {"-sx", "data.gdb"}, 0, Both, ""},
    UnixCase{"Separate", {"data.gdb", "-x", "-s"}, 0, Both, ""},
    UnixCase{"StructureAndNotes", {"-sn", "data.gdb"}, 0, std::string(Report) + NoteLines, ""},
    UnixCase{"PathWithFolder", {"-x", "dir/data.gdb"}, 0, Lines, ""},
    UnixCase{"DashNameAfterEnd", {"-x", "--", "-dash.gdb"}, 0, Lines, ""},
    UnixCase{"DashNameAsPath", {"./-dash.gdb", "-s"}, 0, Report, ""},
    UnixCase{"EndAloneStillExports", {"--", "data.gdb"}, 0, Lines, ""},
    UnixCase{"SlashIsNoOption", {"-x", "data.gdb/s"}, 1, "", "lxport: data.gdb/s: Not a directory\n"},
    UnixCase{"Missing", {"-x", "nosuch.gdb"}, 1, "", "lxport: nosuch.gdb: No such file or directory\n"},
    UnixCase{"Folder", {"-s", "dir"}, 1, "", "lxport: dir: Is a directory\n"},
    UnixCase{"Damaged", {"-s", "short.gdb"}, 1, "", "lxport: short.gdb: Read signature failed\n"},
    UnixCase{"MissingInput", {"-s", "data.gdb", "nosuch.cdf", "out.gdb"}, 1, Report,
             "lxport: nosuch.cdf: No such file or directory\n"},
    UnixCase{"UnknownShort", {"-q", "data.gdb"}, 2, "", UsageError("unknown option: -q")},
    UnixCase{"UnknownInCombination", {"-sq", "data.gdb"}, 2, "", UsageError("unknown option: -q")},
    UnixCase{"UnknownLong", {"--struct", "data.gdb"}, 2, "", UsageError("unknown option: --struct")},
    // A long option is its whole name, a value only after "=".
    UnixCase{"FlagWithValue", {"--csv=yes", "data.gdb"}, 2, "", UsageError("unknown option: --csv=yes")},
    UnixCase{"HelpWithValue", {"--help=all"}, 2, "", UsageError("unknown option: --help=all")},
    UnixCase{"ValueAsNextWord", {"--timezone", "UTC", "data.gdb"}, 2, "",
             UsageError("unknown option: --timezone")},
    UnixCase{"EmptyZone", {"--timezone=", "data.gdb"}, 2, "", UsageError("unknown option: --timezone=")},
    UnixCase{"SeparatorWithoutValue", {"--csv", "--separator", "data.gdb"}, 2, "",
             UsageError("unknown option: --separator")},
    UnixCase{"EncodingWithoutValue", {"--csv", "--encoding", "data.gdb"}, 2, "",
             UsageError("unknown encoding (utf-8, cp850, cp1252 or latin1): --encoding")},
    UnixCase{"EncodingRunOn", {"--csv", "--encodingutf-8", "data.gdb"}, 2, "",
             UsageError("unknown encoding (utf-8, cp850, cp1252 or latin1): --encodingutf-8")},
    UnixCase{"NoName", {"-s"}, 2, "", UsageError("no database named")},
    UnixCase{"TwoNames", {"-s", "data.gdb", "in.cdf"}, 2, "", UsageError("one name or three, not two")},
    UnixCase{"FourNames", {"-s", "data.gdb", "in.cdf", "a.gdb", "b.gdb"}, 2, "",
             UsageError("too many names: b.gdb")},
    UnixCase{"DatabaseFromStandardInput", {"-x", "-"}, 2, "",
             UsageError("the database must be a file, not standard input")},
    UnixCase{"OutputToStandardOutput", {"-x", "data.gdb", "in.cdf", "-"}, 2, "",
             UsageError("the new database must be a file, not standard output")},
    UnixCase{"UnknownEncoding", {"--csv", "--encoding=utf8", "data.gdb"}, 2, "",
             UsageError("unknown encoding (utf-8, cp850, cp1252 or latin1): --encoding=utf8")},
    UnixCase{"Cp1252WithoutCsv", {"--encoding=cp1252", "data.gdb"}, 2, "",
             UsageError("--encoding=cp1252 and latin1 are for --csv")},
    UnixCase{"SeparatorWithoutCsv", {"--separator=;", "data.gdb"}, 2, "", UsageError("--separator is for --csv")},
    UnixCase{"SeparatorOfTwo", {"--csv", "--separator=;;", "data.gdb"}, 2, "",
             UsageError("a separator is one character, not a double quote or a line end (tab: --separator=tab): "
                        "--separator=;;")},
    UnixCase{"EmptySeparator", {"--csv", "--separator=", "data.gdb"}, 2, "",
             UsageError("a separator is one character, not a double quote or a line end (tab: --separator=tab): "
                        "--separator=")},
    UnixCase{"SeparatorAQuote", {"--csv", "--separator=\"", "data.gdb"}, 2, "",
             UsageError("a separator is one character, not a double quote or a line end (tab: --separator=tab): "
                        "--separator=\"")},
    UnixCase{"LoneDashAsDatabase", {"-", "in.cdf", "out.gdb"}, 2, "",
             UsageError("the database must be a file, not standard input")},
    UnixCase{"LoneDashAsOutput", {"data.gdb", "in.cdf", "-"}, 2, "",
             UsageError("the new database must be a file, not standard output")}),
    [](const ::testing::TestParamInfo<UnixCase> &i) { return std::string(i.param.pName); });

TEST(UnixForm, HelpNamesEveryOptionAndBothForms)
{
    ScratchDir Dir;
    for (const char *pHelp : {"-h", "--help"}) {
        // No ignored.gdb exists in the folder, so status 0 shows that help is given without
        // opening the database named beside it.
        RunResult r = RunLxportProcess(Dir, {pHelp, "ignored.gdb"});
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(r.Out.rfind("Usage: lxport [-s] [-x] [-n] [--] DATABASE\n", 0), 0u);
        // These words need only occur somewhere in the text; just the first usage line has a fixed
        // place.
        for (const char *pWord : {"--structure", "--export", "--notes", "--help", "--version",
                                  "--csv", "--ics", "--encoding=utf-8", "--encoding=cp1252",
                                  "--separator=C", "--replace", "INPUT OUTPUT",
                                  "phone.gdb/s", "Exit status"})
            EXPECT_NE(r.Out.find(pWord), std::string::npos) << pWord;
    }
}

TEST(UnixForm, VersionNamesTheLicence)
{
    ScratchDir Dir;
    for (const char *pVersion : {"-V", "--version"}) {
        RunResult r = RunLxportProcess(Dir, {pVersion});
        EXPECT_EQ(r.Status, 0);
        // LXPORT_VERSION has to be a string literal, as it is joined with its neighbours at
        // compile time.
        EXPECT_EQ(r.Out, "lxport " LXPORT_VERSION "\n"
                         "Copyright (c) 2026 the lxport authors; released under the MIT licence.\n");
        EXPECT_EQ(r.Err, "");
    }
}

TEST(UnixForm, FailedWriteOfHelpOrExportIsAnError)
{
    ScratchDir Dir;
    FillFolder(Dir);
    for (const std::vector<std::string> &Args :
         {std::vector<std::string>{"--help"}, {"-x", "data.gdb"}}) {
        // The third argument names the file that takes standard output. Linux fails every write to
        // /dev/full with "no space left", so lxport must notice the failed write and not end with
        // status 0.
        RunResult r = RunLxportProcess(Dir, Args, "/dev/full");
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, "lxport: error writing standard output: No space left on device\n");
    }
}

// The import in both forms, also with its input on standard input and its
// output in another folder, writes the same file.
TEST(UnixForm, ImportWritesWhatTheOldFormWrites)
{
    ScratchDir Dir;
    FillFolder(Dir);
    // This run has no dash argument and so takes the old form. Its file is the reference for all
    // that follows, hence ASSERT: without it there is nothing to compare.
    ASSERT_EQ(RunLxportProcess(Dir, {"data.gdb", "in.cdf", "old.gdb"}).Status, 0);
    Bytes Old = ReadBytes(Dir / "old.gdb");
    RunResult r = RunLxportProcess(Dir, {"-s", "data.gdb", "in.cdf", "dir/new.gdb"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, Report);
    EXPECT_EQ(ReadBytes(Dir / "dir/new.gdb"), Old);
    // The "--" selects the Unix form though no option is given. The "-" in second place reads the
    // records from standard input, which the last argument here connects to in.cdf.
    r = RunLxportProcess(Dir, {"--", Dir / "data.gdb", "-", Dir / "stdin.gdb"}, "", Dir / "in.cdf");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadBytes(Dir / "stdin.gdb"), Old);
    // A lone "-" is enough for the Unix form.
    r = RunLxportProcess(Dir, {Dir / "data.gdb", "-", Dir / "dash.gdb"}, "", Dir / "in.cdf");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadBytes(Dir / "dash.gdb"), Old);
}

// An import message names the file it concerns: the input for a line that
// is no record, the new database for one that cannot be made.
TEST(UnixForm, ImportMessagesNameTheirFile)
{
    ScratchDir Dir;
    FillFolder(Dir);
    WriteFile(Dir / "bad.cdf", std::string("\"open\n"));
    RunResult r = RunLxportProcess(Dir, {"-x", "data.gdb", "bad.cdf", "out.gdb"});
    EXPECT_EQ(r.Status, 1);
    // The export is complete although the import fails: the records of data.gdb are written out
    // before the bad input stops the run.
    EXPECT_EQ(r.Out, Lines);
    EXPECT_EQ(r.Err, "lxport: bad.cdf: missing closing quote in line 1\n");
    r = RunLxportProcess(Dir, {"--", "data.gdb", "in.cdf", "nosuch/out.gdb"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: nosuch/out.gdb: No such file or directory\n");
}

// The old form, the Unix form and each of the palmtop's files: the same
// report, export and notes listing.  An appointment book is not among
// them: the Unix form reads it where the old form refuses it (test_adb).
TEST(UnixForm, SameBytesAsTheOldFormOnEveryFile)
{
    std::vector<std::pair<std::string, Bytes>> Files = {
        {"sample.gdb", ReadBytes(EXAMPLES_DIR "/sample.gdb")},
        {"data.gdb", NameDb({"Alpha", "Bravo, Jr."}, false)}};
    struct stat St;
    // Without the folder the test is not skipped, since the first two files can still be compared.
    if (stat(REALDATA_DIR, &St) == 0)
        for (const char *pName : {"TEST.GDB", "LEER.NDB", "RADIO.GDB", "SMS.SDB"})
            Files.push_back({pName, ReadBytes(std::string(REALDATA_DIR) + "/" + pName)});
    else
        std::cout << "no " << REALDATA_DIR << ": only the sample and a fixture are compared\n";
    // Each pair holds the letters that the old form takes on the end of the name and the options
    // that ask the same of the Unix form. The first pair needs "--", because a bare name alone
    // would run the old form twice and compare it with itself.
    const std::vector<std::pair<std::string, std::vector<std::string>>> Jobs = {
        {"", {"--"}}, {"/s", {"-s"}}, {"/n", {"-n"}}, {"/s/n", {"-sn"}}, {"/s/x", {"-s", "-x"}}};
    for (const auto &File : Files) {
        ScratchDir Dir;
        WriteFile(Dir / File.first, File.second);
        for (const auto &Job : Jobs) {
            // Names the file and the job in each failure, for example "sample.gdb/s/n"; the checks
            // below do not say which round they belong to.
            SCOPED_TRACE(File.first + Job.first);
            RunResult Old = RunLxportProcess(Dir, {File.first + Job.first});
            std::vector<std::string> Args = Job.second;
            Args.push_back("./" + File.first);
            RunResult New = RunLxportProcess(Dir, Args);
            EXPECT_EQ(New.Out, Old.Out);
            // The forms agree on success but not on the number for failure: the old form's 255 is
            // 1 here. Any other status must be the same in both.
            EXPECT_EQ(New.Status, Old.Status == 255 ? 1 : Old.Status);
            if (Old.Status == 255) {
                // The first 13 characters of the old message are its lead and are cut off. What is
                // left must stand, unchanged, behind the program's name and the path as it was
                // given, "./" included.
                EXPECT_EQ("lxport: ./" + File.first + ": " + Old.Err.substr(13), New.Err);
            }
        }
    }
}

// Started with its standard streams closed, lxport writes no message into
// the files it opens.
TEST(UnixForm, ClosedStandardStreamsGetNoFile)
{
    // An unset variable gives a null pointer and an empty one counts as unset, so both are tested
    // before the skip.
    const char *pWrapper = getenv("LXTEST_WRAPPER");
    if (pWrapper && *pWrapper)
        GTEST_SKIP() << "the shell that closes the streams cannot start an emulated program";
    ScratchDir Dir;
    FillFolder(Dir);
    // The good first line gives the import a record before the second line fails, so there is an
    // error message to go astray as well as the export that /x asks for.
    WriteFile(Dir / "bad.cdf", std::string("\"ok\"\n\"open\n"));
    // The word after the script becomes $0, here the path of lxport, and exec puts lxport in the
    // shell's place, so the status is its own. With descriptors 0 to 2 closed, the system hands
    // out those low numbers to the next files opened; out.gdb could then receive what is meant for
    // standard output or standard error.
    RunResult r = RunProgram({"/bin/sh", "-c", "exec \"$0\" data.gdb/x bad.cdf out.gdb <&- >&- 2>&-",
                              LXPORT_BIN}, Dir.Path);
    EXPECT_EQ(r.Status, 255);
    // The failed import may or may not leave out.gdb behind. A file that is not there counts as
    // empty and passes both checks.
    std::string Out = access((Dir / "out.gdb").c_str(), F_OK) == 0 ? ReadFile(Dir / "out.gdb") : "";
    EXPECT_EQ(Out.find("Fatal error"), std::string::npos);
    EXPECT_EQ(Out.find("\"Alpha\""), std::string::npos);
}

} // namespace

namespace {

// The old form takes a name with folders whole when it names a file or
// lies in a folder that exists, for every name, relative or absolute.
TEST(OldFormPaths, EveryNameMayHaveFolders)
{
    ScratchDir Dir;
    FillFolder(Dir);
    mkdir((Dir / "out").c_str(), 0755);
    // The import without folders gives the file that both later imports must match, first with
    // absolute names, then with relative ones.
    ASSERT_EQ(RunLxportProcess(Dir, {"data.gdb", "in.cdf", "plain.gdb"}).Status, 0);
    RunResult r = RunLxportProcess(Dir, {Dir / "dir/data.gdb", Dir / "in.cdf", Dir / "out/new.gdb"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(ReadBytes(Dir / "out/new.gdb"), ReadBytes(Dir / "plain.gdb"));
    r = RunLxportProcess(Dir, {"dir/data.gdb", "in.cdf", "out/rel.gdb"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(ReadBytes(Dir / "out/rel.gdb"), ReadBytes(Dir / "plain.gdb"));
    // As an argument of its own "/s" is still an option, although it looks like an absolute path.
    r = RunLxportProcess(Dir, {Dir / "dir/data.gdb", "/s"});
    EXPECT_EQ(r.Out, Report);
    // A letter written onto a path with folders is no path: every slash
    // is an option letter there, as ever.
    r = RunLxportProcess(Dir, {"./data.gdb/s"});
    // The old form ends with 255 for an unknown letter, where the Unix form gives 2 for an unknown
    // option.
    EXPECT_EQ(r.Status, 255);
    EXPECT_EQ(r.Err, FatalText("Unknown option letter"));
}

TEST(UnixForm, UnreadableFileGivesTheSystemsReason)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root, every file can be read";
    ScratchDir Dir;
    FillFolder(Dir);
    // Mode 0 takes the right to read from the owner too. The file is still there, so the reason
    // must be the permission and not a missing file.
    chmod((Dir / "data.gdb").c_str(), 0);
    RunResult r = RunLxportProcess(Dir, {"-s", "data.gdb"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: data.gdb: Permission denied\n");
}

} // namespace
