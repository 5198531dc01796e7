// book.h -- an appointment book as the forms see it: whether a database
// is one, and its items as rows of a sheet.  The book layer uses the gdb
// reader and values/; every form that writes or reads a book uses it.
#ifndef BOOK_H
#define BOOK_H

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "gdb/fatal.h"
#include "gdb/gdb.h"

struct AdbItem;
struct AdbSettings;

// True when the database's header names it an appointment book.
bool IsAppointmentBook(const Gdb *pDb);

// The book's spreadsheet columns, and one item's values for them, texts
// in stored bytes (code page 850), for any writer of rows.
constexpr size_t AdbColumnCnt = 19;
extern const char *const AdbColumns[AdbColumnCnt];
// How a workbook types each column's cells (values.h).
extern const int AdbColumnKinds[AdbColumnCnt];
using AdbRow = std::array<std::string, AdbColumnCnt>;
void GetAdbRow(const AdbItem &Item, const AdbSettings &Book, AdbRow *pRow);

#endif
