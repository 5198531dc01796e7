// test_memosplit.cpp -- memosplit run as a process in a scratch folder: its
// status, standard output and standard error, and every file the folder
// holds afterwards, byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "gdbbuild.h"
#include "runprog.h"

using namespace std::string_literals;

// Name to content of every entry in a folder; a folder, a symbolic link or
// a FIFO shows as a tag, so that the test never reads through it.
using FileMap = std::map<std::string, std::string>;

// What a folder holds, also its folders' content as "folder/name".
static void ReadFolder(const std::string &Path, const std::string &Prefix, FileMap *pFiles)
{
    for (const std::string &Name : ListDir(Path)) {
        const std::string Entry = Path + "/" + Name;
        struct stat St;
        lstat(Entry.c_str(), &St);
        if (S_ISDIR(St.st_mode)) {
            (*pFiles)[Prefix + Name] = "<folder>";
            ReadFolder(Entry, Prefix + Name + "/", pFiles);
        } else if (S_ISLNK(St.st_mode)) {
            (*pFiles)[Prefix + Name] = "<link>";
        } else if (S_ISFIFO(St.st_mode)) {
            (*pFiles)[Prefix + Name] = "<fifo>";
        } else {
            (*pFiles)[Prefix + Name] = ReadFile(Entry);
        }
    }
}

static FileMap ReadDir(const ScratchDir &Dir)
{
    FileMap Files;
    ReadFolder(Dir.Path, "", &Files);
    return Files;
}

static RunResult RunSplit(const ScratchDir &Dir, std::vector<std::string> Args,
                          const std::string &OutPath = "")
{
    Args.insert(Args.begin(), MEMOSPLIT_BIN);
    return RunProgram(Args, Dir.Path, OutPath);
}

static std::string ShowHeader(const std::string &InName, const std::string &ListName)
{
    return "\n*** This is MEMOSPLIT, Version " MEMOSPLIT_VERSION "\n"
           "*** Input CDF file: " + InName + "\n"
           "*** Output MDF file: " + ListName + "\n"
           "*** Output of notes in NOTE[no].NTF";
}

// The header and the line after which the note numbers follow.
static std::string ShowStart(const std::string &InName, const std::string &ListName)
{
    return ShowHeader(InName, ListName) + "\n\nProcessing note number:\n";
}

// The progress of a run that starts NoteCnt note files: "1 2 ... ".
static std::string ShowNumbers(size_t NoteCnt)
{
    std::string s;
    for (size_t i = 1; i <= NoteCnt; i++)
        s += std::to_string(i) + " ";
    return s;
}

static std::string MakeNoteName(size_t No)
{
    return "note" + std::to_string(No) + ".ntf";
}

// The note files and the list file that a run makes from Notes, the
// content of each note file in order.
static FileMap ExpectNotes(const std::vector<std::string> &Notes, const std::string &ListName)
{
    FileMap Files;
    Files[ListName] = "";
    for (size_t i = 0; i < Notes.size(); i++) {
        Files[MakeNoteName(i + 1)] = Notes[i];
        Files[ListName] += MakeNoteName(i + 1) + "\n";
    }
    return Files;
}

// Splits Listing, saved as in.txt in Dir, into the list file ListName and
// expects the status and standard output given, nothing on standard error,
// and the folder to hold Want besides the listing.
static void CheckRun(const ScratchDir &Dir, const std::string &Listing, const std::string &ListName,
                     int Status, const std::string &Out, FileMap Want)
{
    WriteFile(Dir / "in.txt", Listing);
    RunResult r = RunSplit(Dir, {"in.txt", ListName});
    EXPECT_EQ(r.Status, Status);
    EXPECT_EQ(r.Out, Out);
    EXPECT_EQ(r.Err, "");
    Want["in.txt"] = Listing;
    EXPECT_EQ(ReadDir(Dir), Want);
}

// A clean run in a fresh folder that makes exactly the note files Notes.
static void CheckSplit(const std::string &Listing, const std::vector<std::string> &Notes)
{
    ScratchDir Dir;
    CheckRun(Dir, Listing, "list.mdf", 0,
             ShowStart("in.txt", "list.mdf") + ShowNumbers(Notes.size()),
             ExpectNotes(Notes, "list.mdf"));
}

struct SplitCase {
    const char *Name;
    std::string Listing;
    std::vector<std::string> Notes;
};

static const SplitCase SplitCases[] = {
    {"RecordsWithAndWithoutNotes",
     "D \"Ann\",\"\"\nD \"Bob\",\"\"\nN first\nN second\nD \"Cy\",\"\"\n",
     {"\"Ann\"\n", "\"Bob\"\nfirst\nsecond\n", "\"Cy\"\n"}},
    {"QuotesKept", "D \"Smith\",\"03/15/95\",\"T\",\"\"\n", {"\"Smith\"\n"}},
    {"SingleField", "D \"Smith\"\nN a note\n", {"\"Smith\"\na note\n"}},
    {"CommaInQuotesEndsField", "D \"Smith, John\",\"T\"\n", {"\"Smith\n"}},
    {"LeadingCommasSkipped", "D ,,\"B\",\"C\"\n", {"\"B\"\n"}},
    {"OnlyCommas", "D ,,,\n", {"\n"}},
    {"PerCentCopied", "D \"100%s\"\nN 50%d off %n\n", {"\"100%s\"\n50%d off %n\n"}},
    {"EmptyNoteLine", "D \"x\"\nN \nN b\n", {"\"x\"\n\nb\n"}},
    {"NulByteCopied", "D \"a\"\nN x\0y\n"s, {"\"a\"\nx\0y\n"s}},
    {"ExportWithoutNotes", "\"Smith\",\"T\"\n\"Jones\",\"F\"\n", {}},
    {"EmptyInput", "", {}},
    {"LowerCaseKindsDropped", "d \"a\"\nD \"b\"\nn x\nN y\n", {"\"b\"\ny\n"}},
    {"OtherKindsDropped", "X x\nD \"a\"\nZ z\n N y\nN kept\n", {"\"a\"\nkept\n"}},
    {"CrLfInput", "D \"a\",\"\"\r\nN one\r\nN x\ry\r\nD \"b\"\r\n",
     {"\"a\"\none\nx\ry\n", "\"b\"\n"}},
    {"CtrlZEndsInput", "D \"a\"\r\nN one\r\n\x1A" "D \"b\"\r\n", {"\"a\"\none\n"}},
    {"CtrlZInsideLineEndsInput", "D \"a\"\nN on\x1A" "e\nD \"b\"\n", {"\"a\"\non"}},
    {"CrBeforeCtrlZKept", "D \"a\"\nN x\r\x1A\n", {"\"a\"\nx\r"}},
    {"OnlyLastCrOfLineEndDropped", "D \"a\"\nN x\r\r\n", {"\"a\"\nx\r\n"}},
    {"LastNoteLineWithoutLineEnd", "D \"a\"\nN tail", {"\"a\"\ntail"}},
    {"LastDataLineWithoutLineEnd", "D \"a\"\nD \"b\"", {"\"a\"\n", "\"b\"\n"}},
    {"LongLinesReadWhole",
     "D \"" + std::string(300, 'a') + "\"\nN " + std::string(1000, 'b') + "\nN end\n",
     {"\"" + std::string(300, 'a') + "\"\n" + std::string(1000, 'b') + "\nend\n"}},
    // Lines are read in pieces of 64 KB: what reaches over a piece's end.
    {"CrLfAtPieceEnd", "D \"a\"\nN " + std::string(65533, 'b') + "\r\nN c\n",
     {"\"a\"\n" + std::string(65533, 'b') + "\nc\n"}},
    {"CrLfAfterPieceEnd", "D \"a\"\nN " + std::string(65534, 'b') + "\r\nN c\n",
     {"\"a\"\n" + std::string(65534, 'b') + "\nc\n"}},
    {"CommasOverPieceEnd", "D " + std::string(70000, ',') + "\"x\",\"y\"\nN c\n",
     {"\"x\"\nc\n"}},
    {"FieldOverPieceEnd", "D \"" + std::string(140000, 'a') + "\",\"y\"\r\n",
     {"\"" + std::string(140000, 'a') + "\"\n"}},
    {"FieldEndsWithInput", "D " + std::string(70000, 'a'), {std::string(70000, 'a') + "\n"}},
    {"CtrlZAfterPieceEnd", "D \"a\"\nN " + std::string(70000, 'b') + "\x1A\nD \"b\"\n",
     {"\"a\"\n" + std::string(70000, 'b')}},
    {"NotesBeforeFirstDataDropped", "N lost\nN lost too\nD \"a\"\nN kept\n",
     {"\"a\"\nkept\n"}},
    {"EmptyLineDropped", "D \"a\"\n\nN b\n\r\nD \"c\"\n", {"\"a\"\nb\n", "\"c\"\n"}},
    {"LoneD", "D\nN x\nD\r\n", {"\nx\n", "\n"}},
    {"LoneN", "D \"a\"\nN\nN b\nN\r\n", {"\"a\"\n\nb\n\n"}},
    {"KindAndSeparatorOnly", "Dx\nNx\nN b\n", {"\n\nb\n"}},
    {"EndsAfterNoteKind", "D \"a\"\nN first\nN", {"\"a\"\nfirst\n"}},
    {"EndsAfterNoteSeparator", "D \"a\"\nN first\nN ", {"\"a\"\nfirst\n"}},
    {"EndsAfterDataKind", "D \"a\"\nN first\nD", {"\"a\"\nfirst\n", "\n"}},
    {"EndsAfterDataSeparator", "D \"a\"\nN first\nD ", {"\"a\"\nfirst\n", "\n"}},
};

