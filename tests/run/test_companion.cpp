// End-to-end: lxport hands the workbook form and the calendar import to
// lxport-forms, found beside it or in its installation's libexec folder.
// Each row lays out the programs in a folder of their own, as a user may
// find them, and runs lxport from there; where the hand-over works the
// bytes are lxport-forms' own, where it cannot the run says the form is
// missing and writes nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include "adbbuild.h"
#include "lxtest.h"
#ifdef LXPORT_XLSX
#include "xlsxbuild.h"
#endif

namespace {

#ifdef LXPORT_FORMS_BIN
// The programs' places in a folder.
enum Layout {
    Alone,        // lxport without lxport-forms
    Beside,       // both in one folder, as the build leaves them
    Installed,    // bin/lxport and its libexec folder's lxport-forms
    Linked,       // a link to the build's lxport, in another folder
};

// Copies the program From to To, runnable.
void CopyProgram(const std::string &From, const std::string &To)
{
    WriteFile(To, ReadBytes(From));
    ASSERT_EQ(chmod(To.c_str(), 0755), 0) << To;
}

// Lays out the programs under Dir/progs; returns lxport's path there.
std::string LayOut(const ScratchDir &Dir, Layout Place)
{
    std::string Progs = Dir / "progs";
    mkdir(Progs.c_str(), 0755);
    switch (Place) {
    case Alone:
        CopyProgram(LXPORT_BIN, Progs + "/lxport");
        return Progs + "/lxport";
    case Beside:
        CopyProgram(LXPORT_BIN, Progs + "/lxport");
        CopyProgram(LXPORT_FORMS_BIN, Progs + "/lxport-forms");
        return Progs + "/lxport";
    case Installed: {
        std::string Bin = Progs + "/bin";
        std::string Forms = Bin + "/" LXPORT_FORMS_DIR;
        EXPECT_EQ(system(("mkdir -p '" + Bin + "' '" + Forms + "'").c_str()), 0);
        CopyProgram(LXPORT_BIN, Bin + "/lxport");
        CopyProgram(LXPORT_FORMS_BIN, Forms + "/lxport-forms");
        return Bin + "/lxport";
    }
    case Linked:
        EXPECT_EQ(symlink(LXPORT_BIN, (Progs + "/lxport").c_str()), 0);
        return Progs + "/lxport";
    }
    return "";
}

struct FormCase {
    const char *Name;
    std::vector<std::string> Args;   // after the program; standard input is in.data
    bool IsBook;                     // the database is an appointment book
    bool NeedsIcal;
    bool InIsWorkbook;               // in.data a workbook of the database, else a calendar
};

void PrintTo(const FormCase &c, std::ostream *pOut)
{
    *pOut << c.Name;
}

const std::string Calendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:a\r\n"
    "DTSTART;VALUE=DATE:20240310\r\nSUMMARY:Fair\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// A workbook the build's lxport-forms writes of Db.
std::string WorkbookOf(const Bytes &Db)
{
    ScratchDir Dir;
    WriteFile(Dir / "in.gdb", Db);
    RunResult r = RunProgram({LXPORT_FORMS_BIN, "--xlsx", "in.gdb"}, Dir.Path);
    EXPECT_EQ(r.Status, 0) << r.Err;
    return r.Out;
}

const FormCase FormCases[] = {
    {"WorkbookExport", {"--xlsx", "in.gdb"}, false, false, false},
    {"WorkbookImportFromStdin", {"--xlsx", "--replace", "in.gdb", "-", "out.gdb"}, false, false,
     true},
    {"CalendarImport", {"--ics", "in.gdb", "in.data", "out.gdb"}, true, true, false},
    // What lxport runs itself, with or without its companion.
    {"CsvExport", {"--csv", "in.gdb"}, false, false, false},
    {"OldForm", {"in.gdb/s/n"}, false, false, false},
};

// A workbook's parts, each name and content, but docProps/core.xml,
// which holds the second the workbook was made in.
std::string WorkbookContent(const ScratchDir &Dir, const std::string &Workbook)
{
    std::string Parts;
#ifdef LXPORT_XLSX
    WriteFile(Dir / "got.xlsx", Workbook);
    for (const ZipPart &Part : ReadZip(Dir / "got.xlsx"))
        if (Part.Name != "docProps/core.xml")
            Parts += "--- " + Part.Name + "\n" + Part.Content;
    unlink((Dir / "got.xlsx").c_str());
    EXPECT_NE(Parts.find("--- xl/worksheets/sheet1.xml\n<?xml"), std::string::npos) << Parts;
#else
    (void)Dir, (void)Workbook;
#endif
    return Parts;
}

// What a run in Dir leaves: status, streams and every file but the
// programs; a workbook on standard output by its parts.
struct Outcome {
    RunResult Run;
    std::vector<std::string> Files;
    std::string NewFile;
};

Outcome RunIn(const ScratchDir &Dir, const std::string &Program, const FormCase &c)
{
    WriteFile(Dir / "in.gdb", c.IsBook ? BuildAdb({}) : NameDb({"Ann", "Bo", "Cy"}));
    WriteFile(Dir / "in.data", c.InIsWorkbook ? WorkbookOf(NameDb({"Ann", "Bo"})) : Calendar);
    std::vector<std::string> Argv = {Program};
    Argv.insert(Argv.end(), c.Args.begin(), c.Args.end());
    Outcome o;
    o.Run = RunProgram(Argv, Dir.Path, "", Dir / "in.data");
    if (c.Args[0] == "--xlsx" && !o.Run.Out.empty())
        o.Run.Out = WorkbookContent(Dir, o.Run.Out);
    for (const std::string &Name : ListDir(Dir.Path))
        if (Name != "progs")
            o.Files.push_back(Name);
    if (access((Dir / "out.gdb").c_str(), F_OK) == 0)
        o.NewFile = ReadFile(Dir / "out.gdb");
    return o;
}

bool IsCompanionForm(const FormCase &c)
{
    return c.Args[0] == "--xlsx" || c.Args[0] == "--ics";
}

class Companion : public ::testing::TestWithParam<std::tuple<FormCase, Layout>> {};

TEST_P(Companion, RunsTheFormOrSaysItIsMissing)
{
    const FormCase &c = std::get<0>(GetParam());
    Layout Place = std::get<1>(GetParam());
#ifndef LXPORT_ICAL
    if (c.NeedsIcal)
        GTEST_SKIP() << "lxport was built without libical (libical-dev): it reads no calendar";
#endif
#ifndef LXPORT_XLSX
    if (c.Args[0] == "--xlsx")
        GTEST_SKIP() << "this build has no workbook form: LXPORT_XLSX is off";
#endif
    ScratchDir Want, Dir;
    Outcome Expected = RunIn(Want, LXPORT_FORMS_BIN, c);
    ASSERT_EQ(Expected.Run.Status, 0) << Expected.Run.Err;
    if (Place == Alone && IsCompanionForm(c)) {
        Expected.Run.Status = 1;
        Expected.Run.Out = "";
        std::string Folder = Dir / "progs";
        Expected.Run.Err = "lxport: lxport-forms not found beside lxport in " + Folder
                           + " or in " + Folder + "/" LXPORT_FORMS_DIR "\n";
        Expected.Files = {"in.data", "in.gdb"};
        Expected.NewFile = "";
    }
    Outcome Got = RunIn(Dir, LayOut(Dir, Place), c);
    EXPECT_EQ(Got.Run.Status, Expected.Run.Status);
    EXPECT_EQ(Got.Run.Err, Expected.Run.Err);
    EXPECT_EQ(Got.Run.Out, Expected.Run.Out);
    EXPECT_EQ(Got.Files, Expected.Files);
    EXPECT_EQ(Got.NewFile, Expected.NewFile);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<FormCase, Layout>> &Info)
{
    const char *pPlaces[] = {"Alone", "Beside", "Installed", "Linked"};
    return std::string(std::get<0>(Info.param).Name) + pPlaces[std::get<1>(Info.param)];
}

INSTANTIATE_TEST_SUITE_P(Layouts, Companion,
                         ::testing::Combine(::testing::ValuesIn(FormCases),
                                            ::testing::Values(Alone, Beside, Installed, Linked)),
                         CaseName);

// lxport itself links none of the libraries the forms need: that is what
// spares an ordinary run their loading.
TEST(Companion, LxportLinksNoFormLibrary)
{
    FILE *p = popen("ldd '" LXPORT_BIN "' 2>&1", "r");
    ASSERT_TRUE(p);
    std::string Libs;
    char Buf[512];
    while (fgets(Buf, sizeof Buf, p))
        Libs += Buf;
    pclose(p);
    for (const char *pLib : {"libical", "libicu", "libexpat", "libminizip", "libz."})
        EXPECT_EQ(Libs.find(pLib), std::string::npos) << pLib << " in\n" << Libs;
}
// lxport hands the command line over before it checks the options
// together, so that both programs refuse a wrong one alike.
TEST(Companion, BothProgramsCheckTheZone)
{
#ifndef LXPORT_ICAL
    GTEST_SKIP() << "lxport was built without libical (libical-dev): it reads no calendar";
#endif
    ScratchDir Dir;
    WriteFile(Dir / "in.adb", BuildAdb({}));
    WriteFile(Dir / "in.ics", Calendar);
    for (const char *pProgram : {LXPORT_BIN, LXPORT_FORMS_BIN}) {
        RunResult r = RunProgram({pProgram, "--ics", "--timezone=Nowhere/Zone", "in.adb",
                                  "in.ics", "out.adb"}, Dir.Path);
        EXPECT_EQ(r.Status, 2) << pProgram;
        EXPECT_EQ(r.Err.substr(0, r.Err.find('\n') + 1),
                  "lxport: unknown time zone: Nowhere/Zone\n") << pProgram;
        EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"in.adb", "in.ics"}));
    }
}

