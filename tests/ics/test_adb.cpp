// End-to-end: appointment books in the Unix form, lxport --ics and
// lxport --csv; the iCalendar compared by content (properties in any
// order, folding undone), every physical line checked for its form.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "adbbuild.h"
#include "lxtest.h"

namespace {

const std::string CalendarHead =
    "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//lxport//HP 100LX appointment book//EN\n";

// Walks the string by lead bytes and requires the right number of continuation bytes after each.
// Characters of one to three bytes pass; a four-byte lead is refused, which is enough for texts
// made from code page 850. An empty string passes.
bool IsUtf8(const std::string &s)
{
    for (size_t i = 0; i < s.size();) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        // 0x61 gives 1, 0xC3 gives 2 and 0xE2 gives 3. A continuation byte in lead position, such
        // as a CP850 0x81 that was written out unconverted, matches no pattern and gives 0.
        size_t Len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
        // A character cut by the end of the string fails here: a line ending in 0xC3 would need i
        // + 2 bytes but has i + 1. This is how a fold in the middle of a letter shows up.
        if (Len == 0 || i + Len > s.size())
            return false;
        for (size_t k = 1; k < Len; k++)
            if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += Len;
    }
    return true;
}

// The content lines of the iCalendar text Ics, folding undone.  Every
// physical line must end in CR LF, hold at most 75 octets and be UTF-8 on
// its own (a fold never splits a character).
std::vector<std::string> UnfoldIcs(const std::string &Ics)
{
    std::vector<std::string> Lines;
    size_t At = 0;
    while (At < Ics.size()) {
        // Lines are split at CR LF alone, so a lone LF stays inside Line and is reported by the
        // check for it further down.
        size_t End = Ics.find("\r\n", At);
        if (End == std::string::npos) {
            ADD_FAILURE() << "line without CR LF: " << Ics.substr(At);
            // ADD_FAILURE records the failure but goes on, and without a line end there is no next
            // start to move to, so the loop has to be left here. The lines gathered so far are
            // still returned.
            break;
        }
        std::string Line = Ics.substr(At, End - At);
        // The size is taken without the CR LF, as iCalendar counts its 75 octets. These checks run
        // on the physical line, before joining, because a joined line may rightly be longer.
        EXPECT_LE(Line.size(), 75u) << Line;
        EXPECT_TRUE(IsUtf8(Line)) << Line;
        EXPECT_EQ(Line.find('\n'), std::string::npos) << Line;
        // Exactly one leading space is the fold mark and is dropped; further spaces are content.
        // So "SUMMARY:ab" followed by " cd" becomes "SUMMARY:abcd". A space on the very first line
        // has nothing to continue, and that line is kept as it is.
        if (!Line.empty() && Line[0] == ' ' && !Lines.empty())
            Lines.back() += Line.substr(1);
        else
            Lines.push_back(Line);
        At = End + 2;
    }
    return Lines;
}

// A component as text: its properties sorted, then its components in order.
std::string CanonicalFrom(const std::vector<std::string> &Lines, size_t *pAt)
{
    // The index is shared with the caller and with the recursive calls: it must point at an
    // existing line on entry, and on return it stands just past the component's END line. The
    // first line is taken as the opening one without a check, so a stray line outside a component
    // still ends up in the text and spoils the comparison.
    std::string Begin = Lines[(*pAt)++];
    std::vector<std::string> Props;
    std::string Subs;
    while (*pAt < Lines.size()) {
        const std::string &Line = Lines[*pAt];
        // Any END line closes the current component, whatever name it carries. The line itself is
        // kept in the result, so an END that does not match its BEGIN still makes the texts
        // differ.
        if (Line.compare(0, 4, "END:") == 0) {
            (*pAt)++;
            // Sorting is what makes the order of properties irrelevant. SUMMARY before DTSTART and
            // DTSTART before SUMMARY give the same text, while a repeated property stays twice and
            // is noticed.
            std::sort(Props.begin(), Props.end());
            std::string Text = Begin + "\n";
            for (const std::string &Prop : Props)
                Text += Prop + "\n";
            // Components inside this one follow its properties in their original order, so a
            // VALARM written between two properties of its VEVENT compares equal to one written
            // after them. The order of whole events is still checked.
            return Text + Subs + Line + "\n";
        }
        // The recursive call moves the shared index past the inner END, so an alarm's DESCRIPTION
        // is sorted among the alarm's own properties and not among those of the event.
        if (Line.compare(0, 6, "BEGIN:") == 0)
            Subs += CanonicalFrom(Lines, pAt);
        else
            Props.push_back(Lines[(*pAt)++]);
    }
    // Reached when the lines run out before an END. The marker cannot equal the text of a properly
    // closed component, so a truncated calendar fails the comparison instead of looping or reading
    // past the vector.
    return Begin + " not ended\n";
}

// Goes on until every line is used, so text after END:VCALENDAR is compared as well. Each call
// takes at least one line, which ends the loop; no lines give an empty text.
std::string Canonical(const std::vector<std::string> &Lines)
{
    std::string Text;
    for (size_t At = 0; At < Lines.size();)
        Text += CanonicalFrom(Lines, &At);
    return Text;
}

// Expected text: LF-separated lines.
std::string CanonicalOfLf(const std::string &Text)
{
    // Text must end with a line feed. At the last line a failed search would give npos, and End +
    // 1 would then wrap round to 0 and start the text again.
    std::vector<std::string> Lines;
    for (size_t At = 0; At < Text.size();) {
        size_t End = Text.find('\n', At);
        Lines.push_back(Text.substr(At, End - At));
        At = End + 1;
    }
    return Canonical(Lines);
}

// Each call uses a scratch directory of its own, so files of an earlier run cannot affect the
// result. Command is passed as one argument; tests that need several options or several files call
// RunLxportProcess themselves.
RunResult RunOnBook(const Bytes &Book, const std::string &Command)
{
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", Book);
    return RunLxportProcess(Dir, {Command, "BOOK.ADB"});
}

// One and Nine are declared here because tests above their definitions use them. The default
// description belongs to this declaration of Nine, since C++ does not allow it to be given again
// at the definition.
std::vector<Bytes> One(const ApptImage &Appt);
ApptImage Nine(const std::string &Description = "Nine");

// REALDATA_DIR has to be a string literal, because the path is formed by joining adjacent literals
// at compile time.
bool HaveAppt()
{
    struct stat St;
    return stat(REALDATA_DIR "/APPT.ADB", &St) == 0;
}

// What ADB-FORMAT's section 9 expects of APPT.ADB, and the count of due
// days on each to-do.
const char *const ApptIcs =
    "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//lxport//HP 100LX appointment book//EN\n"
    "BEGIN:VEVENT\nUID:hp100lx-0\nDTSTAMP:19930702T000000Z\nDTSTART:19930702T090000\n"
    "DTEND:19930702T100000\nSUMMARY:Hello there\nX-HP100LX-WEEK-VIEW:TRUE\n"
    "X-HP100LX-MONTH-VIEW:TRUE\nBEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Hello there\n"
    "TRIGGER:-PT5M\nEND:VALARM\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:hp100lx-1\nDTSTAMP:19930702T000000Z\nDTSTART:19930702T170000\n"
    "DTEND:19930702T180000\nSUMMARY:Call Dentist\nDESCRIPTION:113 Jolly lane\n"
    "X-HP100LX-WEEK-VIEW:TRUE\nX-HP100LX-MONTH-VIEW:TRUE\nBEGIN:VALARM\nACTION:DISPLAY\n"
    "DESCRIPTION:Call Dentist\nTRIGGER:-PT5M\nEND:VALARM\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:hp100lx-2\nDTSTAMP:19930702T000000Z\nDTSTART:19930704T161500\n"
    "DTEND:19930704T171500\nSUMMARY:See somebody about something\nLOCATION:Fredville\n"
    "X-HP100LX-WEEK-VIEW:FALSE\nX-HP100LX-MONTH-VIEW:FALSE\nBEGIN:VALARM\nACTION:DISPLAY\n"
    "DESCRIPTION:See somebody about something\nTRIGGER:-PT10M\nEND:VALARM\nEND:VEVENT\n"
    "BEGIN:VTODO\nUID:hp100lx-3\nDTSTAMP:19930702T000000Z\nDTSTART;VALUE=DATE:19930705\n"
    "SUMMARY:Get Horse book\nPRIORITY:1\nSTATUS:NEEDS-ACTION\nX-HP100LX-CARRY-FORWARD:TRUE\n"
    "X-HP100LX-DUE-DAYS:0\nEND:VTODO\n"
    "BEGIN:VTODO\nUID:hp100lx-4\nDTSTAMP:19930702T000000Z\nDTSTART;VALUE=DATE:19930705\n"
    "DUE;VALUE=DATE:19930805\nSUMMARY:Upload Chord Magic\nPRIORITY:2\nSTATUS:NEEDS-ACTION\n"
    "X-HP100LX-CARRY-FORWARD:TRUE\nX-HP100LX-DUE-DAYS:32\nEND:VTODO\n"
    "BEGIN:VTODO\nUID:hp100lx-5\nDTSTAMP:19930702T000000Z\nDTSTART;VALUE=DATE:19930707\n"
    "SUMMARY:No carry over\nPRIORITY:1\nSTATUS:NEEDS-ACTION\nX-HP100LX-CARRY-FORWARD:FALSE\n"
    "X-HP100LX-DUE-DAYS:0\nEND:VTODO\nEND:VCALENDAR\n";

