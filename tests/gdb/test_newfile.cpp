// test_newfile.cpp -- the import's new database, run as a process: it
// takes the output's name complete or not at all, whatever ends the run,
// and an output that was there before stays byte for byte as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "lxtest.h"

namespace {

const Bytes Source = NameDb({"Alpha"});
const std::string Lines = "Bravo\nCharlie\nDelta\n";
const Bytes OldOutput = {'o', 'l', 'd', '\n'};
const mode_t OldMode = 0640;

// What importing Lines into Source writes.
Bytes Imported()
{
    std::vector<Bytes> Records = {MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"})};
    const char *Names[] = {"Alpha", "Bravo", "Charlie", "Delta"};
    for (int16_t i = 0; i < 4; i++) {
        DataImage Data = NewData(3);
        PutText(&Data, 0, Names[i]);
        Records.push_back(MakeDataRec(i, Data));
    }
    GdbOptions Opts;
    Opts.WithLookup = false;
    Opts.NumRecords = 3 + 3;
    Opts.ViewptHash = 0;
    return BuildGdb(Records, Opts);
}

mode_t ModeOf(const std::string &Path)
{
    struct stat St;
    EXPECT_EQ(stat(Path.c_str(), &St), 0) << Path;
    return St.st_mode & 07777;
}

mode_t NewFileMode()
{
    mode_t Mask = umask(0);
    umask(Mask);
    return 0666 & ~Mask;
}

// A folder with src.gdb, in.cdf and, when WithOld, an out.gdb of other
// bytes and mode 0640.
void FillDir(const ScratchDir &Dir, const std::string &Cdf, bool WithOld)
{
    WriteFile(Dir / "src.gdb", Source);
    WriteFile(Dir / "in.cdf", Cdf);
    if (WithOld) {
        WriteFile(Dir / "out.gdb", OldOutput);
        ASSERT_EQ(chmod((Dir / "out.gdb").c_str(), OldMode), 0);
    }
}

// After a failed run: the folder holds what it held before, and out.gdb,
// when it was there, its old bytes and mode.
void ExpectUntouched(const ScratchDir &Dir, bool WithOld)
{
    std::vector<std::string> Want = {"in.cdf", "src.gdb"};
    if (WithOld)
        Want.insert(Want.begin() + 1, "out.gdb");
    EXPECT_EQ(ListDir(Dir.Path), Want);
    if (WithOld) {
        EXPECT_EQ(ReadBytes(Dir / "out.gdb"), OldOutput);
        EXPECT_EQ(ModeOf(Dir / "out.gdb"), OldMode);
    }
}

const std::vector<std::string> ImportArgs = {LXPORT_BIN, "src.gdb", "in.cdf", "out.gdb"};

TEST(NewFile, ReplacesAnOutputKeepingItsModeOrGetsTheUsualMode)
{
    for (bool WithOld : {false, true}) {
        SCOPED_TRACE(WithOld ? "existing output" : "new output");
        ScratchDir Dir;
        FillDir(Dir, Lines, WithOld);
        RunResult r = RunProgram(ImportArgs, Dir.Path);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"in.cdf", "out.gdb", "src.gdb"}));
        EXPECT_EQ(ReadBytes(Dir / "out.gdb"), Imported());
        EXPECT_EQ(ModeOf(Dir / "out.gdb"), WithOld ? OldMode : NewFileMode());
    }
}

// The new file is another file: the setuid, setgid and sticky bits of the
// old one would give the new content rights no one granted it.  A file
// that no one may write is replaced all the same by a user whom access()
// lets write it, as root.
TEST(NewFile, ReplacingKeepsOnlyTheReadWriteAndExecuteBits)
{
    const struct {
        mode_t Old;
        mode_t New;
    } Cases[] = {{04755, 0755}, {02775, 0775}, {06711, 0711}, {01644, 0644}, {0444, 0444}};
    for (const auto &c : Cases) {
        SCOPED_TRACE(std::to_string(c.Old));
        ScratchDir Dir;
        FillDir(Dir, Lines, true);
        ASSERT_EQ(chmod((Dir / "out.gdb").c_str(), c.Old), 0);
        if (ModeOf(Dir / "out.gdb") != c.Old)
            continue;  // the system took some bits off already
        if (access((Dir / "out.gdb").c_str(), W_OK) != 0)
            continue;  // not root: the other test has it
        RunResult r = RunProgram(ImportArgs, Dir.Path);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(ReadBytes(Dir / "out.gdb"), Imported());
        EXPECT_EQ(ModeOf(Dir / "out.gdb"), c.New);
    }
}

