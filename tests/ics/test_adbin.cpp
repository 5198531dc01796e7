// End-to-end: a calendar back into an appointment book, lxport --ics with
// three names.  The new book is compared record by record (by type and
// number) with books built in code, and exported again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "adbbuild.h"
#include "lxtest.h"

namespace {

using RecordMap = std::map<std::pair<int, int>, Bytes>;

// The key of one record in a RecordMap. The type comes first, so the map keeps the records of one
// type together, in order of their numbers.
std::pair<int, int> Key(int Type, int Nbr)
{
    return {Type, Nbr};
}

// The tests read calendars only when lxport was built with libical.
class IcsImport : public ::testing::Test {
protected:
    // IcsItems derives from this fixture too, so one check here covers the plain tests and the
    // whole table of cases.
    void SetUp() override
    {
#ifndef LXPORT_ICAL
        // GTEST_SKIP returns from SetUp and marks the test skipped, and gtest then does not run
        // the test's body.
        GTEST_SKIP() << "lxport was built without libical (libical-dev): it reads no calendar";
#endif
    }
};

// Head and tail carry their own CR LF and do not pass through the conversion in Calendar(). Tests
// that need damaged text between them join the two by hand.
const std::string CalHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
const std::string CalTail = "END:VCALENDAR\r\n";

// A calendar of the components in Body, whose lines end in LF here.
std::string Calendar(const std::string &Body)
{
    // Each LF of Body becomes CR LF, so "SUMMARY:a\n" goes out as "SUMMARY:a\r\n". A Body that
    // already had CR LF would get a second CR, so callers write LF alone. A folded line works the
    // same way: its LF is followed by the blank that continues it.
    std::string Cal = CalHead;
    for (char c : Body) {
        if (c == '\n')
            Cal += '\r';
        Cal += c;
    }
    return Cal + CalTail;
}

// The info structure: Today, the settings word, the default lead time and
// priority, the head of the multi-occurrence chain and the count of the
// single-occurrence table.
Bytes InfoRec(uint16_t Settings, uint16_t FirstRpt, uint16_t SglCnt)
{
    // A day is three bytes: years since 1900, then month and day counted from 0. Today,
    // 1993-07-02, is 93, 6, 1. The end mark in SglTable, 90, 0, 0 for 1990-01-01, has the same
    // form.
    Bytes Info = AdbDay(1993, 7, 2);
    // Words go in low byte first: 480 is 0x01E0 and becomes E0 01. The order of the calls below is
    // the layout of the structure, so a line moved here moves a field.
    auto Word = [&](uint16_t w) {
        Info.push_back(uint8_t(w));
        Info.push_back(uint8_t(w >> 8));
    };
    Word(Settings);
    Word(0x0014);           // beeps
    Word(0x0606);           // composite views
    Word(480);              // first hour
    Word(60);               // default duration
    // Appt() below expects this 5 in each appointment whose calendar item names no lead time.
    // Change both together.
    Word(5);                // default lead time
    // The priority takes two bytes, the character and a closing zero, so it is pushed by hand and
    // not through Word.
    Info.push_back('1');    // default priority
    Info.push_back(0);
    // 0xFFFF stands for an empty chain, as in EmptyBook. Otherwise this is the record number of
    // the first multi-occurrence item.
    Word(FirstRpt);
    // The count leaves out the end entry that SglTable adds: EveryFormBook passes 5 for a table of
    // five days, which is written with six entries.
    Word(SglCnt);
    Word(3);                // event lines
    return MakeRecord(ApptInfoRecType, 0, Info);
}

// APPT.ADB's settings: the week starts on Sunday; new appointments and
// events show in both views; new to-dos carry forward.
const uint16_t ApptSettings = 0x1FE4;

// The book has no appointment, note or table record. The first item imported into it therefore
// becomes record 0 and its note becomes note 0, which BecomeTheirRecords relies on.
Bytes EmptyBook()
{
    return BuildAdbWithInfo(InfoRec(ApptSettings, 0xFFFF, 0), {});
}

// One entry of five bytes for each day: the day, then the number of the record that heads its
// chain, low byte first. The pair {1993-07-03, 7} becomes 93, 6, 2, 7, 0. Entries are written in
// the order given and nothing is sorted here, so callers list the days in ascending order.
Bytes SglTable(const std::vector<std::pair<Bytes, uint16_t>> &Days)
{
    Bytes Table;
    for (const auto &Day : Days) {
        Table.insert(Table.end(), Day.first.begin(), Day.first.end());
        Table.push_back(uint8_t(Day.second));
        Table.push_back(uint8_t(Day.second >> 8));
    }
    // The end entry closes every table, even one made of no days. It is not a day of the book and
    // does not enter the count in InfoRec.
    Bytes End = {90, 0, 0, 0xFF, 0xFF};     // 1990-01-01, no record
    Table.insert(Table.end(), End.begin(), End.end());
    return MakeRecord(ApptInfoRecType, 1, Table);
}

// Record 10 #0 lists the item records by number, one word each, low byte first. A list with a gap,
// such as {0, 1, 3, 4}, describes a book in which record 2 is no item.
Bytes ViewptTableOf(const std::vector<int> &Numbers)
{
    Bytes Table;
    for (int n : Numbers) {
        Table.push_back(uint8_t(n));
        Table.push_back(uint8_t(n >> 8));
    }
    return MakeRecord(10, 0, Table);
}

// The table of a book whose items are numbered without gaps: a DataCnt of 17 lists 0 to 16.
Bytes ViewptTable(int DataCnt)
{
    std::vector<int> Numbers;
    for (int n = 0; n < DataCnt; n++)
        Numbers.push_back(n);
    return ViewptTableOf(Numbers);
}

// Both links are record numbers, and 0xFFFF ends the chain on either side. The links are set on
// the image, so Chain has to run before MakeApptRec builds a record from it; a record built
// earlier keeps the earlier links.
void Chain(ApptImage *pAppt, uint16_t Prev, uint16_t Next)
{
    pAppt->Prev = Prev;
    pAppt->Next = Next;
}

// A stub: a checked-off occurrence of a repeating to-do, whose block is
// the spawner's head with no occurrences, then its links.
ApptImage Stub(const std::string &Text, const Bytes &Start, const Bytes &CheckedOn,
               const Bytes &SpawnerHead, uint16_t Prev, uint16_t Next, uint16_t Spawner)
{
    // The priority "2" and the missing due day repeat those of the to-do that spawns the stubs in
    // EveryFormBook. A spawner with other values would need them passed in.
    ApptImage Stub = ToDoItem(Text, Start, "2", 0);
    SetCheckOff(&Stub, CheckedOn);
    Stub.Flags |= FlStub;
    Stub.RepeatType = RtWeekly;
    // SpawnerHead must be a block with no deleted occurrences, because the three link words are
    // appended directly to it. For Prev 0xFFFF, Next 16 and Spawner 14 the bytes added are FF FF
    // 10 00 0E 00. These links join stub to stub and are separate from the Prev and Next that
    // Chain sets.
    Stub.RepeatBlock = SpawnerHead;
    for (uint16_t w : {Prev, Next, Spawner}) {
        Stub.RepeatBlock.push_back(uint8_t(w));
        Stub.RepeatBlock.push_back(uint8_t(w >> 8));
    }
    return Stub;
}

// A book of every kind of item, repeat form, deleted and checked-off
// occurrence, note and alarm, with its chains and tables as the
// application keeps them: the multi-occurrence items 0, 2, 4, 5, 6, 9,
// 10, 11 and 14 in one chain; the day chains of 1993-07-03 (7),
// 1993-07-05 (stub 15), 1993-07-06 (event 3, appointment 1, to-do 8),
// 1993-07-08 (12, 13) and 1993-07-12 (stub 16).
Bytes EveryFormBook()
{
    // The record numbers are written out four times: in the Chain calls, in the MakeApptRec calls
    // at the end, in SglTable and in the count given to ViewptTable. An item added or moved has to
    // be changed in all of them, or the book's chains no longer match its records.
    Bytes Jul5 = AdbDay(1993, 7, 5), Jul6 = AdbDay(1993, 7, 6), Jul1 = AdbDay(1993, 7, 1);
    ApptImage Standup = Appointment("Standup", Jul5, 9 * 60, 9 * 60 + 15, 5);
    Standup.RepeatType = RtWeekly;
    // In the day mask Monday is 0x01 and each later day is the next bit, up to Sunday at 0x40;
    // 0x80 marks that the byte holds weekdays. So 0x15 is Monday, Wednesday and Friday. 1993-07-05
    // is a Monday, and the two listed occurrences, July 7 and 9, are the Wednesday and Friday of
    // that week.
    Standup.RepeatBlock = MakeRepeatBlock(1, 0x80 | 0x15, 0, 0, Jul5, AdbDay(1993, 8, 31),
                                          {{AdbDay(1993, 7, 7), 0x00}, {AdbDay(1993, 7, 9), 0x01}});
    Standup.Note = 0;
    Chain(&Standup, 0xFFFF, 2);
    ApptImage Lunch = Appointment("Lunch", Jul6, 12 * 60, 13 * 60, 15);
    Lunch.Flags = FlAppt | FlWeek;
    // The text starts with a tab and ends with a blank, and 0x82 is the e with acute accent in
    // code page 850. The round trip has to keep the blanks and convert the letter to UTF-8 and
    // back.
    Lunch.Location = "\tCaf\x82 Central ";
    Lunch.Category = "Food;Work";
    // The chain of 1993-07-06 runs 3, 1, 8: the all-day event, then the appointment, then the
    // to-do.
    Chain(&Lunch, 3, 8);
    // Blanks at a text's ends, which the way back keeps.
    ApptImage Conference = Appointment(" Conference  ", AdbDay(1993, 7, 7), 8 * 60, 17 * 60, 30);
    // W20 counts the days after the first, so 2 makes it run from July 7 to July 9. An item of
    // several days belongs to the multi-occurrence chain even though it does not repeat, hence its
    // links to 0 and 4.
    Conference.W20 = 2;
    Conference.Flags = FlAppt | FlMonth;
    Chain(&Conference, 0, 4);
    ApptImage Holiday = AllDayEvent("Holiday", Jul6, 0);
    Chain(&Holiday, 0xFFFF, 1);
    ApptImage Fair = AllDayEvent("Fair", AdbDay(1993, 7, 12), 2);
    Fair.Flags = FlEvent | FlWeek;
    Chain(&Fair, 2, 5);
    ApptImage Birthday = AllDayEvent("Birthday", AdbDay(1993, 7, 11), 0);
    Birthday.RepeatType = RtYearly;
    // The second Sunday of July: 0x40 is Sunday, 0x02 the second one in the month, and bit 6 the
    // seventh month, as bit 0 is January. 1993-07-11 is that day.
    Birthday.RepeatBlock = MakeRepeatBlock(1, 0x80 | 0x40, 0x02, 1 << 6, AdbDay(1993, 7, 11),
                                           AdbDay(2099, 12, 31));
    Chain(&Birthday, 4, 6);
    ApptImage Rent = ToDoItem("Pay rent", Jul1, "A1", 3);
    Rent.Flags |= FlCarry;
    Rent.RepeatType = RtMonthly;
    // Without the 0x80 bit the second argument is a day of the month, here the 1st. Compare Review
    // below, which repeats by weekday.
    Rent.RepeatBlock = MakeRepeatBlock(1, 1, 0, 0, Jul1, AdbDay(1994, 6, 1));
    Chain(&Rent, 5, 9);
    ApptImage CallBack = ToDoItem("Call back", Jul1, "2", 1);
    // Although it starts on July 1, SglTable files this item under July 3, the day it was checked
    // off. It is alone in that day's chain, so it needs no Chain call.
    SetCheckOff(&CallBack, AdbDay(1993, 7, 3));
    ApptImage Read = ToDoItem("Read", Jul6, " 1", 0);   // the priority's blank is kept
    Read.Note = 1;
    Chain(&Read, 1, 0xFFFF);
    ApptImage Jog = Appointment("Jog", AdbDay(1993, 7, 10), 7 * 60, 7 * 60 + 30, 0);
    Jog.Flags = FlAppt;
    Jog.RepeatType = RtDaily;
    // Every third day from July 10: the seventh step, 21 days on, falls exactly on the end day,
    // July 31.
    Jog.RepeatBlock = MakeRepeatBlock(3, 0, 0, 0, AdbDay(1993, 7, 10), AdbDay(1993, 7, 31));
    Chain(&Jog, 6, 10);
    ApptImage Review = Appointment("Review", AdbDay(1993, 7, 30), 10 * 60, 11 * 60, 10);
    Review.RepeatType = RtMonthly;
    // 0x10 appears twice with two meanings: as a weekday it is Friday, as an ordinal it is the
    // last one of the month. 1993-07-30 is the last Friday of July, so the start is itself an
    // occurrence.
    Review.RepeatBlock = MakeRepeatBlock(1, 0x80 | 0x10, 0x10, 0, AdbDay(1993, 7, 30),
                                         AdbDay(1993, 12, 31));
    Chain(&Review, 9, 11);
    ApptImage Custom = Appointment("Custom", Jul5, 14 * 60, 15 * 60, 5);
    Custom.RepeatType = RtCustom;
    // By the same bits this is the first and third Monday and Friday of every month: 0x91 is 0x80
    // with 0x10 and 0x01, 0x05 is first and third, and 0x0FFF sets all twelve months. The deleted
    // day, 1993-08-02, is the first Monday of August.
    Custom.RepeatBlock = MakeRepeatBlock(1, 0x91, 0x05, 0x0FFF, Jul5, AdbDay(1993, 12, 31),
                                         {{AdbDay(1993, 8, 2), 0x00}});
    Chain(&Custom, 10, 14);
    // The end, 1140 minutes, is an earlier time of day than the start, 1200 minutes. The item
    // still sits in the day chain of July 8 with the to-do after it.
    ApptImage Late = Appointment("Late shift", AdbDay(1993, 7, 8), 20 * 60, 19 * 60, 5);
    Chain(&Late, 0xFFFF, 13);
    ApptImage Cafe = ToDoItem("Caf\x82 Z\x81rich", AdbDay(1993, 7, 8), "1", 0);
    Chain(&Cafe, 12, 0xFFFF);
    // Every Monday; the occurrence of 1993-07-12 was checked off ahead.
    Bytes Sep27 = AdbDay(1993, 9, 27), Jul12 = AdbDay(1993, 7, 12);
    ApptImage Water = ToDoItem("Water plants", Jul5, "2", 0);
    Water.Flags |= FlCarry;
    Water.RepeatType = RtWeekly;
    // The status 0x02 marks the occurrence of July 12 as checked off. The stub for that day,
    // record 16, is the other half of the same fact, so the two have to agree.
    Water.RepeatBlock = MakeRepeatBlock(1, 0x80 | 0x01, 0, 0, Jul5, Sep27, {{Jul12, 0x02}});
    Water.W22 = 16;                 // the last of its stubs
    Chain(&Water, 11, 0xFFFF);
    // The same rule as in Water's block but without the July 12 entry, since a stub's copy carries
    // no occurrences.
    Bytes Head = MakeRepeatBlock(1, 0x80 | 0x01, 0, 0, Jul5, Sep27);
    // The stubs form a list of their own, 15 then 16, and both name record 14 as their spawner.
    // SglTable reaches each of them through its own day, July 5 and July 12.
    ApptImage Done5 = Stub("Water plants", Jul5, Jul5, Head, 0xFFFF, 16, 14);
    ApptImage Done12 = Stub("Water plants", Jul12, Jul12, Head, 15, 0xFFFF, 14);
    // Record 0 heads the multi-occurrence chain and five days have a day chain, which is what the
    // 0 and the 5 say.
    return BuildAdbWithInfo(
        InfoRec(ApptSettings, 0, 5),
        {MakeNoteRec(0, "Agenda:\r\nbudget; plans, \"misc\"\r\n\\end"), MakeNoteRec(1, "Chapter 3"),
         MakeApptRec(0, Standup), MakeApptRec(1, Lunch), MakeApptRec(2, Conference),
         MakeApptRec(3, Holiday), MakeApptRec(4, Fair), MakeApptRec(5, Birthday),
         MakeApptRec(6, Rent), MakeApptRec(7, CallBack), MakeApptRec(8, Read),
         MakeApptRec(9, Jog), MakeApptRec(10, Review), MakeApptRec(11, Custom),
         MakeApptRec(12, Late), MakeApptRec(13, Cafe), MakeApptRec(14, Water),
         MakeApptRec(15, Done5), MakeApptRec(16, Done12),
         SglTable({{AdbDay(1993, 7, 3), 7}, {Jul5, 15}, {Jul6, 3}, {AdbDay(1993, 7, 8), 12},
                   {Jul12, 16}}),
         ViewptTable(17)});
}

// Every record but the header, which the new file writes afresh.
RecordMap WithoutHeader(RecordMap Recs)
{
    // Recs is a copy, so the caller's map keeps its header. Erasing a key that is not there does
    // nothing.
    Recs.erase({HeaderRec, 0});
    return Recs;
}

// Exports Book (named Name), imports that calendar with --replace into
// Book, and expects the records and the calendar of the new book to be
// the same.
void ExpectRoundTrip(const ScratchDir &Dir, const std::string &Name)
{
    // The new book goes into a directory of its own so that it can keep the name of the old one
    // without replacing it.
    mkdir((Dir / "out").c_str(), 0777);
    RunResult First = RunLxportProcess(Dir, {"--ics", Name}, Dir / "cal.ics");
    ASSERT_EQ(First.Status, 0) << First.Err;
    // Name stands as the second book only for what a calendar does not carry, such as the
    // settings; with --replace the items come from cal.ics. The two lines of output must stay
    // empty, so a calendar that lxport wrote itself may cause no warning.
    RunResult Import =
        RunLxportProcess(Dir, {"--ics", "--replace", Name, "cal.ics", "out/" + Name});
    ASSERT_EQ(Import.Status, 0) << Import.Err;
    EXPECT_EQ(Import.Out, "");
    EXPECT_EQ(Import.Err, "");
    RecordMap Source = WithoutHeader(RecordsOf(ReadBytes(Dir / Name)));
    RecordMap Made = WithoutHeader(RecordsOf(ReadBytes(Dir / ("out/" + Name))));
    // Indexing Made with a key it lacks adds an empty record, so a missing record shows up as a
    // difference with its type and number in the message, not as an exception.
    for (const auto &Rec : Source)
        EXPECT_EQ(Made[Rec.first], Rec.second)
            << "record type " << Rec.first.first << " #" << Rec.first.second;
    // After the loop Made holds every key of Source. A larger size can then only mean a record
    // that the source does not have.
    EXPECT_EQ(Made.size(), Source.size());
    RunResult Again = RunLxportProcess(Dir, {"--ics", "out/" + Name});
    EXPECT_EQ(Again.Status, 0);
    EXPECT_EQ(Again.Out, ReadFile(Dir / "cal.ics"));
    // The same warnings, naming the new book.
    std::string Renamed = First.Err;
    // The prefix "lxport: " is 8 characters long, so the insertion turns "lxport: BOOK.ADB" into
    // "lxport: out/BOOK.ADB". Moving At on by 8 starts the next search behind the prefix just
    // handled.
    for (size_t At = 0; (At = Renamed.find("lxport: " + Name, At)) != std::string::npos; At += 8)
        Renamed.insert(At + 8, "out/");
    EXPECT_EQ(Again.Err, Renamed);
}

// The source book is looked for in REALDATA_DIR and the test is skipped where it is absent. It is
// copied into the scratch directory first, so lxport works on the copy alone.
TEST_F(IcsImport, HpBookComesBackByteForByte)
{
    std::string Appt = std::string(REALDATA_DIR) + "/APPT.ADB";
    struct stat St;
    if (stat(Appt.c_str(), &St) != 0)
        GTEST_SKIP() << "APPT.ADB, HP's own book, is not in " << REALDATA_DIR;
    ScratchDir Dir;
    WriteFile(Dir / "APPT.ADB", ReadBytes(Appt));
    ExpectRoundTrip(Dir, "APPT.ADB");
}

// Needs no outside data, so it checks the round trip also where the test above is skipped.
TEST_F(IcsImport, BuiltBookOfEveryFormComesBackByteForByte)
{
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", EveryFormBook());
    ExpectRoundTrip(Dir, "BOOK.ADB");
}

// Without --replace the calendar's items follow the book's own, and the
// chains and tables take in both: the new 08:00 appointment on
// 1993-07-02 heads that day's chain before the book's 09:00 one.  The
// book's record 2, of Status 1, is garbage the engine left: no item.
TEST_F(IcsImport, ItemsJoinTheBooksOwnChains)
{
    ScratchDir Dir;
    Bytes Jul2 = AdbDay(1993, 7, 2);
    // Nine is an ordinary appointment and heads the day chain of July 2. Carry goes into the
    // multi-occurrence chain instead, because it carries forward; that is why InfoRec below gets
    // 1, its record number, as the head of that chain.
    ApptImage Nine = Appointment("Nine", Jul2, 9 * 60, 10 * 60, 5);
    ApptImage Carry = ToDoItem("Carry", Jul2, "1", 0);
    Carry.Flags |= FlCarry;
    // The record is built like a real appointment and differs only in its status byte. Skipping it
    // must therefore rest on that byte and not on its contents.
    Bytes Garbage = MakeApptRec(2, Appointment("Old", Jul2, 7 * 60, 8 * 60, 5));
    Garbage[RecStatusOff] = 1;
    WriteFile(Dir / "BOOK.ADB",
              BuildAdbWithInfo(InfoRec(ApptSettings, 1, 1),
                               {MakeNoteRec(0, "kept"), MakeApptRec(0, Nine), MakeApptRec(1, Carry),
                                Garbage, SglTable({{Jul2, 0}}), ViewptTable(2)}));
    WriteFile(Dir / "cal.ics", Calendar("BEGIN:VEVENT\nUID:e\nDTSTART:19930702T080000\n"
                                        "DTEND:19930702T083000\nSUMMARY:Eight\n"
                                        "DESCRIPTION:new\nEND:VEVENT\n"
                                        "BEGIN:VTODO\nUID:t\nDTSTART;VALUE=DATE:19930702\n"
                                        "SUMMARY:Also\nX-HP100LX-CARRY-FORWARD:TRUE\nEND:VTODO\n"));
    RunResult r = RunLxportProcess(Dir, {"--ics", "BOOK.ADB", "cal.ics", "OUT.ADB"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    RecordMap Made = RecordsOf(ReadBytes(Dir / "OUT.ADB"));
    // The images were already used to build the input book. Changing their links now and building
    // the records again gives the records expected after the import.
    Chain(&Nine, 3, 0xFFFF);
    Chain(&Carry, 0xFFFF, 4);
    ApptImage Eight = Appointment("Eight", Jul2, 8 * 60, 8 * 60 + 30, 5);
    // The calendar item says nothing about views, so it gets both from the settings word.
    Eight.Flags = FlAppt | FlWeek | FlMonth;
    // The book's own note keeps number 0 and the new description becomes note 1.
    Eight.Note = 1;
    Chain(&Eight, 0xFFFF, 0);
    // The to-do carries forward, so it joins the multi-occurrence chain behind record 1 and not
    // the day chain, although it starts on July 2 as well. It has no PRIORITY, which gives an
    // empty priority and not the default '1' of the settings.
    ApptImage Also = ToDoItem("Also", Jul2, "", 0);
    Also.Flags |= FlCarry;
    Also.W24 = 0x00FF;
    Chain(&Also, 1, 0xFFFF);
    EXPECT_EQ(Made.at(Key(DataRec, 0)), MakeApptRec(0, Nine));
    EXPECT_EQ(Made.at(Key(DataRec, 1)), MakeApptRec(1, Carry));
    // The number 2 is left free and not given to the first new item: the appointment becomes 3 and
    // the to-do 4.
    EXPECT_EQ(Made.count(Key(DataRec, 2)), 0u);
    EXPECT_EQ(Made.at(Key(DataRec, 3)), MakeApptRec(3, Eight));
    EXPECT_EQ(Made.at(Key(DataRec, 4)), MakeApptRec(4, Also));
    EXPECT_EQ(Made.at(Key(NoteRec, 0)), MakeNoteRec(0, "kept"));
    EXPECT_EQ(Made.at(Key(NoteRec, 1)), MakeNoteRec(1, "new"));
    // The info record stays as it was: Carry still heads its chain and there is still one day in
    // the table. Only the head of that day's chain changes, from 0 to 3.
    EXPECT_EQ(Made.at(Key(ApptInfoRecType, 0)), InfoRec(ApptSettings, 1, 1));
    EXPECT_EQ(Made.at(Key(ApptInfoRecType, 1)), SglTable({{Jul2, 3}}));
    EXPECT_EQ(Made.at(Key(10, 0)), ViewptTableOf({0, 1, 3, 4}));
}

// One component, imported with --replace into a book of APPT.ADB's
// settings, and the record (and note) it becomes; or the refusal.
struct ItemCase {
    const char *pName;
    std::string Body;                // components, lines ended by LF
    std::vector<std::string> Args;   // before the names
    // Its Note link is left alone in the table, because the test sets it when Note is given. Cases
    // that expect a refusal pass an empty ApptImage, which is never looked at.
    ApptImage Expected;
    std::string Err;                 // standard error
    std::string Note;                // note #0; empty: none
    int Status;
    // The constructor lets a case leave out the note and the status, which most do. A case with a
    // status but no note has to write "" for the note, since Status comes last.
    ItemCase(const char *pCaseName, std::string CaseBody, std::vector<std::string> CaseArgs,
             ApptImage CaseExpected, std::string CaseErr, std::string CaseNote = "",
             int CaseStatus = 0)
        : pName(pCaseName), Body(std::move(CaseBody)), Args(std::move(CaseArgs)),
          Expected(std::move(CaseExpected)), Err(std::move(CaseErr)), Note(std::move(CaseNote)),
          Status(CaseStatus)
    {
    }
};

// gtest finds this function by argument-dependent lookup, so it must stay in the namespace of
// ItemCase. It keeps failure output to the case's name.
void PrintTo(const ItemCase &c, std::ostream *os)
{
    *os << c.pName;
}

// IcsImport supplies SetUp with its skip, and WithParamInterface supplies GetParam. Neither has to
// be repeated here.
class IcsItems : public IcsImport, public ::testing::WithParamInterface<ItemCase> {};

// Each case starts from a fresh empty book, so its item is record 0 and stands alone in its chain.
// The streams and the status are compared before the record, and a refusal ends the test there.
TEST_P(IcsItems, BecomeTheirRecords)
{
    const ItemCase &c = GetParam();
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", EmptyBook());
    WriteFile(Dir / "cal.ics", Calendar(c.Body));
    // The case's own options, such as --timezone or --strict, must go in before the three file
    // names.
    std::vector<std::string> Args = {"--ics", "--replace"};
    Args.insert(Args.end(), c.Args.begin(), c.Args.end());
    Args.insert(Args.end(), {"BOOK.ADB", "cal.ics", "OUT.ADB"});
    RunResult r = RunLxportProcess(Dir, Args);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, c.Err);
    if (c.Status != 0) {
        // The directory listing shows that a refused import left neither OUT.ADB nor any other
        // file behind.
        EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"BOOK.ADB", "cal.ics"}));
        return;
    }
    RecordMap Made = RecordsOf(ReadBytes(Dir / "OUT.ADB"));
    // The case is const and shared by reference, so the note link is set on a copy.
    ApptImage Expected = c.Expected;
    if (!c.Note.empty())
        Expected.Note = 0;
    EXPECT_EQ(Made.at(Key(DataRec, 0)), MakeApptRec(0, Expected));
    // Checked in both directions: a case without a note also fails if the import makes one.
    EXPECT_EQ(Made.count(Key(NoteRec, 0)), c.Note.empty() ? 0u : 1u);
    if (!c.Note.empty()) {
        EXPECT_EQ(Made.at(Key(NoteRec, 0)), MakeNoteRec(0, c.Note));
    }
}

