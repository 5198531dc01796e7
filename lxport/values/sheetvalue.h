// sheetvalue.h -- a field's value from the text a spreadsheet gives for
// it: times, dates, yes/no values and radio choices in the forms that
// spreadsheet programs write, texts in UTF-8.  For the CSV import and for
// the string cells of a workbook.  Uses the gdb layer and the value codec.
//
// Every Parse function takes a UTF-8 text and returns true with the value
// set, or false with *pMsg the message that says why the text is no
// value, such as "invalid date 2001-02-31".  The message quotes the text
// with its control bytes escaped (AppendShownText) and names no line or
// column: the caller puts those before it.  Nothing ends the run.
#ifndef SHEETVALUE_H
#define SHEETVALUE_H

#include <cstdint>
#include <string>

#include "gdb/gdb.h"
#include "values/values.h"

// Times: H:MM, HH:MM, H:MM:SS or HH:MM:SS with the seconds 00, each with
// an optional AM or PM in any case, after a space or not (hours 1 to 12
// then, 12 AM is midnight); else hours 0 to 23.  *pMinutes: minutes after
// midnight.
bool ParseSheetTime(const std::string &Text, uint16_t *pMinutes, std::string *pMsg);

// Dates: YYYY-MM-DD, YYYY/MM/DD, M/D/YYYY, D.M.YYYY (a month or day of one
// or two digits), and the palmtop's own MM/DD/YY and DD.MM.YY, whose
// years are 1900 to 1999; the years 1900 to 2154, each date checked
// against the calendar.  *pDate as FieldData::date holds it.
bool ParseSheetDate(const std::string &Text, uint8_t *pDate, std::string *pMsg);

// The date Year-Month-Day (Month and Day from 1) in FieldData::date's
// form; false when there is no such day or the year is outside 1900 to
// 2154.  For callers that get a date as numbers, such as a date cell.
bool MakeSheetDate(int Year, int Month, int Day, uint8_t *pDate);

// Yes/no values, in any case: T, Y, yes, true, 1 and the words for TRUE
// that spreadsheets write in English, German, French, Spanish, Italian,
// Dutch, Portuguese and the Scandinavian languages are true; F, N, no,
// false, 0, the words for FALSE and the empty text are false.  *pBool: 1
// or 0.
bool ParseSheetBool(const std::string &Text, int16_t *pBool, std::string *pMsg);

// Radio values for the radio data field pFld of pDb: the number of one of
// the radio fields at pFld's position, or the name of one (with or
// without the marks of its hot key, in any case), or 0 or empty for none.
// *pWord: the number stored.  The message lists the choices.
bool ParseSheetRadio(const Gdb *pDb, const FieldDef *pFld, const std::string &Text,
                     uint16_t *pWord, std::string *pMsg);

// What ParseSheetValue finds.
enum SheetValueResult {
    SheetValueOk,
    SheetValueBad,      // no value of the field: the message says why
    SheetValueNotUtf8   // bytes that are not UTF-8; the message says where
};

// The value of data field pFld for Text into *pData.  Text types and
// notes: the text in code page 850 in Str, each line break (LF, CR LF or
// a CR alone) as CR LF; a character code page 850 has no code for is
// refused, and a note's text is at most MaxSheetNote bytes.  Times,
// dates, yes/no values and radio values as the functions above read
// them.  An empty Text gives the field's default; group, static and list
// fields take nothing.  May throw std::bad_alloc.
SheetValueResult ParseSheetValue(const Gdb *pDb, const FieldDef *pFld, const std::string &Text,
                                 FieldData *pData, std::string *pMsg);

// The longest note text a record can hold.
const size_t MaxSheetNote = 0xFFFF - RecHdrSize;

// Appends Text to *pMsg for a message that goes to a terminal: CR, LF and
// tab as \r, \n and \t, each byte of other control characters (also DEL
// and the C1 controls U+0080 to U+009F) and each byte that is not UTF-8
// as \xNN; all else as it stands.
void AppendShownText(std::string *pMsg, const std::string &Text);
// Text as AppendShownText shows it.
std::string GetShownText(const std::string &Text);
// A text in code page 850 for a message: its control bytes (0x00 to 0x1F
// and 0x7F) escaped as AppendShownText escapes them, all else as it
// stands.
std::string GetShownBytes(const std::string &Text);

#endif