// A name of 255 bytes, the most a name may have here, is no harder to
// create or replace than a short one.
TEST(NewFile, ALongestNameIsCreatedAndReplaced)
{
    ScratchDir Dir;
    FillDir(Dir, Lines, false);
    const std::string Name(255, 'n');
    for (int Run = 0; Run < 2; Run++) {
        SCOPED_TRACE(Run ? "replaced" : "created");
        RunResult r = RunProgram({LXPORT_BIN, "src.gdb", "in.cdf", Name}, Dir.Path);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"in.cdf", Name, "src.gdb"}));
        EXPECT_EQ(ReadBytes(Dir / Name), Imported());
    }
}

// An output that this user may not write is refused as opening it for
// writing would be, though the folder lets the user replace it.
TEST(NewFile, AnOutputThisUserMayNotWriteIsRefused)
{
    long Other;
    std::string Why;
    if (!FindOtherUser(&Other, &Why))
        GTEST_SKIP() << Why;
    ScratchDir Bin("/tmp");
    const std::string Lxport = CopyForOtherUser(LXPORT_BIN, Bin, &Why);
    if (Lxport.empty())
        GTEST_SKIP() << Why;
    for (bool UnixOpt : {false, true}) {
        SCOPED_TRACE(UnixOpt ? "Unix form" : "old form");
        ScratchDir Dir("/tmp");
        FillDir(Dir, Lines, true);
        ASSERT_EQ(chmod(Dir.Path.c_str(), 0777), 0);
        ASSERT_EQ(chmod((Dir / "out.gdb").c_str(), 0444), 0);
        ASSERT_EQ(chown((Dir / "out.gdb").c_str(), uid_t(Other), gid_t(Other)), 0);
        std::vector<std::string> Args = ImportArgs;
        Args[0] = Lxport;
        if (UnixOpt)
            Args.insert(Args.begin() + 1, "--");
        RunExtras Extras;
        Extras.User = Other;
        RunResult r = RunProgram(Args, Dir.Path, "", Extras);
        EXPECT_EQ(r.Status, UnixOpt ? 1 : 255);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, UnixOpt ? "lxport: out.gdb: Permission denied\n"
                                 : FatalText("Open file failed for out.gdb"));
        EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"in.cdf", "out.gdb", "src.gdb"}));
        EXPECT_EQ(ReadBytes(Dir / "out.gdb"), OldOutput);
        EXPECT_EQ(ModeOf(Dir / "out.gdb"), mode_t(0444));
    }
}

TEST(NewFile, AFailureOnAnyLineLeavesNoFileAndTheOldOutputAsItWas)
{
    struct {
        const char *Name;
        std::string Cdf;
        std::string Err;
    } const Cases[] = {
        {"first line", "\"x\nBravo\nCharlie\n", "missing closing quote in line 1"},
        {"middle line", "Bravo\n\"x\nCharlie\n", "missing closing quote in line 2"},
        {"last line", "Bravo\nCharlie\n\"x\n", "missing closing quote in line 3"},
    };
    for (const auto &c : Cases) {
        for (bool WithOld : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (WithOld ? ", existing output" : ", new output"));
            ScratchDir Dir;
            FillDir(Dir, c.Cdf, WithOld);
            RunResult r = RunProgram(ImportArgs, Dir.Path);
            EXPECT_EQ(r.Status, 255);
            EXPECT_EQ(r.Err, FatalText(c.Err));
            ExpectUntouched(Dir, WithOld);
        }
    }
}

// A link keeps pointing where it did; the file it points to gets the new
// bytes, and the temporary file lived in that file's folder.
TEST(NewFile, AnOutputThroughASymbolicLinkReplacesTheFileItPointsTo)
{
    ScratchDir Dir;
    FillDir(Dir, Lines, false);
    ASSERT_EQ(mkdir((Dir / "sub").c_str(), 0755), 0);
    WriteFile(Dir / "sub/target.gdb", OldOutput);
    ASSERT_EQ(chmod((Dir / "sub/target.gdb").c_str(), OldMode), 0);
    ASSERT_EQ(symlink("sub/target.gdb", (Dir / "out.gdb").c_str()), 0);
    RunResult r = RunProgram(ImportArgs, Dir.Path);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    char Target[64] = {};
    EXPECT_GT(readlink((Dir / "out.gdb").c_str(), Target, sizeof Target - 1), 0);
    EXPECT_STREQ(Target, "sub/target.gdb");
    EXPECT_EQ(ReadBytes(Dir / "sub/target.gdb"), Imported());
    EXPECT_EQ(ModeOf(Dir / "sub/target.gdb"), OldMode);
    EXPECT_EQ(ListDir(Dir / "sub"), (std::vector<std::string>{"target.gdb"}));
}

