// End-to-end: databases with a password, built in code with the
// documented key stream (testkit), read in every form with the word and
// refused without it; imports from them keep the password; the word is
// asked for on a terminal and never shown.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "adbbuild.h"
#include "fixtures.h"
#include "lxtest.h"

namespace {

const std::string Word = "Geheim7";

// Fields of two texts and a note, one record whose payload passes 254
// bytes and a note that passes 17 * 127 (where lxport's key stream
// starts again), so that the key stream's B terms come in many times
// over.
Bytes LongRecordDb()
{
    std::vector<Bytes> Records = {MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
                                  MakeFieldDef(1, {FtNote, 2, 0, 0, "Note"}),
                                  MakeFieldDef(2, {FtString, 4, FlagRelative, 0, "Town"})};
    std::string Long;
    for (int i = 0; Long.size() < 300; i++)
        Long += "word" + std::to_string(i) + " ";
    std::string Note;
    for (int i = 0; Note.size() < 5000; i++)
        Note += "line " + std::to_string(i) + "\r\n";
    Records.push_back(MakeNoteRec(0, Note));
    DataImage Data = NewData(7);
    PutText(&Data, 0, Long);
    PutWord(&Data, 2, 0);
    PutText(&Data, 4, "Berlin");
    Records.push_back(MakeDataRec(0, Data));
    DataImage Short = NewData(7);
    PutText(&Short, 0, "Short");
    PutWord(&Short, 2, 0xFFFF);
    PutText(&Short, 4, "");
    Records.push_back(MakeDataRec(1, Short));
    return BuildGdb(Records);
}

Bytes ScanDb()
{
    GdbOptions Opts;
    Opts.WithLookup = false;
    return EveryTypeDb(Opts);
}

struct Fixture {
    const char *pName;
    Bytes File;
    std::vector<std::vector<std::string>> Forms;   // the option sets each is read with
};

const std::vector<std::vector<std::string>> DbForms = {
    {"-s"}, {"-x"}, {"-n"}, {"-s", "-n"}, {"--csv"}, {"--csv", "--encoding=cp850"},
    {"-n", "--encoding=utf-8"}};

const std::vector<Fixture> &GetFixtures()
{
    static const std::vector<Fixture> Fixtures = {
        {"EveryType", EveryTypeDb(), DbForms},
        {"EveryTypeScanned", ScanDb(), DbForms},
        {"LongRecord", LongRecordDb(), DbForms},
        {"Book", EveryKindAdb(), {{"-s"}, {"--ics"}, {"--csv"}, {"-s", "--csv"}}},
    };
    return Fixtures;
}

void ExpectNoWord(const RunResult &r, const std::string &What)
{
    EXPECT_EQ(r.Out.find(Word), std::string::npos) << What;
    EXPECT_EQ(r.Err.find(Word), std::string::npos) << What;
}

RunResult RunWithEnv(const ScratchDir &Dir, const std::vector<std::string> &Args,
                     const std::vector<std::string> &Env)
{
    std::vector<std::string> Argv = {LXPORT_BIN};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    RunExtras Extras;
    Extras.Env = Env;
    return RunProgram(Argv, Dir.Path, "", Extras);
}

std::string ShowArgs(const std::vector<std::string> &Args)
{
    std::string Shown;
    for (const std::string &a : Args)
        Shown += " " + a;
    return Shown;
}

class Protected : public ::testing::TestWithParam<Fixture> {};

void PrintTo(const Fixture &f, std::ostream *os)
{
    *os << f.pName;
}

// Every form gives on the protected file, with the word from the command
// line or the environment, what it gives on the same file without a
// password: status, output and messages, byte for byte.
TEST_P(Protected, EveryFormReadsAsTheFileWithoutPassword)
{
    const Fixture &f = GetParam();
    // Both files under one name, which a book's export writes into its
    // items and messages.
    ScratchDir PlainDir, Dir;
    WriteFile(PlainDir / "db.gdb", f.File);
    WriteFile(Dir / "db.gdb", ProtectGdb(f.File, Word));
    for (const std::vector<std::string> &Form : f.Forms) {
        std::vector<std::string> Plain = Form, Given = Form;
        Plain.push_back("db.gdb");
        Given.push_back("--password=" + Word);
        Given.push_back("db.gdb");
        RunResult Want = RunLxportProcess(PlainDir, Plain);
        ASSERT_EQ(Want.Status, 0) << ShowArgs(Plain) << "\n" << Want.Err;
        ASSERT_FALSE(Want.Out.empty());
        RunResult Got = RunLxportProcess(Dir, Given);
        EXPECT_EQ(Got.Status, Want.Status) << ShowArgs(Given) << "\n" << Got.Err;
        EXPECT_EQ(Got.Out, Want.Out) << ShowArgs(Given);
        EXPECT_EQ(Got.Err, Want.Err) << ShowArgs(Given);
        ExpectNoWord(Got, ShowArgs(Given));
        std::vector<std::string> FromEnv = Form;
        FromEnv.push_back("db.gdb");
        RunResult Env = RunWithEnv(Dir, FromEnv, {"LXPORT_PASSWORD=" + Word});
        EXPECT_EQ(Env.Status, Want.Status) << ShowArgs(FromEnv) << "\n" << Env.Err;
        EXPECT_EQ(Env.Out, Want.Out) << ShowArgs(FromEnv);
        ExpectNoWord(Env, ShowArgs(FromEnv));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Protected, ::testing::ValuesIn(GetFixtures()),
                         [](const testing::TestParamInfo<Fixture> &Info) {
                             return std::string(Info.param.pName);
                         });

// The old form keeps its message unless LXPORT_PASSWORD is set; then it
// reads the file as the Unix form does.
TEST(ProtectedOldForm, RefusesWithoutTheEnvironmentAndReadsWithIt)
{
    ScratchDir Dir;
    WriteFile(Dir / "plain.gdb", EveryTypeDb());
    WriteFile(Dir / "prot.gdb", ProtectGdb(EveryTypeDb(), Word));
    RunResult Refused = RunLxportProcess(Dir, {"prot.gdb/s/n"});
    EXPECT_EQ(Refused.Status, 255);
    EXPECT_EQ(Refused.Out, "");
    EXPECT_EQ(Refused.Err, FatalText("database is password protected"));
    RunResult Want = RunLxportProcess(Dir, {"plain.gdb/s/n"});
    ASSERT_EQ(Want.Status, 0);
    RunResult Got = RunWithEnv(Dir, {"prot.gdb/s/n"}, {"LXPORT_PASSWORD=" + Word});
    EXPECT_EQ(Got.Status, 0) << Got.Err;
    EXPECT_EQ(Got.Out, Want.Out);
    EXPECT_EQ(Got.Err, "");
    RunResult Wrong = RunWithEnv(Dir, {"prot.gdb/x"}, {"LXPORT_PASSWORD=nicht"});
    EXPECT_EQ(Wrong.Status, 255);
    EXPECT_EQ(Wrong.Out, "");
    EXPECT_EQ(Wrong.Err, FatalText("wrong password"));
    // An unprotected file reads as ever with the variable set.
    RunResult Unset = RunWithEnv(Dir, {"plain.gdb/s/n"}, {"LXPORT_PASSWORD=" + Word});
    EXPECT_EQ(Unset.Status, 0);
    EXPECT_EQ(Unset.Out, Want.Out);
    EXPECT_EQ(Unset.Err, "");
}

// LXPORT_PASSWORD, unlike --password, may stay set for files without a
// password: it is passed over, but an import in the Unix form says that
// the new file has no password either.
TEST(ProtectedWord, EnvironmentForAFileWithoutIsPassedOver)
{
    ScratchDir Dir;
    WriteFile(Dir / "plain.gdb", NameDb({"Alpha"}));
    WriteFile(Dir / "new.cdf", std::string("\"Bravo\"\n"));
    const std::vector<std::string> Env = {"LXPORT_PASSWORD=" + Word};
    RunResult Export = RunWithEnv(Dir, {"-x", "plain.gdb"}, Env);
    EXPECT_EQ(Export.Status, 0);
    EXPECT_EQ(Export.Out, "\"Alpha\"\n");
    EXPECT_EQ(Export.Err, "");
    RunResult Import = RunWithEnv(Dir, {"--", "plain.gdb", "new.cdf", "out.gdb"}, Env);
    EXPECT_EQ(Import.Status, 0);
    EXPECT_EQ(Import.Err, "lxport: plain.gdb: warning: LXPORT_PASSWORD is set, but the database "
                          "has no password: nor has the new database\n");
    EXPECT_EQ(RunLxportProcess(Dir, {"out.gdb"}).Out, "\"Alpha\"\n\"Bravo\"\n");
    RunResult Old = RunWithEnv(Dir, {"plain.gdb", "new.cdf", "old.gdb"}, Env);
    EXPECT_EQ(Old.Status, 0);
    EXPECT_EQ(Old.Err, "");
}

// A protected file whose password record is replaced by Pw, its records
// scrambled with the key of Key's record.
Bytes WithPasswordRec(const Bytes &Pw, const std::string &Key)
{
    std::vector<Bytes> Records = ProtectRecords(
        {MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}), MakeCategoryRec("A;B")}, Key);
    Records[0] = Pw;
    return BuildGdb(Records);
}