// Most cases lie in March 2024. March 5 is a Tuesday, which the weekday masks depend on: for
// BYDAY=TU,TH and COUNT=4 the occurrences are March 5, 7, 12 and 14, so the rule's last day is
// Mar(14).
Bytes Mar(int Day)
{
    return AdbDay(2024, 3, Day);
}

// An appointment as a calendar item from elsewhere gets it: both views
// and the book's lead time, alarm off.
ApptImage Appt(const std::string &Text, const Bytes &Start, int From, int To)
{
    // Times are minutes after midnight: 09:30 is 570 and 11:00 is 660. An item without DTEND gets
    // its start as its end, so From and To are then equal, as in Appt("Walk", Mar(5), 540, 540).
    ApptImage Appt = Appointment(Text, Start, uint16_t(From), uint16_t(To), 5);
    Appt.Flags = FlAppt | FlWeek | FlMonth;
    return Appt;
}

// Works on a copy and returns it, so it can wrap Appt() inside the table. Lead is in minutes and
// replaces the default of 5: TRIGGER:-PT15M gives 15.
ApptImage WithAlarm(ApptImage Appt, uint16_t Lead)
{
    Appt.Flags |= FlAlarm;
    Appt.W24 = Lead;
    return Appt;
}

// Type and Block have to agree, since the same byte means different things by type. For
// FREQ=DAILY;INTERVAL=3;COUNT=10 from March 5 the block ends nine steps later, 27 days on, at
// April 1.
ApptImage WithRepeat(ApptImage Appt, uint8_t Type, const Bytes &Block)
{
    Appt.RepeatType = Type;
    Appt.RepeatBlock = Block;
    return Appt;
}

