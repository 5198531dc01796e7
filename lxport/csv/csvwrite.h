// csvwrite.h -- rows of spreadsheet CSV (RFC 4180, with the host's line
// end), written value by value: no row is held whole, so that a row of
// many long values takes no more memory than one of them.
#ifndef CSVWRITE_H
#define CSVWRITE_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "text/charsets.h"

// How a CSV export is written: the separator between values and the
// texts' TextEncoding.
struct CsvFormat {
    char Sep = ',';
    int Encoding = EncUtf8;
};

// A CSV output.  Values are given in stored bytes (code page 850) and go
// out in Form's encoding; a character the encoding has no code for ends
// the run with a message naming the row.  What is written of a row is
// handed to pOut when the row ends, and earlier once it grows past 64 KB.
// With pOut null nothing is handed over, but every value is checked.
// Form is set before the first value.
struct CsvWriter {
    FILE *pOut = nullptr;
    CsvFormat Form;
    size_t CellCnt = 0;      // values written in the row so far
    size_t RowCnt = 0;       // rows ended so far, the heading first
    std::vector<char> Buf;   // its first BufCnt bytes written, not yet handed to pOut
    size_t BufCnt = 0;
    HighByteCode HighCodes[HighByteCnt];   // Form's, made with Buf
};

// Writes the n bytes at p as the next value of the row: the separator
// before it unless it is the first, then the value between double
// quotes, a double quote inside doubled, and each line break (CR LF, or
// a CR or LF alone) as the host's line end.
void WriteCsvCell(CsvWriter *pCsv, const char *p, size_t n);
void WriteCsvCell(CsvWriter *pCsv, const std::string &Value);

// Ends the row with a line end and hands it to pOut.  A failed write ends
// the run with "error writing standard output".
void EndCsvRow(CsvWriter *pCsv);

#endif
