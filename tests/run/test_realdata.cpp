// End-to-end: the files the palmtop's own applications wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lxtest.h"

namespace {

// Only the folder is looked for. If it exists but lacks one of the files, the test for that file
// still runs.
bool HaveRealData()
{
    struct stat St;
    return stat(REALDATA_DIR, &St) == 0;
}

// Letters are joined to the name, so "TEST.GDB" and "/s/n" reach lxport as the single argument
// TEST.GDB/s/n, and empty letters leave the bare name. The run works on a copy in a scratch
// folder, not on the original.
RunResult RunOnReal(const std::string &Name, const std::string &Letters)
{
    ScratchDir Dir;
    WriteFile(Dir / Name, ReadBytes(std::string(REALDATA_DIR) + "/" + Name));
    return RunLxportProcess(Dir, {Name + Letters});
}

// Counts the lines that begin with Prefix; in the loop At stands at the start of a line. "D a\nN
// b\nD c" with "D " gives 2. A newline at the end of Text moves At to its size, which ends the
// loop without looking at an empty last line.
size_t CountLines(const std::string &Text, const std::string &Prefix)
{
    size_t n = 0;
    for (size_t At = 0; At < Text.size(); At = Text.find('\n', At) + 1) {
        if (Text.compare(At, Prefix.size(), Prefix) == 0)
            n++;
        // Without this break npos + 1 would wrap to 0 and the scan would begin again at the first
        // line, without end.
        if (Text.find('\n', At) == std::string::npos)
            break;
    }
    return n;
}

class RealData : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveRealData())
            GTEST_SKIP() << "no " << REALDATA_DIR;
    }
};

TEST_F(RealData, GermanDatabaseShowsEveryFieldAndItsNote)
{
    RunResult r = RunOnReal("TEST.GDB", "/s/n");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    // The two radio buttons share field 4 and offset 6 and differ only in Value, so ten numbered
    // rows give nine values, and the single "1" stands for Opt1. The note's column in the D line
    // is empty; its text follows on the N line.
    EXPECT_EQ(r.Out,
              "Fld Name                 Type      Off Reserved     Flags\n"
              "  1 Text                 string      0              Relative\n"
              "  2 Category             category    2 CatRec=0     Relative\n"
              "  3 Number               number      4              Relative\n"
              "\n"
              "    Group                group\n"
              "  4 Opt1                 radio       6 Value=1    \n"
              "  4 Opt2                 radio       6 Value=2    \n"
              "\n"
              "  5 Sel1                 wordbool    8 Mask=0x0001 \n"
              "  6 Sel2                 wordbool   10 Mask=0x0001 \n"
              "  7 Date                 date       12             \n"
              "  8 Time                 time       15             \n"
              "  9 Note                 note       17             \n"
              "\n"
              "Categories:\n"
              "  C1\n"
              "D \"Text\",\"C1\",\"4711\",\"1\",\"F\",\"T\",\"06/28/98\",\"21:51\",\"\"\n"
              "N This note contains no information\n");
}

TEST_F(RealData, EmptyNoteFileHasStructureAndNoRecords)
{
    RunResult r = RunOnReal("LEER.NDB", "/s/x");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out,
              "Fld Name                 Type      Off Reserved     Flags\n"
              "  1 &Titel               string      0              Relative\n"
              "  2 &Notiz               note        2             \n"
              "  3 &Kategorie           category    4 CatRec=0     Relative\n"
              "\n"
              "Categories:\n"
              "  FTP\n");
}

TEST_F(RealData, SampleWithDeletedSlotsExportsAllRecords)
{
    RunResult r = RunOnReal("RADIO.GDB", "/s");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out,
              "Fld Name                 Type      Off Reserved     Flags\n"
              "  1 name                 string      0              Relative\n"
              "\n"
              "Categories:\n");
    r = RunOnReal("RADIO.GDB", "");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(CountLines(r.Out, "\""), 26u);
    EXPECT_EQ(r.Out.rfind("\"Alpha\"\n\"Bravo\"\n", 0), 0u);
    // 17 is the length of the two last lines with quotes and newlines, 9 for Yankee and 8 for
    // Zebra. Together with the count of 26 this pins both ends of the export.
    EXPECT_EQ(r.Out.substr(r.Out.size() - 17), "\"Yankee\"\n\"Zebra\"\n");
}

TEST_F(RealData, MessagesExportWithTheirNotes)
{
    RunResult r = RunOnReal("SMS.SDB", "/n");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(CountLines(r.Out, "D "), 4u);
    // An empty line inside a note still gets its "N " prefix.
    EXPECT_EQ(r.Out.rfind(
              "D \"+49 172 7226 399\",\"\",\"03:23\",\"01/01/80\",\"F\",\"F\"\nN Gilles,\nN \nN Greetings", 0), 0u);
    EXPECT_EQ(r.Out.find('\r'), std::string::npos);
}

TEST_F(RealData, AppointmentBookIsRefused)
{
    RunResult r = RunOnReal("APPT.ADB", "/s");
    EXPECT_EQ(r.Status, 255);
    // Nothing may be printed before the refusal, not even the heading of the report.
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, FatalText("fixed string field"));
}

// The same file with its lookup table cut off and LookupSeek 0 gives the
// same report and export through the scan.
TEST_F(RealData, ScanAgreesWithTheFilesOwnTable)
{
    for (const char *pName : {"TEST.GDB", "LEER.NDB", "RADIO.GDB", "SMS.SDB"}) {
        Bytes File = ReadBytes(std::string(REALDATA_DIR) + "/" + pName);
        ScratchDir Dir;
        WriteFile(Dir / "table.gdb", File);
        WriteFile(Dir / "scan.gdb", WithoutLookup(File));
        RunResult Table = RunLxportProcess(Dir, {"table.gdb/s/n"});
        RunResult Scan = RunLxportProcess(Dir, {"scan.gdb/s/n"});
        // Both statuses are checked because two runs that fail alike would also have equal output.
        EXPECT_EQ(Table.Status, 0) << pName;
        EXPECT_EQ(Scan.Status, 0) << pName;
        EXPECT_EQ(Scan.Out, Table.Out) << pName;
    }
}

} // namespace
