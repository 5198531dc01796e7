// adbexport.h -- an appointment book written as one iCalendar object
// (RFC 5545, UTF-8) or as spreadsheet CSV (RFC 4180).  The adb layer's
// entry points, which run.cpp calls; the layer uses the gdb layer,
// values/cp850.h and export/, and nothing below it uses it.
#ifndef ADBEXPORT_H
#define ADBEXPORT_H

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "export/csvwrite.h"
#include "gdb/fatal.h"
#include "gdb/gdb.h"

struct AdbItem;
struct AdbSettings;

// True when the database's header names it an appointment book.
bool IsAppointmentBook(const Gdb *pDb);

// Writes the calendar of the book to pOut: a VEVENT or VTODO per item in
// number order.  UIDs are made of the last part of pFileName and the
// record number.  A repeat whose meaning is not known is left without its
// RRULE, kept whole in X-HP100LX-REPEAT and named in a warning through
// *pReport.  Every record is decoded before anything is written, so
// a damaged record leaves pOut as it was; then items are written one at a
// time.
void ExportIcs(Gdb *pDb, const char *pFileName, FILE *pOut, const MsgReport *pReport);

// Writes a heading row and one line per data record to pOut, with Form's
// separator and texts in its encoding.  Like ExportIcs, it writes nothing
// when a record is damaged or a text has no code in the encoding.
void ExportAdbCsv(Gdb *pDb, const CsvFormat &Form, FILE *pOut, const MsgReport *pReport);

// What the UID of each item of the book pFileName begins with, the record
// number following: "hp100lx-" + the file's name without its folders +
// "-".  Bytes other than letters, digits, '.', '_' and '-' are written as
// %XX, so that the name needs no escaping and stays ASCII.
std::string MakeUidBase(const char *pFileName);

// The book's spreadsheet columns, and one item's values for them, texts
// in stored bytes (code page 850), for any writer of rows.
constexpr size_t AdbColumnCnt = 19;
extern const char *const AdbColumns[AdbColumnCnt];
// How a workbook types each column's cells (values.h).
extern const int AdbColumnKinds[AdbColumnCnt];
using AdbRow = std::array<std::string, AdbColumnCnt>;
void GetAdbRow(const AdbItem &Item, const AdbSettings &Book, AdbRow *pRow);

#endif