// A to-do from elsewhere: no check-off date, then a zero; it carries
// forward as the book's new to-dos do.
ApptImage ToDo(const std::string &Text, const Bytes &Start, const std::string &Priority,
               uint16_t DueN)
{
    // DueN counts the start day itself, and 0 means no due day. A start of March 1 with DUE on
    // March 10 gives 10; a to-do with DUE alone starts on that day and gets 1.
    ApptImage ToDo = ToDoItem(Text, Start, Priority, DueN);
    ToDo.Flags |= FlCarry;
    ToDo.W24 = 0x00FF;
    return ToDo;
}

// For a case that also sets X-HP100LX-CARRY-FORWARD:FALSE, which is why the carry flag is cleared.
// The completion date alone does not clear it: see the case RelatedToNoRepeat, which is done and
// still carries forward.
ApptImage Done(ApptImage ToDo, const Bytes &On)
{
    // The complement is computed as an int, so it is cast back to the width of the flags.
    ToDo.Flags &= uint8_t(~FlCarry);
    SetCheckOff(&ToDo, On);
    return ToDo;
}

// DayCnt is the number of days after the first. DTEND of a VALUE=DATE event names the day after
// the last, so March 5 to DTEND March 8 is three days and gives 2.
ApptImage Event(const std::string &Text, const Bytes &Start, uint16_t DayCnt)
{
    ApptImage Event = AllDayEvent(Text, Start, DayCnt);
    Event.Flags = FlEvent | FlWeek | FlMonth;
    return Event;
}

