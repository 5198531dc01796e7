// datetext.cpp -- dates and times as text, digit by digit: the export
// formats one for nearly every record, so printf stays out of the way.
#include "values/datetext.h"

// n in decimal, at least Width digits with leading zeros.
static void AppendPadded(std::string *pText, int n, size_t Width)
{
    char Digits[12];
    size_t Cnt = 0;
    unsigned u = static_cast<unsigned>(n);
    do {
        Digits[Cnt++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    for (; Cnt < Width; Width--)
        pText->push_back('0');
    while (Cnt)
        pText->push_back(Digits[--Cnt]);
}

// a, Sep and b, each number in two digits at least; Sep 0 for none.
static void AppendTwo(std::string *pText, int a, char Sep, int b)
{
    AppendPadded(pText, a, 2);
    if (Sep)
        pText->push_back(Sep);
    AppendPadded(pText, b, 2);
}

void AppendIsoDate(std::string *pText, int Year, int Month, int Day)
{
    AppendPadded(pText, Year, 4);
    pText->push_back('-');
    AppendTwo(pText, Month, '-', Day);
}

void AppendBasicDate(std::string *pText, int Year, int Month, int Day)
{
    AppendPadded(pText, Year, 4);
    AppendTwo(pText, Month, 0, Day);
}

void AppendShortDate(std::string *pText, int Month, int Day, int YearByte)
{
    AppendTwo(pText, Month, '/', Day);
    pText->push_back('/');
    AppendPadded(pText, YearByte, 2);
}

void AppendClockTime(std::string *pText, int Minutes)
{
    AppendTwo(pText, Minutes / 60, ':', Minutes % 60);
}

void AppendBasicTime(std::string *pText, int Minutes)
{
    AppendTwo(pText, Minutes / 60, 0, Minutes % 60);
    pText->append("00");
}

static bool IsLeapYear(int Year)
{
    return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

bool IsCalendarDay(int Year, int Month, int Day)
{
    static const int DaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Month < 1 || Month > 12 || Day < 1)
        return false;
    return Day <= DaysIn[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0);
}