// Shared base of the tests that need the real APPT.ADB, which may be absent. Skipping in SetUp
// keeps the test body from running, so those tests are reported as skipped and not as failed.
class ApptFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveAppt())
            GTEST_SKIP() << "no " << REALDATA_DIR << "/APPT.ADB";
    }
    // Copies the real book into a scratch directory and runs there, so the original is not touched
    // and messages name the plain file name, as they do for built books.
    RunResult RunOnAppt(const std::vector<std::string> &Args)
    {
        ScratchDir Dir;
        WriteFile(Dir / "APPT.ADB", ReadBytes(REALDATA_DIR "/APPT.ADB"));
        return RunLxportProcess(Dir, Args);
    }
};

TEST_F(ApptFile, CalendarHoldsEveryAppointmentAlarmNoteAndToDo)
{
    RunResult r = RunOnAppt({"--ics", "APPT.ADB"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    std::string Want;
    // ApptIcs is written with plain LF for reading, and each one becomes CR LF here. Unlike the
    // tests that use Canonical, this one compares byte for byte, so it also pins the order of
    // properties and the exact folding.
    for (const char *p = ApptIcs; *p; p++)
        Want += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
    EXPECT_EQ(r.Out, Want);
}

TEST_F(ApptFile, CsvHasHeadingAndOneLinePerRecord)
{
    RunResult r = RunOnAppt({"--csv", "APPT.ADB"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    // Every row has all 19 columns, with an empty quoted field where a column does not apply to
    // the kind of item. The stored due count includes the start day: 32 days from 1993-07-05 is 31
    // days later, 1993-08-05, and a count of 0 leaves Due Date empty. Rows end in a plain LF,
    // unlike the iCalendar lines.
    EXPECT_EQ(r.Out,
              "\"Kind\",\"Description\",\"Category\",\"Location\",\"Start Date\",\"Start Time\","
              "\"End Date\",\"End Time\",\"Leadtime\",\"Alarm\",\"Week View\",\"Month View\","
              "\"Priority\",\"Due Date\",\"Completed\",\"Completion Date\",\"Carry Forward\","
              "\"Repeat\",\"Note\"\n"
              "\"Appointment\",\"Hello there\",\"\",\"\",\"1993-07-02\",\"09:00\",\"1993-07-02\","
              "\"10:00\",\"5\",\"T\",\"T\",\"T\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n"
              "\"Appointment\",\"Call Dentist\",\"\",\"\",\"1993-07-02\",\"17:00\",\"1993-07-02\","
              "\"18:00\",\"5\",\"T\",\"T\",\"T\",\"\",\"\",\"\",\"\",\"\",\"\",\"113 Jolly lane\"\n"
              "\"Appointment\",\"See somebody about something\",\"\",\"Fredville\",\"1993-07-04\","
              "\"16:15\",\"1993-07-04\",\"17:15\",\"10\",\"T\",\"F\",\"F\",\"\",\"\",\"\",\"\",\"\","
              "\"\",\"\"\n"
              "\"ToDo\",\"Get Horse book\",\"\",\"\",\"1993-07-05\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
              "\"1\",\"\",\"F\",\"\",\"T\",\"\",\"\"\n"
              "\"ToDo\",\"Upload Chord Magic\",\"\",\"\",\"1993-07-05\",\"\",\"\",\"\",\"\",\"\",\"\","
              "\"\",\"2\",\"1993-08-05\",\"F\",\"\",\"T\",\"\",\"\"\n"
              "\"ToDo\",\"No carry over\",\"\",\"\",\"1993-07-07\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
              "\"1\",\"\",\"F\",\"\",\"F\",\"\",\"\"\n");
}

// The 27 definitions as the generic report shows them: the user types
// of the book have no name there, and the book has no category record.
TEST_F(ApptFile, StructureReportShowsItsDefinitions)
{
    // Rows are numbered from 1 in file order, and the choices of a radio group share one number,
    // here 18. Several definitions use the same offset because appointments and to-dos lay out
    // those bytes differently: 20 holds both the consecutive days and the due date.
    RunResult r = RunOnAppt({"-s", "APPT.ADB"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out,
        "Fld Name                 Type      Off Reserved     Flags\n"
        "  1 Desc&ription         string     27             \n"
        "  2 Start &Date          ?unknown?  15             \n"
        "  3 Start &Time          time       18             \n"
        "  4 End T&ime            time       22             \n"
        "  5 Lo&cation            string      4              Relative\n"
        "  6 #Consecutive Days    ?unknown?  20             \n"
        "  7 Alarm                bytebool   14 Mask=0x0001 \n"
        "  8 &Leadtime            ?unknown?  24             \n"
        "  9 D&ue Date            ?unknown?  20             \n"
        " 10 Completion Date      date       22             \n"
        " 11 &Priority            ?unknown?  18             \n"
        " 12 &Carry Forward       bytebool   14 Mask=0x0004 \n"
        " 13 &Note                note        8             \n"
        " 14 Repeat Status:       ?unknown?  26             \n"
        " 15 Shows in Week View   bytebool   14 Mask=0x0004 \n"
        " 16 Shows in Month View  bytebool   14 Mask=0x0002 \n"
        " 17 Cate&gory            category    2 CatRec=0     Relative\n"
        " 18 None                 radio      26 Value=0    \n"
        " 18 Daily                radio      26 Value=1    \n"
        " 18 Weekly               radio      26 Value=2    \n"
        " 18 Monthly              radio      26 Value=3    \n"
        " 18 Yearly               radio      26 Value=4    \n"
        " 18 Custom               radio      26 Value=5    \n"
        "\n"
        " 19 Event                bytebool   14 Mask=0x0020 \n"
        " 20 Appointment          bytebool   14 Mask=0x0080 \n"
        " 21 ToDo                 bytebool   14 Mask=0x0010 \n"
        " 22 Completed ToDo       bytebool   14 Mask=0x0002 \n");
}

TEST_F(ApptFile, OldFormStillRefusesIt)
{
    // Without an option the old command form runs. Its refusal ends with status 255 and its own
    // wording, whereas the option forms refuse a book with status 1 and a message that names the
    // file.
    RunResult r = RunOnAppt({"APPT.ADB"});
    EXPECT_EQ(r.Status, 255);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, FatalText("fixed string field"));
}

TEST(AdbCommand, OldFormRefusesABuiltBookByteForByte)
{
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", BuildAdb(One(Nine())));
    // Both spellings of the old form, with and without the /s suffix, must stop at the same point
    // with the same text, before anything is written.
    for (const char *pArg : {"BOOK.ADB/s", "BOOK.ADB"}) {
        RunResult r = RunLxportProcess(Dir, {pArg});
        EXPECT_EQ(r.Status, 255) << pArg;
        EXPECT_EQ(r.Out, "") << pArg;
        EXPECT_EQ(r.Err, FatalText("fixed string field")) << pArg;
    }
}

// What a book cannot give, and --ics on a file that is no book: a message
// naming the file, status 1, nothing on standard output and no file made.
struct RefusalCase {
    const char *pName;
    // The arguments after the program name. File names must be among those the test writes, except
    // for an output such as out.adb, which must not appear afterwards.
    std::vector<std::string> Args;
    std::string Err;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it when it prints a
// parameter. Without it a failing case would be shown as a dump of the bytes of the structure.
void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.pName;
}

class BookRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BookRefusal, NamesTheFileAndWritesNothing)
{
    // The same three files are present in every case, so a refusal cannot come from an absent
    // input and the directory listing has one expected value.
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", BuildAdb(One(Nine())));
    WriteFile(Dir / "names.gdb", NameDb({"Smith"}));
    WriteFile(Dir / "new.cdf", std::string("\"Ten\"\n"));
    RunResult r = RunLxportProcess(Dir, GetParam().Args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, GetParam().Err);
    // The exact listing catches an output file that was created, even an empty one, before the
    // refusal.
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"BOOK.ADB", "names.gdb", "new.cdf"}));
}

const std::string NoImport =
    "lxport: BOOK.ADB: an appointment book is imported into from iCalendar only: use --ics\n";
const std::string NoLines =
    "lxport: BOOK.ADB: an appointment book is exported with --ics or --csv, not as "
    "comma-delimited lines\n";

// The import cases give the same message with or without other options, so the book is recognised
// before the form of the import matters. StructureAndExport expects no output although -s alone
// would print a report, which fixes that the refusal comes before the report. The last argument
// turns each case name into a test name, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Refusals, BookRefusal, ::testing::Values(
    RefusalCase{"Import", {"--", "BOOK.ADB", "new.cdf", "out.adb"}, NoImport},
    RefusalCase{"CsvImport", {"--csv", "BOOK.ADB", "new.cdf", "out.adb"}, NoImport},
    RefusalCase{"ImportWithStructure", {"-s", "BOOK.ADB", "new.cdf", "out.adb"}, NoImport},
    RefusalCase{"CommaDelimitedExport", {"-x", "BOOK.ADB"}, NoLines},
    RefusalCase{"NotesListing", {"-n", "BOOK.ADB"}, NoLines},
    RefusalCase{"StructureAndExport", {"-sx", "BOOK.ADB"}, NoLines},
    RefusalCase{"IcsOfNoBook", {"--ics", "names.gdb"},
                "lxport: names.gdb: not an appointment book: --ics reads only .ADB files "
                "(file type '2')\n"}),
    [](const ::testing::TestParamInfo<RefusalCase> &i) { return std::string(i.param.pName); });

