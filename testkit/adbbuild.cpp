// adbbuild.cpp -- appointment-book records for tests.
#include "adbbuild.h"

// PutLeWord, with at() proving that both bytes lie in the record.
static void Put16(Bytes *pRec, size_t Off, uint16_t w)
{
    pRec->at(Off + 1);
    PutLeWord(pRec->data() + Off, w);
}

Bytes AdbDay(int Year, int Month, int Day)
{
    // 1993-07-02 becomes 93, 6, 1. Each part is one byte, so only the years 1900 to 2155 can be
    // told apart.
    return {uint8_t(Year - 1900), uint8_t(Month - 1), uint8_t(Day - 1)};
}

ApptImage Appointment(const std::string &Description, const Bytes &Start, uint16_t StartTime,
                     uint16_t EndTime, uint16_t LeadTime)
{
    ApptImage Appt;
    Appt.Flags = FlAppt | FlAlarm | FlWeek | FlMonth;
    Appt.Start = Start;
    Appt.W18 = StartTime;
    Appt.W22 = EndTime;
    Appt.W24 = LeadTime;
    Appt.Description = Description;
    return Appt;
}

ApptImage AllDayEvent(const std::string &Description, const Bytes &Start, uint16_t DayCnt)
{
    ApptImage Appt;
    Appt.Flags = FlEvent | FlWeek | FlMonth;
    Appt.Start = Start;
    // All ones in both time words, where an appointment has its start and end.
    Appt.W18 = Appt.W22 = 0xFFFF;
    Appt.W20 = DayCnt;
    Appt.Description = Description;
    return Appt;
}

ApptImage ToDoItem(const std::string &Description, const Bytes &Start, const std::string &Priority,
                  uint16_t DueN)
{
    ApptImage Appt;
    Appt.Flags = FlToDo;
    Appt.Start = Start;
    // The first character goes to the low byte, the second to the high one: "A2" gives 0x3241, "1"
    // gives 0x0031 and an empty priority 0. Further characters are dropped.
    Appt.W18 = static_cast<uint16_t>((Priority.size() > 0 ? uint8_t(Priority[0]) : 0)
                                     | (Priority.size() > 1 ? uint8_t(Priority[1]) : 0) << 8);
    Appt.W20 = DueN;
    Appt.W22 = 0xFFFF;
    Appt.W24 = 0x4554;          // "TE", as the palmtop leaves it
    Appt.Description = Description;
    return Appt;
}

void SetCheckOff(ApptImage *pAppt, const Bytes &Date)
{
    pAppt->Flags |= FlDone;
    // The three date bytes run across two words: 1993-07-03 is 93, 6, 2, so W22 becomes 0x065D and
    // W24 becomes 2, which also clears the leftover byte above the day.
    pAppt->W22 = static_cast<uint16_t>(Date.at(0) | Date.at(1) << 8);
    pAppt->W24 = Date.at(2);
}

Bytes MakeRepeatBlock(uint8_t Freq, uint8_t Days, uint8_t Weeks, uint16_t Months,
                      const Bytes &RangeStart, const Bytes &RangeEnd,
                      const std::vector<std::pair<Bytes, uint8_t>> &Excepts)
{
    Bytes Block = {Freq, Days, Weeks, uint8_t(Months), uint8_t(Months >> 8)};
    Block.insert(Block.end(), RangeStart.begin(), RangeStart.end());
    Block.insert(Block.end(), RangeEnd.begin(), RangeEnd.end());
    // The count is a single byte, so a block can list at most 255 exceptions. Each adds four
    // bytes, its date and its flag, to the twelve of a block without any.
    Block.push_back(static_cast<uint8_t>(Excepts.size()));
    for (const auto &Except : Excepts) {
        Block.insert(Block.end(), Except.first.begin(), Except.first.end());
        Block.push_back(Except.second);
    }
    return Block;
}