// Failure reports name a row instead of dumping its bytes.
static void PrintTo(const SplitCase &Case, std::ostream *pOut)
{
    *pOut << Case.Name;
}

class SplitTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, MakesNoteFilesAndList)
{
    CheckSplit(GetParam().Listing, GetParam().Notes);
}

INSTANTIATE_TEST_SUITE_P(MemoSplit, SplitTable, testing::ValuesIn(SplitCases),
                         [](const testing::TestParamInfo<SplitCase> &Info) {
                             return std::string(Info.param.Name);
                         });

TEST(MemoSplit, NamesGrowPast999)
{
    std::string Listing;
    std::vector<std::string> Notes;
    for (int i = 1; i <= 1001; i++) {
        Listing += "D \"r" + std::to_string(i) + "\",\"\"\n";
        Notes.push_back("\"r" + std::to_string(i) + "\"\n");
    }
    CheckSplit(Listing, Notes);
}

TEST(MemoSplit, UsageErrorTouchesNoFile)
{
    const std::string Usage =
        "\n*** This is MEMOSPLIT, Version " MEMOSPLIT_VERSION "\n"
        "\a\n\nError!\nCall of MEMOSPLIT: MEMOSPLIT <input CDF file> <output MDF file>\n\n"
        "Are you sure you called MEMOSPLIT with a CDF file as input? MEMOSPLIT doesn't\n"
        "work with original NDB files, you have to use LXPORT /n /x first!";
    const std::vector<std::vector<std::string>> ArgLists = {
        {}, {"in.txt"}, {"in.txt", "list.mdf", "more"}};
    for (const std::vector<std::string> &Args : ArgLists) {
        SCOPED_TRACE(Args.size());
        ScratchDir Dir;
        WriteFile(Dir / "in.txt", "D \"a\"\n");
        RunResult r = RunSplit(Dir, Args);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, Usage);
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(ReadDir(Dir), (FileMap{{"in.txt", "D \"a\"\n"}}));
    }
}

// An input that cannot be opened or is a folder is reported before any
// file is made: a list file that was there stays as it was.
TEST(MemoSplit, InputThatCannotBeOpenedOrIsAFolderMakesNoFile)
{
    const std::pair<const char *, const char *> Cases[] = {
        {"missing.txt", "\n\aError opening input file!\n\n"},
        {"folder", "\n\aError reading input file!\n\n"},
    };
    for (const auto &[pInName, pMessage] : Cases) {
        for (bool ListWasThere : {false, true}) {
            SCOPED_TRACE(std::string(pInName) + (ListWasThere ? ", list file there" : ""));
            ScratchDir Dir;
            mkdir((Dir / "folder").c_str(), 0755);
            FileMap Want = {{"folder", "<folder>"}};
            if (ListWasThere) {
                WriteFile(Dir / "list.mdf", "note1.ntf\n");
                Want["list.mdf"] = "note1.ntf\n";
            }
            RunResult r = RunSplit(Dir, {pInName, "list.mdf"});
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(r.Out, ShowStart(pInName, "list.mdf") + pMessage);
            EXPECT_EQ(r.Err, "");
            EXPECT_EQ(ReadDir(Dir), Want);
        }
    }
}

// Reading a process's own memory from its first byte fails with EIO, a
// read error after the input opened well: the list file would name the
// note files finished before, but as there are none, the folder stays as
// it was.
TEST(MemoSplit, ReadErrorReported)
{
    if (access("/proc/self/mem", R_OK) != 0)
        GTEST_SKIP() << "no /proc/self/mem";
    ScratchDir Dir;
    RunResult r = RunSplit(Dir, {"/proc/self/mem", "list.mdf"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, ShowStart("/proc/self/mem", "list.mdf") + "\n\aError reading input file!\n\n");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadDir(Dir), FileMap{});
}

TEST(MemoSplit, OverwritesOlderFiles)
{
    ScratchDir Dir;
    WriteFile(Dir / "note1.ntf", "an older and longer note\n");
    WriteFile(Dir / "list.mdf", "note1.ntf\nnote2.ntf\n");
    CheckRun(Dir, "D \"a\"\n", "list.mdf", 0, ShowStart("in.txt", "list.mdf") + "1 ",
             ExpectNotes({"\"a\"\n"}, "list.mdf"));
}