// --ics writes one calendar alone, from one book.
TEST(AdbCommand, IcsWithAnotherFormOrOutputIsAUsageError)
{
    // Each pair holds the arguments and the message without its "lxport: " prefix. Conflicting
    // options are tried in both orders because the answer must not depend on which came first. A
    // usage error ends with status 2 and is followed by the usage text.
    const std::vector<std::pair<std::vector<std::string>, std::string>> Cases = {
        {{"--ics", "--csv", "BOOK.ADB"}, "--ics and --csv are two forms of the export: choose one"},
        {{"--csv", "--ics", "BOOK.ADB"}, "--ics and --csv are two forms of the export: choose one"},
        {{"--ics", "-s", "BOOK.ADB"}, "--ics writes the calendar alone: not with -s or -n"},
        {{"-n", "--ics", "BOOK.ADB"}, "--ics writes the calendar alone: not with -s or -n"},
        {{"--ics", "--encoding=utf-8", "BOOK.ADB"}, "--ics writes UTF-8: --encoding does not apply"},
    };
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", BuildAdb(One(Nine())));
    for (const auto &Case : Cases) {
        RunResult r = RunLxportProcess(Dir, Case.first);
        EXPECT_EQ(r.Status, 2) << Case.second;
        EXPECT_EQ(r.Out, "") << Case.second;
        EXPECT_EQ(r.Err, "lxport: " + Case.second + "\n" + UnixUsageText);
    }
    EXPECT_EQ(ListDir(Dir.Path), std::vector<std::string>{"BOOK.ADB"});
}

// -s shows what the old form would if it did not refuse the file: the
// definitions, the fixed Description among them, and the category list.
TEST(AdbCommand, StructureReportOfABook)
{
    ScratchDir Dir;
    // The records start at field 1 because BuildAdb brings the Description definition itself, as
    // the first row of the expected report shows. The report counts from 1, so field 1 here
    // appears as row 2.
    Bytes Book = BuildAdb({MakeFieldDef(1, {FtString, 4, FlagRelative, 0, "Lo&cation"}),
                           MakeFieldDef(2, {FtCategory, 2, FlagRelative, 0, "Cate&gory"}),
                           MakeCategoryRec("Work;Home"), MakeApptRec(0, Nine())});
    WriteFile(Dir / "BOOK.ADB", Book);
    const std::string Report =
        "Fld Name                 Type      Off Reserved     Flags\n"
        "  1 Desc&ription         string     27             \n"
        "  2 Lo&cation            string      4              Relative\n"
        "  3 Cate&gory            category    2 CatRec=0     Relative\n"
        "\nCategories:\n  Work\n  Home\n";
    RunResult r = RunLxportProcess(Dir, {"-s", "BOOK.ADB"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, Report);
    // With -s and an export together, the report must come first and the rest must be exactly the
    // CSV that a run with --csv alone gives, with nothing between the two.
    RunResult WithCsv = RunLxportProcess(Dir, {"-sx", "--csv", "BOOK.ADB"});
    EXPECT_EQ(WithCsv.Status, 0);
    EXPECT_EQ(WithCsv.Out.compare(0, Report.size(), Report), 0) << WithCsv.Out;
    EXPECT_EQ(WithCsv.Out.substr(Report.size()), RunOnBook(Book, "--csv").Out);
}

// One record in a book of its own, numbered 0, and the component it gives.
struct ItemCase {
    const char *pName;
    std::vector<Bytes> Records;
    // The lines between the calendar head and END:VCALENDAR, each ended by LF. Properties may
    // stand in any order within their component, since both sides are brought to canonical form.
    std::string Component;
    std::string Err;
};

void PrintTo(const ItemCase &c, std::ostream *os)
{
    *os << c.pName;
}

class ItemIcs : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemIcs, GivesItsComponent)
{
    // Standard error is compared whole, so a case with an empty Err also proves that the item is
    // exported without a warning.
    RunResult r = RunOnBook(BuildAdb(GetParam().Records), "--ics");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, GetParam().Err);
    EXPECT_EQ(Canonical(UnfoldIcs(r.Out)),
              CanonicalOfLf(CalendarHead + GetParam().Component + "END:VCALENDAR\n"));
}

// The UID is built from the record number, so this fits items numbered 0. The stamp is the day
// found in books made by BuildAdb; a book without an info structure gets a different one, as a
// later test shows.
const std::string Head = "UID:hp100lx-0\nDTSTAMP:19930702T000000Z\n";
const std::string Views = "X-HP100LX-WEEK-VIEW:TRUE\nX-HP100LX-MONTH-VIEW:TRUE\n";
// A Monday, which the weekly and monthly cases rely on. A date is stored as three bytes, the year
// less 1900 and then month and day counted from 0, so this one is 5D 06 04. Three bytes of FF
// stand for no date.
const Bytes Jul5 = AdbDay(1993, 7, 5);

std::vector<Bytes> One(const ApptImage &Appt)
{
    return {MakeApptRec(0, Appt)};
}

// A 09:00 to 10:00 appointment on 1993-07-05 with a 5-minute alarm.
ApptImage Nine(const std::string &Description)
{
    // Times are minutes since midnight: 540 is 09:00 and 600 is 10:00. Many expected texts contain
    // these values and the five-minute alarm, so a change here reaches most of the cases below.
    return Appointment(Description, Jul5, 540, 600, 5);
}

// Middle takes further properties of the event, each line ended by LF. It has to stand before
// BEGIN:VALARM, or the lines would count as properties of the alarm; its place among the event's
// own properties does not matter.
std::string NineEvent(const std::string &Middle)
{
    return "BEGIN:VEVENT\n" + Head + "DTSTART:19930705T090000\nDTEND:19930705T100000\n" +
           Middle + "SUMMARY:Nine\n" + Views +
           "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Nine\nTRIGGER:-PT5M\nEND:VALARM\n"
           "END:VEVENT\n";
}

// Works on a copy and leaves the kind, times and flags as they were. In a block's day byte, bit 0
// is Monday and bit 6 Sunday, and 0x80 marks a choice by weekday: 0x85 is Monday and Wednesday. In
// a monthly block without 0x80 the byte is a day of the month, so 15 is the fifteenth.
ApptImage Repeating(ApptImage Appt, uint8_t Type, const Bytes &Block)
{
    Appt.RepeatType = Type;
    Appt.RepeatBlock = Block;
    return Appt;
}

ApptImage CheckedOff(ApptImage Appt, const Bytes &Date)
{
    SetCheckOff(&Appt, Date);
    return Appt;
}

// A range ending on this day is treated as open, so the rule gets no UNTIL. An end date of FF FF
// FF has the same effect, which the case RangeEndUnsetIsNoEnd checks.
const Bytes NoEnd = AdbDay(2099, 12, 31);
const Bytes Aug31 = AdbDay(1993, 8, 31);