Bytes MakeApptRec(int16_t Number, const ApptImage &Appt)
{
    // The fixed part is reserved first and filled last, because its offsets are known only once
    // the texts are in place. They count from the start of Item, not of the record. With "Trip"
    // and no category, location or repeat block, the category is at 32, the location at 33, and
    // both the repeat offset and the length are 34.
    Bytes Item(27, 0);
    Item.insert(Item.end(), Appt.Description.begin(), Appt.Description.end());
    Item.push_back(0);
    size_t CategoryAt = Item.size();
    Item.insert(Item.end(), Appt.Category.begin(), Appt.Category.end());
    Item.push_back(0);
    size_t LocationAt = Item.size();
    Item.insert(Item.end(), Appt.Location.begin(), Appt.Location.end());
    Item.push_back(0);
    size_t RepeatAt = Item.size();
    Item.insert(Item.end(), Appt.RepeatBlock.begin(), Appt.RepeatBlock.end());
    Put16(&Item, 0, static_cast<uint16_t>(Item.size()));
    Put16(&Item, 2, static_cast<uint16_t>(CategoryAt));
    Put16(&Item, 4, static_cast<uint16_t>(LocationAt));
    Put16(&Item, 6, static_cast<uint16_t>(RepeatAt));
    Put16(&Item, 8, Appt.Note);
    Put16(&Item, 10, Appt.Prev);
    Put16(&Item, 12, Appt.Next);
    Item[14] = Appt.Flags;
    for (size_t i = 0; i < 3; i++)
        Item[15 + i] = Appt.Start.at(i);
    Put16(&Item, 18, Appt.W18);
    Put16(&Item, 20, Appt.W20);
    Put16(&Item, 22, Appt.W22);
    Put16(&Item, 24, Appt.W24);
    Item[26] = Appt.RepeatType;
    return MakeRecord(DataRec, Number, Item);
}

Bytes MakeApptInfoRec(const Bytes &Today, uint16_t Settings)
{
    Bytes Info = Today;
    // Today takes bytes 0 to 2 and the settings word bytes 3 and 4; the rest of the 23 bytes stay
    // zero.
    Info.resize(23, 0);
    Put16(&Info, 3, Settings);
    return MakeRecord(ApptInfoRecType, 0, Info);
}

Bytes BuildAdbWithInfo(const Bytes &Info, const std::vector<Bytes> &Records)
{
    // Offset 27 is where MakeApptRec puts the description, directly after the fixed part, so the
    // field needs no slot and no FlagRelative.
    std::vector<Bytes> All = {MakeFieldDef(0, {FtString, 27, 0, 0, "Desc&ription"}), Info};
    All.insert(All.end(), Records.begin(), Records.end());
    GdbOptions Opts;
    Opts.FileType = AdbFileTypeByte;
    return BuildGdb(All, Opts);
}

Bytes BuildAdb(const std::vector<Bytes> &Records)
{
    return BuildAdbWithInfo(MakeApptInfoRec(AdbDay(1993, 7, 2)), Records);
}

Bytes WeekStartAdb(bool SundayFirst)
{
    Bytes Mar3 = AdbDay(2024, 3, 3);
    ApptImage Pair = Appointment("Every other week", Mar3, 9 * 60, 10 * 60, 5);
    Pair.RepeatType = RtWeekly;
    // 2024-03-03 is a Sunday, so the start of the week decides which Mondays belong to the
    // pattern. Counting every second week, a Sunday start gives March 3, 4, 17, 18 and 31; a
    // Monday start gives March 3, 11, 17, 25 and 31.
    Pair.RepeatBlock = MakeRepeatBlock(2, 0x80 | 0x01 | 0x40, 0, 0, Mar3, AdbDay(2024, 3, 31));
    // APPT.ADB's settings word, which starts its week on Sunday, and the
    // same with Monday instead.
    uint16_t Settings = SundayFirst ? 0x1FE4 : 0x1FD4;
    return BuildAdbWithInfo(MakeApptInfoRec(AdbDay(2024, 3, 1), Settings),
                            {MakeApptRec(0, Pair)});
}

