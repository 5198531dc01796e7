// End-to-end: calendars made to cost a calendar's import (lxport --ics
// with three names) time or memory, or to crash it, each run under a
// limit of its address space and one of time it must end within; a
// calendar's texts that must not reach a terminal; and the import under
// every limit of memory, where it completes or says "Out of memory".
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>

#include "adbbuild.h"
#include "lxtest.h"

namespace {

const std::string CalHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
const std::string CalTail = "END:VCALENDAR\r\n";

const char EventHead[] = "BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20240305T090000\r\nSUMMARY:s\r\n";
const char EventTail[] = "END:VEVENT\r\n";

// A yearly rule of every month, day, hour, minute and second: 32 million
// changes a year since 1900 for libical to expand.
std::string EverySecondRule()
{
    std::string Rule = "RRULE:FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYMONTHDAY=1";
    for (int d = 2; d <= 31; d++)
        Rule += "," + std::to_string(d);
    for (const char *pBy : {";BYHOUR=", ";BYMINUTE=", ";BYSECOND="}) {
        Rule += pBy;
        int Cnt = pBy[3] == 'H' ? 24 : 60;
        for (int n = 0; n < Cnt; n++)
            Rule += (n ? "," : "") + std::to_string(n);
    }
    return Rule + "\r\n";
}

std::string Zone(const std::string &Tzid, const std::string &Start, const std::string &Rule)
{
    return "BEGIN:VTIMEZONE\r\nTZID:" + Tzid + "\r\nBEGIN:STANDARD\r\nDTSTART:" + Start + "\r\n"
           + Rule + "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
}

// Every weekday of every week of a month.
std::string EveryDayOfTheMonth()
{
    std::string Days;
    for (const char *pWeek : {"1", "2", "3", "4", "-1"})
        for (const char *pDay : {"MO", "TU", "WE", "TH", "FR", "SA", "SU"})
            Days += (Days.empty() ? "" : ",") + std::string(pWeek) + pDay;
    return Days;
}

const size_t Mb = size_t(1) << 20;

// A part of a calendar: Text, Cnt times over.
struct CalPart {
    std::string Text;
    size_t Cnt = 1;
};

std::string Join(const std::vector<CalPart> &Parts)
{
    size_t Size = 0;
    for (const CalPart &Part : Parts)
        Size += Part.Text.size() * Part.Cnt;
    std::string Cal;
    Cal.reserve(Size);
    for (const CalPart &Part : Parts)
        for (size_t i = 0; i < Part.Cnt; i++)
            Cal += Part.Text;
    return Cal;
}

// A calendar of the parts between CalHead and CalTail, the limit of the
// address space it is imported under (0: none), and the status and
// standard error it ends with; in the calendar and the message @DIR@
// stands for the folder the import runs in.  Where no limit can be set,
// as in the sanitizer build, a case that ends so under any limit runs
// without one.
struct HostileCase {
    const char *pName;
    std::vector<CalPart> Parts;
    size_t Limit;
    int Status;
    std::string Err;
    bool ShownByTheLimit = false;
};

void PrintTo(const HostileCase &Case, std::ostream *pOut)
{
    *pOut << Case.pName;
}

const std::string Nested =
    "lxport: cal.ics: not an iCalendar calendar a book can take: components nested more than 16 "
    "deep\n";

const HostileCase HostileCases[] = {
    {"FoldedBegins", {{"BEG\r\n IN:VEVENT\r\n", 100000}, {"END:VEVENT\r\n", 100000}}, 256 * Mb, 1,
     Nested},
    {"BeginsWithParameters", {{"BEGIN;X=1:VEVENT\r\n", 100000}, {"END:VEVENT\r\n", 100000}},
     256 * Mb, 1, Nested},
    // libical takes a name with white space before its colon as the
    // name: these are BEGIN and END.
    {"BeginsWithWhiteSpaceBeforeTheColon",
     {{"BEGIN \t\v:VEVENT\r\n", 100000}, {"END:VEVENT\r\n", 100000}}, 256 * Mb, 1, Nested},
    {"EndWithWhiteSpaceBeforeTheColon",
     {{"BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20240305T090000\r\nEND\f:VEVENT\r\nEND:VCALENDAR\r\n"}},
     0, 1, "lxport: cal.ics:9: damaged calendar: an END outside every component\n"},
    {"ZoneRuleOfEverySecond",
     {{Zone("Z", "19000101T000000", EverySecondRule())},
      {"BEGIN:VEVENT\r\nUID:x\r\nDTSTART;TZID=Z:20240305T090000\r\nEND:VEVENT\r\n"}},
     256 * Mb, 1,
     "lxport: cal.ics: damaged calendar: a time zone's yearly rule changes on more than one day "
     "rule of one month\n"},
    // A zone inside the item that names it is libical's first choice.
    {"ZoneRuleInsideTheItem",
     {{"BEGIN:VEVENT\r\nUID:x\r\nDTSTART;TZID=Z:20240305T090000\r\n"
       + Zone("Z", "19000101T000000", "RRULE:FREQ=YEARLY;BYHOUR=1,2,3\r\n") + EventTail}},
     256 * Mb, 1,
     "lxport: cal.ics: damaged calendar: a time zone's yearly rule changes on more than one day "
     "rule of one month\n"},
    {"FiveThousandZones",
     {{Zone("Z", "19700101T000000", "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"), 5000},
      {"BEGIN:VEVENT\r\nUID:x\r\nDTSTART;TZID=Z:20240305T090000\r\nEND:VEVENT\r\n", 5000}},
     256 * Mb, 1,
     "lxport: cal.ics: not an iCalendar calendar a book can take: its time zones change more than "
     "500000 times\n"},
    {"EighteenMegabytesOfAlarms",
     {{EventHead},
      {"BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:d\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n", 262144},
      {EventTail}},
     256 * Mb, 1, "lxport: Out of memory\n", true},
    // 2000 items of every weekday since 1900, each to its 73000th day.
    {"WeeklyCountsByArithmetic",
     {{"BEGIN:VEVENT\r\nUID:w\r\nDTSTART:19000101T090000\r\nSUMMARY:s\r\n"
       "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA,SU;COUNT=73000\r\nEND:VEVENT\r\n", 2000}},
     256 * Mb, 0, ""},
    // Some 70000 of libical's steps each.
    {"MonthlyCountsPastTheSteps",
     {{"BEGIN:VEVENT\r\nUID:m\r\nDTSTART:19000101T090000\r\nSUMMARY:s\r\nRRULE:FREQ=MONTHLY;BYDAY="
       + EveryDayOfTheMonth() + ";COUNT=70000\r\nEND:VEVENT\r\n", 20}},
     256 * Mb, 1,
     "lxport: cal.ics: item m: not an iCalendar calendar a book can take: its repeats and time "
     "zones take more than 500000 steps to count\n"},
    {"LineOf32Megabytes",
     {{EventHead}, {"DESCRIPTION:"}, {"x", 32 * Mb}, {"\r\n"}, {EventTail}}, 512 * Mb, 0,
     "lxport: cal.ics: warning: item x: DESCRIPTION past its first 32767 characters left out\n"},
    {"ThreeMillionXProperties", {{EventHead}, {"X-A:1\r\n", 3000000}, {EventTail}}, 256 * Mb, 1,
     "lxport: cal.ics:14147: not an iCalendar calendar a book can take: a component of 14143 "
     "properties, more than libical reads in good time\n"},
    {"LargerThan64Megabytes", {{EventHead}, {"X-A:1\r\n", 10000000}, {EventTail}}, 256 * Mb, 1,
     "lxport: cal.ics: the calendar is larger than 64 MB, more than lxport reads\n"},
    {"EndOutsideEveryComponent", {{EventHead}, {EventTail}, {"END:VCALENDAR\r\n"}}, 0, 1,
     "lxport: cal.ics:10: damaged calendar: an END outside every component\n"},
    // libical would say on standard error that it cannot read its own
    // property.
    {"LibicalsOwnProperty", {{EventHead}, {"X-LIC-CLASS:x\r\n"}, {EventTail}}, 0, 0,
     "lxport: cal.ics: warning: item x: what libical cannot read (X-LIC-CLASS is a property of "
     "libical's own) left out\n"},
    // A pipe no one writes to, which libical would open as a zone's file
    // and wait on.
    {"ZoneNameOfAPipe",
     {{"BEGIN:VEVENT\r\nUID:x\r\nDTSTART;TZID=../../../../../../../..@DIR@/pipe:20240305T090000\r\n"
       "SUMMARY:s\r\nEND:VEVENT\r\n"}},
     0, 0,
     "lxport: cal.ics: warning: item x: time zone \"../../../../../../../..@DIR@/pipe\", which "
     "names no known zone, left out\n"},
    // The texts and the UID hold an escape sequence and a bell.
    {"ControlCharacters",
     {{"BEGIN:VEVENT\r\nUID:u\x1b[2J\r\nDTSTART:20240305T090000\r\nSUMMARY:a\x1b]0;title\x07z\r\n"
       "DESCRIPTION:one\\ntwo\x07\r\nEND:VEVENT\r\n"}},
     0, 0,
     "lxport: cal.ics: warning: item u\\x1b[2J: the control characters of SUMMARY left out\n"
     "lxport: cal.ics: warning: item u\\x1b[2J: the control characters of DESCRIPTION left out\n"},
};

std::string Substitute(std::string Text, const std::string &Dir)
{
    for (size_t At = 0; (At = Text.find("@DIR@", At)) != std::string::npos; At += Dir.size())
        Text.replace(At, 5, Dir);
    return Text;
}

class IcsLimits : public testing::Test {
protected:
    void SetUp() override
    {
#ifndef LXPORT_ICAL
        GTEST_SKIP() << "lxport was built without libical (libical-dev): it reads no calendar";
#endif
    }
};

class HostileCalendars : public IcsLimits, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileCalendars, EndInTimeWithTheirMessage)
{
    const HostileCase &Case = GetParam();
    std::string Why;
    bool CanLimit = CanLimitAddressSpace(&Why);
    if (Case.ShownByTheLimit && !CanLimit)
        GTEST_SKIP() << Why;
    ScratchDir Dir;
    ASSERT_EQ(mkfifo((Dir / "pipe").c_str(), 0600), 0);
    WriteFile(Dir / "BOOK.ADB", BuildAdb({}));
    std::vector<CalPart> Parts = {{CalHead}};
    Parts.insert(Parts.end(), Case.Parts.begin(), Case.Parts.end());
    Parts.push_back({CalTail});
    WriteFile(Dir / "cal.ics", Substitute(Join(Parts), Dir.Path));
    RunExtras Extras;
    Extras.AddressSpace = CanLimit ? Case.Limit : 0;
    Extras.During = [](int Pid) { KillUnlessEnded(Pid, 30000); };
    RunResult r = RunProgram({LXPORT_BIN, "--ics", "BOOK.ADB", "cal.ics", "OUT.ADB"}, Dir.Path, "",
                             Extras);
    EXPECT_EQ(r.Status, Case.Status);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, Substitute(Case.Err, Dir.Path));
    std::vector<std::string> Files = {"BOOK.ADB", "cal.ics", "pipe"};
    if (Case.Status == 0) {
        Files.insert(Files.begin() + 1, "OUT.ADB");
        RunResult Again = RunLxportProcess(Dir, {"-s", "OUT.ADB"});
        EXPECT_EQ(Again.Status, 0) << Again.Err;
    }
    EXPECT_EQ(ListDir(Dir.Path), Files);
}