// The hand-off: lxport's notes listing of a database, saved to a file and
// split.  A note that ends with its line end gives an empty last line, an
// empty note a single empty line, a record without a note a file of one line.
TEST(MemoSplit, SplitsListingOfLxport)
{
    const size_t FixedSize = 5;               // 0 name slot, 2 note word
    std::vector<Bytes> Records = {
        MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
        MakeFieldDef(1, {FtNote, 2, 0, 0, "Note"}),
        MakeNoteRec(0, "Call at 9%d\r\nBring \"the\" list\r\n"),
        MakeNoteRec(1, ""),
    };
    const char *Names[] = {"Smith, John", "Jones", "Lee"};
    const uint16_t NoteNos[] = {0, 0xFFFF, 1};
    for (int16_t i = 0; i < 3; i++) {
        DataImage Data = NewData(FixedSize);
        PutText(&Data, 0, Names[i]);
        PutWord(&Data, 2, NoteNos[i]);
        Records.push_back(MakeDataRec(i, Data));
    }
    ScratchDir Dir;
    const Bytes Db = BuildGdb(Records);
    WriteFile(Dir / "db.gdb", Db);
    RunResult Lx = RunProgram({LXPORT_BIN, "db.gdb/n/x"}, Dir.Path, Dir / "notes.cdf");
    ASSERT_EQ(Lx.Status, 0) << Lx.Err;
    const std::string Listing = "D \"Smith, John\",\"\"\nN Call at 9%d\nN Bring \"the\" list\nN \n"
                                "D \"Jones\",\"\"\n"
                                "D \"Lee\",\"\"\nN \n";
    ASSERT_EQ(ReadFile(Dir / "notes.cdf"), Listing);

    RunResult r = RunSplit(Dir, {"notes.cdf", "notes.mdf"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, ShowStart("notes.cdf", "notes.mdf") + "1 2 3 ");
    EXPECT_EQ(r.Err, "");
    FileMap Want = ExpectNotes({"\"Smith\nCall at 9%d\nBring \"the\" list\n\n", "\"Jones\"\n",
                                "\"Lee\"\n\n"},
                               "notes.mdf");
    Want["db.gdb"] = std::string(Db.begin(), Db.end());
    Want["notes.cdf"] = Listing;
    EXPECT_EQ(ReadDir(Dir), Want);
}

// A file that cannot be made or written stops the run at once with status
// 1; what was finished before stays, and no later note file is begun.
TEST(MemoSplit, ListFileCannotBeCreated)
{
    ScratchDir Dir;
    CheckRun(Dir, "D \"a\"\n", "nofolder/list.mdf", 1,
             ShowHeader("in.txt", "nofolder/list.mdf") +
                 "\n\aError creating file nofolder/list.mdf!\n\n",
             {});
}

// Creating the list file over the listing would empty it before it is read.
TEST(MemoSplit, ListFileThatIsTheListingIsRefused)
{
    ScratchDir Dir;
    const std::string Listing = "D \"a\"\nN x\n";
    CheckRun(Dir, Listing, "in.txt", 1,
             ShowHeader("in.txt", "in.txt") + "\n\aError creating file in.txt!\n\n", {});
    ASSERT_EQ(link((Dir / "in.txt").c_str(), (Dir / "same.mdf").c_str()), 0);
    CheckRun(Dir, Listing, "same.mdf", 1,
             ShowHeader("in.txt", "same.mdf") + "\n\aError creating file same.mdf!\n\n",
             {{"same.mdf", Listing}});
}

// A note file that is the listing or the list file, under any name, is
// refused before it is created: what was finished before stays.  The
// list file is a new file, so another name of the file it replaced keeps
// that file's bytes.
TEST(MemoSplit, NoteFileThatIsTheListingOrTheListIsRefused)
{
    const std::string Listing = "D \"a\"\nN x\nD \"b\"\nD \"c\"\n";
    const std::string Refused = "\n\aError creating file note2.ntf!\n\n";
    {
        ScratchDir Dir;
        WriteFile(Dir / "note2.ntf", Listing);
        RunResult r = RunSplit(Dir, {"note2.ntf", "list.mdf"});
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, ShowStart("note2.ntf", "list.mdf") + "1 2 " + Refused);
        EXPECT_EQ(ReadDir(Dir), (FileMap{{"list.mdf", "note1.ntf\n"},
                                         {"note1.ntf", "\"a\"\nx\n"},
                                         {"note2.ntf", Listing}}));
    }
    {
        ScratchDir Dir;
        CheckRun(Dir, Listing, "note2.ntf", 1, ShowStart("in.txt", "note2.ntf") + "1 2 " + Refused,
                 {{"note1.ntf", "\"a\"\nx\n"}, {"note2.ntf", "note1.ntf\n"}});
    }
    {
        ScratchDir Dir;
        WriteFile(Dir / "list.mdf", "");
        ASSERT_EQ(link((Dir / "list.mdf").c_str(), (Dir / "note2.ntf").c_str()), 0);
        CheckRun(Dir, Listing, "list.mdf", 1, ShowStart("in.txt", "list.mdf") + "1 2 " + Refused,
                 {{"list.mdf", "note1.ntf\n"}, {"note1.ntf", "\"a\"\nx\n"}, {"note2.ntf", ""}});
    }
}

TEST(MemoSplit, NoteFileCannotBeCreated)
{
    ScratchDir Dir;
    mkdir((Dir / "note2.ntf").c_str(), 0755);
    CheckRun(Dir, "D \"a\"\nN x\nD \"b\"\nN y\nD \"c\"\n", "list.mdf", 1,
             ShowStart("in.txt", "list.mdf") + "1 2 \n\aError creating file note2.ntf!\n\n",
             {{"list.mdf", "note1.ntf\n"}, {"note1.ntf", "\"a\"\nx\n"}, {"note2.ntf", "<folder>"}});
}

// A file size limit stands for a full disk: with SIGXFSZ ignored, a write
// past it fails; with its default action the signal ends the run.
static RunResult RunSplitFileSize(const ScratchDir &Dir, const std::vector<std::string> &Args,
                                  size_t FileSize, bool IgnoreSignal = true)
{
    std::vector<std::string> Argv = {MEMOSPLIT_BIN};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    RunExtras Extras;
    Extras.FileSize = FileSize;
    Extras.IgnoreFileSizeSignal = IgnoreSignal;
    return RunProgram(Argv, Dir.Path, "", Extras);
}

// A run that cannot write a file leaves it complete or as it was: a note
// file's stream writes it out when the next data line closes it, the
// list's on closing at the end.  The folder holds older files of the
// names the run writes; the limit is above what standard output takes.
struct FullCase {
    const char *Name;
    std::string Listing;
    size_t Limit;
    bool UnixOpt;
    bool IgnoreSignal;
    std::string Out;
    std::string Err;
    FileMap Written;            // what the run replaced or added
};

static void PrintTo(const FullCase &Case, std::ostream *pOut)
{
    *pOut << Case.Name;
}

static const FileMap OlderFiles = {{"list.mdf", "note1.ntf\nnote2.ntf\nnote3.ntf\n"},
                                   {"note1.ntf", "older first\n"},
                                   {"note2.ntf", "older second\n"}};
static const std::string LongFirst = "D \"a\"\nN " + std::string(2000, 'x') + "\nD \"b\"\n";
static const std::string LongSecond = "D \"a\"\nN x\nD \"b\"\nN " + std::string(2000, 'y') + "\nD \"c\"\n";

static std::string HundredNotes()
{
    std::string Listing;
    for (int i = 1; i <= 100; i++)
        Listing += "D " + std::to_string(i) + "\n";
    return Listing;
}