// All-day events have an exclusive DTEND: Fair starts on 12 July with 2 further days, lasts
// through the 14th, and so ends on the 15th. In a monthly block the week bits run from the first
// week up to 0x10 for the last, so 0x84 with 0x10 is BYDAY=-1WE. In a yearly block bit 0 of the
// months is January, so 1 << 6 is July.
INSTANTIATE_TEST_SUITE_P(Kinds, ItemIcs, ::testing::Values(
    ItemCase{"MultiDayEvent", One(AllDayEvent("Fair", AdbDay(1993, 7, 12), 2)),
             "BEGIN:VEVENT\n" + Head + "DTSTART;VALUE=DATE:19930712\nDTEND;VALUE=DATE:19930715\n"
             "SUMMARY:Fair\n" + Views + "END:VEVENT\n", ""},
    ItemCase{"MultiDayAppointmentAlarmOff", One([] {
                 ApptImage s = Appointment("Trip", AdbDay(1993, 7, 10), 480, 1080, 30);
                 // Assigning the flags leaves the appointment bit alone and clears the alarm and
                 // both view bits. With no VALARM to carry it, the 30-minute lead time is expected
                 // in X-HP100LX-LEADTIME.
                 s.Flags = FlAppt;
                 // For an appointment this word counts the days after the start day, so a start on
                 // 10 July gives an end on 12 July, at minute 1080, which is 18:00.
                 s.W20 = 2;
                 return s;
             }()),
             "BEGIN:VEVENT\n" + Head + "DTSTART:19930710T080000\nDTEND:19930712T180000\n"
             "SUMMARY:Trip\nX-HP100LX-WEEK-VIEW:FALSE\nX-HP100LX-MONTH-VIEW:FALSE\n"
             "X-HP100LX-LEADTIME:30\nEND:VEVENT\n", ""},
    ItemCase{"EndAtStartHasNoDtend", One(Appointment("Zero", Jul5, 540, 540, 5)),
             "BEGIN:VEVENT\n" + Head + "DTSTART:19930705T090000\nSUMMARY:Zero\n" + Views +
             "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Zero\nTRIGGER:-PT5M\nEND:VALARM\n"
             "END:VEVENT\n", ""},
    ItemCase{"CheckedOffToDoWithLetterPriority",
             One(CheckedOff(ToDoItem("Pay rent", AdbDay(1993, 7, 1), "A2", 3), AdbDay(1993, 7, 3))),
             "BEGIN:VTODO\n" + Head + "DTSTART;VALUE=DATE:19930701\nDUE;VALUE=DATE:19930703\n"
             "SUMMARY:Pay rent\nPRIORITY:2\nX-HP100LX-PRIORITY:A2\nSTATUS:COMPLETED\n"
             "COMPLETED:19930703T120000Z\nX-HP100LX-CARRY-FORWARD:FALSE\nX-HP100LX-DUE-DAYS:3\n"
             "END:VTODO\n", ""},
    ItemCase{"CheckedOffWithoutDate", One([] {
                 ApptImage s = ToDoItem("Undated", Jul5, "Z", 0);
                 // The done flag is set directly and not through CheckedOff, so the item is
                 // completed but has no completion date: STATUS:COMPLETED is expected without a
                 // COMPLETED line. The priority Z contains no digit, so PRIORITY is left out and
                 // the letter is kept in the extension property.
                 s.Flags |= FlDone | FlCarry;
                 return s;
             }()),
             "BEGIN:VTODO\n" + Head + "DTSTART;VALUE=DATE:19930705\nSUMMARY:Undated\n"
             "X-HP100LX-PRIORITY:Z\nSTATUS:COMPLETED\nX-HP100LX-CARRY-FORWARD:TRUE\n"
             "X-HP100LX-DUE-DAYS:0\nEND:VTODO\n", ""},
    ItemCase{"DailyEveryThreeDays",
             One(Repeating(Nine(), RtDaily, MakeRepeatBlock(3, 0, 0, 0, Jul5, Aug31))),
             NineEvent("RRULE:FREQ=DAILY;INTERVAL=3;UNTIL=19930831T090000\n"), ""},
    ItemCase{"WeeklyWithDeletedOccurrenceAndNote",
             {MakeNoteRec(0, "Agenda:\r\nbudget, plans; \"misc\"\r\n\\end"), [] {
                  // The frequency is 2 and the days are Monday and Wednesday. The weeks of 5 and
                  // 19 July are in the rule, so the deleted Wednesday, 21 July, is a real
                  // occurrence. Its flag byte 1 returns as "=01" in X-HP100LX-EXDATE, because
                  // EXDATE has no place for it.
                  ApptImage s = Repeating(Nine(), RtWeekly,
                                         MakeRepeatBlock(2, 0x85, 0, 0, Jul5, Aug31,
                                                         {{AdbDay(1993, 7, 21), 1}}));
                  // Links the item to note record 0, whose text becomes the DESCRIPTION. Its CR LF
                  // pairs become \n, and commas, semicolons and the backslash are escaped, while
                  // the double quotes stay as they are.
                  s.Note = 0;
                  return MakeApptRec(0, s);
              }()},
             NineEvent("RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;WKST=MO;UNTIL=19930831T090000\n"
                       "EXDATE:19930721T090000\nX-HP100LX-EXDATE:19930721=01\n"
                       "DESCRIPTION:Agenda:\\nbudget\\, plans\\; \"misc\"\\n\\\\end\n"), ""},
    ItemCase{"MonthlyOnTheFifteenthWithoutEnd",
             One(Repeating(Nine(), RtMonthly, MakeRepeatBlock(1, 15, 0, 0, Jul5, NoEnd))),
             NineEvent("RRULE:FREQ=MONTHLY;BYMONTHDAY=15\n"), ""},
    ItemCase{"MonthlyLastWednesday",
             One(Repeating(Nine(), RtMonthly, MakeRepeatBlock(1, 0x84, 0x10, 0, Jul5, NoEnd))),
             NineEvent("RRULE:FREQ=MONTHLY;BYDAY=-1WE\n"), ""},
    ItemCase{"MonthlyFirstAndThirdMondayAndFriday",
             One(Repeating(Nine(), RtMonthly, MakeRepeatBlock(1, 0x91, 0x05, 0, Jul5, NoEnd))),
             NineEvent("RRULE:FREQ=MONTHLY;BYDAY=1MO,1FR,3MO,3FR\n"), ""},
    ItemCase{"YearlyEventWithDeletedYear",
             One(Repeating(AllDayEvent("Fourth", AdbDay(1993, 7, 4), 0), RtYearly,
                           MakeRepeatBlock(1, 4, 0, 1 << 6, AdbDay(1993, 7, 4), NoEnd,
                                           {{AdbDay(1995, 7, 4), 0}}))),
             "BEGIN:VEVENT\n" + Head + "DTSTART;VALUE=DATE:19930704\nDTEND;VALUE=DATE:19930705\n"
             "RRULE:FREQ=YEARLY;BYMONTH=7;BYMONTHDAY=4\nEXDATE;VALUE=DATE:19950704\n"
             "X-HP100LX-EXDATE:19950704=00\nSUMMARY:Fourth\n" + Views + "END:VEVENT\n", ""},
    ItemCase{"StubIsACompletedToDoOfItsOwn", One([] {
                 ApptImage s = CheckedOff(ToDoItem("Report", AdbDay(1993, 7, 12), "3", 0),
                                         AdbDay(1993, 7, 13));
                 // A stub is exported as a single finished to-do. Although it carries a weekly
                 // block, no RRULE is expected; the link to the repeating item it came from is
                 // given by RELATED-TO.
                 s.Flags |= FlStub;
                 s.RepeatType = RtWeekly;
                 s.RepeatBlock = MakeRepeatBlock(1, 0x81, 0, 0, Jul5, Aug31);
                 // HP's layout: the count byte 0, then the previous and next
                 // stub and the spawner, record 3.
                 s.RepeatBlock.insert(s.RepeatBlock.end(), {0xFF, 0xFF, 0xFF, 0xFF, 3, 0});
                 return s;
             }()),
             "BEGIN:VTODO\n" + Head + "DTSTART;VALUE=DATE:19930712\nSUMMARY:Report\nPRIORITY:3\n"
             "STATUS:COMPLETED\nCOMPLETED:19930713T120000Z\nRELATED-TO:hp100lx-3\n"
             "X-HP100LX-CARRY-FORWARD:FALSE\nX-HP100LX-DUE-DAYS:0\nEND:VTODO\n", ""},
    ItemCase{"Cp850LettersAndEscapes", One([] {
                 // The literals are split after some escapes because a \x escape takes every hex
                 // digit that follows: "\x81ber" would read b and e as part of the number. In code
                 // page 850 the bytes 82, 81 and 9C are é, ü and £.
                 ApptImage s = Nine("Caf\x82 \x81" "ber Z\x81rich; \x9C 5");
                 s.Location = "Stra\xE1" "e 1, Gen\x8A" "ve";
                 // A comma does not part categories, so this is one category and its comma is
                 // escaped in the output.
                 s.Category = "Work,Home";
                 return s;
             }()),
             "BEGIN:VEVENT\n" + Head + "DTSTART:19930705T090000\nDTEND:19930705T100000\n"
             "SUMMARY:Caf\u00e9 \u00fcber Z\u00fcrich\\; \u00a3 5\n"
             "LOCATION:Stra\u00dfe 1\\, Gen\u00e8ve\nCATEGORIES:Work\\,Home\n" + Views +
             "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Caf\u00e9 \u00fcber Z\u00fcrich\\; "
             "\u00a3 5\nTRIGGER:-PT5M\nEND:VALARM\nEND:VEVENT\n", ""},
    ItemCase{"NoteNumberWithoutNoteGivesNoDescription", One([] {
                 ApptImage s = Nine();
                 // No note record 7 is in the book. The item must still be exported, without a
                 // DESCRIPTION and without a warning.
                 s.Note = 7;
                 return s;
             }()),
             NineEvent(""), ""},
    ItemCase{"SemicolonsPartCategories", One([] {
                 ApptImage s = Nine();
                 // Semicolons separate the categories, and the empty parts between two of them and
                 // after the last are dropped. A comma inside a part is escaped, while the comma
                 // between parts is the plain iCalendar separator.
                 s.Category = "Work;;Home, garden;";
                 return s;
             }()),
             NineEvent("CATEGORIES:Work,Home\\, garden\n"), ""},
    ItemCase{"RangeEndUnsetIsNoEnd",
             One(Repeating(Nine(), RtDaily, MakeRepeatBlock(1, 0, 0, 0, Jul5, {0xFF, 0xFF, 0xFF}))),
             NineEvent("RRULE:FREQ=DAILY\n"), ""},
    ItemCase{"UndatedOccurrenceIsSteppedOver",
             One(Repeating(Nine(), RtDaily,
                           MakeRepeatBlock(1, 0, 0, 0, Jul5, Aug31,
                                           {{AdbDay(1993, 7, 6), 0}, {{0xFF, 0xFF, 0xFF}, 0},
                                            {AdbDay(1993, 7, 8), 1}}))),
             NineEvent("RRULE:FREQ=DAILY;UNTIL=19930831T090000\nEXDATE:19930706T090000\n"
                       "EXDATE:19930708T090000\nX-HP100LX-EXDATE:19930706=00,19930708=01\n"),
             "lxport: BOOK.ADB: warning: appointment record 0: deleted occurrence 2, dated FF FF FF, left out\n"},
    ItemCase{"EndBeforeStartOnOneDay", One(Appointment("Nine", Jul5, 540, 480, 5)),
             "BEGIN:VEVENT\n" + Head + "DTSTART:19930705T090000\nX-HP100LX-END:08:00\n"
             "SUMMARY:Nine\n" + Views + "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Nine\n"
             "TRIGGER:-PT5M\nEND:VALARM\nEND:VEVENT\n",
             "lxport: BOOK.ADB: warning: appointment record 0: ends at 08:00, before it starts: kept in "
             "X-HP100LX-END\n"},
    ItemCase{"EndBeforeStartOnALaterDayIsItsDtend", One([] {
                 ApptImage s = Nine();
                 s.W20 = 1;
                 // 480 is 08:00, earlier than the start at 09:00. With one day added in the line
                 // before, the end is still later than the start, so it is a normal DTEND and no
                 // warning is expected, unlike the same end time on the start day.
                 s.W22 = 480;
                 return s;
             }()),
             "BEGIN:VEVENT\n" + Head + "DTSTART:19930705T090000\nDTEND:19930706T080000\n"
             "SUMMARY:Nine\n" + Views + "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Nine\n"
             "TRIGGER:-PT5M\nEND:VALARM\nEND:VEVENT\n", ""}),
    [](const ::testing::TestParamInfo<ItemCase> &i) { return std::string(i.param.pName); });

