// adbitem.h -- one data record of an appointment book, decoded by the
// application's fixed layout (the field definitions describe it only in
// part), the dates it holds, and the book's settings.  Part of the adb
// layer, which sits above export: it uses the gdb layer, values/cp850.h
// and export/; only run.cpp uses it.
#ifndef ADBITEM_H
#define ADBITEM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gdb/fatal.h"
#include "gdb/gdb.h"

// The header's FileType of an appointment book.
constexpr uint8_t AdbFileType = '2';

// Record type 14: #0 the book's info structure, #1 the single-occurrence table.
constexpr int16_t AdbInfoRec = 14;
constexpr size_t InfoTodayOff = 0;     // 3-byte date: the last day the file was open
constexpr size_t InfoSettingsOff = 3;  // word of the settings bits below
constexpr size_t InfoBeepOff = 5;
constexpr size_t InfoCompositeOff = 7;
constexpr size_t InfoFirstHourOff = 9;
constexpr size_t InfoDurationOff = 11;
constexpr size_t InfoLeadTimeOff = 13; // default lead time, minutes
constexpr size_t InfoPriorityOff = 15; // default priority, 2 characters
constexpr size_t InfoFirstRptOff = 17; // head of the multi-occurrence chain
constexpr size_t InfoSglDayCntOff = 19;    // entries of the single-occurrence table
constexpr size_t InfoEventLinesOff = 21;
constexpr size_t InfoSize = 23;
static_assert(InfoEventLinesOff + 2 == InfoSize, "info structure layout");
constexpr uint16_t SetMondayFirst = 0x0010;   // the week starts on Monday
constexpr uint16_t SetSundayFirst = 0x0020;   // the week starts on Sunday
constexpr uint16_t SetApptMonthView = 0x0080; // new appointments show in month view
constexpr uint16_t SetApptWeekView = 0x0100;
constexpr uint16_t SetEventMonthView = 0x0200;
constexpr uint16_t SetEventWeekView = 0x0400;
constexpr uint16_t SetCarryForward = 0x0800;  // new to-dos carry forward
// The single-occurrence table (#1): a date and the first record of that
// day's chain per day, then an end entry of 1990-01-01 and -1.
constexpr size_t SglEntrySize = 5;
// Record type 10 #0: the viewpoint table, a word per data record.
constexpr int16_t AdbViewptTableRec = 10;

// The fixed part of a data record, counted from the byte after the
// record header.  Appointments and to-dos use bytes 18 to 25 differently.
constexpr size_t ItemLengthOff = 0;    // = record Length - 6
constexpr size_t ItemCategoryOff = 2;  // offset of the category text
constexpr size_t ItemLocationOff = 4;  // offset of the location text
constexpr size_t ItemRepeatOff = 6;    // offset of the repeat block; item length: none
constexpr size_t ItemNoteOff = 8;      // note record number; 0xFFFF: none
constexpr size_t ItemPrevOff = 10;     // day chain or multi-occurrence chain
constexpr size_t ItemNextOff = 12;
constexpr size_t ItemFlagsOff = 14;
constexpr size_t ItemStartDateOff = 15;
constexpr size_t ItemStartTimeOff = 18;   // to-do: priority, 2 characters
constexpr size_t ItemPriorityOff = 18;
constexpr size_t ItemDayCntOff = 20;      // to-do: due date N
constexpr size_t ItemDueOff = 20;
constexpr size_t ItemEndTimeOff = 22;     // to-do: check-off date (3 bytes)
constexpr size_t ItemCheckOffOff = 22;    // repeating to-do: first stub record
constexpr size_t ItemLeadTimeOff = 24;
constexpr size_t ItemRepeatTypeOff = 26;
constexpr size_t ItemFixedSize = 27;      // the description starts here
static_assert(ItemRepeatTypeOff + 1 == ItemFixedSize, "appointment fixed part layout");

// The repeat block, at the offset in word 6.
constexpr size_t RptFreqOff = 0;       // every N days, weeks, months or years
constexpr size_t RptDaysOff = 1;       // day of month, or 0x80 + weekday mask
constexpr size_t RptWeeksOff = 2;      // 0x01 1st ... 0x08 4th, 0x10 last
constexpr size_t RptMonthsOff = 3;     // bit 0 January ... bit 11 December
constexpr size_t RptStartOff = 5;
constexpr size_t RptEndOff = 8;
constexpr size_t RptExceptCntOff = 11;
constexpr size_t RptHeadSize = 12;
static_assert(RptExceptCntOff + 1 == RptHeadSize, "repeat block layout");
constexpr size_t RptExceptSize = 4;    // date, then a flag byte
constexpr size_t StubLinksSize = 6;    // a stub's block ends in three record numbers

// The flag byte.  Masks 0x02 and 0x04 mean one thing for appointments and
// events and another for to-dos.
enum {
    ItemAlarm = 0x01,
    ItemMonthView = 0x02,
    ItemCheckedOff = 0x02,
    ItemWeekView = 0x04,
    ItemCarryForward = 0x04,
    ItemToDo = 0x10,
    ItemEvent = 0x20,
    ItemStub = 0x40,          // a checked-off occurrence of a repeating to-do
    ItemAppointment = 0x80
};