static FileMap HundredNoteFiles()
{
    std::vector<std::string> Notes;
    for (int i = 1; i <= 100; i++)
        Notes.push_back(std::to_string(i) + "\n");
    FileMap Files = ExpectNotes(Notes, "list.mdf");
    Files.erase("list.mdf");
    return Files;
}

static const FullCase FullCases[] = {
    {"FirstNoteOld", LongFirst, 1000, false, true,
     ShowStart("in.txt", "list.mdf") + "1 \n\aError creating file note1.ntf!\n\n", "", {}},
    {"FirstNoteUnix", LongFirst, 1000, true, true, "",
     "memosplit: note1.ntf: File too large\n", {}},
    {"FirstNoteSignal", LongFirst, 1000, false, false, "", "", {}},
    {"SecondNoteOld", LongSecond, 1000, false, true,
     ShowStart("in.txt", "list.mdf") + "1 2 \n\aError creating file note2.ntf!\n\n", "",
     {{"list.mdf", "note1.ntf\n"}, {"note1.ntf", "\"a\"\nx\n"}}},
    {"SecondNoteSignal", LongSecond, 1000, false, false, "", "", {{"note1.ntf", "\"a\"\nx\n"}}},
    {"ListOld", HundredNotes(), 600, false, true,
     ShowStart("in.txt", "list.mdf") + ShowNumbers(100) + "\n\aError creating file list.mdf!\n\n",
     "", HundredNoteFiles()},
    {"ListUnix", HundredNotes(), 600, true, true, "", "memosplit: list.mdf: File too large\n",
     HundredNoteFiles()},
    {"ListSignal", HundredNotes(), 600, false, false, "", "", HundredNoteFiles()},
};

class FullTable : public testing::TestWithParam<FullCase> {};

TEST_P(FullTable, LeavesEachFileCompleteOrAsItWas)
{
    const FullCase &Case = GetParam();
    ScratchDir Dir;
    WriteFile(Dir / "in.txt", Case.Listing);
    for (const auto &[Name, Content] : OlderFiles)
        WriteFile(Dir / Name, Content);
    std::vector<std::string> Args = {"in.txt", "list.mdf"};
    if (Case.UnixOpt)
        Args.insert(Args.begin(), "-q");
    RunResult r = RunSplitFileSize(Dir, Args, Case.Limit, Case.IgnoreSignal);
    EXPECT_EQ(r.Status, Case.IgnoreSignal ? 1 : 128 + SIGXFSZ);
    EXPECT_EQ(r.Out, Case.Out);
    EXPECT_EQ(r.Err, Case.Err);
    FileMap Want = OlderFiles;
    for (const auto &[Name, Content] : Case.Written)
        Want[Name] = Content;
    Want["in.txt"] = Case.Listing;
    EXPECT_EQ(ReadDir(Dir), Want);
}

INSTANTIATE_TEST_SUITE_P(MemoSplit, FullTable, testing::ValuesIn(FullCases),
                         [](const testing::TestParamInfo<FullCase> &Info) {
                             return std::string(Info.param.Name);
                         });

// A disk that is full from the start: a tmpfs of 64 KB filled to its last
// block, mounted in a mount namespace of this test's own, which goes
// with its process.  The note file's first write fails on closing it,
// before any note file is finished: no file is left, empty or not.
TEST(MemoSplit, AFullDiskLeavesNoFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can mount a file system";
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace of the test's own: " << strerror(errno);
    ScratchDir Dir;
    const std::string Disk = Dir / "disk";
    ASSERT_EQ(mkdir(Disk.c_str(), 0755), 0);
    if (mount("tmpfs", Disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << strerror(errno);
    // Unmounted on every way out, before the scratch folder goes.
    std::unique_ptr<const char, void (*)(const char *)> Mounted(
        Disk.c_str(), [](const char *pDisk) { umount2(pDisk, MNT_DETACH); });
    FILE *pFill = fopen((Disk + "/filler").c_str(), "w");
    ASSERT_TRUE(pFill);
    const std::string Block(4096, 'f');
    while (fwrite(Block.data(), 1, Block.size(), pFill) == Block.size() && fflush(pFill) == 0) {
    }
    fclose(pFill);
    const std::string Filler = ReadFile(Disk + "/filler");
    WriteFile(Dir / "in.txt", "D \"a\"\nN x\nD \"b\"\n");
    for (bool UnixOpt : {false, true}) {
        SCOPED_TRACE(UnixOpt ? "Unix form" : "old form");
        RunResult r = RunProgram(UnixOpt ? std::vector<std::string>{MEMOSPLIT_BIN, "-q", "../in.txt",
                                                                     "list.mdf"}
                                         : std::vector<std::string>{MEMOSPLIT_BIN, "../in.txt",
                                                                     "list.mdf"},
                                 Disk);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, UnixOpt ? ""
                                 : ShowStart("../in.txt", "list.mdf")
                                       + "1 \n\aError creating file note1.ntf!\n\n");
        EXPECT_EQ(r.Err, UnixOpt ? "memosplit: note1.ntf: No space left on device\n" : "");
        EXPECT_EQ(ListDir(Disk), std::vector<std::string>{"filler"});
    }
    EXPECT_EQ(ReadFile(Disk + "/filler"), Filler);
}

// A FIFO or a device where a note file or the list file is to go is
// refused before it is opened: opening a FIFO to write to it would wait
// for a reader for ever, so after a few seconds the test ends the run.
struct NotRegularCase {
    const char *Name;
    const char *Planted;          // the name the FIFO or the link to a device takes
    bool Fifo;                    // else a symbolic link to /dev/null
    bool UnixOpt;
    std::string Out;
    std::string Err;
    FileMap Want;                 // besides the listing and the planted name
};

static void PrintTo(const NotRegularCase &Case, std::ostream *pOut)
{
    *pOut << Case.Name;
}

static const NotRegularCase NotRegularCases[] = {
    {"FifoAsNoteOld", "note2.ntf", true, false,
     ShowStart("in.txt", "list.mdf") + "1 2 \n\aError creating file note2.ntf!\n\n", "",
     {{"list.mdf", "note1.ntf\n"}, {"note1.ntf", "\"a\"\nx\n"}}},
    {"FifoAsNoteUnix", "note2.ntf", true, true, "", "memosplit: note2.ntf: not a regular file\n",
     {{"list.mdf", "note1.ntf\n"}, {"note1.ntf", "\"a\"\nx\n"}}},
    {"FifoAsListOld", "list.mdf", true, false,
     ShowHeader("in.txt", "list.mdf") + "\n\aError creating file list.mdf!\n\n", "", {}},
    {"DeviceAsListUnix", "list.mdf", false, true, "", "memosplit: list.mdf: not a regular file\n",
     {}},
    {"DeviceAsNoteOld", "note1.ntf", false, false,
     ShowStart("in.txt", "list.mdf") + "1 \n\aError creating file note1.ntf!\n\n", "", {}},
};

class NotRegularTable : public testing::TestWithParam<NotRegularCase> {};

TEST_P(NotRegularTable, IsRefusedUnopened)
{
    const NotRegularCase &Case = GetParam();
    ScratchDir Dir;
    const std::string Listing = "D \"a\"\nN x\nD \"b\"\nN y\n";
    WriteFile(Dir / "in.txt", Listing);
    if (Case.Fifo)
        ASSERT_EQ(mkfifo((Dir / Case.Planted).c_str(), 0644), 0);
    else
        ASSERT_EQ(symlink("/dev/null", (Dir / Case.Planted).c_str()), 0);
    std::vector<std::string> Argv = {MEMOSPLIT_BIN, "in.txt", "list.mdf"};
    if (Case.UnixOpt)
        Argv.insert(Argv.begin() + 1, "-q");
    RunExtras Extras;
    Extras.During = [](int Pid) { KillUnlessEnded(Pid, 5000); };
    RunResult r = RunProgram(Argv, Dir.Path, "", Extras);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, Case.Out);
    EXPECT_EQ(r.Err, Case.Err);
    FileMap Want = Case.Want;
    Want["in.txt"] = Listing;
    Want[Case.Planted] = Case.Fifo ? "<fifo>" : "<link>";
    EXPECT_EQ(ReadDir(Dir), Want);
}