// A link to nothing would create a file wherever it points: refused, and
// before the export runs.
TEST(NewFile, ADanglingSymbolicLinkIsRefused)
{
    for (bool UnixOpt : {false, true}) {
        SCOPED_TRACE(UnixOpt ? "Unix form" : "old form");
        ScratchDir Dir;
        FillDir(Dir, Lines, false);
        ASSERT_EQ(mkdir((Dir / "sub").c_str(), 0755), 0);
        ASSERT_EQ(symlink("sub/nothing.gdb", (Dir / "out.gdb").c_str()), 0);
        RunResult r = RunProgram(UnixOpt ? std::vector<std::string>{LXPORT_BIN, "-x", "src.gdb",
                                                                     "in.cdf", "out.gdb"}
                                         : std::vector<std::string>{LXPORT_BIN, "src.gdb/x",
                                                                     "in.cdf", "out.gdb"},
                                 Dir.Path);
        const std::string Msg = "output file out.gdb is a dangling symbolic link";
        EXPECT_EQ(r.Status, UnixOpt ? 1 : 255);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, UnixOpt ? "lxport: out.gdb: " + Msg + "\n" : FatalText(Msg));
        EXPECT_EQ(ListDir(Dir / "sub"), std::vector<std::string>{});
        EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"in.cdf", "out.gdb", "src.gdb",
                                                                "sub"}));
    }
}

// In a sticky folder that others may write, anyone may plant a link: the
// import follows one as the kernel would (fs.protected_symlinks), only
// when it belongs to the user who runs it or to the folder's owner.  The
// test runs as root; the other user owns the link, or the folder too.
struct PlantedCase {
    const char *Name;
    mode_t FolderMode;
    bool OtherOwnsFolder;
    bool OtherOwnsLink;
    bool Followed;
};

void PrintTo(const PlantedCase &Case, std::ostream *pOut)
{
    *pOut << Case.Name;
}

const PlantedCase PlantedCases[] = {
    {"OthersLinkInSharedFolder", 01777, false, true, false},
    {"OthersLinkInSharedFolderOfTheirs", 01777, true, true, true},
    {"OwnLinkInSharedFolder", 01777, false, false, true},
    {"OthersLinkInStickyFolderOthersMayNotWrite", 01775, false, true, true},
    {"OthersLinkInFolderWithoutSticky", 0777, false, true, true},
};