// lxport-forms runs only for the lxport of its own version, which
// lxport tells it.
TEST(Companion, RefusesAnotherVersion)
{
    ScratchDir Dir;
    WriteFile(Dir / "in.gdb", NameDb({"Ann"}));
    RunResult r = RunProgram({"/usr/bin/env", "LXPORT_HANDOVER=0.1", LXPORT_FORMS_BIN, "--csv",
                              "in.gdb"}, Dir.Path);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: lxport-forms " LXPORT_VERSION " cannot run for lxport 0.1: install "
                     "both from one build\n");
    EXPECT_EQ(r.Out, "");
}

// Under an address space too small for the forms' libraries the hand-over
// says so in lxport's words, where the loader would end lxport-forms
// with its own; every other form runs as ever.
TEST(Companion, SaysWhenTheLimitIsTooSmallForTheForms)
{
    std::string Why;
    if (!CanLimitAddressSpace(&Why))
        GTEST_SKIP() << Why;
    ScratchDir Dir;
    WriteFile(Dir / "in.gdb", NameDb({"Ann"}));
    RunExtras Limited;
    Limited.AddressSpace = size_t(32) << 20;
    RunResult r = RunProgram({LXPORT_BIN, "--xlsx", "in.gdb"}, Dir.Path, "", Limited);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: the workbook form and the calendar import need 64 MB of address "
                     "space; the limit (ulimit -v) is 32768 KB\n");
    EXPECT_EQ(r.Out, "");
    r = RunProgram({LXPORT_BIN, "--csv", "in.gdb"}, Dir.Path, "", Limited);
    EXPECT_EQ(r.Status, 0) << r.Err;
}
#else
TEST(Companion, NotBuilt)
{
    GTEST_SKIP() << "this build has neither the workbook form nor the calendar reader: lxport "
                    "runs alone";
}
#endif

}  // namespace