INSTANTIATE_TEST_SUITE_P(MemoSplit, NotRegularTable, testing::ValuesIn(NotRegularCases),
                         [](const testing::TestParamInfo<NotRegularCase> &Info) {
                             return std::string(Info.param.Name);
                         });

// In a sticky folder that others may write, pub/, anyone may plant a
// link, here to a file in a folder only root may enter: memosplit follows
// one for its list file and for each note file as the kernel would
// (fs.protected_symlinks), only when it belongs to the user who runs it
// or to the folder's owner, and never one that points to nothing.  The
// test runs as root; another user owns the link, or the test's user.
// The old form runs in pub/, the Unix form writes there with -C.
struct PlantedCase {
    const char *Name;
    const char *Planted;        // the link's name in pub/
    bool UnixOpt;
    bool OthersLink;            // else the test's own
    bool Dangling;              // to secret/nothing; else to secret/victim.conf
    int Status;
    std::string Out;
    std::string Err;
    FileMap Written;            // what the run leaves in the folder besides the link
};

static void PrintTo(const PlantedCase &Case, std::ostream *pOut)
{
    *pOut << Case.Name;
}

static const std::string PlantedListing = "D \"a\"\nN x\nD \"b\"\n";
static const std::string OldStart = ShowStart("../secret/in.txt", "list.mdf");

static const PlantedCase PlantedCases[] = {
    {"OthersListOld", "list.mdf", false, true, false, 1,
     ShowHeader("../secret/in.txt", "list.mdf") + "\n\aError creating file list.mdf!\n\n", "", {}},
    {"OthersListUnix", "list.mdf", true, true, false, 1, "",
     "memosplit: pub/list.mdf: symbolic link in a shared folder\n", {}},
    {"OthersFirstNoteOld", "note1.ntf", false, true, false, 1,
     OldStart + "1 \n\aError creating file note1.ntf!\n\n", "", {}},
    {"OthersSecondNoteUnix", "note2.ntf", true, true, false, 1, "",
     "memosplit: pub/note2.ntf: symbolic link in a shared folder\n",
     {{"pub/list.mdf", "note1.ntf\n"}, {"pub/note1.ntf", "\"a\"\nx\n"}}},
    {"OwnListUnix", "list.mdf", true, false, false, 0, "", "",
     {{"pub/note1.ntf", "\"a\"\nx\n"}, {"pub/note2.ntf", "\"b\"\n"},
      {"secret/victim.conf", "note1.ntf\nnote2.ntf\n"}}},
    {"OwnSecondNoteOld", "note2.ntf", false, false, false, 0, OldStart + "1 2 ", "",
     {{"pub/list.mdf", "note1.ntf\nnote2.ntf\n"}, {"pub/note1.ntf", "\"a\"\nx\n"},
      {"secret/victim.conf", "\"b\"\n"}}},
    {"DanglingListOld", "list.mdf", false, false, true, 1,
     ShowHeader("../secret/in.txt", "list.mdf") + "\n\aError creating file list.mdf!\n\n", "", {}},
    {"DanglingSecondNoteUnix", "note2.ntf", true, false, true, 1, "",
     "memosplit: pub/note2.ntf: dangling symbolic link\n",
     {{"pub/list.mdf", "note1.ntf\n"}, {"pub/note1.ntf", "\"a\"\nx\n"}}},
};

class PlantedTable : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedTable, IsFollowedOnlyAsTheKernelWould)
{
    const PlantedCase &Case = GetParam();
    long Other = -1;
    std::string Why;
    if (Case.OthersLink && !FindOtherOwner(&Other, &Why))
        GTEST_SKIP() << Why;
    ScratchDir Dir;
    ASSERT_EQ(mkdir((Dir / "secret").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((Dir / "pub").c_str(), 0755), 0);
    ASSERT_EQ(chmod((Dir / "pub").c_str(), 01777), 0);
    WriteFile(Dir / "secret/in.txt", PlantedListing);
    WriteFile(Dir / "secret/victim.conf", "victim\n");
    const std::string Link = Dir / ("pub/" + std::string(Case.Planted));
    ASSERT_EQ(symlink(Case.Dangling ? "../secret/nothing" : "../secret/victim.conf", Link.c_str()),
              0);
    if (Case.OthersLink) {
        ASSERT_EQ(lchown(Link.c_str(), uid_t(Other), gid_t(Other)), 0);
    }
    RunResult r = Case.UnixOpt
                      ? RunSplit(Dir, {"-q", "-C", "pub", "secret/in.txt", "list.mdf"})
                      : RunProgram({MEMOSPLIT_BIN, "../secret/in.txt", "list.mdf"}, Dir / "pub");
    EXPECT_EQ(r.Status, Case.Status);
    EXPECT_EQ(r.Out, Case.Out);
    EXPECT_EQ(r.Err, Case.Err);
    FileMap Want = {{"pub", "<folder>"},
                    {"pub/" + std::string(Case.Planted), "<link>"},
                    {"secret", "<folder>"},
                    {"secret/in.txt", PlantedListing},
                    {"secret/victim.conf", "victim\n"}};
    for (const auto &[Name, Content] : Case.Written)
        Want[Name] = Content;
    EXPECT_EQ(ReadDir(Dir), Want);
}

INSTANTIATE_TEST_SUITE_P(MemoSplit, PlantedTable, testing::ValuesIn(PlantedCases),
                         [](const testing::TestParamInfo<PlantedCase> &Info) {
                             return std::string(Info.param.Name);
                         });

// /dev/full takes every open and refuses every write.
static bool HaveDevFull()
{
    return access("/dev/full", W_OK) == 0;
}

TEST(MemoSplit, StandardOutputCannotBeWritten)
{
    if (!HaveDevFull())
        GTEST_SKIP() << "no /dev/full";
    ScratchDir Dir;
    WriteFile(Dir / "in.txt", "D \"a\"\n");
    RunResult r = RunSplit(Dir, {"in.txt", "list.mdf"}, "/dev/full");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "memosplit: cannot write standard output\n");
    EXPECT_EQ(ReadDir(Dir), (FileMap{{"in.txt", "D \"a\"\n"},
                                     {"list.mdf", "note1.ntf\n"},
                                     {"note1.ntf", "\"a\"\n"}}));
}

