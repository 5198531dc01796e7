// csvwrite.h -- rows of spreadsheet CSV (RFC 4180, with the host's line
// end), written value by value: no row is held whole, so that a row of
// many long values takes no more memory than one of them.
#ifndef CSVWRITE_H
#define CSVWRITE_H

#include <cstddef>
#include <cstdio>
#include <string>

// A CSV output.  Values are given in stored bytes (code page 850) and go
// out as they are, or in UTF-8 with Utf8.  What is written of a row is
// handed to pOut when the row ends, and earlier once it grows past 64 KB.
struct CsvWriter {
    FILE *pOut = nullptr;
    bool Utf8 = false;
    size_t CellCnt = 0;      // values written in the row so far
    std::string Buf;         // written, not yet handed to pOut
};

// Writes the n bytes at p as the next value of the row: a comma before it
// unless it is the first, then the value between double quotes, a double
// quote inside doubled, and each line break (CR LF, or a CR or LF alone)
// as the host's line end.
void WriteCsvCell(CsvWriter *pCsv, const char *p, size_t n);
void WriteCsvCell(CsvWriter *pCsv, const std::string &Value);

// Ends the row with a line end and hands it to pOut.  A failed write ends
// the run with "error writing standard output".
void EndCsvRow(CsvWriter *pCsv);

#endif
