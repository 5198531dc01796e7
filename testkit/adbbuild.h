// adbbuild.h -- appointment-book records in the application's fixed
// layout, for tests, fuzz seeds and the iCalendar check: each fixture
// shows which bytes it sets.
#ifndef ADBBUILD_H
#define ADBBUILD_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gdbbuild.h"

// Flag byte and repeat type byte.
enum : uint8_t {
    FlAlarm = 0x01, FlMonth = 0x02, FlDone = 0x02, FlWeek = 0x04, FlCarry = 0x04,
    FlToDo = 0x10, FlEvent = 0x20, FlStub = 0x40, FlAppt = 0x80
};
enum : uint8_t { RtNone = 1, RtDaily = 2, RtWeekly = 4, RtMonthly = 8, RtYearly = 16, RtCustom = 32 };

// An appointment book's header FileType, and the record type of its info
// structure (#0) and single-occurrence table (#1).
constexpr uint8_t AdbFileTypeByte = '2';
constexpr uint8_t ApptInfoRecType = 14;

// A stored date: year - 1900, month 0-11, day 0-30.
Bytes AdbDay(int Year, int Month, int Day);

// The fixed part's fields; bytes 18 to 25 are the words W18 to W24 (an
// appointment's start time, days, end time and lead time; a to-do's
// priority, due N and check-off date).
struct ApptImage {
    uint8_t Flags = FlAppt;
    Bytes Start = AdbDay(1993, 7, 2);
    uint16_t W18 = 0, W20 = 0, W22 = 0, W24 = 0;
    uint8_t RepeatType = RtNone;
    std::string Description, Category, Location;
    uint16_t Note = 0xFFFF;
    uint16_t Prev = 0xFFFF, Next = 0xFFFF;   // its chain
    Bytes RepeatBlock;
};

ApptImage Appointment(const std::string &Description, const Bytes &Start, uint16_t StartTime,
                     uint16_t EndTime, uint16_t LeadTime);
ApptImage AllDayEvent(const std::string &Description, const Bytes &Start, uint16_t DayCnt);
// An unchecked to-do: check-off year 0xFF, then leftover bytes.
ApptImage ToDoItem(const std::string &Description, const Bytes &Start, const std::string &Priority,
                  uint16_t DueN);
void SetCheckOff(ApptImage *pAppt, const Bytes &Date);

// A repeat block; Excepts are the listed occurrences with their flag byte.
Bytes MakeRepeatBlock(uint8_t Freq, uint8_t Days, uint8_t Weeks, uint16_t Months,
                      const Bytes &RangeStart, const Bytes &RangeEnd,
                      const std::vector<std::pair<Bytes, uint8_t>> &Excepts = {});

// The data record: fixed part, description, category and location each
// with its zero, then the repeat block.
Bytes MakeApptRec(int16_t Number, const ApptImage &Appt);
// Type 14 #0, the book's info structure, with its Today date and its
// settings word (0x0010 the week starts on Monday, 0x0020 on Sunday).
Bytes MakeApptInfoRec(const Bytes &Today, uint16_t Settings = 0);

// An appointment book: the fixed Description field definition, the info
// structure (Today 1993-07-02) and Records.
Bytes BuildAdb(const std::vector<Bytes> &Records);
// The same with an info structure (type 14 #0) of one's own.
Bytes BuildAdbWithInfo(const Bytes &Info, const std::vector<Bytes> &Records);

// One book with every kind of record the export knows (mkadb writes it,
// and it is a fuzz seed).
Bytes EveryKindAdb();

// A book whose week starts on Sunday or on Monday, and one item, "Every
// other week": Monday and Sunday every second week from Sunday 2024-03-03
// to 2024-03-31.
Bytes WeekStartAdb(bool SundayFirst);

#endif
