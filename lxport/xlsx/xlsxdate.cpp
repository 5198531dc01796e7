// xlsxdate.cpp -- day numbers of a workbook's date systems, counted with
// the appointment book's calendar.
#include "xlsx/xlsxdate.h"

#include "book/adbitem.h"

// The day before the 1900 system's day 1, and the 1904 system's day 0.
static const AdbDate Start1900 = {1899, 12, 31};
static const AdbDate Start1904 = {1904, 1, 1};

long GetDateSerial(int Year, int Month, int Day)
{
    long Serial = DaysBetween({Year, Month, Day}, Start1900);
    return Serial >= 60 ? Serial + 1 : Serial;
}

bool GetSerialDate(long Serial, bool Date1904, int *pYear, int *pMonth, int *pDay)
{
    if (Date1904 ? Serial < 0 : Serial < 1 || Serial == 60)
        return false;
    AdbDate Date = Date1904 ? AddDays(Start1904, int32_t(Serial))
                            : AddDays(Start1900, int32_t(Serial > 60 ? Serial - 1 : Serial));
    *pYear = Date.Year;
    *pMonth = Date.Month;
    *pDay = Date.Day;
    return true;
}