// The tests below start memosplit through a program of this machine (a
// shell, prlimit), which an emulator for another machine cannot run.
static bool RunsUnderWrapper()
{
    const char *pWrapper = getenv("LXTEST_WRAPPER");
    return pWrapper && *pWrapper;
}

struct ClosedCase {
    const char *Name;
    const char *Redirections;       // in the shell that starts memosplit
    int Status;
    bool OutWritten;
    const char *Err;
};

static const ClosedCase ClosedCases[] = {
    {"Input", "<&-", 0, true, ""},
    {"Output", ">&-", 1, false, "memosplit: cannot write standard output\n"},
    {"Error", "2>&-", 0, true, ""},
    {"All", "<&- >&- 2>&-", 1, false, ""},
};

static void PrintTo(const ClosedCase &Case, std::ostream *pOut)
{
    *pOut << Case.Name;
}

class ClosedTable : public testing::TestWithParam<ClosedCase> {};

// A standard stream closed at the start is no number for a file the run
// opens: the list file holds its names and nothing of the progress, which
// is longer than the buffer of standard output.
TEST_P(ClosedTable, StreamsClosedAtStartReachNoFile)
{
    if (RunsUnderWrapper())
        GTEST_SKIP() << "started through the shell of this machine";
    const ClosedCase &Case = GetParam();
    std::string Listing;
    std::vector<std::string> Notes;
    for (int i = 1; i <= 3000; i++) {
        Listing += "D " + std::to_string(i) + "\n";
        Notes.push_back(std::to_string(i) + "\n");
    }
    ScratchDir Dir;
    WriteFile(Dir / "in.txt", Listing);
    RunResult r = RunProgram({"/bin/sh", "-c", "exec \"$0\" in.txt list.mdf "s + Case.Redirections,
                              MEMOSPLIT_BIN},
                             Dir.Path);
    EXPECT_EQ(r.Status, Case.Status);
    EXPECT_EQ(r.Out, Case.OutWritten ? ShowStart("in.txt", "list.mdf") + ShowNumbers(3000) : "");
    EXPECT_EQ(r.Err, Case.Err);
    FileMap Want = ExpectNotes(Notes, "list.mdf");
    Want["in.txt"] = Listing;
    EXPECT_EQ(ReadDir(Dir), Want);
}

INSTANTIATE_TEST_SUITE_P(MemoSplit, ClosedTable, testing::ValuesIn(ClosedCases),
                         [](const testing::TestParamInfo<ClosedCase> &Info) {
                             return std::string(Info.param.Name);
                         });

static const char PrlimitBin[] = "/usr/bin/prlimit";

// Runs memosplit in Dir under a limit of its address space; the reason
// in *pWhy when it cannot.  The sanitizers reserve far more address space
// than any such limit allows.
static bool CanLimitMemory(std::string *pWhy)
{
#ifdef __SANITIZE_ADDRESS__
    *pWhy = "the address sanitizer needs more address space";
#else
    if (RunsUnderWrapper())
        *pWhy = "started through prlimit of this machine";
    else if (access(PrlimitBin, X_OK) != 0)
        *pWhy = "no prlimit";
#endif
    return pWhy->empty();
}

static RunResult RunSplitLimited(const ScratchDir &Dir, size_t Limit,
                                 const std::vector<std::string> &Args)
{
    std::vector<std::string> Argv = {PrlimitBin, "--as=" + std::to_string(Limit), MEMOSPLIT_BIN};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    return RunProgram(Argv, Dir.Path);
}

// Lines far longer than the memory the run may take are copied whole.
TEST(MemoSplit, LongLinesInBoundedMemory)
{
    std::string Why;
    if (!CanLimitMemory(&Why))
        GTEST_SKIP() << Why;
    const std::string Field = "\"" + std::string(30 << 20, 'a') + "\"";
    const std::string Note(100 << 20, 'b');
    ScratchDir Dir;
    WriteFile(Dir / "in.txt", "D " + Field + ",\"x\"\r\nN " + Note + "\r\nN end\r\n");
    RunResult r = RunSplitLimited(Dir, 64 << 20, {"in.txt", "list.mdf"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, ShowStart("in.txt", "list.mdf") + "1 ");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadFile(Dir / "list.mdf"), "note1.ntf\n");
    EXPECT_TRUE(ReadFile(Dir / "note1.ntf") == Field + "\n" + Note + "\nend\n");
}

// From the least address space in which memosplit starts (below it the
// loader gives up with status 127) up to what a run needs, every run ends
// with a message of its own and status 1, never with an abort, and the
// banner before the message is written; somewhere on the way the run
// itself runs out of memory.
TEST(MemoSplit, OutOfMemoryReported)
{
    std::string Why;
    if (!CanLimitMemory(&Why))
        GTEST_SKIP() << Why;
    ScratchDir Dir;
    WriteFile(Dir / "in.txt", "D \"a\"\nN x\n");
    const size_t Step = 4096;
    size_t Low = 1 << 20;
    size_t High = 64 << 20;
    ASSERT_EQ(RunSplitLimited(Dir, High, {"in.txt", "list.mdf"}).Status, 0);
    ASSERT_EQ(RunSplitLimited(Dir, Low, {"in.txt", "list.mdf"}).Status, 127);
    while (High - Low > Step) {
        size_t Mid = (Low + High) / 2 / Step * Step;
        (RunSplitLimited(Dir, Mid, {"in.txt", "list.mdf"}).Status == 127 ? Low : High) = Mid;
    }
    const std::string Messages[] = {"\n\aOut of memory!\n\n", "\n\aError opening input file!\n\n",
                                    "\n\aError creating file list.mdf!\n\n"};
    size_t OutOfMemoryCnt = 0;
    RunResult r;
    for (size_t Limit = High; Limit < High + (4 << 20); Limit += Step) {
        SCOPED_TRACE(Limit);
        r = RunSplitLimited(Dir, Limit, {"in.txt", "list.mdf"});
        if (r.Status == 0)
            break;
        if (r.Status == 127)
            continue;
        ASSERT_EQ(r.Status, 1) << r.Out << r.Err;
        ASSERT_EQ(r.Out.rfind(ShowHeader("in.txt", "list.mdf"), 0), 0u) << r.Out;
        bool Known = false;
        for (const std::string &m : Messages)
            Known |= r.Out.size() >= m.size() && r.Out.substr(r.Out.size() - m.size()) == m;
        ASSERT_TRUE(Known) << r.Out;
        OutOfMemoryCnt += r.Out.find("Out of memory!") != std::string::npos;
    }
    EXPECT_EQ(r.Status, 0);
    EXPECT_GT(OutOfMemoryCnt, 0u);
}

// The Unix form: chosen by any argument that begins with a dash and goes
// on.  It writes the same files as the old form, in the folder of -C.
static const std::string UnixListing = "D \"a\",\"x\"\r\nN one\r\nD \"b\"\r\nN two\r\nN three\r\n";