// The last day of a rule that has neither COUNT nor UNTIL, and the limit for one that would run
// longer, such as a daily rule with COUNT=2000000.
const Bytes EndOfTime = AdbDay(2099, 12, 31);

// A zone that exists only inside the calendar, with one fixed offset and no summer time. 09:00 at
// +05:30 is 03:30 UTC, which is the 210 minutes that its case expects.
const std::string OwnZone = "BEGIN:VTIMEZONE\nTZID:Plus0530\nBEGIN:STANDARD\n"
                            "DTSTART:19700101T000000\nTZOFFSETFROM:+0530\nTZOFFSETTO:+0530\n"
                            "END:STANDARD\nEND:VTIMEZONE\n";

// Props has to end in LF, or its last line would run into END:VEVENT. The UID is x in every case,
// and the expected messages name it as "item x".
std::string Ev(const std::string &Props)
{
    return "BEGIN:VEVENT\nUID:x\n" + Props + "END:VEVENT\n";
}

// A rule that no repeat form of the book matches. Two cases share it: without --strict the
// appointment is kept without its rule and a warning is given, with --strict the import is refused
// with the message in Strict.
const std::string Hourly = Ev("DTSTART:20240305T090000\nSUMMARY:Tick\nRRULE:FREQ=HOURLY;COUNT=3\n");
const std::string Strict = "lxport: cal.ics: item x: RRULE FREQ=HOURLY;COUNT=3 (and its EXDATEs) "
                           "cannot be kept in an appointment book (--strict)\n";

// An appointment whose X-HP100LX-REPEAT, of Value, is left out.
ItemCase RefusedRawRepeat(const char *pName, const std::string &Value)
{
    // The item itself is still imported, without a repeat and with a warning that quotes the
    // value. Value is the repeat type, a comma and the block in hex. In 2,01000000007C0204C70B1E00
    // the type is daily, the frequency 01, the two mask bytes and the month word are zero, 7C0204
    // is 2024-03-05, C70B1E is 2099-12-31 and the last byte counts the deleted occurrences.
    return ItemCase{pName, Ev("DTSTART:20240305T090000\nSUMMARY:Walk\nX-HP100LX-REPEAT:" + Value + "\n"),
                    {}, Appt("Walk", Mar(5), 540, 540),
                    "lxport: cal.ics: warning: item x: X-HP100LX-REPEAT value \"" + Value
                        + "\" left out\n"};
}