Bytes EveryKindAdb()
{
    Bytes Jul5 = AdbDay(1993, 7, 5);
    ApptImage Weekly = Appointment("Team, weekly", Jul5, 9 * 60, 10 * 60, 5);
    Weekly.RepeatType = RtWeekly;
    // The excepted 1993-07-21 is a Wednesday two weeks after the starting week, so it lies in a
    // week that the step of 2 reaches.
    Weekly.RepeatBlock = MakeRepeatBlock(2, 0x85, 0, 0, Jul5, AdbDay(1993, 8, 31),
                                         {{AdbDay(1993, 7, 21), 0}});
    // Points at note record 0 in the list below; the other items keep 0xFFFF, no note.
    Weekly.Note = 0;
    ApptImage Trip = Appointment("Trip", AdbDay(1993, 7, 10), 8 * 60, 18 * 60, 30);
    Trip.W20 = 2;
    // Replaces the flags that Appointment set, so this item has no alarm, week or month bit.
    Trip.Flags = FlAppt;
    ApptImage Fair = AllDayEvent("Fair", AdbDay(1993, 7, 12), 2);
    ApptImage Fourth = AllDayEvent("Independence Day", AdbDay(1993, 7, 4), 0);
    Fourth.RepeatType = RtYearly;
    // Months are bits counted from January as bit 0, so 1 << 6 is July.
    Fourth.RepeatBlock = MakeRepeatBlock(1, 4, 0, 1 << 6, AdbDay(1993, 7, 4),
                                         AdbDay(2099, 12, 31), {{AdbDay(1995, 7, 4), 0}});
    ApptImage Done = ToDoItem("Pay rent", AdbDay(1993, 7, 1), "A2", 3);
    SetCheckOff(&Done, AdbDay(1993, 7, 3));
    ApptImage Today = ToDoItem("Call back", AdbDay(1993, 7, 6), "1", 1);
    ApptImage Monthly = ToDoItem("Water plants", AdbDay(1993, 7, 15), "2", 0);
    Monthly.Flags |= FlCarry;
    Monthly.RepeatType = RtMonthly;
    Monthly.RepeatBlock = MakeRepeatBlock(1, 15, 0, 0, AdbDay(1993, 7, 15), AdbDay(1994, 6, 15));
    // Literals are split where the next letter is a hex digit: without the break, the "b" and "e"
    // of "ber" would be read as part of the escape \x81.
    ApptImage Letters = Appointment("Caf\x82 \x81" "ber Z\x81rich; \x9C 5", AdbDay(1993, 7, 8), 12 * 60,
                                   13 * 60, 0);
    Letters.Location = "Stra\xE1" "e 1, Gen\x8A" "ve";
    ApptImage Custom = Appointment("Custom", Jul5, 14 * 60, 15 * 60, 5);
    Custom.RepeatType = RtCustom;
    Custom.RepeatBlock = MakeRepeatBlock(1, 0x91, 0x05, 0x0FFF, Jul5, AdbDay(1993, 12, 31),
                                         {{AdbDay(1993, 7, 16), 0}});
    std::string Upper;
    // The counter is an int because a uint8_t could never pass 0xFF and the loop would not end.
    for (int b = 0x80; b <= 0xFF; b++)
        Upper.push_back(static_cast<char>(b));
    ApptImage AllBytes = ToDoItem(Upper, Jul5, "", 0);
    return BuildAdb({MakeNoteRec(0, "Agenda:\r\nbudget, plans; \"misc\"\r\n\\end"),
                     MakeApptRec(0, Weekly), MakeApptRec(1, Trip), MakeApptRec(2, Fair),
                     MakeApptRec(3, Fourth), MakeApptRec(4, Done), MakeApptRec(5, Today),
                     MakeApptRec(6, Monthly), MakeApptRec(7, Letters), MakeApptRec(8, Custom),
                     MakeApptRec(9, AllBytes)});
}
