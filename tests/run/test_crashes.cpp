// End-to-end: every input that ever made a program crash, hang, trip a
// sanitizer or fail a fuzz target's check, or that shows an edge one of
// the targets' runs reaches, run again the way its fuzz target ran it,
// with the outcome it must have.  The inputs lie under tests/crashes/,
// one folder per target: gdb/ database files, import/ comma-delimited
// files, spreadsheet CSV, workbooks and calendars, memosplit/ notes
// listings, xlsx/ workbooks.  tests/crashes/README says how to add one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sys/stat.h>

#include "adbbuild.h"
#include "fixtures.h"
#include "lxtest.h"
#include "phonebook.h"

namespace {

// The runs the fuzz targets make, one kind for each.  A run of lxport
// that completes a new file is followed, as in its target, by the runs
// that read the new file back.
enum RunKind {
    Report,          // gdb/: lxport in.gdb/s/n
    ImportInto,      // gdb/: lxport in.gdb in.cdf out.gdb, with ImportIntoLines
    IcsExport,       // gdb/: lxport --ics in.gdb
    CsvExport,       // gdb/: lxport --csv in.gdb
    ImportFrom,      // import/: lxport src.gdb in.cdf out.gdb, with EveryTypeDb
    CsvReplace,      // import/: lxport --csv --replace src.gdb in.cdf csv.gdb, with EveryTypeDb
    XlsxReplace,     // import/: lxport --xlsx --replace src.gdb in.cdf wb.gdb, with EveryTypeDb
    CalendarInto,    // import/: lxport --ics --timezone=UTC book.adb in.cdf cal.adb,
                     // with EveryKindAdb
    VcfReplace,      // import/: lxport --vcf --replace PHONE.PDB in.cdf vcf.pdb,
                     // with SamplePhoneBook(PhoneBookEnglish)
    VcfMerge,        // import/: lxport --vcf PHONE.PDB in.cdf vcf.pdb, the same
    Split,           // memosplit/: memosplit in.txt list.mdf
    UnixSplit,       // memosplit/: memosplit -q -C unix in.txt list.mdf, after Split
    XlsxImport       // xlsx/: lxport --xlsx --replace src.gdb in.xlsx wb.gdb, with EveryTypeDb
};

// What a kind runs: the target's folder, the input's name, the files beside it, the
// arguments after the program's name, the new file a completed run
// writes (empty: none), and the runs on that file its target requires to
// end with status 0.
struct KindRun {
    std::string Target;
    std::string InName;
    std::map<std::string, Bytes> Beside;
    std::vector<std::string> Args;
    std::string OutName;
    std::vector<std::vector<std::string>> ReadBacks;
};

KindRun GetKindRun(RunKind Kind)
{
    const Bytes Lines(ImportIntoLines.begin(), ImportIntoLines.end());
    switch (Kind) {
    case Report:
        return {"gdb", "in.gdb", {}, {"in.gdb/s/n"}, "", {}};
    case ImportInto:
        return {"gdb", "in.gdb", {{"in.cdf", Lines}}, {"in.gdb", "in.cdf", "out.gdb"}, "out.gdb",
                {{"out.gdb/s/n"}, {"out.gdb"}}};
    case IcsExport:
        return {"gdb", "in.gdb", {}, {"--ics", "in.gdb"}, "", {}};
    case CsvExport:
        return {"gdb", "in.gdb", {}, {"--csv", "in.gdb"}, "", {}};
    case ImportFrom:
        return {"import", "in.cdf", {{"src.gdb", EveryTypeDb()}}, {"src.gdb", "in.cdf", "out.gdb"},
                "out.gdb", {{"out.gdb/s/n"}, {"out.gdb"}}};
    case CsvReplace:
        return {"import", "in.cdf", {{"src.gdb", EveryTypeDb()}},
                {"--csv", "--replace", "src.gdb", "in.cdf", "csv.gdb"}, "csv.gdb",
                {{"-sn", "csv.gdb"}, {"--csv", "csv.gdb"}}};
    case XlsxReplace:
        return {"import", "in.cdf", {{"src.gdb", EveryTypeDb()}},
                {"--xlsx", "--replace", "src.gdb", "in.cdf", "wb.gdb"}, "wb.gdb",
                {{"-sn", "wb.gdb"}, {"--csv", "wb.gdb"}}};
    case CalendarInto:
        return {"import", "in.cdf", {{"book.adb", EveryKindAdb()}},
                {"--ics", "--timezone=UTC", "book.adb", "in.cdf", "cal.adb"}, "cal.adb",
                {{"--ics", "cal.adb"}}};
    case VcfReplace:
    case VcfMerge: {
        std::vector<std::string> Args = {"--vcf", "PHONE.PDB", "in.cdf", "vcf.pdb"};
        if (Kind == VcfReplace)
            Args.insert(Args.begin() + 1, "--replace");
        return {"import", "in.cdf", {{"PHONE.PDB", SamplePhoneBook(PhoneBookEnglish)}}, Args,
                "vcf.pdb", {{"-sn", "vcf.pdb"}, {"--vcf", "vcf.pdb"}}};
    }
    case Split:
        return {"memosplit", "in.txt", {}, {"in.txt", "list.mdf"}, "", {}};
    case UnixSplit:
        return {"memosplit", "in.txt", {}, {"-q", "-C", "unix", "in.txt", "list.mdf"}, "", {}};
    case XlsxImport:
        return {"xlsx", "in.xlsx", {{"src.gdb", EveryTypeDb()}},
                {"--xlsx", "--replace", "src.gdb", "in.xlsx", "wb.gdb"}, "wb.gdb",
                {{"-sn", "wb.gdb"}, {"--csv", "wb.gdb"}}};
    }
    throw std::logic_error("unknown run kind");
}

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
    // A book whose appointment repeats by a type the palmtop has no rule
    // for: the calendar keeps it and says so, the CSV export has nothing
    // to say, and the old form refuses the book as a database.
    {"gdb/book-repeat-of-unknown-type.adb", IcsExport, 0,
     "lxport: in.gdb: warning: appointment record 8: repeat type 0xFF kept in X-HP100LX-REPEAT, "
     "without an RRULE\n"},
    {"gdb/book-repeat-of-unknown-type.adb", CsvExport, 0, ""},
    {"gdb/book-repeat-of-unknown-type.adb", Report, 255, FatalText("fixed string field")},
    // A book item whose flags name no kind: both forms of a book refuse
    // it, the record's number in the message.
    {"gdb/book-item-of-no-kind.adb", CsvExport, 1,
     "lxport: in.gdb: Bad appointment record 1: flags 0x00 name no single kind\n"},
    {"gdb/book-item-of-no-kind.adb", IcsExport, 1,
     "lxport: in.gdb: Bad appointment record 1: flags 0x00 name no single kind\n"},
    // A book damaged in many places: each form stops at the first fault
    // it meets on its way through the file, the calendar at an item whose
    // number reads below zero.
    {"gdb/book-each-form-meets-its-own-fault.adb", Report, 255, FatalText("fixed string field")},
    {"gdb/book-each-form-meets-its-own-fault.adb", CsvExport, 1,
     "lxport: in.gdb: Read record failed\n"},
    {"gdb/book-each-form-meets-its-own-fault.adb", IcsExport, 1,
     "lxport: in.gdb: Bad appointment record -32672: item length 256 does not fit the record's "
     "39 bytes\n"},
    // A lone tab: the heading of two columns that name no field and no
    // row, which replaces every record by none.
    {"import/csv-heading-of-two-empty-names.csv", CsvReplace, 0, ""},
    // A byte that is no UTF-8 in a value: the line, the column's name
    // and the way out.
    {"import/csv-byte-not-utf8.csv", CsvReplace, 1,
     "lxport: in.cdf:3: Price: bytes that are not UTF-8 (0xFF at byte 1 of the value); a file in "
     "another encoding needs --encoding=cp1252, latin1 or cp850\n"},
#ifdef LXPORT_XLSX
    // A workbook whose part fails its check sum.
    {"import/workbook-part-damaged.xlsx", XlsxReplace, 1,
     "lxport: in.cdf: not a workbook: its part _rels/.rels is damaged\n"},
#else
    {"import/workbook-part-damaged.xlsx", XlsxReplace, 1,
     "lxport: --xlsx: this lxport is built without the workbook form\n"},
#endif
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
    // A vCard cut short inside its photo, whose lines are passed over as
    // they are read: the vCard is named where it begins.
    {"import/vcard-cut-in-its-photo.vcf", VcfReplace, 1,
     "lxport: in.cdf:1: the vCard that begins here has no END:VCARD: the input ends inside it\n"},
    {"import/vcard-cut-in-its-photo.vcf", VcfMerge, 1,
     "lxport: in.cdf:1: the vCard that begins here has no END:VCARD: the input ends inside it\n"},
    // Data lines cut by a line of another letter, a CR before a line
    // feed and a NUL after the last line: the Unix form writes what the
    // old form writes.
    {"memosplit/listing-of-odd-lines.txt", UnixSplit, 0, ""},
};