// The lambda at the end makes pName the test's name, so names must be unique and hold only
// letters, digits and underscores. Times in other zones are worked out for the date in question:
// 20:30 in New York on March 4 is 02:30 in Berlin on March 5, but a week later, with New York
// already on summer time, it is 01:30. A rule ends on the last day whose occurrence is not past
// UNTIL: with UNTIL at 08:00 on April 1 and a 09:00 start, the stored end is March 31.
INSTANTIATE_TEST_SUITE_P(Calendar, IcsItems, ::testing::Values(
    ItemCase{"FloatingAppointment",
             Ev("DTSTART:20240305T093000\nDTEND:20240305T110000\nSUMMARY:Dentist\n"
                "LOCATION:Main St\n"),
             {}, [] { ApptImage a = Appt("Dentist", Mar(5), 570, 660); a.Location = "Main St";
                      // Appt() has no parameter for the location, so the image is changed inside a
                      // lambda that is called on the spot. Other cases use the same form for
                      // fields the helpers do not take.
                      return a; }(), ""},
    ItemCase{"UtcTimesInTheZoneAskedFor",
             Ev("DTSTART:20240305T083000Z\nDTEND:20240305T090000Z\nSUMMARY:Call\n"),
             {"--timezone=Europe/Berlin"}, Appt("Call", Mar(5), 570, 600), ""},
    ItemCase{"ZonedTimesInTheZoneAskedFor",
             Ev("DTSTART;TZID=Europe/Berlin:20240705T090000\n"
                "DTEND;TZID=Europe/Berlin:20240705T100000\nSUMMARY:Call\n"),
             {"--timezone=Asia/Tokyo"}, Appt("Call", AdbDay(2024, 7, 5), 16 * 60, 17 * 60), ""},
    ItemCase{"TheCalendarsOwnZone",
             OwnZone + Ev("DTSTART;TZID=Plus0530:20240305T090000\nSUMMARY:Call\n"),
             {"--timezone=UTC"}, Appt("Call", Mar(5), 210, 210), ""},
    ItemCase{"AcrossMidnight", Ev("DTSTART:20240305T230000\nDTEND:20240306T010000\nSUMMARY:Night\n"),
             {}, [] { ApptImage a = Appt("Night", Mar(5), 23 * 60, 60); a.W20 = 1; return a; }(), ""},
    ItemCase{"EventOfThreeDays",
             Ev("DTSTART;VALUE=DATE:20240305\nDTEND;VALUE=DATE:20240308\nSUMMARY:Fair\n"), {},
             Event("Fair", Mar(5), 2), ""},
    ItemCase{"AlarmLeadTime",
             Ev("DTSTART:20240305T090000\nSUMMARY:Wake\nBEGIN:VALARM\nACTION:DISPLAY\n"
                "DESCRIPTION:Wake\nTRIGGER:-PT15M\nEND:VALARM\n"),
             {}, WithAlarm(Appt("Wake", Mar(5), 540, 540), 15), ""},
    ItemCase{"SecondAlarm",
             Ev("DTSTART:20240305T090000\nSUMMARY:Wake\nBEGIN:VALARM\nACTION:DISPLAY\n"
                "DESCRIPTION:Wake\nTRIGGER:-PT10M\nEND:VALARM\nBEGIN:VALARM\nACTION:AUDIO\n"
                "TRIGGER:-PT1H\nEND:VALARM\n"),
             {}, WithAlarm(Appt("Wake", Mar(5), 540, 540), 10),
             "lxport: cal.ics: warning: item x: 1 VALARM after the first left out\n"},
    ItemCase{"EventAlarm",
             Ev("DTSTART;VALUE=DATE:20240305\nSUMMARY:Day\nBEGIN:VALARM\nACTION:DISPLAY\n"
                "DESCRIPTION:Day\nTRIGGER:-PT15M\nEND:VALARM\n"),
             {}, Event("Day", Mar(5), 0), "lxport: cal.ics: warning: item x: VALARM (an event has no alarm) left out\n"},
    ItemCase{"ToDoDueAndPriority",
             "BEGIN:VTODO\nUID:t\nDTSTART;VALUE=DATE:20240301\nDUE;VALUE=DATE:20240310\n"
             "SUMMARY:Taxes\nPRIORITY:3\nEND:VTODO\n",
             {}, ToDo("Taxes", Mar(1), "3", 10), ""},
    ItemCase{"ToDoCheckedOff",
             "BEGIN:VTODO\nUID:t\nDTSTART;VALUE=DATE:20240301\nSUMMARY:Taxes\n"
             "STATUS:COMPLETED\nCOMPLETED:20240302T120000Z\nX-HP100LX-CARRY-FORWARD:FALSE\n"
             "END:VTODO\n",
             {"--timezone=UTC"}, Done(ToDo("Taxes", Mar(1), "", 0), Mar(2)), ""},
    ItemCase{"ToDoDueOnly", "BEGIN:VTODO\nUID:t\nDUE;VALUE=DATE:20240310\nSUMMARY:Taxes\nEND:VTODO\n",
             {}, ToDo("Taxes", Mar(10), "", 1), ""},
    ItemCase{"RelatedToNoRepeat",
             "BEGIN:VTODO\nUID:t\nDTSTART;VALUE=DATE:20240301\nSUMMARY:Taxes\n"
             "STATUS:COMPLETED\nRELATED-TO:nobody\nEND:VTODO\n",
             {}, [] { ApptImage Img = ToDo("Taxes", Mar(1), "", 0); Img.Flags = FlToDo | FlDone | FlCarry;
                      return Img; }(),
             "lxport: cal.ics: warning: item t: RELATED-TO (no repeating to-do of that UID) left out\n"},
    ItemCase{"WeeklyCount",
             Ev("DTSTART:20240305T090000\nSUMMARY:Gym\nRRULE:FREQ=WEEKLY;BYDAY=TU,TH;COUNT=4\n"),
             {}, WithRepeat(Appt("Gym", Mar(5), 540, 540), RtWeekly,
                            MakeRepeatBlock(1, 0x80 | 0x02 | 0x08, 0, 0, Mar(5), Mar(14))), ""},
    ItemCase{"MonthlyLastFriday",
             Ev("DTSTART:20240329T100000\nSUMMARY:Review\nRRULE:FREQ=MONTHLY;BYDAY=-1FR;"
                "UNTIL=20241231T100000\n"),
             {}, WithRepeat(Appt("Review", Mar(29), 600, 600), RtMonthly,
                            MakeRepeatBlock(1, 0x80 | 0x10, 0x10, 0, Mar(29), AdbDay(2024, 12, 31))),
             ""},
    ItemCase{"MonthlyByDayOfMonth",
             Ev("DTSTART:20240315T100000\nSUMMARY:Rent\nRRULE:FREQ=MONTHLY;INTERVAL=2\n"),
             {}, WithRepeat(Appt("Rent", Mar(15), 600, 600), RtMonthly,
                            MakeRepeatBlock(2, 15, 0, 0, Mar(15), EndOfTime)), ""},
    ItemCase{"YearlyFourthThursday",
             Ev("DTSTART;VALUE=DATE:20241128\nSUMMARY:Thanks\n"
                "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=4TH\n"),
             {}, WithRepeat(Event("Thanks", AdbDay(2024, 11, 28), 0), RtYearly,
                            MakeRepeatBlock(1, 0x80 | 0x08, 0x08, 1 << 10, AdbDay(2024, 11, 28),
                                            EndOfTime)), ""},
    ItemCase{"DailyCount",
             Ev("DTSTART:20240305T090000\nSUMMARY:Walk\nRRULE:FREQ=DAILY;INTERVAL=3;COUNT=10\n"),
             {}, WithRepeat(Appt("Walk", Mar(5), 540, 540), RtDaily,
                            MakeRepeatBlock(3, 0, 0, 0, Mar(5), AdbDay(2024, 4, 1))), ""},
    ItemCase{"CountPastTheEndOfTime",
             Ev("DTSTART:20240305T090000\nSUMMARY:Walk\nRRULE:FREQ=DAILY;COUNT=2000000\n"),
             {}, WithRepeat(Appt("Walk", Mar(5), 540, 540), RtDaily,
                            MakeRepeatBlock(1, 0, 0, 0, Mar(5), EndOfTime)), ""},
    ItemCase{"DailyWithExdates",
             Ev("DTSTART:20240305T090000\nSUMMARY:Walk\nRRULE:FREQ=DAILY;INTERVAL=2\n"
                "EXDATE:20240307T090000,20240311T090000\n"),
             {}, WithRepeat(Appt("Walk", Mar(5), 540, 540), RtDaily,
                            MakeRepeatBlock(2, 0, 0, 0, Mar(5), EndOfTime,
                                            {{Mar(7), 0}, {Mar(11), 0}})), ""},
    ItemCase{"UntilBeforeTheBooksYears",
             Ev("DTSTART:19000101T090000\nSUMMARY:Old\nRRULE:FREQ=DAILY;UNTIL=18991231T090000\n"),
             {}, WithRepeat(Appt("Old", AdbDay(1900, 1, 1), 540, 540), RtDaily,
                            MakeRepeatBlock(1, 0, 0, 0, AdbDay(1900, 1, 1), AdbDay(1900, 1, 1))),
             ""},
    ItemCase{"RuleOfAnotherForm", Hourly, {}, Appt("Tick", Mar(5), 540, 540),
             "lxport: cal.ics: warning: item x: RRULE FREQ=HOURLY;COUNT=3 (and its EXDATEs) left out\n"},
    ItemCase{"Rdate", Ev("DTSTART:20240305T090000\nSUMMARY:Once\nRDATE:20240310T090000\n"), {},
             Appt("Once", Mar(5), 540, 540), "lxport: cal.ics: warning: item x: RDATE left out\n"},
    ItemCase{"SummaryLongerThanItsField",
             Ev("DTSTART:20240305T090000\nSUMMARY:" + std::string(60, 'a') + "\n"), {},
             Appt(std::string(51, 'a'), Mar(5), 540, 540),
             "lxport: cal.ics: warning: item x: SUMMARY past its first 51 characters left out\n"},
    ItemCase{"FoldedEscapedTextAndNote",
             Ev("DTSTART:20240305T090000\nSUMMARY:Caf\xC3\xA9\\, Z\xC3\xBC\n rich\n"
                "DESCRIPTION:one\\ntwo\\\\\n"),
             {}, Appt("Caf\x82, Z\x81rich", Mar(5), 540, 540), "", "one\r\ntwo\\"},
    // A character that code page 850 has not becomes its closest form, or
    // '?', each named once; --strict refuses it.
    ItemCase{"CharactersOutsideCodePage850",
             Ev("DTSTART:20240305T090000\nSUMMARY:It\xE2\x80\x99s \xE2\x80\x9C" "5 \xE2\x82\xAC"
                "\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\xA6 \xCE\xB1\xCE\xB1\n"),
             {}, Appt("It's \"5 EUR\" - ... ??", Mar(5), 540, 540),
             "lxport: cal.ics: warning: item x: SUMMARY: characters that code page 850 has not: "
             "U+2019 \"\xE2\x80\x99\" as ', U+201C \"\xE2\x80\x9C\" as \", U+20AC "
             "\"\xE2\x82\xAC\" as EUR, U+201D \"\xE2\x80\x9D\" as \", U+2013 \"\xE2\x80\x93\" "
             "as -, U+2026 \"\xE2\x80\xA6\" as ..., U+03B1 \"\xCE\xB1\" as ?\n"},
    ItemCase{"CharacterOutsideCodePage850Strict",
             Ev("DTSTART:20240305T090000\nSUMMARY:5 \xE2\x82\xAC\n"), {"--strict"}, ApptImage(),
             "lxport: cal.ics: item x: SUMMARY: characters that code page 850 has not: U+20AC "
             "\"\xE2\x82\xAC\" as EUR (--strict)\n", "", 1},
    ItemCase{"BytesNotUtf8", Ev("DTSTART:20240305T090000\nSUMMARY:\xFF\n"), {}, ApptImage(),
             "lxport: cal.ics: item x: SUMMARY: bytes that are not UTF-8 (0xFF at byte 1 of the "
             "value)\n", "", 1},
    ItemCase{"StrictRefusesWhatABookCannotHold", Hourly, {"--strict"}, ApptImage(), Strict, "", 1},
    // The zone conversion moves the rule's days, its end and its EXDATEs
    // with the day it moves the start to; a book keeps one time of day.
    ItemCase{"ZoneMovesTheWeekday", Ev("DTSTART;TZID=America/New_York:20240304T203000\nSUMMARY:Mon\n"
                "RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2\n"),
             {"--timezone=Europe/Berlin"},
             WithRepeat(Appt("Mon", Mar(5), 150, 150), RtWeekly,
                        MakeRepeatBlock(1, 0x80 | 0x02, 0, 0, Mar(5), Mar(12))),
             "lxport: cal.ics: warning: item x: its occurrences from 2024-03-10 fall at 01:30, a day later, in the zone asked for, "
             "where the book keeps 02:30, a day later, for every one\n"},
    ItemCase{"ZoneChangeStrict", Ev("DTSTART;TZID=America/New_York:20240304T203000\nSUMMARY:Mon\n"
                "RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2\n"), {"--timezone=Europe/Berlin", "--strict"}, ApptImage(),
             "lxport: cal.ics: item x: its occurrences from 2024-03-10 fall at 01:30, a day later, in the zone asked for, "
             "where the book keeps 02:30, a day later, for every one (--strict)\n", "", 1},
    ItemCase{"UtcMovesTheMonthDayAndExdate",
             Ev("DTSTART:20240114T233000Z\nSUMMARY:Pay\nRRULE:FREQ=MONTHLY;BYMONTHDAY=14;COUNT=2\n"
                "EXDATE:20240214T233000Z\n"),
             {"--timezone=Europe/Berlin"},
             WithRepeat(Appt("Pay", AdbDay(2024, 1, 15), 30, 30), RtMonthly,
                        MakeRepeatBlock(1, 15, 0, 0, AdbDay(2024, 1, 15), AdbDay(2024, 2, 15),
                                        {{AdbDay(2024, 2, 15), 0}})), ""},
    ItemCase{"ZoneMovesTheLastDayOut",
             Ev("DTSTART:20240131T233000Z\nSUMMARY:End\nRRULE:FREQ=MONTHLY;BYMONTHDAY=31;COUNT=2\n"),
             {"--timezone=Europe/Berlin"}, Appt("End", AdbDay(2024, 2, 1), 30, 30),
             "lxport: cal.ics: warning: item x: RRULE FREQ=MONTHLY;COUNT=2;BYMONTHDAY=31 (its days "
             "moved a day later by the zone are no days a book's repeat holds) and its EXDATEs left out\n"},
    ItemCase{"ZoneMovesTheYearlyDayIntoTheNextMonth",
             Ev("DTSTART:20240430T223000Z\nSUMMARY:May\nRRULE:FREQ=YEARLY;COUNT=2\n"),
             {"--timezone=Asia/Tokyo"},
             WithRepeat(Appt("May", AdbDay(2024, 5, 1), 450, 450), RtYearly,
                        MakeRepeatBlock(1, 1, 0, 1 << 4, AdbDay(2024, 5, 1), AdbDay(2025, 5, 1))),
             ""},
    ItemCase{"ZoneMovesAnOrdinalWeekday",
             Ev("DTSTART:20240304T233000Z\nSUMMARY:First\nRRULE:FREQ=MONTHLY;BYDAY=1MO;COUNT=2\n"),
             {"--timezone=Asia/Tokyo"},
             WithRepeat(Appt("First", Mar(5), 510, 510), RtMonthly,
                        MakeRepeatBlock(1, 0x80 | 0x02, 0x01, 0, Mar(5), AdbDay(2024, 4, 2))),
             "lxport: cal.ics: warning: item x: RRULE FREQ=MONTHLY;COUNT=2;BYDAY=1MO moves a day "
             "later in the zone asked for; the book holds it moved by its days, which differs in "
             "some months from its first occurrence on\n"},
    // The last occurrence is the last at or before UNTIL.
    ItemCase{"UntilBeforeTheOccurrencesTime",
             Ev("DTSTART:20240305T090000\nSUMMARY:Walk\n"
                "RRULE:FREQ=DAILY;INTERVAL=3;UNTIL=20240401T080000\n"),
             {}, WithRepeat(Appt("Walk", Mar(5), 540, 540), RtDaily,
                            MakeRepeatBlock(3, 0, 0, 0, Mar(5), Mar(31))), ""},
    ItemCase{"UtcUntilInTheStartsZone",
             Ev("DTSTART;TZID=Europe/Berlin:20240311T100000\nSUMMARY:Walk\n"
                "RRULE:FREQ=DAILY;UNTIL=20240319T230000Z\n"),
             {"--timezone=Europe/Berlin"}, WithRepeat(Appt("Walk", Mar(11), 600, 600), RtDaily,
                                                      MakeRepeatBlock(1, 0, 0, 0, Mar(11), Mar(19))),
             ""},
    // Every second week counts weeks from WKST, Monday when not given.
    ItemCase{"WeekStartOtherThanTheBooks",
             Ev("DTSTART;VALUE=DATE:20240303\nSUMMARY:Club\n"
                "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO\n"),
             {}, WithRepeat(Event("Club", Mar(3), 0), RtWeekly,
                            MakeRepeatBlock(2, 0x80 | 0x41, 0, 0, Mar(3), EndOfTime)),
             "lxport: cal.ics: warning: item x: its weeks start on Monday (WKST), the book's on "
             "Sunday, so with INTERVAL=2 some of its occurrences move a week\n"},
    ItemCase{"WeekStartAsTheBooks",
             Ev("DTSTART;VALUE=DATE:20240303\nSUMMARY:Club\n"
                "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO;WKST=SU\n"),
             {}, WithRepeat(Event("Club", Mar(3), 0), RtWeekly,
                            MakeRepeatBlock(2, 0x80 | 0x41, 0, 0, Mar(3), EndOfTime)), ""},
    // EXDATE deletes the occurrence at its date and time.
    ItemCase{"ExdateAtAnotherTime",
             Ev("DTSTART:20240305T090000\nSUMMARY:Walk\nRRULE:FREQ=DAILY\n"
                "EXDATE:20240306T100000,20240307T090000\n"),
             {}, WithRepeat(Appt("Walk", Mar(5), 540, 540), RtDaily,
                            MakeRepeatBlock(1, 0, 0, 0, Mar(5), EndOfTime, {{Mar(7), 0}})),
             "lxport: cal.ics: warning: item x: EXDATE 20240306T100000 (no occurrence at that time "
             "of day) left out\n"},
    // Nothing the book cannot hold goes without a word.
    ItemCase{"CancelledLeftOut",
             Ev("DTSTART:20240305T090000\nSUMMARY:Off\nSTATUS:CANCELLED\n")
                 + Ev("DTSTART:20240305T090000\nSUMMARY:On\nSTATUS:CONFIRMED\n"),
             {}, Appt("On", Mar(5), 540, 540),
             "lxport: cal.ics: warning: item x: the whole item (STATUS:CANCELLED) left out\n"},
    ItemCase{"PropertiesAndParametersTheBookHasNot",
             Ev("DTSTART:20240305T090000\nSUMMARY;LANGUAGE=de:Treffen\nURL:http://x.example\n"
                "ATTENDEE;CN=Bob:mailto:bob@x.example\nATTENDEE:mailto:al@x.example\n"
                "ORGANIZER:mailto:me@x.example\nCLASS:PRIVATE\nPRIORITY:1\nSTATUS:TENTATIVE\n"
                "X-OTHER:1\nDTSTAMP:20240301T000000Z\nSEQUENCE:2\n"),
             {}, Appt("Treffen", Mar(5), 540, 540),
             "lxport: cal.ics: warning: item x: SUMMARY;LANGUAGE, URL, ATTENDEE, ORGANIZER, CLASS, "
             "PRIORITY, STATUS:TENTATIVE, X-OTHER left out\n"},
    ItemCase{"ToDoInProcess",
             "BEGIN:VTODO\nUID:t\nDTSTART;VALUE=DATE:20240301\nSUMMARY:Taxes\nSTATUS:IN-PROCESS\n"
             "END:VTODO\n",
             {}, ToDo("Taxes", Mar(1), "", 0),
             "lxport: cal.ics: warning: item t: STATUS:IN-PROCESS left out\n"},
    ItemCase{"AlarmOfAnotherAction",
             Ev("DTSTART:20240305T090000\nSUMMARY:Wake\nBEGIN:VALARM\nACTION:AUDIO\n"
                "TRIGGER:-PT10M\nREPEAT:2\nDURATION:PT5M\nEND:VALARM\n"),
             {}, WithAlarm(Appt("Wake", Mar(5), 540, 540), 10),
             "lxport: cal.ics: warning: item x: its VALARM is kept as the book's alarm, without what "
             "it cannot hold: ACTION:AUDIO, REPEAT, DURATION\n"},
    // The application's limits: 0 to 98 consecutive days, an INTERVAL of 1
    // to 99.
    ItemCase{"EventLongerThanTheBookHolds",
             Ev("DTSTART;VALUE=DATE:20240101\nDTEND;VALUE=DATE:20240430\nSUMMARY:Term\n"), {},
             Event("Term", AdbDay(2024, 1, 1), 98),
             "lxport: cal.ics: warning: item x: it ends 119 days after the day it starts; a book "
             "holds at most 98, and it is cut to that\n"},
    ItemCase{"IntervalPastTheBooks",
             Ev("DTSTART:20240305T090000\nSUMMARY:Rare\nRRULE:FREQ=DAILY;INTERVAL=100\n"), {},
             Appt("Rare", Mar(5), 540, 540),
             "lxport: cal.ics: warning: item x: RRULE FREQ=DAILY;INTERVAL=100 (and its EXDATEs) "
             "left out\n"},
    // Blanks and tabs at either end of a text are kept.
    ItemCase{"BlanksAtTextEnds",
             Ev("DTSTART:20240305T090000\nSUMMARY:  Two \t\nLOCATION:\tHere \n"
                "DESCRIPTION: note  \n"),
             {}, [] { ApptImage a = Appt("  Two \t", Mar(5), 540, 540); a.Location = "\tHere ";
                      // The note keeps its outer blanks too: one before the word and two after it.
                      return a; }(), "", " note  "},
    // A category's own comma stays in its name; the book parts names by ';'.
    ItemCase{"CategoryNameWithAComma",
             Ev("DTSTART:20240305T090000\nSUMMARY:Tea\nCATEGORIES:Food\\, drink,Work\n"
                "CATEGORIES:Home\n"),
             {}, [] { ApptImage a = Appt("Tea", Mar(5), 540, 540); a.Category = "Food, drink;Work;Home";
                      // The escaped comma belongs to the first name and the plain one parts two
                      // names. The second CATEGORIES line adds to the first, which gives three
                      // names joined by semicolons.
                      return a; }(), ""},
    ItemCase{"EventWithoutStart", Ev("SUMMARY:When\n"), {}, ApptImage(),
             "lxport: cal.ics: item x: a VEVENT without DTSTART\n", "", 1},
    // The X-HP100LX- properties within the application's limits.
    RefusedRawRepeat("RawRepeatOfTypeZero", "0,01000000007C0204C70B1E00"),
    RefusedRawRepeat("RawRepeatOfType200", "200,01000000007C0204C70B1E00"),
    RefusedRawRepeat("RawDailyRepeatOfFrequencyZero", "2,00000000007C0204C70B1E00"),
    RefusedRawRepeat("RawRepeatOfEveryMaskBit", "8,01FFFFFFFF7C0204C70B1E00"),
    RefusedRawRepeat("RawRepeatOfNoDay", "2,01000000007C0220C70B1E00"),
    ItemCase{"RawRepeatOf255DeletedOccurrences",
             Ev("DTSTART:20240305T090000\nSUMMARY:Walk\nX-HP100LX-REPEAT:2,01000000007C0204C70B1EFF"
                + [] { std::string Hex; for (int i = 0; i < 255; i++) Hex += "7C020500"; return Hex; }()
                + "\n"),
             {}, WithRepeat(Appt("Walk", Mar(5), 540, 540), RtDaily,
                            MakeRepeatBlock(1, 0, 0, 0, Mar(5), EndOfTime,
                                            std::vector<std::pair<Bytes, uint8_t>>(100, {Mar(6), 0}))),
             "lxport: cal.ics: warning: item x: 155 deleted occurrences of X-HP100LX-REPEAT after the "
             "first 100 left out\n"},
    ItemCase{"RawCustomRepeatKept",
             Ev("DTSTART:20240305T090000\nSUMMARY:Walk\nX-HP100LX-REPEAT:32,00911FFF0F7C0204C70B1E00\n"),
             {}, WithRepeat(Appt("Walk", Mar(5), 540, 540), RtCustom,
                            MakeRepeatBlock(0, 0x91, 0x1F, 0x0FFF, Mar(5), EndOfTime)), ""},
    ItemCase{"DueDaysPastTheBooksYears",
             "BEGIN:VTODO\nUID:t\nDTSTART;VALUE=DATE:20240301\nSUMMARY:Taxes\n"
             "X-HP100LX-DUE-DAYS:65535\nEND:VTODO\n",
             {}, ToDo("Taxes", Mar(1), "", 0),
             "lxport: cal.ics: warning: item t: X-HP100LX-DUE-DAYS value \"65535\" (a due day past "
             "2154) left out\n"},
    ItemCase{"LeadTimePastADay",
             Ev("DTSTART:20240305T090000\nSUMMARY:Walk\nX-HP100LX-LEADTIME:1440\n"), {},
             Appt("Walk", Mar(5), 540, 540),
             "lxport: cal.ics: warning: item x: X-HP100LX-LEADTIME value \"1440\" left out\n"},
    ItemCase{"IntervalPast99",
             Ev("DTSTART:20240305T090000\nSUMMARY:Walk\nRRULE:FREQ=DAILY;INTERVAL=100\n"), {},
             Appt("Walk", Mar(5), 540, 540),
             "lxport: cal.ics: warning: item x: RRULE FREQ=DAILY;INTERVAL=100 (and its EXDATEs) left "
             "out\n"},
    ItemCase{"WeeklyCountOfEveryDayToItsEnd",
             Ev("DTSTART:19000101T090000\nSUMMARY:Walk\n"
                "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA,SU;COUNT=73000\n"),
             {}, WithRepeat(Appt("Walk", AdbDay(1900, 1, 1), 540, 540), RtWeekly,
                            MakeRepeatBlock(1, 0xFF, 0, 0, AdbDay(1900, 1, 1), AdbDay(2099, 11, 12))),
             ""},
    ItemCase{"EveryOtherWeekFromSunday",
             Ev("DTSTART:20240305T090000\nSUMMARY:Walk\n"
                "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO;WKST=SU;COUNT=5\n"),
             {}, WithRepeat(Appt("Walk", Mar(5), 540, 540), RtWeekly,
                            MakeRepeatBlock(2, 0x80 | 0x41, 0, 0, Mar(5), AdbDay(2024, 4, 14))), ""},
    ItemCase{"LineLibicalCannotRead",
             Ev("DTSTART:20240305T090000\nSUMMARY:Wake\nBEGIN:VALARM\nACTION:DISPLAY\n"
                "TRIGGER:-P300S\nEND:VALARM\n"),
             {}, WithAlarm(Appt("Wake", Mar(5), 540, 540), 5),
             "lxport: cal.ics: warning: item x: its VALARM is kept as the book's alarm, without what "
             "it cannot hold: TRIGGER -P300S, which libical refuses, read as 5 minutes before the "
             "start\n"}),
    [](const ::testing::TestParamInfo<ItemCase> &i) { return std::string(i.param.pName); });

