// adbrule.cpp -- a repeat block as an iCalendar recurrence rule.
#include <cstdio>

#include "book/adbsteps.h"
#include "values/datetext.h"

static const char *const WeekdayNames[7] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
static const int WeekNumbers[5] = {1, 2, 3, 4, -1};   // bits 0x01 to 0x10 of the weeks byte

// A range ending on this day or later has no end.
static const AdbDate EndOfTime = {2099, 12, 31};

static void AppendNumber(std::string *pOut, int n)
{
    char Buf[16];
    snprintf(Buf, sizeof Buf, "%d", n);
    *pOut += Buf;
}

// BYDAY from the weekday mask, every weekday once per week bit of Weeks
// (0: no week number).
static void AppendByDay(std::string *pRule, uint8_t Mask, uint8_t Weeks)
{
    *pRule += ";BYDAY=";
    bool First = true;
    for (int w = 0; w < 5; w++) {
        if (Weeks != 0 && !(Weeks & (1 << w)))
            continue;
        for (int d = 0; d < 7; d++) {
            if (!(Mask & (1 << d)))
                continue;
            if (!First)
                *pRule += ',';
            First = false;
            if (Weeks != 0)
                AppendNumber(pRule, WeekNumbers[w]);
            *pRule += WeekdayNames[d];
        }
        if (Weeks == 0)
            break;
    }
}

// The day part of a monthly or yearly repeat: a day of the month, or
// weekdays in chosen weeks.
static bool AppendMonthDays(std::string *pRule, const AdbRepeat &Rpt)
{
    if (Rpt.Days & RptByWeekday) {
        uint8_t Mask = Rpt.Days & RptWeekdayMask;
        uint8_t Weeks = Rpt.Weeks & RptAllWeeks;
        if (Mask == 0 || Weeks == 0)
            return false;
        AppendByDay(pRule, Mask, Weeks);
        return true;
    }
    if (Rpt.Days < 1 || Rpt.Days > 31)
        return false;
    *pRule += ";BYMONTHDAY=";
    AppendNumber(pRule, Rpt.Days);
    return true;
}

static void AppendUntil(std::string *pRule, const AdbItem &Item)
{
    const AdbDate &End = Item.Repeat.RangeEnd;
    if (!IsDate(End) || DaysBetween(End, EndOfTime) >= 0)
        return;
    *pRule += ";UNTIL=";
    AppendBasicDate(pRule, End.Year, End.Month, End.Day);
    if (Item.StartTime >= 0) {
        *pRule += 'T';
        AppendBasicTime(pRule, Item.StartTime);
    }
}

// A frequency of 0, which no document gives a meaning, is named too.
static void NameForm(std::string *pForm, const char *pKind, const AdbRepeat &Rpt)
{
    char Buf[112];
    snprintf(Buf, sizeof Buf, "%s repeat%s (days 0x%02X, weeks 0x%02X, months 0x%04X)", pKind,
             Rpt.Freq == 0 ? " of frequency 0" : "", Rpt.Days, Rpt.Weeks, Rpt.Months);
    *pForm = Buf;
}

struct RepeatForm {
    uint8_t Type;
    const char *pKind;       // for a warning
    const char *pFreq;       // null: the meaning is not known
};
static const RepeatForm Forms[] = {
    {RptDaily, "daily", "DAILY"},
    {RptWeekly, "weekly", "WEEKLY"},
    {RptMonthly, "monthly", "MONTHLY"},
    {RptYearly, "yearly", "YEARLY"},
    {RptCustom, "custom", nullptr},
};

bool FormatRepeatRule(const AdbItem &Item, bool SundayFirst, std::string *pRule,
                      std::string *pForm)
{
    const AdbRepeat &Rpt = Item.Repeat;
    const RepeatForm *pKnown = nullptr;
    for (const RepeatForm &Form : Forms)
        if (Form.Type == Item.RepeatType)
            pKnown = &Form;
    if (!pKnown) {
        char Buf[48];
        snprintf(Buf, sizeof Buf, "repeat type 0x%02X", Item.RepeatType);
        *pForm = Buf;
        return false;
    }
    if (!pKnown->pFreq || Rpt.Freq == 0) {
        NameForm(pForm, pKnown->pKind, Rpt);
        return false;
    }
    std::string Rule = std::string("FREQ=") + pKnown->pFreq;
    if (Rpt.Freq > 1) {
        Rule += ";INTERVAL=";
        AppendNumber(&Rule, Rpt.Freq);
    }
    bool Known = true;
    if (Item.RepeatType == RptWeekly) {
        Known = (Rpt.Days & RptWeekdayMask) != 0;
        if (Known) {
            AppendByDay(&Rule, Rpt.Days & RptWeekdayMask, 0);
            Rule += SundayFirst ? ";WKST=SU" : ";WKST=MO";
        }
    } else if (Item.RepeatType == RptMonthly) {
        Known = AppendMonthDays(&Rule, Rpt);
    } else if (Item.RepeatType == RptYearly) {
        Known = (Rpt.Months & RptAllMonths) != 0;
        if (Known) {
            Rule += ";BYMONTH=";
            bool First = true;
            for (int m = 0; m < 12; m++)
                if (Rpt.Months & (1 << m)) {
                    if (!First)
                        Rule += ',';
                    First = false;
                    AppendNumber(&Rule, m + 1);
                }
            Known = AppendMonthDays(&Rule, Rpt);
        }
    }
    if (!Known) {
        NameForm(pForm, pKnown->pKind, Rpt);
        return false;
    }
    AppendUntil(&Rule, Item);
    *pRule = Rule;
    return true;
}