std::vector<std::string> GetSortedNames(std::vector<std::string> Names)
{
    std::sort(Names.begin(), Names.end());
    return Names;
}

// The files memosplit's old form wrote in Dir are those the Unix form
// wrote in Dir/unix, byte for byte.
void ExpectSameSplit(const ScratchDir &Dir)
{
    std::vector<std::string> Old;
    for (const std::string &Name : ListDir(Dir.Path))
        if (Name != "in.txt" && Name != "unix")
            Old.push_back(Name);
    ASSERT_EQ(ListDir(Dir / "unix"), Old);
    for (const std::string &Name : Old)
        EXPECT_TRUE(ReadBytes(Dir / ("unix/" + Name)) == ReadBytes(Dir / Name)) << Name;
}

class Crash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(Crash, EndsWithItsOutcome)
{
    const CrashCase &c = GetParam();
    const Bytes Input = ReadBytes(std::string(CRASHES_DIR) + "/" + c.pFile);
    const KindRun Run = GetKindRun(c.Kind);
    ASSERT_EQ(std::string(c.pFile).rfind(Run.Target + "/", 0), 0u)
        << "an input of another target than the run's";
    ScratchDir Dir;
    WriteFile(Dir / Run.InName, Input);
    std::vector<std::string> Laid = {Run.InName};
    for (const auto &File : Run.Beside) {
        WriteFile(Dir / File.first, File.second);
        Laid.push_back(File.first);
    }