// Without --timezone, zoned and UTC times become the host's wall clock.
TEST_F(IcsImport, HostZoneByDefault)
{
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", EmptyBook());
    WriteFile(Dir / "cal.ics", Calendar(Ev("DTSTART:20240305T083000Z\nSUMMARY:Call\n")));
    // getenv returns a pointer into the environment, which setenv may make invalid, so the value
    // is copied before TZ is changed.
    const char *pOld = getenv("TZ");
    std::string Old = pOld ? pOld : "";
    // The child process inherits the environment, which is how lxport sees the zone. 08:30 UTC is
    // 17:30 in Tokyo, nine hours ahead.
    setenv("TZ", "Asia/Tokyo", 1);
    RunResult r = RunLxportProcess(Dir, {"--ics", "--replace", "BOOK.ADB", "cal.ics", "OUT.ADB"});
    // TZ goes back before the first ASSERT. An ASSERT that fails returns at once and would
    // otherwise leave the changed zone to the tests that follow. A variable that was not set is
    // removed, not set to an empty text.
    if (pOld)
        setenv("TZ", Old.c_str(), 1);
    else
        unsetenv("TZ");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(RecordsOf(ReadBytes(Dir / "OUT.ADB")).at(Key(DataRec, 0)),
              MakeApptRec(0, Appt("Call", Mar(5), 17 * 60 + 30, 17 * 60 + 30)));
}