// Every to-do keeps its start day; DUE only when it is later.
struct DueCase {
    const char *pName;
    // Counts days with the start day as day 1, and 0 means no due day. From 5 July, 2 gives 6 July
    // and 32 gives 5 August.
    uint16_t DueN;
    bool Weekly;             // repeats every Monday until 1993-08-31
    std::string Due;         // the DUE line, or none
};

void PrintTo(const DueCase &c, std::ostream *os)
{
    *os << c.pName;
}

class DueDays : public ::testing::TestWithParam<DueCase> {};

TEST_P(DueDays, KeepTheStartAndTheStoredCount)
{
    const DueCase &c = GetParam();
    ApptImage s = ToDoItem("Report", Jul5, "3", c.DueN);
    // The block's end has no time of day in the expected rule, UNTIL=19930831, because a to-do
    // starts on a date and not at a time. Appointments get UNTIL with their start time instead.
    if (c.Weekly)
        s = Repeating(s, RtWeekly, MakeRepeatBlock(1, 0x81, 0, 0, Jul5, Aug31));
    RunResult r = RunOnBook(BuildAdb(One(s)), "--ics");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    // Counts of 0 and 1 both give no DUE line, so the stored number is also expected in
    // X-HP100LX-DUE-DAYS. Without it the two cases could not be told apart in the calendar.
    EXPECT_EQ(Canonical(UnfoldIcs(r.Out)),
              CanonicalOfLf(CalendarHead + "BEGIN:VTODO\n" + Head + "DTSTART;VALUE=DATE:19930705\n" +
                            c.Due + (c.Weekly ? "RRULE:FREQ=WEEKLY;BYDAY=MO;WKST=MO;UNTIL=19930831\n" : "") +
                            "SUMMARY:Report\nPRIORITY:3\nSTATUS:NEEDS-ACTION\n"
                            "X-HP100LX-CARRY-FORWARD:FALSE\nX-HP100LX-DUE-DAYS:" +
                            std::to_string(c.DueN) + "\nEND:VTODO\nEND:VCALENDAR\n"));
}

INSTANTIATE_TEST_SUITE_P(ToDos, DueDays, ::testing::Values(
    DueCase{"NoDueDay", 0, false, ""},
    DueCase{"DueOnTheStartDay", 1, false, ""},
    DueCase{"DueTheNextDay", 2, false, "DUE;VALUE=DATE:19930706\n"},
    DueCase{"DueAMonthLater", 32, false, "DUE;VALUE=DATE:19930805\n"},
    DueCase{"RepeatingDueOnTheStartDay", 1, true, ""},
    DueCase{"RepeatingDueTwoDaysLater", 3, true, "DUE;VALUE=DATE:19930707\n"}),
    [](const ::testing::TestParamInfo<DueCase> &i) { return std::string(i.param.pName); });

// A weekly rule starts its weeks where the book's settings say, in the
// calendar and in the CSV's Repeat column alike.
struct WeekStartCase {
    const char *pName;
    std::vector<Bytes> Info;  // the info structure, or none
    const char *pWkst;
};

void PrintTo(const WeekStartCase &c, std::ostream *os)
{
    *os << c.pName;
}

class WeekStart : public ::testing::TestWithParam<WeekStartCase> {};

TEST_P(WeekStart, GivesEveryWeeklyRuleItsWkst)
{
    // The book is put together with BuildGdb so that the case alone decides whether there is an
    // info structure; BuildAdb would supply one of its own.
    std::vector<Bytes> Records = {MakeFieldDef(0, {FtString, 27, 0, 0, "Desc&ription"})};
    Records.insert(Records.end(), GetParam().Info.begin(), GetParam().Info.end());
    // 0xC1 is Monday and Sunday together with the weekday mark, a set of days for which the start
    // of the week changes the dates of a two-week rule. The event below uses 0x90, Friday, every
    // week, so its rule has no INTERVAL.
    ApptImage Weekly =
        Repeating(Nine(), RtWeekly, MakeRepeatBlock(2, 0xC1, 0, 0, Jul5, Aug31));
    ApptImage Event = Repeating(AllDayEvent("Fair", Jul5, 0), RtWeekly,
                                MakeRepeatBlock(1, 0x90, 0, 0, Jul5, NoEnd));
    Records.push_back(MakeApptRec(0, Weekly));
    Records.push_back(MakeApptRec(1, Event));
    GdbOptions Opts;
    Opts.FileType = '2';
    Bytes Book = BuildGdb(Records, Opts);
    std::string Wkst = std::string(";WKST=") + GetParam().pWkst;
    RunResult r = RunOnBook(Book, "--ics");
    EXPECT_EQ(r.Status, 0);
    std::vector<std::string> Lines = UnfoldIcs(r.Out);
    std::vector<std::string> Rules;
    // The rules are collected in output order, which follows the record order, and compared as one
    // list. An item without a rule or with two would therefore fail as well.
    std::copy_if(Lines.begin(), Lines.end(), std::back_inserter(Rules),
                 [](const std::string &Line) { return Line.compare(0, 6, "RRULE:") == 0; });
    EXPECT_EQ(Rules, (std::vector<std::string>{
                         "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,SU" + Wkst + ";UNTIL=19930831T090000",
                         "RRULE:FREQ=WEEKLY;BYDAY=FR" + Wkst}));
    RunResult Csv = RunOnBook(Book, "--csv");
    EXPECT_EQ(Csv.Status, 0);
    // The Repeat column holds the rule without its RRULE: prefix. Searching with both quotation
    // marks makes sure that nothing follows WKST in the field, since this rule has no end.
    EXPECT_NE(Csv.Out.find("\"FREQ=WEEKLY;BYDAY=FR" + Wkst + "\""), std::string::npos) << Csv.Out;
}

// The settings words differ in two bits: 0x20 means Sunday and 0x10 Monday, and with neither set
// Monday is used. In the last case the record ends after one byte of the word; that byte, E4, does
// contain the Sunday bit, but half a word must not be used, so Monday is expected.
INSTANTIATE_TEST_SUITE_P(Settings, WeekStart, ::testing::Values(
    WeekStartCase{"Sunday", {MakeApptInfoRec(Jul5, 0x1FE4)}, "SU"},
    WeekStartCase{"Monday", {MakeApptInfoRec(Jul5, 0x1FD4)}, "MO"},
    WeekStartCase{"NeitherBit", {MakeApptInfoRec(Jul5, 0x1FC4)}, "MO"},
    WeekStartCase{"NoInfoStructure", {}, "MO"},
    WeekStartCase{"InfoCutBeforeSettings", {MakeRecord(14, 0, {0x5D, 6, 4, 0xE4})}, "MO"}),
    [](const ::testing::TestParamInfo<WeekStartCase> &i) { return std::string(i.param.pName); });

// A repeat without a rule keeps its type and block in X-HP100LX-REPEAT,
// and the listed occurrences with their flags in X-HP100LX-EXDATE, which
// every repeat with a list has; EXDATE stands only beside an RRULE.  The
// warning names the item's kind.
struct KeptRepeatCase {
    const char *pName;
    ApptImage Item;
    // The repeat properties in the order they are written. Order matters here, unlike in ItemCase,
    // because the lines are compared without sorting.
    std::vector<std::string> RepeatLines;
    std::string Err;
};

void PrintTo(const KeptRepeatCase &c, std::ostream *os)
{
    *os << c.pName;
}

class KeptRepeat : public ::testing::TestWithParam<KeptRepeatCase> {};

TEST_P(KeptRepeat, HoldsTheStoredBlock)
{
    RunResult r = RunOnBook(BuildAdb(One(GetParam().Item)), "--ics");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, GetParam().Err);
    std::vector<std::string> Lines = UnfoldIcs(r.Out);
    std::vector<std::string> Repeat;
    // A name counts only when a colon or a semicolon follows it, so that a property with
    // parameters, such as EXDATE;VALUE=DATE, is found and a longer name with the same beginning is
    // not.
    for (const std::string &Line : Lines)
        for (const char *pName : {"RRULE", "EXDATE", "X-HP100LX-REPEAT", "X-HP100LX-EXDATE"})
            if (Line.compare(0, strlen(pName) + 1, std::string(pName) + ":") == 0
                || Line.compare(0, strlen(pName) + 1, std::string(pName) + ";") == 0)
                Repeat.push_back(Line);
    EXPECT_EQ(Repeat, GetParam().RepeatLines);
}

