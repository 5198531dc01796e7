// End-to-end: every input that ever made a program crash, hang, trip a
// sanitizer or fail a fuzz target's check, run again the way its fuzz
// target ran it, with the outcome it must have.  The inputs lie under
// tests/crashes/, one folder per target: gdb/ database files, import/
// comma-delimited files and calendars, memosplit/ notes listings.
#include <gtest/gtest.h>

#include "adbbuild.h"
#include "fixtures.h"
#include "lxtest.h"

namespace {

// How the fuzz targets run an input.
enum RunKind {
    Report,      // gdb/: lxport in.gdb/s/n
    ImportInto,  // gdb/: lxport in.gdb in.cdf out.gdb, with ImportIntoLines
    ImportFrom,  // import/: lxport src.gdb in.cdf out.gdb, with EveryTypeDb
    CalendarInto,    // import/: lxport --ics --timezone=UTC book.adb in.cdf cal.adb,
                     // with EveryKindAdb
    Split        // memosplit/: memosplit in.txt list.mdf
};

struct CrashCase {
    const char *pFile;       // under tests/crashes/
    RunKind Kind;
    int Status;
    std::string Err;
};

void PrintTo(const CrashCase &c, std::ostream *os)
{
    *os << c.pFile;
}

const CrashCase Cases[] = {
    // The source's type-first table counts fewer data records than none:
    // the new records were numbered below zero, which no scan accepts.
    {"gdb/data-numbers-below-zero.gdb", ImportInto, 255,
     FatalText("new database too large for lookup table in record 1")},
    // A text field's slot on the first of two note fields: the import
    // wrote a record of two notes, which the new file's export refused.
    {"gdb/note-slot-overlapped.gdb", ImportInto, 255,
     FatalText("field \"S\" overlaps the note field \"N1\" in record 1")},
#ifdef LXPORT_ICAL
    // A component of a name libical does not know: its kind has no name.
    {"import/calendar-component-of-another-name.ics", CalendarInto, 0,
     "lxport: in.cdf: warning: item #1 (without UID): the whole component of another name left out\n"
     "lxport: in.cdf: warning: item a: time zone \"Plus0530\", which names no known zone, left out\n"
     "lxport: in.cdf: warning: item a: RRULE FREQ=MONTHLY;COUNT=5;BYDAY=FR (and its EXDATEs) left out\n"
     "lxport: in.cdf: warning: item b: what libical cannot read (Invalid VALUE type for property DTSTART: "
     "VALUE=DAT,) left out\n"
     "lxport: in.cdf: warning: item c: what libical cannot read (Got a data line, but could not find a "
     "property name or component begin tag: D\"E;VALUE=DATE:20240310) left out\n"},
#else
    {"import/calendar-component-of-another-name.ics", CalendarInto, 1,
     "lxport: this lxport was built without libical: it cannot read iCalendar\n"},
#endif
};

// Lays out the input and the files beside it as the target did, and runs
// the program; *pInName is the input's name in Dir.
RunResult Replay(const ScratchDir &Dir, const CrashCase &c, const Bytes &Input,
                 std::string *pInName)
{
    switch (c.Kind) {
    case Report:
        *pInName = "in.gdb";
        WriteFile(Dir / *pInName, Input);
        return RunLxportProcess(Dir, {"in.gdb/s/n"});
    case ImportInto:
        *pInName = "in.gdb";
        WriteFile(Dir / *pInName, Input);
        WriteFile(Dir / "in.cdf", ImportIntoLines);
        return RunLxportProcess(Dir, {"in.gdb", "in.cdf", "out.gdb"});
    case ImportFrom:
        *pInName = "in.cdf";
        WriteFile(Dir / *pInName, Input);
        WriteFile(Dir / "src.gdb", EveryTypeDb());
        return RunLxportProcess(Dir, {"src.gdb", "in.cdf", "out.gdb"});
    case CalendarInto:
        *pInName = "in.cdf";
        WriteFile(Dir / *pInName, Input);
        WriteFile(Dir / "book.adb", EveryKindAdb());
        return RunLxportProcess(Dir, {"--ics", "--timezone=UTC", "book.adb", "in.cdf", "cal.adb"});
    case Split:
        *pInName = "in.txt";
        WriteFile(Dir / *pInName, Input);
        return RunProgram({MEMOSPLIT_BIN, "in.txt", "list.mdf"}, Dir.Path);
    }
    throw std::logic_error("unknown run kind");
}

class Crash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(Crash, EndsWithItsOutcome)
{
    const CrashCase &c = GetParam();
    Bytes Input = ReadBytes(std::string(CRASHES_DIR) + "/" + c.pFile);
    ScratchDir Dir;
    std::string InName;
    RunResult r = Replay(Dir, c, Input, &InName);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_TRUE(ReadBytes(Dir / InName) == Input) << "the input was changed";
    if (c.Kind == ImportFrom) {
        EXPECT_TRUE(ReadBytes(Dir / "src.gdb") == EveryTypeDb()) << "the source was changed";
        if (r.Status == 0) {
            RunResult Again = RunLxportProcess(Dir, {"out.gdb/s/n"});
            EXPECT_EQ(Again.Status, 0);
            EXPECT_EQ(Again.Err, "");
        }
    }
    if (c.Kind == CalendarInto && r.Status == 0) {
        EXPECT_EQ(RunLxportProcess(Dir, {"--ics", "cal.adb"}).Status, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, Crash, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<CrashCase> &i) {
                             std::string Name = i.param.pFile;
                             for (char &ch : Name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return Name + "_" + std::to_string(i.index);
                         });

TEST(CrashCorpus, EveryInputIsReplayed)
{
    for (const char *pTarget : {"gdb", "import", "memosplit"}) {
        for (const std::string &Name : ListDir(std::string(CRASHES_DIR) + "/" + pTarget)) {
            std::string File = std::string(pTarget) + "/" + Name;
            bool Found = false;
            for (const CrashCase &c : Cases)
                Found = Found || File == c.pFile;
            EXPECT_TRUE(Found) << File << " has no expected outcome";
        }
    }
}

} // namespace