// A to-do with neither DTSTART nor DUE starts on the host's today, and
// says so.
TEST_F(IcsImport, ToDoWithoutDaysStartsToday)
{
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", EmptyBook());
    WriteFile(Dir / "cal.ics", Calendar("BEGIN:VTODO\nUID:t\nSUMMARY:Some day\nEND:VTODO\n"));
    time_t Now = time(nullptr);
    RunResult r = RunLxportProcess(Dir, {"--ics", "--replace", "BOOK.ADB", "cal.ics", "OUT.ADB"});
    struct tm Today;
    // localtime_r takes the day in the host's zone, as the import does when no --timezone is
    // given. The same day is expected twice: as text in the warning and as the start day in the
    // record.
    ASSERT_TRUE(localtime_r(&Now, &Today));
    char Day[16];
    strftime(Day, sizeof Day, "%Y-%m-%d", &Today);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, std::string("lxport: cal.ics: warning: item t: it has neither DTSTART nor "
                                 "DUE: it starts today, ") + Day + "\n");
    // struct tm counts years from 1900 and months from 0, while AdbDay takes the calendar's own
    // numbers, hence the two additions.
    EXPECT_EQ(RecordsOf(ReadBytes(Dir / "OUT.ADB")).at(Key(DataRec, 0)),
              MakeApptRec(0, ToDo("Some day", AdbDay(Today.tm_year + 1900, Today.tm_mon + 1,
                                                     Today.tm_mday), "", 0)));
}

// Counts the lines that open an event or a to-do. The CR LF in the searched text makes sure that
// the component's name ends there.
size_t CountItems(const std::string &Cal)
{
    size_t Cnt = 0;
    for (const char *pBegin : {"BEGIN:VEVENT\r\n", "BEGIN:VTODO\r\n"})
        for (size_t At = Cal.find(pBegin); At != std::string::npos; At = Cal.find(pBegin, At + 1))
            Cnt++;
    return Cnt;
}

// A sync: without --replace, an item whose UID names a record of the book
// takes its place, a new one comes after the last; a second import of the
// new book's own calendar changes nothing and doubles nothing.
TEST_F(IcsImport, ImportWithoutReplaceSyncs)
{
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", EveryFormBook());
    RunResult First = RunLxportProcess(Dir, {"--ics", "BOOK.ADB"});
    ASSERT_EQ(First.Status, 0) << First.Err;
    std::string Cal = First.Out;
    // The line end in the search text makes it match the whole summary. The ASSERT that follows
    // matters because replace throws when it gets npos as a position.
    size_t LunchAt = Cal.find("SUMMARY:Lunch\r\n");
    ASSERT_NE(LunchAt, std::string::npos);
    // The 13 characters are "SUMMARY:Lunch" without its line end, so the CR LF stays in place
    // behind the longer text.
    Cal.replace(LunchAt, 13, "SUMMARY:Lunch moved");
    // The new event goes in just before the last END:VCALENDAR. Its UID, desk-1, names no record
    // of the book.
    Cal.insert(Cal.rfind("END:VCALENDAR"),
               "BEGIN:VEVENT\r\nUID:desk-1\r\nDTSTART:19930709T100000\r\nSUMMARY:New\r\n"
               "END:VEVENT\r\n");
    WriteFile(Dir / "cal.ics", Cal);
    RunResult Sync = RunLxportProcess(Dir, {"--ics", "BOOK.ADB", "cal.ics", "OUT.ADB"});
    ASSERT_EQ(Sync.Status, 0) << Sync.Err;
    RunResult Second = RunLxportProcess(Dir, {"--ics", "OUT.ADB"});
    ASSERT_EQ(Second.Status, 0) << Second.Err;
    // One more item than before: the changed Lunch took the place of its record, and only desk-1
    // was added.
    EXPECT_EQ(CountItems(Second.Out), CountItems(First.Out) + 1);
    EXPECT_NE(Second.Out.find("SUMMARY:Lunch moved\r\n"), std::string::npos);
    EXPECT_EQ(Second.Out.find("SUMMARY:Lunch\r\n"), std::string::npos);
    // The book's records are 0 to 16, so the new one is 17, and its UID in the export comes from
    // that number and not from the desk-1 it arrived with. The DTSTAMP is the day that InfoRec
    // stores as Today.
    EXPECT_NE(Second.Out.find("UID:hp100lx-17\r\nDTSTAMP:19930702T000000Z\r\n"
                              "DTSTART:19930709T100000\r\nSUMMARY:New\r\n"),
              std::string::npos);
    // From here on the calendar holds exactly what OUT.ADB holds, so a further import has to find
    // every item by its UID. An item that was not recognised would appear twice in the third
    // export.
    WriteFile(Dir / "again.ics", Second.Out);
    RunResult Again = RunLxportProcess(Dir, {"--ics", "OUT.ADB", "again.ics", "OUT2.ADB"});
    ASSERT_EQ(Again.Status, 0) << Again.Err;
    RunResult Third = RunLxportProcess(Dir, {"--ics", "OUT2.ADB"});
    EXPECT_EQ(Third.Out, Second.Out);
    // The notes unchanged stay the records they were: none is added.
    EXPECT_EQ(RecordsOf(ReadBytes(Dir / "OUT2.ADB")), RecordsOf(ReadBytes(Dir / "OUT.ADB")));
    // The UIDs of the older form, which named the file, name the same items.
    std::string Old = Second.Out;
    // Turns hp100lx-17 into hp100lx-OLDNAME.ADB-17; the prefix is 8 characters long. The search
    // respects case, so the X-HP100LX- properties are not touched. OLDNAME.ADB is not the name of
    // the book imported into, which shows that the name inside a UID does not matter.
    for (size_t At = Old.find("hp100lx-"); At != std::string::npos; At = Old.find("hp100lx-", At + 1))
        Old.insert(At + 8, "OLDNAME.ADB-");
    WriteFile(Dir / "old.ics", Old);
    RunResult FromOld = RunLxportProcess(Dir, {"--ics", "OUT.ADB", "old.ics", "OUT3.ADB"});
    ASSERT_EQ(FromOld.Status, 0) << FromOld.Err;
    EXPECT_EQ(RunLxportProcess(Dir, {"--ics", "OUT3.ADB"}).Out, Second.Out);
}

// A damaged calendar: a message naming it, status 1, and no new file.
void ExpectRefused(const std::string &Cal, const std::string &Err)
{
    // Callers give the whole text of standard error, so an extra warning fails as well. The
    // listing would also show a half-written or temporary file.
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", EmptyBook());
    WriteFile(Dir / "cal.ics", Cal);
    RunResult r = RunLxportProcess(Dir, {"--ics", "BOOK.ADB", "cal.ics", "OUT.ADB"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, Err);
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"BOOK.ADB", "cal.ics"}));
}

// Expected both for an empty file and for a calendar that ends inside an endless line, in
// DamagedCalendarsAreRefused.
const std::string CutShort =
    "lxport: cal.ics: not an iCalendar calendar, or one cut short: no whole VCALENDAR\n";

