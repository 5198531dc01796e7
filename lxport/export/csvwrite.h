// csvwrite.h -- rows of spreadsheet CSV (RFC 4180, with the host's line
// end).
#ifndef CSVWRITE_H
#define CSVWRITE_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Appends the n bytes at p to *pRow as one value: between double quotes,
// a double quote inside doubled, and each line break (CR LF, or a CR or LF
// alone) as the host's line end.
void AppendCsvValue(std::string *pRow, const char *p, size_t n);

// Writes the n bytes at p to pOut as one value, as AppendCsvValue makes
// it.  Write errors are left to the caller's ferror.
void WriteCsvValue(FILE *pOut, const char *p, size_t n);

// Writes Values as one row: each value as WriteCsvValue writes it, Sep
// between them, a line end after the last.
void WriteCsvRow(FILE *pOut, const std::vector<std::string> &Values, char Sep = ',');

// How a CSV export is written: the separator between values and the
// texts' TextEncoding.
struct CsvFormat {
    char Sep = ',';
    int Encoding = 1;   // EncUtf8
};

// Appends the n code page 850 bytes at p to *pOut in Form's encoding; a
// character the encoding has no code for ends the run with a message
// naming the record RecNum, counted from 1 in the export's order (-1: the
// heading).
void AppendCsvEncoded(const CsvFormat &Form, int RecNum, const char *p, size_t n, std::string *pOut);

#endif
