// xlsxdate.cpp -- day numbers of a workbook's date systems.
#include "xlsx/xlsxdate.h"

// Days from 1970-01-01 to the day of the proleptic Gregorian calendar.
static long GetDaysFromCivil(long Year, long Month, long Day)
{
    Year -= Month <= 2;
    long Era = (Year >= 0 ? Year : Year - 399) / 400;
    long YearOfEra = Year - Era * 400;
    long DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    long DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    return Era * 146097 + DayOfEra - 719468;
}

// The inverse of GetDaysFromCivil.
static void GetCivilFromDays(long Days, int *pYear, int *pMonth, int *pDay)
{
    Days += 719468;
    long Era = (Days >= 0 ? Days : Days - 146096) / 146097;
    long DayOfEra = Days - Era * 146097;
    long YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
    long DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
    long MonthPart = (5 * DayOfYear + 2) / 153;
    *pDay = int(DayOfYear - (153 * MonthPart + 2) / 5 + 1);
    *pMonth = int(MonthPart < 10 ? MonthPart + 3 : MonthPart - 9);
    *pYear = int(YearOfEra + Era * 400 + (*pMonth <= 2));
}

bool IsCalendarDate(int Year, int Month, int Day)
{
    static const int MonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Month < 1 || Month > 12 || Day < 1 || Day > MonthDays[Month - 1])
        return false;
    bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    return Month != 2 || Day != 29 || Leap;
}

// The 1900 system's 1 is 1900-01-01; from 1900-03-01 on it counts one
// day more, for its 1900-02-29.
static const long Days1900 = -25567;      // 1900-01-01 from 1970-01-01
static const long Days1904 = -24107;      // 1904-01-01

long GetDateSerial(int Year, int Month, int Day)
{
    long Serial = GetDaysFromCivil(Year, Month, Day) - Days1900 + 1;
    return Serial >= 60 ? Serial + 1 : Serial;
}

bool GetSerialDate(long Serial, bool Date1904, int *pYear, int *pMonth, int *pDay)
{
    if (Date1904 ? Serial < 0 : Serial < 1 || Serial == 60)
        return false;
    long Days = Date1904 ? Days1904 + Serial : Days1900 + Serial - (Serial > 60 ? 2 : 1);
    GetCivilFromDays(Days, pYear, pMonth, pDay);
    return true;
}