// Every prefix of a calendar is refused but the whole, with or without
// the line end after END:VCALENDAR.
TEST_F(IcsImport, EveryPrefixIsRefused)
{
    // The calendar has an alarm inside an event and a rule, so the cuts fall at every level of
    // nesting and also inside property names and values.
    std::string Cal = Calendar(Ev("DTSTART:20240305T090000\nSUMMARY:Gym\n"
                                  "RRULE:FREQ=WEEKLY;BYDAY=TU\nBEGIN:VALARM\nACTION:DISPLAY\n"
                                  "DESCRIPTION:Gym\nTRIGGER:-PT5M\nEND:VALARM\n"));
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", EmptyBook());
    // Whole leaves out the final CR LF, 2 characters. It is the shortest text that counts as
    // complete.
    std::string Whole = Cal.substr(0, Cal.size() - 2);
    for (size_t Cnt = 0; Cnt < Whole.size(); Cnt++) {
        WriteFile(Dir / "cal.ics", Cal.substr(0, Cnt));
        RunResult r = RunLxportProcess(Dir, {"--ics", "BOOK.ADB", "cal.ics", "OUT.ADB"});
        EXPECT_EQ(r.Status, 1) << Cnt;
        // Only the first 17 characters, "lxport: cal.ics: ", are compared, because the rest of the
        // message may differ with the place of the cut.
        EXPECT_EQ(r.Err.compare(0, 17, "lxport: cal.ics: "), 0) << Cnt << ": " << r.Err;
        EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"BOOK.ADB", "cal.ics"})) << Cnt;
    }
    // Three lengths pass: without a line end, with the CR alone and with CR LF.
    for (size_t Cnt = Whole.size(); Cnt <= Cal.size(); Cnt++) {
        WriteFile(Dir / "cal.ics", Cal.substr(0, Cnt));
        RunResult r = RunLxportProcess(Dir, {"--ics", "BOOK.ADB", "cal.ics", "OUT.ADB"});
        EXPECT_EQ(r.Status, 0) << Cnt << ": " << r.Err;
    }
}

TEST_F(IcsImport, DamagedCalendarsAreRefused)
{
    ExpectRefused("", CutShort);
    // A single line of a million characters that never ends, inside an event that is never closed.
    ExpectRefused(CalHead + "BEGIN:VEVENT\r\nUID:x\r\nSUMMARY:" + std::string(1 << 20, 'x'),
                  CutShort);
    // The length 13 has to be given, because a string made from the literal alone would stop at
    // its NUL byte and the case would test nothing of the kind.
    ExpectRefused(CalHead + std::string("SUMMARY:a\0b\r\n", 13) + CalTail,
                  "lxport: cal.ics: not an iCalendar calendar: it holds a NUL byte\n");
    ExpectRefused(Calendar("FOO\n" + Ev("DTSTART:20240305T090000\n")),
                  "lxport: cal.ics: damaged calendar: Got a data line, but could not find a "
                  "property name or component begin tag: FOO\n");
    // Components nested deeper than any calendar needs: the parser would
    // recurse once a level.
    std::string Nest;
    // Every level is closed again below, so the nesting is balanced and its depth is the only
    // ground for refusal.
    for (int i = 0; i < 200000; i++)
        Nest += "BEGIN:X-A\n";
    for (int i = 0; i < 200000; i++)
        Nest += "END:X-A\n";
    ExpectRefused(Calendar(Nest), "lxport: cal.ics: not an iCalendar calendar a book can take: "
                                  "components nested more than 16 deep\n");
    // A zone whose rule repeats every second since 1900 would be expanded
    // without end for the item that uses it.
    ExpectRefused(Calendar("BEGIN:VTIMEZONE\nTZID:Fast\nBEGIN:STANDARD\n"
                           "DTSTART:19000101T000000\nRRULE:FREQ=SECONDLY\nTZOFFSETFROM:+0100\n"
                           "TZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\n"
                           + Ev("DTSTART;TZID=Fast:20240305T090000\nSUMMARY:Gym\n")),
                  "lxport: cal.ics: damaged calendar: a time zone repeats a rule other than "
                  "yearly\n");
}

// A calendar of more items than a book's lookup table can hold is refused
// at the first item past the limit, before anything is written.
TEST_F(IcsImport, ItemsPastTheBooksEntryLimitAreRefused)
{
    // Far more items than fit, so the import has to stop at the limit and not at the end of the
    // calendar. Items are numbered from 0, which makes item-8185 the 8186th. It comes before 8191
    // because the limit counts the book's lookup entries and not only its items.
    std::string Body;
    for (int i = 0; i < 100000; i++)
        Body += "BEGIN:VTODO\nUID:item-" + std::to_string(i) +
                "\nDTSTART;VALUE=DATE:20240301\nSUMMARY:x\nEND:VTODO\n";
    ExpectRefused(Calendar(Body), "lxport: cal.ics: item item-8185: the appointment book has no "
                                  "room for more items (8191 lookup entries at most)\n");
}

// A book whose structure the report (-s) refuses is refused by a
// calendar's import with the same message, before anything is written:
// its new book would copy that structure.
TEST_F(IcsImport, BooksThatTheStructureReportRefusesAreRefused)
{
    // These books are built with BuildGdb directly, because the structure itself has to be wrong
    // here. The file type marks them as appointment books, so they are not refused merely for
    // being another kind of file.
    GdbOptions Opts;
    Opts.FileType = AdbFileTypeByte;
    Bytes Info = InfoRec(ApptSettings, 0xFFFF, 0);
    const std::vector<std::pair<const char *, Bytes>> Books = {
        {"NoFieldDefinitions", BuildGdb({Info}, Opts)},
        {"FieldPastTheFixedPart",
         BuildGdb({MakeFieldDef(0, {FtString, 27, 0, 0, "Desc&ription"}),
                   MakeFieldDef(1, {FtWordBool, 250, 0, 1, "Far"}), Info}, Opts)},
    };
    for (const auto &Book : Books) {
        SCOPED_TRACE(Book.first);
        ScratchDir Dir;
        WriteFile(Dir / "BOOK.ADB", Book.second);
        WriteFile(Dir / "cal.ics", Calendar(Ev("DTSTART:20240305T090000\nSUMMARY:Gym\n")));
        // The report's own message is the expected value, so its wording is not repeated here and
        // may change without changing this test.
        RunResult Report = RunLxportProcess(Dir, {"-s", "BOOK.ADB"});
        RunResult Import = RunLxportProcess(Dir, {"--ics", "BOOK.ADB", "cal.ics", "OUT.ADB"});
        EXPECT_EQ(Report.Status, 1);
        EXPECT_EQ(Report.Out, "");
        // Without this check two empty messages would count as equal and the comparison below
        // would prove nothing.
        EXPECT_NE(Report.Err, "");
        EXPECT_EQ(Import.Status, Report.Status);
        EXPECT_EQ(Import.Err, Report.Err);
        EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"BOOK.ADB", "cal.ics"}));
    }
}

// What the command line may not ask of a calendar's import; a zone is
// known only to an lxport that reads calendars.
TEST_F(IcsImport, UsageErrors)
{
    // Each case pairs the arguments with the message. Usage errors give status 2 and print the
    // usage text after the message, unlike a refused file, which gives status 1.
    const std::vector<std::pair<std::vector<std::string>, std::string>> Cases = {
        {{"--strict", "BOOK.ADB"},
         "--strict and --timezone are for a calendar's import: --ics and three names"},
        {{"--ics", "--timezone=UTC", "BOOK.ADB"},
         "--strict and --timezone are for a calendar's import: --ics and three names"},
        {{"--timezone=UTC", "BOOK.ADB", "cal.ics", "out.adb"},
         "--strict and --timezone are for a calendar's import: --ics and three names"},
        {{"--ics", "--timezone=Mars/Olympus", "BOOK.ADB", "cal.ics", "out.adb"},
         "unknown time zone: Mars/Olympus"},
        {{"--ics", "--csv", "BOOK.ADB", "cal.ics", "out.adb"},
         "--ics and --csv are two forms of the export: choose one"},
    };
    // The directory stays empty: none of the files named in the cases exists. The errors therefore
    // have to come from the arguments alone, before a file is opened.
    ScratchDir Dir;
    for (const auto &c : Cases) {
        RunResult r = RunLxportProcess(Dir, c.first);
        EXPECT_EQ(r.Status, 2) << c.second;
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "lxport: " + c.second + "\n" + UnixUsageText);
    }
}

// A calendar's import into the book or the calendar, under any name, is
// refused before anything is written.
TEST_F(IcsImport, AnInputAsTheOutputIsRefused)
{
    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", EmptyBook());
    const std::string Cal = Calendar(Ev("DTSTART:20240305T090000\nSUMMARY:Gym\n"));
    WriteFile(Dir / "cal.ics", Cal);
    // The link's target is a relative name and resolves inside the scratch directory, so link.adb
    // is the book under a second name. A comparison of the names alone would not notice that.
    ASSERT_EQ(symlink("BOOK.ADB", (Dir / "link.adb").c_str()), 0);
    for (const char *pOut : {"BOOK.ADB", "cal.ics", "link.adb"}) {
        RunResult r = RunLxportProcess(Dir, {"--ics", "BOOK.ADB", "cal.ics", pOut});
        EXPECT_EQ(r.Status, 1) << pOut;
        EXPECT_EQ(r.Err, std::string("lxport: ") + pOut + ": output file " + pOut +
                             " is also an input file\n");
    }
    // The messages could be right and the files still overwritten, so the contents of both inputs
    // are compared with what was written at the start.
    EXPECT_EQ(ReadBytes(Dir / "BOOK.ADB"), EmptyBook());
    EXPECT_EQ(ReadFile(Dir / "cal.ics"), Cal);
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"BOOK.ADB", "cal.ics", "link.adb"}));
}

TEST_F(IcsImport, OnlyABookTakesACalendar)
{
    ScratchDir Dir;
    WriteFile(Dir / "names.gdb", NameDb({"Smith"}));
    // The calendar has no items but is complete, so the refusal can only be about the database,
    // whose type is not that of an appointment book.
    WriteFile(Dir / "cal.ics", Calendar(""));
    RunResult r = RunLxportProcess(Dir, {"--ics", "names.gdb", "cal.ics", "out.gdb"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: names.gdb: not an appointment book: --ics reads only .ADB files "
                     "(file type '2')\n");
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"cal.ics", "names.gdb"}));
}

}  // namespace