// The repeat type byte.
enum {
    RptNone = 0x01,
    RptDaily = 0x02,
    RptWeekly = 0x04,
    RptMonthly = 0x08,
    RptYearly = 0x10,
    RptCustom = 0x20
};
constexpr uint8_t RptByWeekday = 0x80;   // days byte: the rest is a weekday mask
constexpr uint8_t RptWeekdayMask = 0x7F; // bit 0 Monday ... bit 6 Sunday
constexpr uint8_t RptAllWeeks = 0x1F;    // weeks byte: 1st to 4th, and 0x10 the last
constexpr uint16_t RptAllMonths = 0x0FFF;

enum AdbKind { KindAppointment, KindEvent, KindToDo };

// A calendar date; Year 0: no date.
struct AdbDate {
    int Year = 0;            // 1900 to 2154
    int Month = 0;           // 1 to 12
    int Day = 0;             // 1 to 31
};

struct AdbException {
    AdbDate Date;
    uint8_t Flag = 0;        // kept as stored: its meaning is not settled
};

struct AdbRepeat {
    uint8_t Freq = 0;
    uint8_t Days = 0;
    uint8_t Weeks = 0;
    uint16_t Months = 0;
    AdbDate RangeStart;
    AdbDate RangeEnd;        // no date: stored as FF FF FF, no end
    // Deleted or checked-off occurrences, in the block's order; those
    // dated FF FF FF are left out, and their places (from 1) listed.
    std::vector<AdbException> Exceptions;
    std::vector<int> UndatedExcepts;
    int32_t Spawner = -1;    // a stub's repeating to-do; -1: not a stub
    // The block as stored, through its last listed occurrence (a stub's
    // through byte 11, without its links).
    std::vector<uint8_t> Stored;
};

struct AdbItem {
    int16_t Number = 0;      // from the record header
    int32_t RecNbr = 0;      // the number it was fetched by
    AdbKind Kind = KindAppointment;
    uint8_t Flags = 0;
    std::string Description; // texts as stored, code page 850
    std::string Category;
    std::string Location;
    AdbDate Start;           // to-do: origination date
    int StartTime = -1;      // minutes after midnight; -1 for events and to-dos
    int EndTime = -1;
    uint16_t DayCnt = 0;     // appointment, event: it ends on Start + DayCnt
    AdbDate End;             // Start + DayCnt; none for to-dos
    uint16_t LeadTime = 0;   // appointment: minutes before the start
    bool Alarm = false;
    bool WeekView = false;   // appointment, event
    bool MonthView = false;
    std::string Priority;    // to-do: 0 to 2 characters
    uint16_t DueN = 0;       // to-do: 0 none, else due on Start + DueN - 1
    AdbDate Due;
    bool CheckedOff = false;
    AdbDate CheckedOn;       // none when not checked off or not dated
    bool CarryForward = false;
    bool IsStub = false;
    int32_t NoteNbr = -1;    // -1: no note
    bool HasNote = false;    // NoteNbr names a note record, whose text is Note
    std::string Note;
    uint8_t RepeatType = RptNone;
    bool Repeats = false;    // a repeat block was read into Repeat
    AdbRepeat Repeat;
};

// Decodes data record Rec (header included).  Every read stays inside
// Rec; a damaged record ends the run with "Bad appointment record N: ...".
AdbItem DecodeAdbItem(const std::vector<uint8_t> &Rec);

// The items of a book are data records 0 to TypeEntryCnt(pDb, DataRec) - 1,
// read one at a time, so that a book whose items share one long note
// takes the memory of one item and that note.
//
// Decodes data record Nbr into *pItem, with its note.  False when the
// number holds no item: no record, or one whose Status is 1 (left by the
// engine, as a deleted field definition is).
bool ReadAdbItem(Gdb *pDb, int Nbr, AdbItem *pItem);

// Decodes every item and fetches every note one names, so that an export
// can end on a damaged record before it writes anything.
void CheckAdbItems(Gdb *pDb);

// One warning about the book for each deleted occurrence of Item that
// was left out for its date FF FF FF.
void WarnUndatedExcepts(const AdbItem &Item, const MsgReport *pReport);

// What the info structure (type 14 #0) says of the whole book.
struct AdbSettings {
    AdbDate Today;           // no date: no info structure, or none stored
    bool SundayFirst = false;   // the week starts on Sunday, else Monday
};
AdbSettings ReadAdbSettings(Gdb *pDb);

// The date stored in 3 bytes (year - 1900, month 0-11, day 0-30); a year
// byte of 0xFF, or bytes that name no day of the calendar, give no date.
AdbDate DecodeAdbDate(const uint8_t *p);
bool IsDate(const AdbDate &Date);
AdbDate AddDays(const AdbDate &Date, int32_t DayCnt);
// 0: the same day; negative: A comes first.
int32_t DaysBetween(const AdbDate &A, const AdbDate &B);

#endif