Bytes PwRecOfLength(size_t Cnt)
{
    Bytes Body = MakePasswordRec(Word);
    Body.erase(Body.begin(), Body.begin() + RecHdrSize);
    Body.resize(Cnt, 0x55);
    return MakeRecord(PasswordRec, 0, Body);
}

// What the word's encoding may be: the palmtop stores code page 850.
Bytes Cp850WordDb()
{
    return ProtectGdb(NameDb({"Alpha"}), "Gr\x94\xe1" "e");
}

struct RefusalCase {
    const char *pName;
    Bytes File;
    std::vector<std::string> Args;     // before the name prot.gdb
    std::vector<std::string> Env;
    int Status;
    std::string Err;
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.pName;
}

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// The run ends with its message and nothing on standard output, and an
// import among them leaves no file: the word is checked before anything
// is written.
TEST_P(Refusal, EndsWithItsMessage)
{
    const RefusalCase &c = GetParam();
    ScratchDir Dir;
    WriteFile(Dir / "prot.gdb", c.File);
    WriteFile(Dir / "new.cdf", std::string("\"Bravo\"\n"));
    for (bool Import : {false, true}) {
        std::vector<std::string> Args = c.Args;
        Args.push_back("prot.gdb");
        if (Import) {
            Args.push_back("new.cdf");
            Args.push_back("out.gdb");
        }
        RunResult r = RunWithEnv(Dir, Args, c.Env);
        EXPECT_EQ(r.Status, c.Status) << ShowArgs(Args) << "\n" << r.Err;
        EXPECT_EQ(r.Out, "") << ShowArgs(Args);
        EXPECT_EQ(r.Err, c.Err) << ShowArgs(Args);
        ExpectNoWord(r, ShowArgs(Args));
        EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"new.cdf", "prot.gdb"}));
    }
}