INSTANTIATE_TEST_SUITE_P(Calendar, HostileCalendars, testing::ValuesIn(HostileCases),
                         [](const testing::TestParamInfo<HostileCase> &Info) {
                             return std::string(Info.param.pName);
                         });

// The control characters are left out of what the book stores, the tab
// and the note's line breaks kept, a CR alone stored as CR LF.
TEST_F(IcsLimits, ControlCharactersAreNotStored)
{
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", BuildAdb({}));
    WriteFile(Dir / "cal.ics", CalHead + "BEGIN:VEVENT\r\nUID:u\r\nDTSTART:20240305T090000\r\n"
                                         "SUMMARY:a\x1b]0;\ttitle\x07z\r\nLOCATION:\x7f" "at\r\n"
                                         "DESCRIPTION:one\\ntwo\x1b\x0bthree\rfour\r\n"
                                         "END:VEVENT\r\n" + CalTail);
    RunResult r = RunLxportProcess(Dir, {"--ics", "--replace", "BOOK.ADB", "cal.ics", "OUT.ADB"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    RunResult Csv = RunLxportProcess(Dir, {"--csv", "OUT.ADB"});
    ASSERT_EQ(Csv.Status, 0) << Csv.Err;
    EXPECT_EQ(Csv.Out.find('\x1b'), std::string::npos);
    EXPECT_EQ(Csv.Out.find('\x07'), std::string::npos);
    EXPECT_NE(Csv.Out.find("a]0;\ttitlez"), std::string::npos) << Csv.Out;
    EXPECT_NE(Csv.Out.find("one\ntwothree\nfour"), std::string::npos) << Csv.Out;
}

// A calendar (its parts between CalHead and CalTail) and the steps by
// which the limit grows from the least at which the loader starts the
// programs.
struct SweepCase {
    const char *pName;
    std::vector<CalPart> Parts;
    size_t Step;
};

void PrintTo(const SweepCase &Case, std::ostream *pOut)
{
    *pOut << Case.pName;
}

const SweepCase SweepCases[] = {
    // A zone of its own and one of the system's, an alarm, a monthly
    // repeat that COUNT ends, a weekly one, a to-do with a note.
    {"OfEveryKind",
     {{Zone("Own", "16011028T030000", "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n")},
      {"BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=Own:20240305T090000\r\n"
       "DTEND;TZID=Own:20240305T100000\r\nSUMMARY:Zoned\r\nRRULE:FREQ=MONTHLY;BYDAY=-1FR;COUNT=40\r\n"
       "EXDATE;TZID=Own:20240329T090000\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\n"
       "TRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
       "BEGIN:VEVENT\r\nUID:b\r\nDTSTART;TZID=America/New_York:20240305T090000\r\n"
       "SUMMARY:System zone\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=30\r\nEND:VEVENT\r\n"
       "BEGIN:VTODO\r\nUID:c\r\nDTSTART;VALUE=DATE:20240301\r\nDUE;VALUE=DATE:20240310\r\n"
       "SUMMARY:To do\r\nDESCRIPTION:line one\\nline two\r\nEND:VTODO\r\n"}},
     256 * 1024},
    // 3000 items of some twenty lines each, which take libical more
    // memory than it is made sure of at once.
    {"OfManyItems",
     {{"BEGIN:VEVENT\r\nUID:i\r\nDTSTART:20240305T090000\r\nDTEND:20240305T100000\r\n"
       "SUMMARY:Item\r\nLOCATION:Here\r\nDESCRIPTION:A note\\, of two\\nlines\r\n"
       "X-OTHER-0;X-P=1:value\r\nX-OTHER-1;X-P=1:value\r\nX-OTHER-2;X-P=1:value\r\n"
       "X-OTHER-3;X-P=1:value\r\nX-OTHER-4;X-P=1:value\r\nX-OTHER-5;X-P=1:value\r\n"
       "X-OTHER-6;X-P=1:value\r\nX-OTHER-7;X-P=1:value\r\nX-OTHER-8;X-P=1:value\r\n"
       "X-OTHER-9;X-P=1:value\r\nX-OTHER-10;X-P=1:value\r\nX-OTHER-11;X-P=1:value\r\n"
       "END:VEVENT\r\n", 3000}},
     1024 * 1024},
};

class LowMemCalendars : public IcsLimits, public testing::WithParamInterface<SweepCase> {};

RunResult ImportLimited(const ScratchDir &Dir, const std::string &Cal, size_t Limit)
{
    WriteFile(Dir / "BOOK.ADB", BuildAdb({}));
    WriteFile(Dir / "cal.ics", Cal);
    RunExtras Extras;
    Extras.AddressSpace = Limit;
    return RunProgram({LXPORT_BIN, "--ics", "--timezone=Europe/Berlin", "BOOK.ADB", "cal.ics",
                       "OUT.ADB"},
                      Dir.Path, "", Extras);
}

// From the least limit at which the programs start up to one at which
// the import completes: libical is never left to run out.
TEST_P(LowMemCalendars, EveryLimitEndsWithOutOfMemoryOrCompletes)
{
    std::string Why;
    if (!CanLimitAddressSpace(&Why))
        GTEST_SKIP() << Why;
    std::vector<CalPart> Parts = {{CalHead}};
    Parts.insert(Parts.end(), GetParam().Parts.begin(), GetParam().Parts.end());
    Parts.push_back({CalTail});
    std::string Cal = Join(Parts);
    ScratchDir Full;
    RunResult Done = ImportLimited(Full, Cal, 0);
    ASSERT_EQ(Done.Status, 0) << Done.Err;
    Bytes Book = ReadBytes(Full / "OUT.ADB");
    size_t Low = 4 * Mb, High = 256 * Mb;
    while (High - Low > 64 * 1024) {
        size_t Mid = (Low + High) / 2 / 4096 * 4096;
        ScratchDir Dir;
        RunResult Tried = ImportLimited(Dir, Cal, Mid);
        // Below the least, lxport says the forms' libraries need more, or
        // the loader cannot map them.
        bool Loads = Tried.Status != 127
                     && Tried.Err.find("need 64 MB of address space") == std::string::npos;
        (Loads ? High : Low) = Mid;
    }
    size_t FailCnt = 0;
    RunResult r;
    for (size_t Limit = High; Limit < High + 256 * Mb; Limit += GetParam().Step) {
        SCOPED_TRACE(Limit);
        ScratchDir Dir;
        r = ImportLimited(Dir, Cal, Limit);
        if (r.Status == 0) {
            EXPECT_EQ(ReadBytes(Dir / "OUT.ADB"), Book);
            break;
        }
        FailCnt++;
        ASSERT_EQ(r.Status, 1) << r.Err;
        // The warnings of the items read before it ran out, then the end.
        static const std::string OutOfMemory = "lxport: Out of memory\n";
        ASSERT_GE(r.Err.size(), OutOfMemory.size()) << r.Err;
        std::string Warned = r.Err.substr(0, r.Err.size() - OutOfMemory.size());
        ASSERT_EQ(r.Err.substr(Warned.size()), OutOfMemory);
        ASSERT_EQ(Done.Err.compare(0, Warned.size(), Warned), 0) << r.Err;
        ASSERT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"BOOK.ADB", "cal.ics"}));
    }
    EXPECT_EQ(r.Status, 0);
    EXPECT_GT(FailCnt, 0u);
}

INSTANTIATE_TEST_SUITE_P(Calendar, LowMemCalendars, testing::ValuesIn(SweepCases),
                         [](const testing::TestParamInfo<SweepCase> &Info) {
                             return std::string(Info.param.pName);
                         });

}  // namespace