// With days 0x91 and weeks 0x05 the block means the first and third Monday and Friday. 16 July
// 1993 is the third Friday and 19 July the third Monday, so both deleted dates belong to that
// pattern.
const Bytes Jul16 = AdbDay(1993, 7, 16);
const Bytes Jul19 = AdbDay(1993, 7, 19);
// Starts after the kind of item, so that each case puts "appointment", "event" or "to-do" in front
// and thereby checks that word too.
const std::string CustomWarning =
    " record 0: custom repeat (days 0x91, weeks 0x05, months 0x0FFF) kept in X-HP100LX-REPEAT, "
    "without an RRULE\n";

// X-HP100LX-REPEAT gives the type in decimal and then the raw block in hex. In the first case 01
// is the frequency, 91 the days, 05 the weeks, FF0F the months with the low byte first, 5D0604 the
// range start, C70B1E its end on 2099-12-31, and 02 the number of deleted occurrences, each of
// which is a date and a flag byte.
INSTANTIATE_TEST_SUITE_P(Forms, KeptRepeat, ::testing::Values(
    KeptRepeatCase{"CustomAppointment",
                   Repeating(Nine(), RtCustom, MakeRepeatBlock(1, 0x91, 0x05, 0x0FFF, Jul5, NoEnd,
                                                                {{Jul16, 0}, {Jul19, 2}})),
                   {"X-HP100LX-REPEAT:32,019105FF0F5D0604C70B1E025D060F005D061202",
                    "X-HP100LX-EXDATE:19930716=00,19930719=02"},
                   "lxport: BOOK.ADB: warning: appointment" + CustomWarning},
    KeptRepeatCase{"CustomEventWithoutOccurrences",
                   Repeating(AllDayEvent("Fair", Jul5, 0), RtCustom,
                             MakeRepeatBlock(3, 0x91, 0x05, 0x0FFF, Jul5, Aug31)),
                   {"X-HP100LX-REPEAT:32,039105FF0F5D06045D071E00"},
                   "lxport: BOOK.ADB: warning: event" + CustomWarning},
    KeptRepeatCase{"CustomToDo",
                   Repeating(ToDoItem("Report", Jul5, "1", 0), RtCustom,
                             MakeRepeatBlock(1, 0x91, 0x05, 0x0FFF, Jul5, NoEnd, {{Jul19, 1}})),
                   {"X-HP100LX-REPEAT:32,019105FF0F5D0604C70B1E015D061201",
                    "X-HP100LX-EXDATE:19930719=01"},
                   "lxport: BOOK.ADB: warning: to-do" + CustomWarning},
    KeptRepeatCase{"UndatedOccurrenceStaysInTheBlockOnly",
                   Repeating(Nine(), RtCustom, MakeRepeatBlock(1, 0x91, 0x05, 0x0FFF, Jul5, NoEnd,
                                                                {{{0xFF, 0xFF, 0xFF}, 0}, {Jul16, 0}})),
                   {"X-HP100LX-REPEAT:32,019105FF0F5D0604C70B1E02FFFFFF005D060F00",
                    "X-HP100LX-EXDATE:19930716=00"},
                   "lxport: BOOK.ADB: warning: appointment record 0: deleted occurrence 1, dated FF FF FF, left out\n"
                   "lxport: BOOK.ADB: warning: appointment" + CustomWarning},
    KeptRepeatCase{"WeeklyWithoutWeekdays",
                   Repeating(Nine(), RtWeekly, MakeRepeatBlock(1, 0x80, 0, 0, Jul5, NoEnd)),
                   {"X-HP100LX-REPEAT:4,01800000005D0604C70B1E00"},
                   "lxport: BOOK.ADB: warning: appointment record 0: weekly repeat (days 0x80, weeks 0x00, months "
                   "0x0000) kept in X-HP100LX-REPEAT, without an RRULE\n"},
    KeptRepeatCase{"MonthlyByWeekdayWithoutWeeks",
                   Repeating(Nine(), RtMonthly, MakeRepeatBlock(1, 0x84, 0, 0, Jul5, NoEnd,
                                                                 {{Jul16, 0}})),
                   {"X-HP100LX-REPEAT:8,01840000005D0604C70B1E015D060F00",
                    "X-HP100LX-EXDATE:19930716=00"},
                   "lxport: BOOK.ADB: warning: appointment record 0: monthly repeat (days 0x84, weeks 0x00, months "
                   "0x0000) kept in X-HP100LX-REPEAT, without an RRULE\n"},
    KeptRepeatCase{"DailyOfFrequencyZero",
                   Repeating(Nine(), RtDaily, MakeRepeatBlock(0, 0, 0, 0, Jul5, Aug31)),
                   {"X-HP100LX-REPEAT:2,00000000005D06045D071E00"},
                   "lxport: BOOK.ADB: warning: appointment record 0: daily repeat of frequency 0 (days 0x00, weeks "
                   "0x00, months 0x0000) kept in X-HP100LX-REPEAT, without an RRULE\n"},
    KeptRepeatCase{"UnknownRepeatType",
                   Repeating(Nine(), 0x40, MakeRepeatBlock(1, 1, 0, 0, Jul5, NoEnd)),
                   {"X-HP100LX-REPEAT:64,01010000005D0604C70B1E00"},
                   "lxport: BOOK.ADB: warning: appointment record 0: repeat type 0x40 kept in X-HP100LX-REPEAT, "
                   "without an RRULE\n"},
    KeptRepeatCase{"RuleKeepsItsOccurrencesBothWays",
                   Repeating(Nine(), RtDaily, MakeRepeatBlock(2, 0, 0, 0, Jul5, Aug31,
                                                              {{Jul19, 0x01}})),
                   {"RRULE:FREQ=DAILY;INTERVAL=2;UNTIL=19930831T090000", "EXDATE:19930719T090000",
                    "X-HP100LX-EXDATE:19930719=01"},
                   ""}),
    [](const ::testing::TestParamInfo<KeptRepeatCase> &i) { return std::string(i.param.pName); });

// Data records whose Status is 1, in their header or in their lookup
// entry, are no items; the numbers of the others stay.
TEST(AdbItems, StatusOneRecordsAreLeftOut)
{
    Bytes Gone = MakeApptRec(0, Nine("Gone"));
    Bytes Kept = MakeApptRec(1, Nine("Kept"));
    for (bool InHeader : {true, false}) {
        SCOPED_TRACE(InHeader ? "header" : "lookup entry");
        // The type and status are the first two bytes of the six-byte record header. For the
        // header case the record is built as usual; for the other it is rebuilt from its content
        // with status 1, which then stands in its lookup entry as well.
        Bytes Book = BuildAdb({InHeader ? Gone : MakeRecord(DataRec, 0, Bytes(Gone.begin() + 6,
                                                                               Gone.end()), 1),
                               Kept});
        // Status 1 in the header only, or in the lookup entry only.
        auto At = std::search(Book.begin(), Book.end(), Gone.begin() + 2, Gone.end());
        // The search starts at the third byte of the record, because the status before it differs
        // between the two ways of building. The assertion must hold before At[-1] is written, or
        // the last byte of the book would be changed instead.
        ASSERT_NE(At, Book.end());
        // The iterator stands just past the status byte. Writing 1 marks the header alone; writing
        // 2 takes the mark out of the header again and leaves it in the lookup entry.
        At[-1] = InHeader ? 1 : 2;
        for (const char *pCommand : {"--ics", "--csv"}) {
            RunResult r = RunOnBook(Book, pCommand);
            EXPECT_EQ(r.Status, 0) << pCommand;
            EXPECT_EQ(r.Err, "") << pCommand;
            // The comparison book holds the second item alone but still numbered 1, so the UID
            // must not move up to 0 when the first item is left out. The check after it makes sure
            // that the two outputs are not equal merely by being empty.
            EXPECT_EQ(r.Out, RunOnBook(BuildAdb({Kept}), pCommand).Out) << pCommand;
            EXPECT_NE(r.Out.find("Kept"), std::string::npos) << pCommand;
        }
    }
}

TEST(AdbIcs, LongTextsAreFoldedBetweenCharacters)
{
    std::string Long;
    for (int i = 0; i < 60; i++)
        Long += i % 3 ? "\x81" : "a";   // 2-octet letters, so that folds fall mid-letter
    // The text is 20 groups of one a and two ü, 100 octets in UTF-8. After "SUMMARY:" and 13
    // groups and an a, 74 octets are used, and the next ü would take octets 75 and 76. A fold made
    // strictly at 75 would split it, and UnfoldIcs would report that line.
    RunResult r = RunOnBook(BuildAdb(One(Nine(Long))), "--ics");
    EXPECT_EQ(r.Status, 0);
    std::string Utf8;
    for (char c : Long)
        Utf8 += c == 'a' ? "a" : "\u00fc";
    std::vector<std::string> Lines = UnfoldIcs(r.Out);
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "SUMMARY:" + Utf8), Lines.end());
    // Confirms that at least one fold took place, so the joined SUMMARY line above was really put
    // together from pieces.
    EXPECT_NE(r.Out.find("\r\n "), std::string::npos);
}