const std::string NoWordMsg =
    "lxport: prot.gdb: database is password protected: give its password with "
    "--password=WORD or in LXPORT_PASSWORD, or run lxport on a terminal to be asked for it\n";
const std::string NotThisScheme =
    ": the file is damaged, or protected by a scheme that lxport does not know\n";

INSTANTIATE_TEST_SUITE_P(Messages, Refusal, ::testing::Values(
    RefusalCase{"WrongWord", ProtectGdb(NameDb({"Alpha"}), Word), {"--password=geheim"}, {}, 1,
                "lxport: prot.gdb: wrong password\n"},
    RefusalCase{"WrongWordInEnvironment", ProtectGdb(NameDb({"Alpha"}), Word), {"-x"},
                {"LXPORT_PASSWORD=Geheim"}, 1, "lxport: prot.gdb: wrong password\n"},
    RefusalCase{"OptionBeforeEnvironment", ProtectGdb(NameDb({"Alpha"}), Word),
                {"--password=" + Word + "x"}, {"LXPORT_PASSWORD=" + Word}, 1,
                "lxport: prot.gdb: wrong password\n"},
    RefusalCase{"WordPrefix", ProtectGdb(NameDb({"Alpha"}), Word), {"--password=Geheim"}, {}, 1,
                "lxport: prot.gdb: wrong password\n"},
    RefusalCase{"NoWord", ProtectGdb(NameDb({"Alpha"}), Word), {"-x"}, {}, 1, NoWordMsg},
    RefusalCase{"EmptyEnvironmentIsNoWord", ProtectGdb(NameDb({"Alpha"}), Word), {"-x"},
                {"LXPORT_PASSWORD="}, 1, NoWordMsg},
    RefusalCase{"WordForAFileWithout", NameDb({"Alpha"}), {"--password=" + Word}, {}, 2,
                "lxport: --password is for a database that has a password; this one has none: "
                "prot.gdb\n" + std::string(UnixUsageText)},
    RefusalCase{"EmptyWord", ProtectGdb(NameDb({"Alpha"}), Word), {"--password="}, {}, 2,
                "lxport: a password is not empty: --password=\n" + std::string(UnixUsageText)},
    RefusalCase{"MistypedOptionHidesItsValue", ProtectGdb(NameDb({"Alpha"}), Word),
                {"--passwd=" + Word}, {}, 2,
                "lxport: unknown option: --passwd=...\n" + std::string(UnixUsageText)},
    RefusalCase{"PasswordRecordShort", WithPasswordRec(PwRecOfLength(16), Word),
                {"--password=" + Word}, {}, 1,
                "lxport: prot.gdb: password record of 16 bytes, not 17" + NotThisScheme},
    RefusalCase{"PasswordRecordLong", WithPasswordRec(PwRecOfLength(32), Word),
                {"--password=" + Word}, {}, 1,
                "lxport: prot.gdb: password record of 32 bytes, not 17" + NotThisScheme},
    RefusalCase{"OtherScheme", WithPasswordRec(MakePasswordRec(Word), "other"),
                {"--password=" + Word}, {}, 1,
                "lxport: prot.gdb: field definition 0 does not unscramble into one" + NotThisScheme},
    RefusalCase{"TwoPasswordRecords",
                BuildGdb(Join(ProtectRecords({MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"})},
                                             Word),
                              {MakeRecord(PasswordRec, 1, Bytes(17, 1))})),
                {"--password=" + Word}, {}, 1,
                "lxport: prot.gdb: 2 password records: the file is damaged\n"}));

// The word matches whatever the case of its ASCII letters, and a word
// given in UTF-8 is the code page 850 word the palmtop stores; a password
// of 17 characters, which fills the record, is one too.
TEST(ProtectedWord, MatchesAsThePalmtopStoresIt)
{
    ScratchDir Dir;
    const std::string Full = "abcdefghijklmnopq";
    const struct {
        Bytes File;
        std::string Given;
    } Cases[] = {
        {ProtectGdb(NameDb({"Alpha"}), Word), "gEHEIM7"},
        {Cp850WordDb(), "Gr\xc3\xb6\xc3\x9f" "e"},
        {Cp850WordDb(), "GR\xc3\xb6\xc3\x9f" "E"},
        {ProtectGdb(NameDb({"Alpha"}), Full), Full},
    };
    for (const auto &c : Cases) {
        WriteFile(Dir / "prot.gdb", c.File);
        RunResult r = RunLxportProcess(Dir, {"--password=" + c.Given, "prot.gdb"});
        EXPECT_EQ(r.Status, 0) << c.Given << ": " << r.Err;
        EXPECT_EQ(r.Out, "\"Alpha\"\n") << c.Given;
    }
    // Code page 850 has no lower-case twin of its letters: only ASCII
    // letters match in either case.
    WriteFile(Dir / "prot.gdb", Cp850WordDb());
    RunResult Upper = RunLxportProcess(Dir, {"--password=GR\xc3\x96\xc3\x9f" "E", "prot.gdb"});
    EXPECT_EQ(Upper.Status, 1);
    EXPECT_EQ(Upper.Err, "lxport: prot.gdb: wrong password\n");
}

// The records of a new file by type and number, each unscrambled with
// the password record's key (the documented stream, from testkit), and
// the password record itself.
std::map<std::pair<int, int>, Bytes> UnscrambledRecordsOf(const Bytes &File, Bytes *pPwRec)
{
    std::map<std::pair<int, int>, Bytes> Recs = RecordsOf(File);
    auto Pw = Recs.find({PasswordRec, 0});
    if (Pw == Recs.end())
        return {};
    *pPwRec = Pw->second;
    Recs.erase(Pw);
    for (auto &Rec : Recs)
        Rec.second = ScrambleRec(Rec.second, *pPwRec);
    return Recs;
}

struct ImportCase {
    const char *pName;
    std::vector<std::string> Options;
    Bytes Source;
    std::string InName;
    std::string Input;
    std::vector<std::string> ReadBack;     // the options the new file is exported with
};

void PrintTo(const ImportCase &c, std::ostream *os)
{
    *os << c.pName;
}

class ProtectedImport : public ::testing::TestWithParam<ImportCase> {};

// An import from a protected database writes a file with the same
// password record whose every record, unscrambled by the documented
// stream, is the record the same import writes from the file without a
// password; it reads back with the word as that file does, and not
// without it.
TEST_P(ProtectedImport, KeepsThePasswordAndScramblesEveryRecord)
{
    const ImportCase &c = GetParam();
    ScratchDir PlainDir, Dir;
    WriteFile(PlainDir / "db.gdb", c.Source);
    Bytes Prot = ProtectGdb(c.Source, Word);
    WriteFile(Dir / "db.gdb", Prot);
    WriteFile(PlainDir / c.InName, c.Input);
    WriteFile(Dir / c.InName, c.Input);
    std::vector<std::string> Plain = c.Options, Given = c.Options;
    Plain.insert(Plain.end(), {"db.gdb", c.InName, "new.gdb"});
    Given.insert(Given.end(), {"--password=" + Word, "db.gdb", c.InName, "new.gdb"});
    RunResult Want = RunLxportProcess(PlainDir, Plain);
    ASSERT_EQ(Want.Status, 0) << Want.Err;
    RunResult Got = RunLxportProcess(Dir, Given);
    ASSERT_EQ(Got.Status, 0) << Got.Err;
    EXPECT_EQ(Got.Out, Want.Out);
    EXPECT_EQ(Got.Err, Want.Err);
    ExpectNoWord(Got, c.pName);

    Bytes NewFile = ReadBytes(Dir / "new.gdb");
    Bytes PwRec;
    std::map<std::pair<int, int>, Bytes> Recs = UnscrambledRecordsOf(NewFile, &PwRec);
    EXPECT_EQ(PwRec, RecordsOf(Prot).at({PasswordRec, 0}));
    EXPECT_EQ(Recs, RecordsOf(ReadBytes(PlainDir / "new.gdb")));
    EXPECT_EQ(std::string(NewFile.begin(), NewFile.end()).find(Word), std::string::npos);

    std::vector<std::string> ReadPlain = c.ReadBack, ReadGiven = c.ReadBack;
    ReadPlain.push_back("new.gdb");
    ReadGiven.insert(ReadGiven.end(), {"--password=" + Word, "new.gdb"});
    RunResult Back = RunLxportProcess(Dir, ReadGiven);
    EXPECT_EQ(Back.Status, 0) << Back.Err;
    EXPECT_EQ(Back.Out, RunLxportProcess(PlainDir, ReadPlain).Out);
    std::vector<std::string> NoWord = c.ReadBack;
    NoWord.push_back("new.gdb");
    EXPECT_EQ(RunLxportProcess(Dir, NoWord).Status, 1);
}

const std::string CsvOfLongRecords = "\"Name\",\"Note\",\"Town\"\n"
                                     "\"" + std::string(280, 'x') + "\",\"" + std::string(700, 'n')
                                     + "\",\"Paris\"\n";

INSTANTIATE_TEST_SUITE_P(Forms, ProtectedImport, ::testing::Values(
    ImportCase{"CommaDelimited", {}, EveryTypeDb(), "new.cdf", ImportIntoLines, {"-s", "-n"}},
    ImportCase{"CommaDelimitedScanned", {}, ScanDb(), "new.cdf", ImportIntoLines, {"-s", "-n"}},
    ImportCase{"CsvReplacing", {"--csv", "--replace"}, LongRecordDb(), "new.csv", CsvOfLongRecords,
               {"--csv"}},
    ImportCase{"CsvAdding", {"--csv"}, LongRecordDb(), "new.csv", CsvOfLongRecords, {"-n"}}));

#ifdef LXPORT_ICAL
const std::string Calendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTART:19930720T090000\r\nDTEND:19930720T100000\r\n"
    "SUMMARY:Dentist\r\nDESCRIPTION:" + std::string(300, 'd') + "\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";
INSTANTIATE_TEST_SUITE_P(Books, ProtectedImport, ::testing::Values(
    ImportCase{"Calendar", {"--ics"}, EveryKindAdb(), "new.ics", Calendar, {"--ics"}},
    ImportCase{"CalendarReplacing", {"--ics", "--replace"}, EveryKindAdb(), "new.ics", Calendar,
               {"--csv"}}));
#endif

// The terminal: lxport run on a pseudo-terminal, its output read from
// the terminal's other side until it ends.
struct TermRun {
    int Status = -1;
    std::string Screen;     // everything the terminal showed
    bool EchoAfter = false; // the terminal's echo once the program ended
};

// Reads from Fd what comes within Ms milliseconds, or until Until shows
// up in *pScreen; false when the terminal has closed.
bool ReadTerminal(int Fd, std::string *pScreen, const std::string &Until, int Ms)
{
    for (int Waited = 0; Waited < Ms; Waited += 20) {
        if (!Until.empty() && pScreen->find(Until) != std::string::npos)
            return true;
        struct pollfd Poll = {Fd, POLLIN, 0};
        if (poll(&Poll, 1, 20) <= 0)
            continue;
        char Buf[4096];
        ssize_t Got = read(Fd, Buf, sizeof Buf);
        if (Got <= 0)
            return false;
        pScreen->append(Buf, size_t(Got));
    }
    return true;
}

// Runs lxport with Args in Dir on a new pseudo-terminal, waits for the
// prompt and types Typed (with nothing to type, waits for nothing).
TermRun RunOnTerminal(const ScratchDir &Dir, const std::vector<std::string> &Args,
                      const std::string &Typed)
{
    TermRun Run;
    int Master;
    fflush(nullptr);
    pid_t Pid = forkpty(&Master, nullptr, nullptr, nullptr);
    if (Pid < 0)
        return Run;
    if (Pid == 0) {
        if (chdir(Dir.Path.c_str()) != 0)
            _exit(126);
        unsetenv("LXPORT_PASSWORD");
        std::vector<char *> Argv;
        const char *pWrapper = getenv("LXTEST_WRAPPER");
        if (pWrapper && *pWrapper)
            Argv.push_back(const_cast<char *>(pWrapper));
        Argv.push_back(const_cast<char *>(LXPORT_BIN));
        for (const std::string &a : Args)
            Argv.push_back(const_cast<char *>(a.c_str()));
        Argv.push_back(nullptr);
        execv(Argv[0], Argv.data());
        _exit(127);
    }
    if (!Typed.empty()) {
        ReadTerminal(Master, &Run.Screen, "Password for prot.gdb: ", 10000);
        if (write(Master, Typed.data(), Typed.size()) != ssize_t(Typed.size()))
            kill(Pid, SIGKILL);
    }
    while (ReadTerminal(Master, &Run.Screen, "", 200)) {
        if (waitpid(Pid, &Run.Status, WNOHANG) == Pid) {
            ReadTerminal(Master, &Run.Screen, "", 100);
            break;
        }
    }
    if (Run.Status == -1)
        waitpid(Pid, &Run.Status, 0);
    struct termios Mode;
    Run.EchoAfter = tcgetattr(Master, &Mode) == 0 && (Mode.c_lflag & ECHO);
    close(Master);
    return Run;
}

// On a terminal lxport asks for the word without showing what is typed,
// takes it, and leaves the terminal's echo on, also when the prompt is
// ended with Ctrl-C.
TEST(ProtectedTerminal, AsksWithoutEcho)
{
    ScratchDir Dir;
    WriteFile(Dir / "prot.gdb", ProtectGdb(NameDb({"Alpha"}), Word));
    TermRun Right = RunOnTerminal(Dir, {"-x", "prot.gdb"}, Word + "\n");
    ASSERT_TRUE(WIFEXITED(Right.Status)) << Right.Screen;
    EXPECT_EQ(WEXITSTATUS(Right.Status), 0) << Right.Screen;
    // The terminal turns the line ends into CR LF.
    EXPECT_EQ(Right.Screen, "Password for prot.gdb: \r\n\"Alpha\"\r\n");
    EXPECT_TRUE(Right.EchoAfter);

    TermRun Wrong = RunOnTerminal(Dir, {"-x", "prot.gdb"}, "falsch\n");
    ASSERT_TRUE(WIFEXITED(Wrong.Status)) << Wrong.Screen;
    EXPECT_EQ(WEXITSTATUS(Wrong.Status), 1);
    EXPECT_EQ(Wrong.Screen, "Password for prot.gdb: \r\nlxport: prot.gdb: wrong password\r\n");
    EXPECT_TRUE(Wrong.EchoAfter);

    TermRun Interrupted = RunOnTerminal(Dir, {"-x", "prot.gdb"}, "Geh\x03");
    ASSERT_TRUE(WIFSIGNALED(Interrupted.Status)) << Interrupted.Screen;
    EXPECT_EQ(WTERMSIG(Interrupted.Status), SIGINT);
    EXPECT_EQ(Interrupted.Screen.find("Geh"), std::string::npos) << Interrupted.Screen;
    EXPECT_TRUE(Interrupted.EchoAfter);

    // A file without a password asks for nothing; the old form never asks.
    WriteFile(Dir / "plain.gdb", NameDb({"Alpha"}));
    TermRun Plain = RunOnTerminal(Dir, {"-x", "plain.gdb"}, "");
    EXPECT_EQ(Plain.Screen, "\"Alpha\"\r\n");
    TermRun Old = RunOnTerminal(Dir, {"prot.gdb/x"}, "");
    EXPECT_EQ(Old.Screen, "Fatal error: database is password protected\r\n");
}

}  // namespace
