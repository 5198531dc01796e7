// test_newfile.cpp -- the import's new database, run as a process: it
// takes the output's name complete or not at all, whatever ends the run,
// and an output that was there before stays byte for byte as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
    for (bool TargetExists : {true, false}) {
        SCOPED_TRACE(TargetExists ? "existing target" : "missing target");
        ScratchDir Dir;
        FillDir(Dir, Lines, false);
        ASSERT_EQ(mkdir((Dir / "sub").c_str(), 0755), 0);
        if (TargetExists) {
            WriteFile(Dir / "sub/target.gdb", OldOutput);
            ASSERT_EQ(chmod((Dir / "sub/target.gdb").c_str(), OldMode), 0);
        }
        ASSERT_EQ(symlink("sub/target.gdb", (Dir / "out.gdb").c_str()), 0);
        RunResult r = RunProgram(ImportArgs, Dir.Path);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        char Target[64] = {};
        EXPECT_GT(readlink((Dir / "out.gdb").c_str(), Target, sizeof Target - 1), 0);
        EXPECT_STREQ(Target, "sub/target.gdb");
        EXPECT_EQ(ReadBytes(Dir / "sub/target.gdb"), Imported());
        EXPECT_EQ(ModeOf(Dir / "sub/target.gdb"), TargetExists ? OldMode : NewFileMode());
        EXPECT_EQ(ListDir(Dir / "sub"), (std::vector<std::string>{"target.gdb"}));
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
    Extras.During = [](int Pid) {
        siginfo_t Info;
        for (int Wait = 0; Wait < 500; Wait++) {
            Info.si_pid = 0;
            if (waitid(P_PID, id_t(Pid), &Info, WEXITED | WNOHANG | WNOWAIT) == 0
                && Info.si_pid != 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(Pid, SIGKILL);
    };
    RunResult r = RunProgram(ImportArgs, Dir.Path, "", Extras);
    EXPECT_EQ(r.Status, 255);
    EXPECT_EQ(r.Err, FatalText("output file out.gdb is not a regular file"));
    struct stat St;
    ASSERT_EQ(lstat((Dir / "out.gdb").c_str(), &St), 0);
    EXPECT_TRUE(S_ISFIFO(St.st_mode));
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"in.cdf", "out.gdb", "src.gdb"}));
}

// A file size limit stands for a full disk: a write fails (SIGXFSZ
// ignored) or the signal ends the run (its default action).
TEST(NewFile, AFullDiskLeavesNoFileAndTheOldOutputAsItWas)
{
    std::string Cdf;
    for (int i = 0; i < 200; i++)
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
// is there the run is reading its input, and the signal comes.
TEST(NewFile, ASignalWhileTheInputIsReadLeavesNoFile)
{
    for (int Sig : {SIGTERM, SIGINT, SIGHUP}) {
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
            EXPECT_EQ(r.Err, "");
            ExpectUntouched(Dir, WithOld);
        }
    }
}

// The line is refused once more bytes are read than a record holds, so
// the run never needs much more memory than it starts with.
TEST(NewFile, AHundredMegabyteLineIsRefusedWithinSixtyFourMegabytes)
{
    if (const char *pWhy = WhyNoAddressLimit())
        GTEST_SKIP() << pWhy;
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
