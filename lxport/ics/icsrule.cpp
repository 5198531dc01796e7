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
        End = GetWallTime(Ctx, Rule.until).Date;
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

static void ReadExceptions(const IcsItemCtx &Ctx, std::vector<AdbException> *pList)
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
        Except.Date = GetWallTime(Ctx, icalproperty_get_exdate(p)).Date;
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
    if (!EncodeRule(Rule, pItem->Start, &Type, &Rpt)) {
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
    ReadExceptions(Ctx, &Rpt.Exceptions);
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