class PlantedLink : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedLink, IsFollowedOnlyAsTheKernelWould)
{
    const PlantedCase &Case = GetParam();
    long Other;
    std::string Why;
    if (!FindOtherOwner(&Other, &Why))
        GTEST_SKIP() << Why;
    for (bool UnixOpt : {false, true}) {
        SCOPED_TRACE(UnixOpt ? "Unix form" : "old form");
        ScratchDir Dir;
        ASSERT_EQ(mkdir((Dir / "secret").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((Dir / "pub").c_str(), 0755), 0);
        ASSERT_EQ(chmod((Dir / "pub").c_str(), Case.FolderMode), 0);
        if (Case.OtherOwnsFolder) {
            ASSERT_EQ(chown((Dir / "pub").c_str(), uid_t(Other), gid_t(Other)), 0);
        }
        WriteFile(Dir / "secret/src.gdb", Source);
        WriteFile(Dir / "secret/n.cdf", Lines);
        WriteFile(Dir / "secret/victim.conf", OldOutput);
        ASSERT_EQ(symlink("../secret/victim.conf", (Dir / "pub/report.gdb").c_str()), 0);
        if (Case.OtherOwnsLink) {
            ASSERT_EQ(lchown((Dir / "pub/report.gdb").c_str(), uid_t(Other), gid_t(Other)), 0);
        }
        std::vector<std::string> Args = {LXPORT_BIN, "secret/src.gdb", "secret/n.cdf",
                                         "pub/report.gdb"};
        if (UnixOpt)
            Args.insert(Args.begin() + 1, "-x");
        RunResult r = RunProgram(Args, Dir.Path);
        const std::string Msg = "output file pub/report.gdb is a symbolic link in a shared folder";
        std::vector<std::string> Secret = {"n.cdf", "src.gdb", "victim.conf"};
        EXPECT_EQ(ListDir(Dir / "secret"), Secret);
        EXPECT_EQ(ListDir(Dir / "pub"), std::vector<std::string>{"report.gdb"});
        if (Case.Followed) {
            EXPECT_EQ(r.Status, 0);
            EXPECT_EQ(r.Err, "");
            EXPECT_EQ(ReadBytes(Dir / "secret/victim.conf"), Imported());
        } else {
            EXPECT_EQ(r.Status, UnixOpt ? 1 : 255);
            EXPECT_EQ(r.Out, "");
            EXPECT_EQ(r.Err, UnixOpt ? "lxport: pub/report.gdb: " + Msg + "\n" : FatalText(Msg));
            EXPECT_EQ(ReadBytes(Dir / "secret/victim.conf"), OldOutput);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NewFile, PlantedLink, testing::ValuesIn(PlantedCases),
                         [](const testing::TestParamInfo<PlantedCase> &Info) {
                             return std::string(Info.param.Name);
                         });

// The new file is created before the export runs: a failure to create it
// comes before any exported line.
TEST(NewFile, AnOutputThatCannotBeCreatedFailsBeforeTheExport)
{
    for (bool UnixOpt : {false, true}) {
        SCOPED_TRACE(UnixOpt ? "Unix form" : "old form");
        ScratchDir Dir;
        FillDir(Dir, Lines, false);
        ASSERT_EQ(mkdir((Dir / "outdir").c_str(), 0755), 0);
        RunResult r = RunProgram(UnixOpt ? std::vector<std::string>{LXPORT_BIN, "-x", "src.gdb",
                                                                     "in.cdf", "outdir"}
                                         : std::vector<std::string>{LXPORT_BIN, "src.gdb/x",
                                                                     "in.cdf", "outdir"},
                                 Dir.Path);
        EXPECT_EQ(r.Status, UnixOpt ? 1 : 255);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, UnixOpt ? "lxport: outdir: Is a directory\n"
                                 : FatalText("Open file failed for outdir"));
        EXPECT_EQ(ListDir(Dir / "outdir"), std::vector<std::string>{});
    }
}

// A program that opened the pipe to write to it would wait for a reader:
// after a few seconds the test ends it.
TEST(NewFile, AnOutputThatIsNoRegularFileIsRefused)
{
    ScratchDir Dir;
    FillDir(Dir, Lines, false);
    ASSERT_EQ(mkfifo((Dir / "out.gdb").c_str(), 0644), 0);
    RunExtras Extras;
    Extras.During = [](int Pid) { KillUnlessEnded(Pid, 5000); };
    RunResult r = RunProgram(ImportArgs, Dir.Path, "", Extras);
    EXPECT_EQ(r.Status, 255);
    EXPECT_EQ(r.Err, FatalText("output file out.gdb is not a regular file"));
    struct stat St;
    ASSERT_EQ(lstat((Dir / "out.gdb").c_str(), &St), 0);
    EXPECT_TRUE(S_ISFIFO(St.st_mode));
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"in.cdf", "out.gdb", "src.gdb"}));
}

// A file size limit stands for a full disk: a write fails (SIGXFSZ
// ignored) or the signal ends the run (its default action).  The records
// fill more than the new file's 64 KB buffer, so the write that meets the
// limit is a record's.
TEST(NewFile, AFullDiskLeavesNoFileAndTheOldOutputAsItWas)
{
    std::string Cdf;
    for (int i = 0; i < 1000; i++)
        Cdf += std::string(100, 'x') + "\n";
    for (bool Ignored : {true, false}) {
        for (bool WithOld : {false, true}) {
            SCOPED_TRACE(std::string(Ignored ? "SIGXFSZ ignored" : "SIGXFSZ default")
                         + (WithOld ? ", existing output" : ", new output"));
            ScratchDir Dir;
            FillDir(Dir, Cdf, WithOld);
            RunExtras Extras;
            Extras.FileSize = 8192;
            Extras.IgnoreFileSizeSignal = Ignored;
            RunResult r = RunProgram(ImportArgs, Dir.Path, "", Extras);
            if (Ignored) {
                EXPECT_EQ(r.Status, 255);
                EXPECT_EQ(r.Err, FatalText("Write of new record failed"));
            } else {
                EXPECT_EQ(r.Status, 128 + SIGXFSZ);
                EXPECT_EQ(r.Err, "");
            }
            ExpectUntouched(Dir, WithOld);
        }
    }
}