// The files the old form writes from UnixListing, as the folder shows
// them after the run, listing included.
static FileMap SplitTheOldWay(const std::string &Listing)
{
    ScratchDir Old;
    WriteFile(Old / "in.txt", Listing);
    RunResult r = RunSplit(Old, {"in.txt", "list.mdf"});
    EXPECT_EQ(r.Status, 0);
    FileMap Files = ReadDir(Old);
    Files.erase("in.txt");
    return Files;
}

struct UnixCase {
    const char *Name;
    std::vector<std::string> Args;  // "@" stands for the scratch folder
    std::string InPath;             // where the listing is saved
    std::string NoteDir;            // where the note files are to land
    std::string ListPath;           // where the list file is to land
    bool Quiet;
};

static const UnixCase UnixCases[] = {
    {"EndOfOptionsOnly", {"--", "in.txt", "list.mdf"}, "in.txt", "", "list.mdf", false},
    {"Quiet", {"-q", "in.txt", "list.mdf"}, "in.txt", "", "list.mdf", true},
    {"Folder", {"-C", "out", "in.txt", "list.mdf"}, "in.txt", "out/", "out/list.mdf", false},
    {"FolderJoined", {"-Cout", "in.txt", "list.mdf"}, "in.txt", "out/", "out/list.mdf", false},
    {"FolderWithSlash", {"-C", "out/", "in.txt", "list.mdf"}, "in.txt", "out/", "out/list.mdf",
     false},
    {"QuietAndFolder", {"-qC", "out", "in.txt", "list.mdf"}, "in.txt", "out/", "out/list.mdf",
     true},
    {"OptionsAfterNames", {"in.txt", "list.mdf", "-q", "-C", "out"}, "in.txt", "out/",
     "out/list.mdf", true},
    {"FolderAbsolute", {"-q", "-C", "@/out", "in.txt", "list.mdf"}, "in.txt", "out/",
     "out/list.mdf", true},
    {"AbsoluteListStays", {"-q", "-C", "out", "in.txt", "@/list.mdf"}, "in.txt", "out/",
     "list.mdf", true},
    {"ListInSubfolder", {"-q", "-C", "out", "in.txt", "sub/list.mdf"}, "in.txt", "out/",
     "out/sub/list.mdf", true},
    {"InputInFolderStaysThere", {"-q", "-C", "out", "data/in.txt", "list.mdf"}, "data/in.txt",
     "out/", "out/list.mdf", true},
    {"InputAbsolute", {"-q", "@/data/in.txt", "data/list.mdf"}, "data/in.txt", "",
     "data/list.mdf", true},
    {"NameWithDash", {"-q", "--", "-in.txt", "-list.mdf"}, "-in.txt", "", "-list.mdf", true},
};

static void PrintTo(const UnixCase &Case, std::ostream *pOut)
{
    *pOut << Case.Name;
}

class UnixTable : public testing::TestWithParam<UnixCase> {};

TEST_P(UnixTable, WritesTheFilesOfTheOldForm)
{
    const UnixCase &Case = GetParam();
    ScratchDir Dir;
    for (const char *pFolder : {"out", "out/sub", "data"})
        mkdir((Dir / pFolder).c_str(), 0755);
    WriteFile(Dir / Case.InPath, UnixListing);
    std::vector<std::string> Args;
    for (const std::string &a : Case.Args)
        Args.push_back(a[0] == '@' ? Dir.Path + a.substr(1) : a);
    RunResult r = RunSplit(Dir, Args);
    EXPECT_EQ(r.Status, 0);
    // The rows that show the progress end with the two names.
    EXPECT_EQ(r.Out, Case.Quiet ? "" : ShowStart(Args[Args.size() - 2], Args.back()) + "1 2 ");
    EXPECT_EQ(r.Err, "");
    FileMap Want = {{"out", "<folder>"}, {"out/sub", "<folder>"}, {"data", "<folder>"}};
    Want[Case.InPath] = UnixListing;
    for (const auto &[Name, Content] : SplitTheOldWay(UnixListing))
        Want[Name == "list.mdf" ? Case.ListPath : Case.NoteDir + Name] = Content;
    EXPECT_EQ(ReadDir(Dir), Want);
}

INSTANTIATE_TEST_SUITE_P(MemoSplit, UnixTable, testing::ValuesIn(UnixCases),
                         [](const testing::TestParamInfo<UnixCase> &Info) {
                             return std::string(Info.param.Name);
                         });

static const char UnixUsage[] = "Usage: memosplit [-C DIR] [-q] [--] INPUT LIST\n"
                                "Try 'memosplit --help' for more information.\n";

// A usage error says what is wrong and how to call on standard error,
// with status 2, and touches no file.
TEST(MemoSplit, UnixUsageErrors)
{
    const std::pair<std::vector<std::string>, std::string> Cases[] = {
        {{"--bogus", "in.txt", "list.mdf"}, "memosplit: unknown option --bogus\n"},
        {{"--hel", "in.txt", "list.mdf"}, "memosplit: unknown option --hel\n"},
        {{"--help=all", "in.txt", "list.mdf"}, "memosplit: unknown option --help=all\n"},
        {{"-x", "in.txt", "list.mdf"}, "memosplit: unknown option -x\n"},
        {{"-qx", "in.txt", "list.mdf"}, "memosplit: unknown option -x\n"},
        {{"-n", "in.txt", "list.mdf"}, "memosplit: unknown option -n\n"},
        {{"in.txt", "list.mdf", "-C"}, "memosplit: option -C needs a folder\n"},
        {{"-q"}, "memosplit: two names needed, INPUT and LIST; 0 given\n"},
        {{"-q", "in.txt"}, "memosplit: two names needed, INPUT and LIST; 1 given\n"},
        {{"--", "in.txt", "list.mdf", "more"}, "memosplit: two names needed, INPUT and LIST; 3 given\n"},
        {{"-C", "out", "in.txt"}, "memosplit: two names needed, INPUT and LIST; 1 given\n"},
    };
    for (const auto &[Args, Err] : Cases) {
        SCOPED_TRACE(Args[0] + " ... (" + std::to_string(Args.size()) + ")");
        ScratchDir Dir;
        WriteFile(Dir / "in.txt", "D \"a\"\n");
        RunResult r = RunSplit(Dir, Args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, Err + UnixUsage);
        EXPECT_EQ(ReadDir(Dir), (FileMap{{"in.txt", "D \"a\"\n"}}));
    }
}

// The help and the version come on standard output, with status 0, and
// end the run before any name is looked at.
TEST(MemoSplit, UnixHelpAndVersion)
{
    const std::string Version = "memosplit " MEMOSPLIT_VERSION "\n"
                                "Copyright (c) 2026 the lxport authors; released under the MIT "
                                "licence.\n";
    ScratchDir Dir;
    RunResult Help = RunSplit(Dir, {"--help"});
    EXPECT_EQ(Help.Status, 0);
    EXPECT_EQ(Help.Out.rfind("Usage: memosplit [-C DIR] [-q] [--] INPUT LIST\n", 0), 0u);
    for (const char *pOption : {"-C DIR", "-q", "-h, --help", "-V, --version", "--  "})
        EXPECT_NE(Help.Out.find(pOption), std::string::npos) << pOption;
    EXPECT_EQ(Help.Err, "");
    const std::pair<std::vector<std::string>, std::string> Cases[] = {
        {{"-h"}, Help.Out},
        {{"-q", "nosuch.txt", "--help", "list.mdf"}, Help.Out},
        {{"-qh"}, Help.Out},
        {{"--version"}, Version},
        {{"-V", "a", "b", "c"}, Version},
    };
    for (const auto &[Args, Out] : Cases) {
        SCOPED_TRACE(Args[0]);
        RunResult r = RunSplit(Dir, Args);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Out, Out);
        EXPECT_EQ(r.Err, "");
    }
    EXPECT_EQ(ReadDir(Dir), FileMap{});
}

