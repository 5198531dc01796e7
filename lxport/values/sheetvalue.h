// sheetvalue.h -- a field's value from the text a spreadsheet gives for
// it: times, dates, yes/no values and radio choices in the forms that
// spreadsheet programs write, texts in UTF-8.  For the CSV import and for
// the string cells of a workbook.  Uses the gdb layer and the value codec.
//
// Every Parse function (ParseSheetValue here, its steps in sheetparse.h)
// takes a UTF-8 text and returns true with the value set, or false with
// *pMsg the message that says why the text is no value, such as "invalid
// date 2001-02-31".  The message quotes the text with its control bytes
// escaped (GetShownText) and names no line or column: the caller puts
// those before it.  Nothing ends the run.
#ifndef SHEETVALUE_H
#define SHEETVALUE_H

#include <cstdint>
#include <string>
#include <string_view>

#include "gdb/gdb.h"
#include "text/shown.h"
#include "values/values.h"

// The date Year-Month-Day (Month and Day from 1) in FieldData::date's
// form; false when there is no such day or the year is outside 1900 to
// 2154.  For callers that get a date as numbers, such as a date cell.
bool MakeSheetDate(int Year, int Month, int Day, uint8_t *pDate);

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
// fields take nothing.  A value taken that the user may not have meant,
// such as a date with a two-digit year, sets *pNote (when given) to the
// warning that says what was taken, else clears it.  May throw
// std::bad_alloc.
SheetValueResult ParseSheetValue(const Gdb *pDb, const FieldDef *pFld, std::string_view Text,
                                 FieldData *pData, std::string *pMsg,
                                 std::string *pNote = nullptr);

// The longest note text a record can hold.
const size_t MaxSheetNote = 0xFFFF - RecHdrSize;

#endif
