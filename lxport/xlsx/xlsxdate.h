// xlsxdate.h -- a workbook's dates and times as the numbers its cells
// hold: days since the system's start, and a time as the fraction of a
// day.
#ifndef XLSXDATE_H
#define XLSXDATE_H

// The day's number in the 1900 date system, which counts 1900-01-01 as 1
// and a 1900-02-29 that never was as 60, so that 1900-03-01 is 61.  The
// day must be one of the calendar's, from 1900-01-01.
long GetDateSerial(int Year, int Month, int Day);

// The day that day number Serial names, in the 1900 system or with
// Date1904 in the 1904 system (1904-01-01 is 0).  False for a number
// before the system's first day and for the 1900 system's 60.
bool GetSerialDate(long Serial, bool Date1904, int *pYear, int *pMonth, int *pDay);

#endif
