// icsrule.cpp -- an item's RRULE, EXDATEs and their X-HP100LX-* forms as
// the book's repeat block.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ics/icsrule.h"

// A repeat without an end runs to the last day the application knows.
static const AdbDate EndOfTime = {2099, 12, 31};
// The application keeps at most this many deleted occurrences.
static const size_t MaxExceptions = 100;
// A repeat is every 1 to 99 days, weeks, months or years.
static const int MaxFreq = 99;
static const int WeekNumbers[5] = {1, 2, 3, 4, -1};   // bits 0x01 to 0x10 of the weeks byte

static bool IsEmptyList(const short *pList)
{
    return pList[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

static int CountList(const short *pList, size_t Size)
{
    size_t n = 0;
    while (n < Size && pList[n] != ICAL_RECURRENCE_ARRAY_MAX)
        n++;
    return int(n);
}

// The book's weekday bit (bit 0 Monday ... bit 6 Sunday) of libical's
// weekday (1 Sunday ... 7 Saturday).
static uint8_t WeekdayBit(int Weekday)
{
    return static_cast<uint8_t>(1 << ((Weekday + 5) % 7));
}

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A date of a repeat block: one of the calendar, or with Unset FF FF FF.
static bool IsBlockDate(const uint8_t *p, bool Unset)
{
    if (Unset && p[0] == NoDateByte && p[1] == NoDateByte && p[2] == NoDateByte)
        return true;
    return IsDate(DecodeAdbDate(p));
}

// A block the application could have written for a repeat of Type: a
// frequency of 1 to 99 (any for a custom repeat, whose meaning is not
// known), a day of the month (1 to 31, or 0 where none is used) or a
// weekday mask, week and month masks of the bits they have, a range of
// dates, deleted occurrences of dates.
static bool IsAppBlock(uint8_t Type, const std::vector<uint8_t> &Block)
{
    uint8_t Days = Block[RptDaysOff];
    if (Type != RptCustom && (Block[RptFreqOff] < 1 || Block[RptFreqOff] > MaxFreq))
        return false;
    if ((Days > 31 && !(Days & RptByWeekday)) || (Block[RptWeeksOff] & ~RptAllWeeks)
        || (GetLeWord(Block.data() + RptMonthsOff) & ~RptAllMonths))
        return false;
    if (!IsBlockDate(Block.data() + RptStartOff, false)
        || !IsBlockDate(Block.data() + RptEndOff, true))
        return false;
    for (size_t At = RptHeadSize; At < Block.size(); At += RptExceptSize)
        if (!IsBlockDate(Block.data() + At, true))
            return false;
    return true;
}

// "<type>,<hex>": the repeat type and the block from its first byte to
// its last deleted-occurrence entry, within the application's limits; of
// more deleted occurrences than it keeps, the first are kept, and the
// others named.
static bool ReadRawRepeat(const IcsItemCtx &Ctx, const char *pValue, BookItem *pBook)
{
    char *pEnd;
    long Type = strtol(pValue, &pEnd, 10);
    if (*pValue < '0' || *pValue > '9' || *pEnd != ',')
        return false;
    if (Type != RptDaily && Type != RptWeekly && Type != RptMonthly && Type != RptYearly
        && Type != RptCustom)
        return false;
    std::vector<uint8_t> Block;
    for (const char *p = pEnd + 1; *p; p += 2) {
        int Hi = HexDigit(p[0]);
        int Lo = Hi < 0 ? -1 : HexDigit(p[1]);
        if (Lo < 0)
            return false;
        Block.push_back(static_cast<uint8_t>(Hi << 4 | Lo));
    }
    if (Block.size() < RptHeadSize
        || Block.size() != RptHeadSize + RptExceptSize * Block[RptExceptCntOff]
        || !IsAppBlock(static_cast<uint8_t>(Type), Block))
        return false;
    if (Block[RptExceptCntOff] > MaxExceptions) {
        ReportDropped(*Ctx.pOpts, Ctx.Uid,
                      std::to_string(Block[RptExceptCntOff] - MaxExceptions)
                          + " deleted occurrences of X-HP100LX-REPEAT after the first 100");
        Block.resize(RptHeadSize + RptExceptSize * MaxExceptions);
        Block[RptExceptCntOff] = MaxExceptions;
    }
    pBook->HasRawRepeat = true;
    pBook->RawRepeat = Block;
    pBook->Item.RepeatType = static_cast<uint8_t>(Type);
    pBook->Item.Repeats = true;
    return true;
}

static bool ReadDate8(const char *p, AdbDate *pDate)
{
    int Year, Month, Day;
    char Rest;
    char Buf[9];
    if (strlen(p) < 8)
        return false;
    memcpy(Buf, p, 8);
    Buf[8] = 0;
    if (sscanf(Buf, "%4d%2d%2d%c", &Year, &Month, &Day, &Rest) != 3)
        return false;
    if (Year < 1900 || Year > 2154 || Month < 1 || Day < 1)
        return false;
    uint8_t Stored[3] = {uint8_t(Year - 1900), uint8_t(Month - 1), uint8_t(Day - 1)};
    *pDate = DecodeAdbDate(Stored);
    return IsDate(*pDate);
}

// "YYYYMMDD=HH,...": every listed occurrence with its flag byte.
static bool ReadRawExceptions(const char *pValue, std::vector<AdbException> *pList)
{
    std::vector<AdbException> List;
    for (const char *p = pValue; *p;) {
        AdbException Except;
        if (!ReadDate8(p, &Except.Date) || p[8] != '=' || HexDigit(p[9]) < 0 || HexDigit(p[10]) < 0)
            return false;
        Except.Flag = static_cast<uint8_t>(HexDigit(p[9]) << 4 | HexDigit(p[10]));
        List.push_back(Except);
        p += 11;
        if (*p == ',')
            p++;
        else if (*p)
            return false;
    }
    *pList = List;
    return true;
}

// The weekdays and weeks of BYDAY, when they are every weekday of a set
// in every week of a set (weeks 1 to 4 and the last), which the book
// holds as two masks; Ordinals: each entry must have a week, else none.
static bool GetDayMasks(const icalrecurrencetype &Rule, bool Ordinals, uint8_t *pDays,
                        uint8_t *pWeeks)
{
    int Cnt = CountList(Rule.by_day, ICAL_BY_DAY_SIZE);
    uint8_t Days = 0, Weeks = 0;
    int Pairs = 0;
    uint8_t Seen[7] = {};
    for (int i = 0; i < Cnt; i++) {
        int Weekday = icalrecurrencetype_day_day_of_week(Rule.by_day[i]);
        int Pos = icalrecurrencetype_day_position(Rule.by_day[i]);
        if (Weekday < 1 || Weekday > 7)
            return false;
        uint8_t WeekBit = 0;
        for (int w = 0; w < 5; w++)
            if (WeekNumbers[w] == Pos)
                WeekBit = static_cast<uint8_t>(1 << w);
        if (Ordinals ? WeekBit == 0 : Pos != 0)
            return false;
        uint8_t DayBit = WeekdayBit(Weekday);
        int d = (Weekday + 5) % 7;
        if (Seen[d] & (Ordinals ? WeekBit : 1))
            return false;
        Seen[d] |= Ordinals ? WeekBit : 1;
        Days |= DayBit;
        Weeks |= WeekBit;
        Pairs++;
    }
    int DayCnt = __builtin_popcount(Days), WeekCnt = Ordinals ? __builtin_popcount(Weeks) : 1;
    if (Cnt == 0 || Pairs != DayCnt * WeekCnt)
        return false;
    *pDays = Days;
    *pWeeks = Weeks;
    return true;
}

// The day part of a monthly or yearly repeat: one day of the month, or
// weekdays in chosen weeks, or DTSTART's day.
static bool GetMonthDays(const icalrecurrencetype &Rule, const AdbDate &Start, AdbRepeat *pRpt)
{
    int DayCnt = CountList(Rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    bool ByDay = !IsEmptyList(Rule.by_day);
    if (DayCnt > 0 && ByDay)
        return false;
    if (ByDay) {
        uint8_t Days, Weeks;
        if (!GetDayMasks(Rule, true, &Days, &Weeks))
            return false;
        pRpt->Days = static_cast<uint8_t>(RptByWeekday | Days);
        pRpt->Weeks = Weeks;
        return true;
    }
    if (DayCnt > 1 || (DayCnt == 1 && (Rule.by_month_day[0] < 1 || Rule.by_month_day[0] > 31)))
        return false;
    pRpt->Days = static_cast<uint8_t>(DayCnt == 1 ? Rule.by_month_day[0] : Start.Day);
    return true;
}

// The rule as the book's repeat type and block; false when the book
// cannot hold it.
static bool EncodeRule(const icalrecurrencetype &Rule, const AdbDate &Start, uint8_t *pType,
                       AdbRepeat *pRpt)
{
    if (!IsEmptyList(Rule.by_second) || !IsEmptyList(Rule.by_minute)
        || !IsEmptyList(Rule.by_hour) || !IsEmptyList(Rule.by_year_day)
        || !IsEmptyList(Rule.by_week_no) || !IsEmptyList(Rule.by_set_pos) || Rule.rscale
        || Rule.interval < 1 || Rule.interval > MaxFreq)
        return false;
    pRpt->Freq = static_cast<uint8_t>(Rule.interval);
    bool ByMonth = !IsEmptyList(Rule.by_month);
    switch (Rule.freq) {
    case ICAL_DAILY_RECURRENCE:
        *pType = RptDaily;
        return IsEmptyList(Rule.by_day) && IsEmptyList(Rule.by_month_day) && !ByMonth;
    case ICAL_WEEKLY_RECURRENCE: {
        *pType = RptWeekly;
        if (!IsEmptyList(Rule.by_month_day) || ByMonth)
            return false;
        uint8_t Days = 0, Weeks = 0;
        if (IsEmptyList(Rule.by_day)) {
            // The weekday of DTSTART: 1970-01-05 was a Monday.
            int32_t Day = DaysBetween(Start, AdbDate{1970, 1, 5});
            Days = static_cast<uint8_t>(1 << (((Day % 7) + 7) % 7));
        } else if (!GetDayMasks(Rule, false, &Days, &Weeks)) {
            return false;
        }
        pRpt->Days = static_cast<uint8_t>(RptByWeekday | Days);
        return true;
    }
    case ICAL_MONTHLY_RECURRENCE:
        *pType = RptMonthly;
        return !ByMonth && GetMonthDays(Rule, Start, pRpt);
    case ICAL_YEARLY_RECURRENCE: {
        *pType = RptYearly;
        if (!ByMonth && (!IsEmptyList(Rule.by_day) || !IsEmptyList(Rule.by_month_day)))
            return false;
        int Cnt = CountList(Rule.by_month, ICAL_BY_MONTH_SIZE);
        for (int i = 0; i < Cnt; i++) {
            int Month = icalrecurrencetype_month_month(Rule.by_month[i]);
            if (icalrecurrencetype_month_is_leap(Rule.by_month[i]) || Month < 1 || Month > 12)
                return false;
            pRpt->Months = static_cast<uint16_t>(pRpt->Months | 1 << (Month - 1));
        }
        if (Cnt == 0)
            pRpt->Months = static_cast<uint16_t>(1 << (Start.Month - 1));
        return GetMonthDays(Rule, Start, pRpt);
    }
    default:
        return false;
    }
}

// The days from Start to the COUNTth occurrence of a weekly rule of
// weekdays alone, found without stepping through the others: a week
// starts on its WKST, and the rule takes every INTERVALth week from the
// one of DTSTART, in it the listed weekdays from DTSTART on (DTSTART's
// own weekday when none is listed).  False where libical's expansion
// counts otherwise, which is kept: for a rule of another form, for a
// start in a zone (libical moves an occurrence in a gap of its clock),
// and for every second week or more whose week starts on another day
// than Sunday (libical takes the first of those weeks otherwise where it
// holds a Sunday).
static bool GetWeeklyDays(const icalrecurrencetype &Rule, icaltimetype Start, long long *pDays)
{
    int Cnt = CountList(Rule.by_day, ICAL_BY_DAY_SIZE);
    if (Rule.freq != ICAL_WEEKLY_RECURRENCE || !IsEmptyList(Rule.by_month_day)
        || !IsEmptyList(Rule.by_month) || Rule.interval < 1 || Rule.week_start < 1
        || Rule.week_start > 7 || (Start.zone && !icaltime_is_utc(Start))
        || (Rule.interval > 1 && Rule.week_start != ICAL_SUNDAY_WEEKDAY))
        return false;
    // Each listed weekday's place in the week, from 0 on WKST.
    int WeekStart = Rule.week_start;
    auto Place = [&](int Weekday) { return (Weekday - WeekStart + 7) % 7; };
    bool Listed[7] = {};
    for (int i = 0; i < Cnt; i++) {
        int Weekday = icalrecurrencetype_day_day_of_week(Rule.by_day[i]);
        if (Weekday < 1 || Weekday > 7 || icalrecurrencetype_day_position(Rule.by_day[i]) != 0)
            return false;
        Listed[Place(Weekday)] = true;
    }
    int From = Place(icaltime_day_of_week(Start));
    if (Cnt == 0)
        Listed[From] = true;
    int Places[7], PlaceCnt = 0, FirstWeekCnt = 0;
    for (int d = 0; d < 7; d++)
        if (Listed[d]) {
            Places[PlaceCnt++] = d;
            FirstWeekCnt += d >= From;
        }
    long long n = Rule.count;
    if (n <= FirstWeekCnt) {
        *pDays = Places[PlaceCnt - FirstWeekCnt + n - 1] - From;
        return true;
    }
    n -= FirstWeekCnt + 1;
    long long Week = (n / PlaceCnt + 1) * Rule.interval;
    *pDays = Week * 7 + Places[n % PlaceCnt] - From;
    return true;
}

// The date of the COUNTth occurrence, stepping through libical's
// expansion of the rule, each step taken from the calendar's; the end of
// time when it ends past that.
static AdbDate GetLastByStepping(const IcsItemCtx &Ctx, const icalrecurrencetype &Rule,
                                 icaltimetype Start)
{
    AdbDate End = EndOfTime;
    icalrecur_iterator *pIter = icalrecur_iterator_new(Rule, Start);
    if (!pIter)
        return End;
    icaltimetype Last = icaltime_null_time();
    long Steps = 0;
    for (icaltimetype t = icalrecur_iterator_next(pIter); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(pIter)) {
        if (++Steps > Ctx.pShared->StepsLeft) {
            icalrecur_iterator_free(pIter);
            SpendSteps(Ctx.pShared, Steps, &Ctx.Uid);
        }
        Last = t;
        if (t.year > EndOfTime.Year)
            break;
    }
    icalrecur_iterator_free(pIter);
    SpendSteps(Ctx.pShared, Steps, &Ctx.Uid);
    if (!icaltime_is_null_time(Last))
        End = GetWallTime(Ctx, Last).Date;
    return End;
}

// The zoned or UTC time t in the zone of Start, or as the wall clock
// where Start is floating; a floating t, or one outside the years zones
// are followed through, as it is.
static icaltimetype ReadInZoneOf(const IcsItemCtx &Ctx, icaltimetype t, icaltimetype Start)
{
    if (!t.zone || t.year < FirstZonedYear || t.year > LastZonedYear)
        return t;
    if (Start.zone)
        return t.zone == Start.zone
                   ? t
                   : icaltime_convert_to_zone(t, const_cast<icaltimezone *>(Start.zone));
    WallTime Wall = GetWallTime(Ctx, t);
    icaltimetype Floating = icaltime_null_time();
    Floating.year = Wall.Date.Year;
    Floating.month = Wall.Date.Month;
    Floating.day = Wall.Date.Day;
    Floating.hour = Wall.Minutes / 60;
    Floating.minute = Wall.Minutes % 60;
    return Floating;
}

// The wall-clock day of the last occurrence at or before Until: Until
// read in the zone of Start, the day before when its time of day comes
// before Start's.
static AdbDate GetUntilDay(const IcsItemCtx &Ctx, icaltimetype Until, icaltimetype Start)
{
    if (Until.is_date || Start.is_date)
        return GetWallTime(Ctx, Until).Date;
    Until = ReadInZoneOf(Ctx, Until, Start);
    icaltimetype Last = Start;
    Last.year = Until.year;
    Last.month = Until.month;
    Last.day = Until.day;
    if ((Until.hour * 60 + Until.minute) * 60 + Until.second
        < (Start.hour * 60 + Start.minute) * 60 + Start.second)
        icaltime_adjust(&Last, -1, 0, 0, 0);
    if (icaltime_compare(Last, Start) < 0)
        Last = Start;
    return GetWallTime(Ctx, Last).Date;
}

// The last day of the range: UNTIL, or the date of the COUNTth
// occurrence, or the end of time; a day past the end of time is that end.
static AdbDate GetRangeEnd(const IcsItemCtx &Ctx, const icalrecurrencetype &Rule,
                           icaltimetype Start)
{
    AdbDate End = EndOfTime;
    // No rule a book holds repeats within a day, so a range runs at most
    // this many occurrences before the end of time.
    const long long DaysLeft = (long long)(EndOfTime.Year + 1 - Start.year) * 366;
    long long Days = -1;   // from Start to the last occurrence, where arithmetic finds it
    if (!icaltime_is_null_time(Rule.until)) {
        End = GetUntilDay(Ctx, Rule.until, Start);
    } else if (Rule.count > DaysLeft || Rule.count <= 0) {
        // More occurrences than days are left: the range runs to the end.
    } else if (Rule.freq == ICAL_DAILY_RECURRENCE && IsEmptyList(Rule.by_day)
               && IsEmptyList(Rule.by_month_day) && IsEmptyList(Rule.by_month)) {
        // Every INTERVALth day.
        Days = (long long)(Rule.count - 1) * (Rule.interval > 0 ? Rule.interval : 1);
    } else if (!GetWeeklyDays(Rule, Start, &Days)) {
        End = GetLastByStepping(Ctx, Rule, Start);
    }
    if (Days >= 0 && Days <= DaysLeft) {
        icaltimetype Last = Start;
        icaltime_adjust(&Last, int(Days), 0, 0, 0);
        End = GetWallTime(Ctx, Last).Date;
    }
    if (End.Year > EndOfTime.Year)
        End = EndOfTime;
    return End;
}

static uint8_t RotateDays(uint8_t Days, int Shift)
{
    int s = ((Shift % 7) + 7) % 7;
    uint8_t Out = 0;
    for (int d = 0; d < 7; d++)
        if (Days & (1 << d))
            Out = static_cast<uint8_t>(Out | 1 << ((d + s) % 7));
    return Out;
}

static const char *const DayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};

// How a rule's days hold once the zone conversion moves every occurrence
// by Shift days.
enum ShiftFit { ShiftExact, ShiftApproximate, ShiftUnheld };

// Moves the days of the block by Shift days: weekdays turn, a day of the
// month or of the year moves.  Weekdays in chosen weeks of a month, or a
// day late in a month, move to days the book holds only approximately.
static ShiftFit ShiftRuleDays(uint8_t Type, int Shift, AdbRepeat *pRpt)
{
    if (Shift == 0 || Type == RptDaily)
        return ShiftExact;
    if (Type == RptWeekly || (pRpt->Days & RptByWeekday)) {
        pRpt->Days = static_cast<uint8_t>(RptByWeekday | RotateDays(pRpt->Days & 0x7F, Shift));
        return Type == RptWeekly ? ShiftExact : ShiftApproximate;
    }
    int Day = pRpt->Days, NewDay = Day + Shift;
    if (Type == RptMonthly) {
        if (NewDay < 1 || NewDay > 31)
            return ShiftUnheld;
        pRpt->Days = static_cast<uint8_t>(NewDay);
        return Day <= 28 && NewDay <= 28 ? ShiftExact : ShiftApproximate;
    }
    // A yearly day: each month's day moved, which must be one day of one
    // month in a common year and a leap year alike, the same day for
    // every month.
    uint16_t Months = 0;
    int Moved = -1;
    for (int m = 1; m <= 12; m++) {
        if (!(pRpt->Months & (1 << (m - 1))))
            continue;
        AdbDate Common = {2023, m, Day}, Leap = {2024, m, Day};
        if (!IsDate(Common) || !IsDate(Leap))
            return ShiftUnheld;
        AdbDate To = AddDays(Common, Shift), LeapTo = AddDays(Leap, Shift);
        if (To.Month != LeapTo.Month || To.Day != LeapTo.Day || (Moved >= 0 && To.Day != Moved))
            return ShiftUnheld;
        Moved = To.Day;
        Months = static_cast<uint16_t>(Months | 1 << (To.Month - 1));
    }
    if (Moved < 0)
        return ShiftUnheld;
    pRpt->Months = Months;
    pRpt->Days = static_cast<uint8_t>(Moved);
    return ShiftExact;
}

// The days the zone conversion moves an occurrence of Start's wall-clock
// time on the day From + k, and the wall-clock time it moves it to.
static int GetShiftOn(const IcsItemCtx &Ctx, icaltimetype Start, int k, int *pMinutes)
{
    icaltimetype t = Start;
    if (k)
        icaltime_adjust(&t, k, 0, 0, 0);
    WallTime Wall = GetWallTime(Ctx, t);
    *pMinutes = Wall.Minutes;
    return int(DaysBetween(Wall.Date, AdbDate{t.year, t.month, t.day}));
}

static std::string DayText(int Shift)
{
    if (Shift == 0)
        return "on its day";
    std::string Cnt = (Shift == 1 || Shift == -1) ? "a day" : std::to_string(abs(Shift)) + " days";
    return Cnt + (Shift > 0 ? " later" : " earlier");
}

// A zoned repeat keeps one wall-clock time and one move of its days in
// the book; where the zones change their clocks on other days, the
// occurrences from the first such day on fall otherwise, and are named.
// The days up to DayCnt after the start, at most a year and some, are
// looked at: zones change their clocks once a year.
static void CheckZoneChanges(const IcsItemCtx &Ctx, icaltimetype Start, int Shift, int Minutes,
                             long DayCnt)
{
    if (Start.is_date || !Start.zone || Start.year < FirstZonedYear || Start.year > LastZonedYear)
        return;
    // A zone named as the one asked for is that zone: its VTIMEZONE may
    // hold only the changes about the item's start (khal writes them so).
    icaltimezone *pFrom = const_cast<icaltimezone *>(Start.zone);
    const char *pFromName = icaltimezone_get_tzid(pFrom);
    const char *pToName = Ctx.pZone ? icaltimezone_get_location(Ctx.pZone) : nullptr;
    if (pFromName && pToName && strcmp(pFromName, pToName) == 0)
        return;
    long Last = DayCnt < 400 ? DayCnt : 400;
    for (int k = 1; k <= Last; k++) {
        int AtMinutes;
        int AtShift = GetShiftOn(Ctx, Start, k, &AtMinutes);
        if (AtShift == Shift && AtMinutes == Minutes)
            continue;
        icaltimetype t = Start;
        icaltime_adjust(&t, k, 0, 0, 0);
        char Buf[200];
        snprintf(Buf, sizeof Buf,
                 "its occurrences from %04d-%02d-%02d fall at %02d:%02d, %s, in the zone asked "
                 "for, where the book keeps %02d:%02d, %s, for every one",
                 t.year, t.month, t.day, AtMinutes / 60, AtMinutes % 60, DayText(AtShift).c_str(),
                 Minutes / 60, Minutes % 60, DayText(Shift).c_str());
        ReportChanged(*Ctx.pOpts, Ctx.Uid, Buf);
        return;
    }
}

// A weekly rule of every second week or more groups its weekdays into
// weeks from WKST (Monday when it is not given), moved with the days the
// zone moves them; the book groups them from its own week start.  Where
// the listed days fall apart otherwise, some occurrences move a week.
static void CheckWeekStart(const IcsItemCtx &Ctx, const icalrecurrencetype &Rule, int Shift,
                           const AdbRepeat &Rpt)
{
    if (Rule.freq != ICAL_WEEKLY_RECURRENCE || Rpt.Freq < 2)
        return;
    int RuleStart = Rule.week_start >= 1 && Rule.week_start <= 7 ? (Rule.week_start + 5) % 7 : 0;
    RuleStart = (((RuleStart + Shift) % 7) + 7) % 7;
    int BookStart = Ctx.pDefaults->WeekStartsSunday ? 6 : 0;
    uint8_t Between = 0;   // the days from the book's week start up to the rule's
    for (int d = BookStart; d != RuleStart; d = (d + 1) % 7)
        Between = static_cast<uint8_t>(Between | 1 << d);
    uint8_t Days = Rpt.Days & 0x7F;
    if (!(Days & Between) || !(Days & ~Between))
        return;
    ReportChanged(*Ctx.pOpts, Ctx.Uid,
                  std::string("its weeks start on ") + DayNames[RuleStart]
                      + " (WKST), the book's on " + DayNames[BookStart] + ", so with INTERVAL="
                      + std::to_string(Rpt.Freq) + " some of its occurrences move a week");
}

// Start moved to the day of t, read in Start's zone: the occurrence t
// names.  False when t is a time of day that no occurrence has.
static bool GetOccurrenceOn(const IcsItemCtx &Ctx, icaltimetype t, icaltimetype Start,
                            icaltimetype *pOccurrence)
{
    if (!t.is_date && !Start.is_date) {
        t = ReadInZoneOf(Ctx, t, Start);
        if (t.hour != Start.hour || t.minute != Start.minute || t.second != Start.second)
            return false;
    }
    *pOccurrence = Start;
    pOccurrence->year = t.year;
    pOccurrence->month = t.month;
    pOccurrence->day = t.day;
    return true;
}

// EXDATEs delete the occurrences at their date and time, each on the day
// the zone conversion moves that occurrence to.
static void ReadExceptions(const IcsItemCtx &Ctx, icaltimetype Start,
                           std::vector<AdbException> *pList)
{
    std::string RawText;
    const char *pRaw =
        GetXProp(Ctx.pComp, "X-HP100LX-EXDATE", &RawText) ? RawText.c_str() : nullptr;
    if (pRaw) {
        if (ReadRawExceptions(pRaw, pList))
            return;
        ReportDropped(*Ctx.pOpts, Ctx.Uid, std::string("X-HP100LX-EXDATE value \"") + pRaw + "\"");
    }
    for (icalproperty *p = icalcomponent_get_first_property(Ctx.pComp, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(Ctx.pComp, ICAL_EXDATE_PROPERTY)) {
        AdbException Except;
        icaltimetype ExDate = icalproperty_get_exdate(p), Occurrence;
        if (!GetOccurrenceOn(Ctx, ExDate, Start, &Occurrence)) {
            const char *pText = icaltime_as_ical_string(ExDate);
            ReportDropped(*Ctx.pOpts, Ctx.Uid,
                          std::string("EXDATE ") + (pText ? pText : "")
                              + " (no occurrence at that time of day)");
            continue;
        }
        Except.Date = GetWallTime(Ctx, Occurrence).Date;
        if (Except.Date.Year >= 1900 && Except.Date.Year <= 2154)
            pList->push_back(Except);
    }
}

void ReadRepeat(const IcsItemCtx &Ctx, icaltimetype Start, BookItem *pBook)
{
    AdbItem *pItem = &pBook->Item;
    std::string RawText;
    const char *pRaw =
        GetXProp(Ctx.pComp, "X-HP100LX-REPEAT", &RawText) ? RawText.c_str() : nullptr;
    if (pRaw) {
        if (ReadRawRepeat(Ctx, pRaw, pBook))
            return;
        ReportDropped(*Ctx.pOpts, Ctx.Uid, std::string("X-HP100LX-REPEAT value \"") + pRaw + "\"");
    }
    if (icalcomponent_get_first_property(Ctx.pComp, ICAL_RDATE_PROPERTY))
        ReportDropped(*Ctx.pOpts, Ctx.Uid, "RDATE");
    icalproperty *pRule = icalcomponent_get_first_property(Ctx.pComp, ICAL_RRULE_PROPERTY);
    if (!pRule) {
        if (icalcomponent_get_first_property(Ctx.pComp, ICAL_EXDATE_PROPERTY))
            ReportDropped(*Ctx.pOpts, Ctx.Uid, "EXDATE (there is no RRULE)");
        return;
    }
    if (icalcomponent_get_next_property(Ctx.pComp, ICAL_RRULE_PROPERTY))
        ReportDropped(*Ctx.pOpts, Ctx.Uid, "every RRULE after the first");
    icalrecurrencetype Rule = icalproperty_get_rrule(pRule);
    AdbRepeat Rpt;
    uint8_t Type = RptNone;
    // The rule's days are those of DTSTART's own zone, moved below with
    // the day the zone conversion moves DTSTART to.
    AdbDate Written = {Start.year, Start.month, Start.day};
    int Minutes = 0;
    int Shift = Start.is_date ? 0 : GetShiftOn(Ctx, Start, 0, &Minutes);
    ShiftFit Fit = ShiftExact;
    bool Encoded = IsDate(Written) && EncodeRule(Rule, Written, &Type, &Rpt);
    if (Encoded)
        Fit = ShiftRuleDays(Type, Shift, &Rpt);
    if (Encoded && Fit == ShiftUnheld) {
        const char *pText = icalrecurrencetype_as_string(&Rule);
        ReportDropped(*Ctx.pOpts, Ctx.Uid,
                      std::string("RRULE ") + (pText ? pText : "") + " (its days moved "
                          + DayText(Shift) + " by the zone are no days a book's repeat holds)"
                          + " and its EXDATEs");
        return;
    }
    if (!Encoded) {
        const char *pText = icalrecurrencetype_as_string(&Rule);
        ReportDropped(*Ctx.pOpts, Ctx.Uid, std::string("RRULE ") + (pText ? pText : "")
                                               + " (and its EXDATEs)");
        return;
    }
    // A floating start expands as it is; a zoned one in its zone.
    Rpt.RangeStart = pItem->Start;
    Rpt.RangeEnd = GetRangeEnd(Ctx, Rule, Start);
    // A range that ends before the first year a book holds holds its
    // first day alone.
    if (Rpt.RangeEnd.Year < 1900)
        Rpt.RangeEnd = pItem->Start;
    if (Fit == ShiftApproximate) {
        const char *pText = icalrecurrencetype_as_string(&Rule);
        ReportChanged(*Ctx.pOpts, Ctx.Uid,
                      std::string("RRULE ") + (pText ? pText : "") + " moves " + DayText(Shift)
                          + " in the zone asked for; the book holds it moved by its days, "
                          + "which differs in some months from its first occurrence on");
    }
    CheckWeekStart(Ctx, Rule, Shift, Rpt);
    CheckZoneChanges(Ctx, Start, Shift, Minutes, DaysBetween(Rpt.RangeEnd, pItem->Start));
    ReadExceptions(Ctx, Start, &Rpt.Exceptions);
    if (Rpt.Exceptions.size() > MaxExceptions) {
        ReportDropped(*Ctx.pOpts, Ctx.Uid,
                      std::to_string(Rpt.Exceptions.size() - MaxExceptions)
                          + " deleted occurrences after the first 100");
        Rpt.Exceptions.resize(MaxExceptions);
    }
    pItem->RepeatType = Type;
    pItem->Repeats = true;
    pItem->Repeat = Rpt;
}