// The names in Dir that begin with a dot: the temporary files.
std::vector<std::string> HiddenNames(const std::string &Dir)
{
    std::vector<std::string> Hidden;
    for (const std::string &Name : ListDir(Dir))
        if (Name[0] == '.')
            Hidden.push_back(Name);
    return Hidden;
}

// The input is a named pipe that the test feeds: once the temporary file
// is there the run is reading its input, and the signal comes: each
// signal whose default action ends the process, but for the faults, whose
// actions the sanitizer build takes for its own.  An emulator keeps the
// last real-time signal for itself, and says in a line of its own that a
// signal ended the program.
TEST(NewFile, ASignalWhileTheInputIsReadLeavesNoFile)
{
    const char *pWrapper = getenv("LXTEST_WRAPPER");
    bool Emulated = pWrapper && *pWrapper;
    for (int Sig : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                    SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS,
                    SIGRTMIN, SIGRTMAX}) {
        if (Emulated && Sig == SIGRTMAX)
            continue;
        for (bool WithOld : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(Sig)) + (WithOld ? ", existing output" : ""));
            ScratchDir Dir;
            FillDir(Dir, "", WithOld);
            ASSERT_EQ(unlink((Dir / "in.cdf").c_str()), 0);
            ASSERT_EQ(mkfifo((Dir / "in.cdf").c_str(), 0644), 0);
            bool SawTemp = false;
            RunExtras Extras;
            Extras.During = [&](int Pid) {
                int Fd = open((Dir / "in.cdf").c_str(), O_WRONLY);
                ASSERT_GE(Fd, 0);
                std::string Big;
                for (int i = 0; i < 1000; i++)
                    Big += "Bravo,Charlie\n";
                ASSERT_EQ(write(Fd, Big.data(), Big.size()), ssize_t(Big.size()));
                for (int Wait = 0; Wait < 1000 && !SawTemp; Wait++) {
                    SawTemp = !HiddenNames(Dir.Path).empty();
                    if (!SawTemp)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                kill(Pid, Sig);
                close(Fd);
            };
            RunResult r = RunProgram(ImportArgs, Dir.Path, "", Extras);
            EXPECT_TRUE(SawTemp);
            EXPECT_EQ(r.Status, 128 + Sig);
            if (!Emulated || r.Err.rfind("qemu: uncaught target signal ", 0) != 0) {
                EXPECT_EQ(r.Err, "");
            }
            ExpectUntouched(Dir, WithOld);
        }
    }
}

// The line is refused once more bytes are read than a record holds, so
// the run never needs much more memory than it starts with.  The
// sanitizers reserve terabytes of address space at the start, so that
// build cannot run under a limit of the address space.
TEST(NewFile, AHundredMegabyteLineIsRefusedWithinSixtyFourMegabytes)
{
    std::string Why;
    if (!CanLimitAddressSpace(&Why))
        GTEST_SKIP() << Why;
    ScratchDir Dir;
    FillDir(Dir, "Bravo\n" + std::string(100 << 20, 'x') + "\nCharlie\n", true);
    RunExtras Extras;
    Extras.AddressSpace = size_t(64) << 20;
    RunResult r = RunProgram(ImportArgs, Dir.Path, "", Extras);
    EXPECT_EQ(r.Status, 255);
    EXPECT_EQ(r.Err, FatalText("new record too long"));
    ExpectUntouched(Dir, true);
}

// The category merge warns on standard error while the new file is
// written; when that is a pipe whose reader has gone, the run ends by
// SIGPIPE and leaves no file.
TEST(NewFile, AWarningIntoAClosedPipeLeavesNoFile)
{
    const char *pWrapper = getenv("LXTEST_WRAPPER");
    if (pWrapper && *pWrapper)
        GTEST_SKIP() << "the shell that closes the pipe cannot start an emulated program";
    ScratchDir Dir;
    WriteFile(Dir / "src.gdb", BuildGdb({MakeFieldDef(0, {FtCategory, 0, FlagRelative, 5, "Cat"}),
                                         MakeCategoryRec("Home")}));
    std::string Cdf;
    for (int i = 0; i < 3000; i++)
        Cdf += std::string(200, 'c') + "\n";
    WriteFile(Dir / "in.cdf", Cdf);
    RunResult r = RunProgram({"/bin/sh", "-c",
                              "\"$0\" src.gdb in.cdf out.gdb 2>&1 | head -c 10 >/dev/null; "
                              "exit 0", LXPORT_BIN}, Dir.Path);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"in.cdf", "src.gdb"}));
}

}  // namespace