TEST(AdbIcs, WithoutInfoStructureTheStampIsTheLastReconcile)
{
    GdbOptions Opts;
    Opts.FileType = '2';
    // BuildGdb is used because BuildAdb would add the info structure whose day is normally the
    // stamp. The expected day differs from the 19930702 of the other tests, which shows that the
    // second source was used.
    RunResult r = RunOnBook(BuildGdb({MakeApptRec(0, Nine())}, Opts), "--ics");
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("\r\nDTSTAMP:19950315T000000Z\r\n"), std::string::npos) << r.Out;
}

TEST(AdbIcs, EmptyBookIsAnEmptyCalendar)
{
    RunResult r = RunOnBook(BuildAdb({}), "--ics");
    // A book without items is no error: the calendar's head and end are written, with no component
    // between them.
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//lxport//HP 100LX appointment "
                     "book//EN\r\nEND:VCALENDAR\r\n");
}

TEST(AdbCsv, EveryKindGivesItsValues)
{
    RunResult r = RunOnBook(EveryKindAdb(), "--csv");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    std::string Upper;
    for (int b = 0x80; b <= 0xFF; b++)
        Upper.push_back(static_cast<char>(b));
    size_t Lines = size_t(std::count(r.Out.begin(), r.Out.end(), '\n'));
    // A note with line breaks spreads its row over several lines, so the count is not simply one
    // per record. It also covers the one record of the ten that has no expected row below.
    EXPECT_EQ(Lines, 1u + 10u + 2u);   // heading, ten records, two line breaks in the note
    // Each row is searched for on its own, so their order is not checked here. Differences from
    // the calendar are visible: Call back, due on its start day, has a Due Date here although no
    // DUE would be written, a custom repeat is described in words, and the deleted dates follow
    // "except". Line breaks in the note are single LFs and its quotation marks are doubled.
    const std::string Expected[] = {
        "\"Appointment\",\"Team, weekly\",\"\",\"\",\"1993-07-05\",\"09:00\",\"1993-07-05\","
        "\"10:00\",\"5\",\"T\",\"T\",\"T\",\"\",\"\",\"\",\"\",\"\","
        "\"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;WKST=MO;UNTIL=19930831T090000 except 1993-07-21\","
        "\"Agenda:\nbudget, plans; \"\"misc\"\"\n\\end\"\n",
        "\"Appointment\",\"Trip\",\"\",\"\",\"1993-07-10\",\"08:00\",\"1993-07-12\",\"18:00\","
        "\"30\",\"F\",\"F\",\"F\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n",
        "\"Event\",\"Fair\",\"\",\"\",\"1993-07-12\",\"\",\"1993-07-14\",\"\",\"\",\"\",\"T\","
        "\"T\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n",
        "\"Event\",\"Independence Day\",\"\",\"\",\"1993-07-04\",\"\",\"1993-07-04\",\"\",\"\","
        "\"\",\"T\",\"T\",\"\",\"\",\"\",\"\",\"\",\"FREQ=YEARLY;BYMONTH=7;BYMONTHDAY=4 except "
        "1995-07-04\",\"\"\n",
        "\"ToDo\",\"Pay rent\",\"\",\"\",\"1993-07-01\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"A2\","
        "\"1993-07-03\",\"T\",\"1993-07-03\",\"F\",\"\",\"\"\n",
        "\"ToDo\",\"Call back\",\"\",\"\",\"1993-07-06\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"1\","
        "\"1993-07-06\",\"F\",\"\",\"F\",\"\",\"\"\n",
        "\"ToDo\",\"Water plants\",\"\",\"\",\"1993-07-15\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
        "\"2\",\"\",\"F\",\"\",\"T\",\"FREQ=MONTHLY;BYMONTHDAY=15;UNTIL=19940615\",\"\"\n",
        "\"Appointment\",\"Caf\u00e9 \u00fcber Z\u00fcrich; \u00a3 5\",\"\",\"Stra\u00dfe 1, "
        "Gen\u00e8ve\",\"1993-07-08\",\"12:00\",\"1993-07-08\",\"13:00\",\"0\",\"T\",\"T\",\"T\","
        "\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n",
        "\"Appointment\",\"Custom\",\"\",\"\",\"1993-07-05\",\"14:00\",\"1993-07-05\",\"15:00\","
        "\"5\",\"T\",\"T\",\"T\",\"\",\"\",\"\",\"\",\"\",\"custom repeat (days 0x91, weeks 0x05, "
        "months 0x0FFF) except 1993-07-16\",\"\"\n"};
    for (const std::string &Line : Expected)
        EXPECT_NE(r.Out.find(Line), std::string::npos) << Line;
}

TEST(AdbCsv, Cp850EncodingKeepsTheStoredBytes)
{
    ApptImage Letters = Nine("Caf\x82");
    Letters.Location = "Gen\x8A" "ve";
    Letters.Category = "Work;Home";
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", BuildAdb(One(Letters)));
    RunResult r = RunLxportProcess(Dir, {"--csv", "--encoding=cp850", "BOOK.ADB"});
    EXPECT_EQ(r.Status, 0);
    // The text begins with the line feed of the heading, so the match is at the start of a row.
    // The category field keeps its semicolon, as CSV does not part the list into categories.
    EXPECT_NE(r.Out.find("\n\"Appointment\",\"Caf\x82\",\"Work;Home\",\"Gen\x8A" "ve\",\"1993-07-05\","),
              std::string::npos)
        << r.Out;
}