    RunResult r;
    if (c.Kind == Split || c.Kind == UnixSplit) {
        std::vector<std::string> Argv = {MEMOSPLIT_BIN};
        if (c.Kind == UnixSplit) {
            ASSERT_EQ(RunProgram({MEMOSPLIT_BIN, "in.txt", "list.mdf"}, Dir.Path).Status, 0);
            ASSERT_EQ(mkdir((Dir / "unix").c_str(), 0755), 0);
        }
        Argv.insert(Argv.end(), Run.Args.begin(), Run.Args.end());
        r = RunProgram(Argv, Dir.Path);
    } else {
        r = RunLxportProcess(Dir, Run.Args);
    }
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_TRUE(ReadBytes(Dir / Run.InName) == Input) << "the input was changed";
    for (const auto &File : Run.Beside)
        EXPECT_TRUE(ReadBytes(Dir / File.first) == File.second) << File.first << " was changed";

    if (c.Kind == UnixSplit && r.Status == 0)
        ExpectSameSplit(Dir);
    if (c.Kind == Split || c.Kind == UnixSplit)
        return;
    // A run writes its new file whole, or leaves nothing behind.
    std::vector<std::string> Want = Laid;
    if (r.Status == 0 && !Run.OutName.empty())
        Want.push_back(Run.OutName);
    EXPECT_EQ(ListDir(Dir.Path), GetSortedNames(Want));
    if (r.Status != 0 || Run.OutName.empty())
        return;
    for (const std::vector<std::string> &Args : Run.ReadBacks) {
        RunResult Again = RunLxportProcess(Dir, Args);
        EXPECT_EQ(Again.Status, 0) << "reading back with " << Args.front() << ": " << Again.Err;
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
    for (const char *pTarget : {"gdb", "import", "memosplit", "xlsx"}) {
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
