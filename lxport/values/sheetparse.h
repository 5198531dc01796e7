// sheetparse.h -- the steps of ParseSheetValue, one for each kind of
// value; only values/ calls them, and the tests of each form.
#ifndef SHEETPARSE_H
#define SHEETPARSE_H

#include <cstdint>
#include <string>
#include <string_view>

#include "values/sheetvalue.h"

// Times: H:MM, HH:MM, H:MM:SS or HH:MM:SS with the seconds 00, each with
// an optional AM or PM in any case, after a space or not (hours 1 to 12
// then, 12 AM is midnight); else hours 0 to 23.  *pMinutes: minutes after
// midnight.
bool ParseSheetTime(std::string_view Text, uint16_t *pMinutes, std::string *pMsg);

// Dates: YYYY-MM-DD, YYYY/MM/DD, M/D/YYYY, D.M.YYYY (a month or day of one
// or two digits), each may be followed by a time of midnight (" 00:00:00"
// or "T00:00:00"); and with a two-digit year M/D/YY, D.M.YY and YY-MM-DD,
// whose year is read as spreadsheets read it, 00 to 29 as 2000 to 2029,
// 30 to 99 as 1930 to 1999 (*pTwoDigitYear is then set); the years 1900
// to 2154, each date checked against the calendar.  *pDate as
// FieldData::date holds it.
bool ParseSheetDate(std::string_view Text, uint8_t *pDate, std::string *pMsg,
                    bool *pTwoDigitYear);

// Yes/no values, in any case: T, Y, yes, true, 1 and the words for TRUE
// that spreadsheets write in English, German, French, Spanish, Italian,
// Dutch, Portuguese and the Scandinavian languages are true; F, N, no,
// false, 0, the words for FALSE and the empty text are false.  *pBool: 1
// or 0.
bool ParseSheetBool(std::string_view Text, int16_t *pBool, std::string *pMsg);

// Radio values for the radio data field pFld of pDb: the number of one of
// the radio fields at pFld's position, or the name of one (with or
// without the marks of its hot key, in any case), or 0 or empty for none.
// *pWord: the number stored.  The message lists the choices.
bool ParseSheetRadio(const Gdb *pDb, const FieldDef *pFld, std::string_view Text,
                     uint16_t *pWord, std::string *pMsg);

#endif