struct UnixFailCase {
    const char *Name;
    std::vector<std::string> Args;
    std::string Err;
    FileMap Want;                   // besides in.txt, the listing
};

static const std::string TwoNotes = "D \"a\"\nN x\nD \"b\"\n";

static const UnixFailCase UnixFailCases[] = {
    {"MissingInput", {"-q", "nosuch.txt", "list.mdf"},
     "memosplit: nosuch.txt: No such file or directory\n", {}},
    {"FolderAsInput", {"-q", "out", "list.mdf"}, "memosplit: out: Is a directory\n", {}},
    {"MissingFolder", {"-q", "-C", "nodir", "in.txt", "list.mdf"},
     "memosplit: nodir: No such file or directory\n", {}},
    {"FolderIsAFile", {"-q", "-C", "in.txt", "in.txt", "list.mdf"},
     "memosplit: in.txt: Not a directory\n", {}},
    {"ListIsTheInput", {"-q", "in.txt", "in.txt"}, "memosplit: in.txt: would overwrite the input\n",
     {}},
    {"ListInFolderIsTheInput", {"-q", "-C", "out", "out/in.mdf", "in.mdf"},
     "memosplit: out/in.mdf: would overwrite the input\n", {{"out/in.mdf", TwoNotes}}},
    {"NoteIsTheList", {"-q", "in.txt", "note2.ntf"},
     "memosplit: note2.ntf: would overwrite the list file\n",
     {{"note1.ntf", "\"a\"\nx\n"}, {"note2.ntf", "note1.ntf\n"}}},
    {"ListCannotBeCreated", {"-q", "in.txt", "nofolder/list.mdf"},
     "memosplit: nofolder/list.mdf: No such file or directory\n", {}},
    {"NoteCannotBeCreated", {"-q", "-C", "out", "in.txt", "list.mdf"},
     "memosplit: out/note2.ntf: Is a directory\n",
     {{"out/list.mdf", "note1.ntf\n"}, {"out/note1.ntf", "\"a\"\nx\n"}}},
};

static void PrintTo(const UnixFailCase &Case, std::ostream *pOut)
{
    *pOut << Case.Name;
}

class UnixFailTable : public testing::TestWithParam<UnixFailCase> {};

// A failure names the file and the reason on standard error, with status
// 1; a missing input creates no list file.
TEST_P(UnixFailTable, NamesFileAndReason)
{
    const UnixFailCase &Case = GetParam();
    ScratchDir Dir;
    mkdir((Dir / "out").c_str(), 0755);
    mkdir((Dir / "out/note2.ntf").c_str(), 0755);
    WriteFile(Dir / "in.txt", TwoNotes);
    if (Case.Want.count("out/in.mdf"))
        WriteFile(Dir / "out/in.mdf", TwoNotes);
    RunResult r = RunSplit(Dir, Case.Args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, Case.Err);
    FileMap Want = Case.Want;
    Want["in.txt"] = TwoNotes;
    Want["out"] = Want["out/note2.ntf"] = "<folder>";
    EXPECT_EQ(ReadDir(Dir), Want);
}

INSTANTIATE_TEST_SUITE_P(MemoSplit, UnixFailTable, testing::ValuesIn(UnixFailCases),
                         [](const testing::TestParamInfo<UnixFailCase> &Info) {
                             return std::string(Info.param.Name);
                         });

// Without -q the progress stands on standard output as in the old form,
// and the failure goes to standard error all the same.
TEST(MemoSplit, UnixFailureAfterProgress)
{
    ScratchDir Dir;
    RunResult r = RunSplit(Dir, {"--", "nosuch.txt", "list.mdf"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, ShowStart("nosuch.txt", "list.mdf"));
    EXPECT_EQ(r.Err, "memosplit: nosuch.txt: No such file or directory\n");
    if (access("/proc/self/mem", R_OK) == 0) {
        r = RunSplit(Dir, {"-q", "/proc/self/mem", "list.mdf"});
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, "memosplit: /proc/self/mem: Input/output error\n");
    }
}

// "-" as INPUT is standard input, read as any listing (RunProgram gives
// /dev/null, an empty one); through a shell, a listing.
TEST(MemoSplit, UnixStandardInput)
{
    ScratchDir Dir;
    RunResult r = RunSplit(Dir, {"-q", "-", "list.mdf"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadDir(Dir), (FileMap{{"list.mdf", ""}}));
    if (RunsUnderWrapper())
        GTEST_SKIP() << "started through the shell of this machine";
    WriteFile(Dir / "in.txt", UnixListing);
    mkdir((Dir / "out").c_str(), 0755);
    r = RunProgram({"/bin/sh", "-c", "exec \"$0\" -C out - list.mdf < in.txt", MEMOSPLIT_BIN},
                   Dir.Path);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, ShowStart("-", "list.mdf") + "1 2 ");
    EXPECT_EQ(r.Err, "");
    FileMap Want = {{"in.txt", UnixListing}, {"out", "<folder>"}, {"list.mdf", ""}};
    for (const auto &[Name, Content] : SplitTheOldWay(UnixListing))
        Want["out/" + Name] = Content;
    EXPECT_EQ(ReadDir(Dir), Want);
}

// The bash completion: what it offers for the word being typed, in a
// folder that holds the folder out/ and the files in.txt and -dash.
TEST(MemoSplit, BashCompletion)
{
    if (RunsUnderWrapper() || access("/bin/bash", X_OK) != 0)
        GTEST_SKIP() << "needs the bash of this machine";
    ScratchDir Dir;
    mkdir((Dir / "out").c_str(), 0755);
    WriteFile(Dir / "in.txt", "");
    WriteFile(Dir / "-dash", "");
    const std::pair<std::string, std::string> Cases[] = {
        {"memosplit ''", "-dash\nin.txt\nout\n"},
        {"memosplit -C ''", "out\n"},
        {"memosplit -qC ''", "out\n"},
        {"memosplit -q i", "in.txt\n"},
        {"memosplit in.txt -", "--\n--help\n--version\n-C\n-V\n-h\n-q\n"},
        {"memosplit --v", "--version\n"},
        {"memosplit -- -", "-dash\n"},
        {"memosplit --help ''", ""},
    };
    const std::string Script = "source '" EXAMPLES_DIR "/../completion/memosplit'; "
                               "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _memosplit; "
                               "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort -s";
    for (const auto &[Words, Want] : Cases) {
        SCOPED_TRACE(Words);
        RunResult r = RunProgram({"/bin/bash", "-c", "COMP_WORDS=(" + Words + "); " + Script},
                                 Dir.Path);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Out, Want == "" ? "\n" : Want);
        EXPECT_EQ(r.Err, "");
    }
}