// The book's CSV takes the separator and the code page given, and refuses
// a character the code page lacks, writing no row of it.
TEST(AdbCsv, SeparatorAndCp1252)
{
    ApptImage Letters = Nine("Caf\x82");
    Letters.Location = "Gen\x8A" "ve";
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", BuildAdb(One(Letters)));
    RunResult r = RunLxportProcess(Dir, {"--csv", "--separator=;", "--encoding=cp1252", "BOOK.ADB"});
    EXPECT_EQ(r.Status, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // output begins with the heading and uses the chosen separator there too.
    EXPECT_EQ(r.Out.rfind("\"Kind\";\"Description\";", 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find("\n\"Appointment\";\"Caf\xE9\";"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find(";\"Gen\xE8ve\";"), std::string::npos) << r.Out;
    // In code page 850 this byte is the light shade block U+2591, which Latin-1 does not have. The
    // message counts the items from 1, so the appointment numbered 0 is called record 1.
    Letters.Location = "\xB0";
    WriteFile(Dir / "BOOK.ADB", BuildAdb(One(Letters)));
    r = RunLxportProcess(Dir, {"--csv", "--encoding=latin1", "BOOK.ADB"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out.find("Appointment"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Err, "lxport: character U+2591 in record 1 has no code in latin1; "
                     "--encoding=utf-8 writes every character\n");
}

// The whole export is checked before its first row: a character the
// code page lacks in a later item leaves standard output empty.
TEST(AdbCsv, CharacterTheEncodingLacksWritesNothing)
{
    ApptImage Degree = Nine("Ten");
    Degree.Location = "\xF8";   // the degree sign, which Latin-1 has
    ApptImage Shade = Nine("Eleven");
    Shade.Location = "\xB0";    // a shade block, which it lacks
    ScratchDir Dir;
    // The item that can be written comes first. If rows went out as they were converted, its row
    // and the heading would already be on standard output when the second item fails.
    WriteFile(Dir / "BOOK.ADB", BuildAdb({MakeApptRec(0, Degree), MakeApptRec(1, Shade)}));
    RunResult r = RunLxportProcess(Dir, {"--csv", "--encoding=latin1", "BOOK.ADB"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "lxport: character U+2591 in record 2 has no code in latin1; "
                     "--encoding=utf-8 writes every character\n");
}

// A weekly appointment with a location, a deleted occurrence and a note
// number: every part of the layout that a damaged byte can reach.
ApptImage FullImage()
{
    // The deleted day, 12 July, is a Monday and so fits the rule; the undamaged item has nothing
    // of its own to complain about.
    ApptImage s = Repeating(Nine(), RtWeekly,
                           MakeRepeatBlock(1, 0x81, 0, 0, Jul5, Aug31, {{AdbDay(1993, 7, 12), 0}}));
    s.Location = "Room 4";
    s.Note = 0;
    return s;
}

// The item bytes of FullImage: 27 fixed, "Nine" at 27, category at 32,
// location at 33, repeat block at 40 (12 bytes and one occurrence).
Bytes FullItem()
{
    // The item is 56 bytes long: the repeat block fills 40 to 51 and its one occurrence 52 to 55.
    // The record header is taken off because MakeRecord puts a new one around the damaged bytes.
    Bytes Rec = MakeApptRec(0, FullImage());
    return Bytes(Rec.begin() + RecHdrSize, Rec.end());
}

Bytes WithItemWord(Bytes Item, size_t Off, uint16_t w)
{
    // Words are stored low byte first. The item is a copy, so the caller's bytes stay intact, and
    // at() throws when an offset lies outside the item, so a wrong offset in a case cannot go
    // unnoticed.
    Item.at(Off) = static_cast<uint8_t>(w);
    Item.at(Off + 1) = static_cast<uint8_t>(w >> 8);
    return Item;
}

Bytes WithItemByte(Bytes Item, size_t Off, uint8_t b)
{
    Item.at(Off) = b;
    return Item;
}

// The first Cnt bytes, with the item length saying so.
Bytes CutItem(size_t Cnt)
{
    Bytes Item = FullItem();
    Item.resize(Cnt);
    // The length in the first two bytes is made to agree with the cut, so the reader gets past its
    // length check and meets the part that was cut. With fewer than two bytes there is no room for
    // that word.
    return Cnt >= 2 ? WithItemWord(Item, 0, static_cast<uint16_t>(Cnt)) : Item;
}

struct DamageCase {
    const char *pName;
    Bytes Item;
    // The part of the message after the record number; the test adds the beginning and the line
    // feed.
    std::string Message;
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.pName;
}

class DamagedItem : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedItem, GetsAMessageAndNoOutput)
{
    // Note 0 is in the book because the full item refers to it, so the damage is the sole thing
    // out of order. Both export forms must refuse the record with the same words and write
    // nothing, not even a heading or a calendar head.
    Bytes Book = BuildAdb({MakeNoteRec(0, "note"), MakeRecord(DataRec, 0, GetParam().Item)});
    for (const char *pCommand : {"--ics", "--csv"}) {
        RunResult r = RunOnBook(Book, pCommand);
        EXPECT_EQ(r.Status, 1) << pCommand;
        EXPECT_EQ(r.Out, "") << pCommand;
        EXPECT_EQ(r.Err, "lxport: BOOK.ADB: Bad appointment record 0: " + GetParam().Message + "\n")
            << pCommand;
    }
}

// Each case breaks one check. An item length of 57 exceeds the 56 bytes, and 26 ends inside the 27
// fixed ones. A cut at 30 takes the end mark of "Nine" at byte 31. Two occurrences would need 52 +
// 8 = 60 bytes. A repeat offset equal to the item length means no block, so 57 is outside but 40
// in an item of 40 is an absent block. Flags 0x90 join the appointment bit 0x80 and the to-do bit
// 0x10.
INSTANTIATE_TEST_SUITE_P(Layout, DamagedItem, ::testing::Values(
    DamageCase{"ShorterThanFixedPart", [] {
                   Bytes Item = FullItem();
                   // One byte less than the fixed part. The message counts the six header bytes
                   // too, which gives 26 + 6 = 32.
                   Item.resize(26);
                   return Item;
               }(),
               "32 bytes, too short for an appointment"},
    DamageCase{"ItemLengthPastRecord", WithItemWord(FullItem(), 0, 57),
               "item length 57 does not fit the record's 56 bytes"},
    DamageCase{"ItemLengthInFixedPart", WithItemWord(FullItem(), 0, 26),
               "item length 26 does not fit the record's 56 bytes"},
    DamageCase{"DescriptionCut", CutItem(30), "description runs past the record's end"},
    DamageCase{"LocationCut", CutItem(37), "location runs past the record's end"},
    DamageCase{"CategoryInFixedPart", WithItemWord(FullItem(), 2, 10),
               "category offset 10 outside the record"},
    DamageCase{"LocationPastEnd", WithItemWord(FullItem(), 4, 56),
               "location offset 56 outside the record"},
    DamageCase{"RepeatBlockPastEnd", WithItemWord(FullItem(), 6, 57),
               "repeat block offset 57 outside the record"},
    DamageCase{"RepeatBlockCut", CutItem(51), "repeat block cut short"},
    DamageCase{"OccurrencesPastEnd", WithItemByte(FullItem(), 51, 2),
               "2 deleted occurrences run past the record's end"},
    DamageCase{"OccurrenceCut", CutItem(55), "1 deleted occurrences run past the record's end"},
    DamageCase{"RepeatsWithoutBlock", WithItemWord(CutItem(40), 6, 40),
               "repeats, but has no repeat block"},
    DamageCase{"NoKind", WithItemByte(FullItem(), 14, 0x07), "flags 0x07 name no single kind"},
    DamageCase{"TwoKinds", WithItemByte(FullItem(), 14, 0x90), "flags 0x90 name no single kind"},
    DamageCase{"StartMonth12", WithItemByte(FullItem(), 16, 12),
               "start date 5D 0C 04 is no date"},
    DamageCase{"StartJune31", WithItemWord(FullItem(), 16, 0x1E05),
               "start date 5D 05 1E is no date"},
    DamageCase{"NoStartYear", WithItemByte(FullItem(), 15, 0xFF),
               "start date FF 06 04 is no date"},
    DamageCase{"StartTime1440", WithItemWord(FullItem(), 18, 1440),
               "start time 1440 past the day's end"},
    DamageCase{"EndTimeNone", WithItemWord(FullItem(), 22, 0xFFFF),
               "end time 65535 past the day's end"},
    DamageCase{"RangeEndFeb29", WithItemWord(WithItemByte(FullItem(), 48, 93), 49, 0x1C01),
               "repeat range end 5D 01 1C is no date"},
    DamageCase{"OccurrenceDate", WithItemByte(FullItem(), 53, 0xFF),
               "deleted occurrence 5D FF 0B is no date"},
    DamageCase{"CheckOffDate", [] {
                   ApptImage s = CheckedOff(ToDoItem("x", Jul5, "1", 0), AdbDay(1993, 7, 3));
                   // Set after CheckedOff, which stores a valid date first. The low byte of this
                   // word is the day counted from 0, so 40, or 0x28, would be the 41st of July.
                   s.W24 = 40;
                   Bytes Rec = MakeApptRec(0, s);
                   return Bytes(Rec.begin() + RecHdrSize, Rec.end());
               }(),
               "check-off date 5D 06 28 is no date"}),
    [](const ::testing::TestParamInfo<DamageCase> &i) { return std::string(i.param.pName); });

// Every cut of the item and three changes of every byte of it end with
// status 0 or a message naming the file, never a crash (the sanitizer
// build checks every read).
TEST(AdbSweep, CutAndChangedItemsNeverCrash)
{
    Bytes Full = FullItem();
    std::vector<Bytes> Items;
    // Here the item length keeps saying 56 while the bytes are fewer, unlike in CutItem, so these
    // cuts test the disagreement between the two lengths.
    for (size_t Cnt = 0; Cnt < Full.size(); Cnt++)
        Items.push_back(Bytes(Full.begin(), Full.begin() + long(Cnt)));
    for (size_t i = 0; i < Full.size(); i++)
        for (uint8_t b : {uint8_t(0), uint8_t(0xFF), uint8_t(Full[i] ^ 0x80)})
            Items.push_back(WithItemByte(Full, i, b));
    for (const Bytes &Item : Items) {
        for (const char *pCommand : {"--ics", "--csv"}) {
            RunResult r = RunOnBook(BuildAdb({MakeNoteRec(0, "n"), MakeRecord(DataRec, 0, Item)}),
                                    pCommand);
            ASSERT_TRUE(r.Status == 0 || r.Status == 1) << r.Status << " " << r.Err;
            if (r.Status == 1) {
                ASSERT_EQ(r.Out, "");
                // Warnings may be written before the refusal, so a message that names the book is
                // accepted at the start of standard error or at the start of a later line.
                ASSERT_EQ(r.Err.rfind("lxport: BOOK.ADB: ", 0) == 0
                              || r.Err.find("\nlxport: BOOK.ADB: ") != std::string::npos,
                          true)
                    << r.Err;
            }
        }
    }
}

// The type-first table closes the file: three changes of each of its
// bytes, which can give a type a negative number of entries, end with
// status 0 or a message naming the file, never a crash.
TEST(AdbSweep, ChangedTypeFirstTableNeverCrashes)
{
    Bytes Book = EveryKindAdb();
    // The table takes the last TfSize bytes of the file. Flipping the top bit of a byte can turn a
    // small positive word into a negative one, and 0x7F can make it very large, so both directions
    // of a bad count are reached.
    for (size_t i = Book.size() - TfSize; i < Book.size(); i++) {
        for (uint8_t b : {uint8_t(0), uint8_t(0x7F), uint8_t(Book[i] ^ 0x80)}) {
            Bytes Changed = Book;
            Changed[i] = b;
            for (const char *pCommand : {"--ics", "--csv"}) {
                RunResult r = RunOnBook(Changed, pCommand);
                ASSERT_TRUE(r.Status == 0 || r.Status == 1) << i << " " << r.Status << " " << r.Err;
                if (r.Status == 1) {
                    ASSERT_EQ(r.Out, "") << i;
                    // The 18 characters are the whole of "lxport: BOOK.ADB: ". Here the message
                    // must come first on standard error, since no other line is expected before
                    // it.
                    ASSERT_EQ(r.Err.compare(0, 18, "lxport: BOOK.ADB: "), 0) << i << " " << r.Err;
                }
            }
        }
    }
}

TEST(AdbSweep, EveryCutOfTheWholeBookNeverCrashes)
{
    Bytes Book = EveryKindAdb();
    // Every shorter length is tried, from an empty file to one byte less than the whole. Because
    // the type-first table ends the file, even the last cut leaves it incomplete, so status 1 is
    // required each time and success is not accepted.
    for (size_t Cnt = 0; Cnt < Book.size(); Cnt++) {
        RunResult r = RunOnBook(Bytes(Book.begin(), Book.begin() + long(Cnt)), "--ics");
        ASSERT_EQ(r.Status, 1) << Cnt;
        ASSERT_EQ(r.Out, "") << Cnt;
        ASSERT_EQ(r.Err.compare(0, 18, "lxport: BOOK.ADB: "), 0) << Cnt << r.Err;
    }
}

} // namespace
