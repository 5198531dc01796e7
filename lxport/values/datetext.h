// datetext.h -- dates and times as lxport writes them, in every shape its
// text forms use, and the days the calendar has.  Every date or time that
// any export writes as text is formatted here.
//
// Two rules say what a stored date is, and they differ on purpose.  The
// database export shows the three bytes whenever they could be written
// as a date (month 1 to 12, day 1 to 31), a February 30 too: it writes
// what the record holds, so that the import puts back the bytes it found.
// The appointment book takes only a day of the calendar (IsCalendarDay),
// since it counts days from its dates and hands them to a calendar; so
// does a date read from a spreadsheet, which names a real day.
#ifndef DATETEXT_H
#define DATETEXT_H

#include <string>

// Minutes, days, months and years are not negative here; a field wider
// than its digits shows all of them, as printf's %0Nd would.

// YYYY-MM-DD, the spreadsheet forms' date.
void AppendIsoDate(std::string *pText, int Year, int Month, int Day);
// YYYYMMDD, iCalendar's date.
void AppendBasicDate(std::string *pText, int Year, int Month, int Day);
// mm/dd/yy, the comma-delimited form's date: YearByte is the stored
// year, years since 1900, so 2000 is 100.
void AppendShortDate(std::string *pText, int Month, int Day, int YearByte);
// hh:mm of Minutes after midnight.
void AppendClockTime(std::string *pText, int Minutes);
// hhmm00 of Minutes after midnight, iCalendar's time without its T.
void AppendBasicTime(std::string *pText, int Minutes);

// True when Year-Month-Day (Month and Day from 1) is a day of the
// Gregorian calendar.
bool IsCalendarDay(int Year, int Month, int Day);

#endif
