// csvread.h -- records of spreadsheet CSV (RFC 4180), read as bytes.
//
// A value is quoted when its first byte is a double quote: it then runs
// to the lone double quote that closes it, and may hold commas, doubled
// double quotes (one double quote of the value) and line breaks.  Other
// values are taken as they stand, up to the next comma or line end.
// Lines end in LF or CR LF; a UTF-8 byte-order mark at the very start is
// skipped; empty lines between records are skipped, and so are those at
// the end.  Every other byte is data, a Ctrl-Z too; only a NUL byte is
// refused.
#ifndef CSVREAD_H
#define CSVREAD_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// How many bytes can end a run of a value's plain bytes.
const size_t CsvRunEndCnt = 5;

// The reading state of one input; StartCsvInput sets it up.  The reader
// reads ahead: nothing else may read pFile while it is in use.
struct CsvInput {
    FILE *pFile;
    std::vector<char> Buf;   // bytes read ahead
    size_t BufPos;           // the next byte to take
    size_t BufEnd;           // one past the last byte read ahead
    // For each byte that can end a run, where in Buf the next one was
    // found (BufEnd: none read ahead); to be looked for again when that is
    // before BufPos, or SIZE_MAX: not looked for since Buf was filled.
    size_t RunEndAt[CsvRunEndCnt];
    bool AtEnd;              // pFile gave its last byte or failed
    bool BomChecked;
    size_t LineNum;          // physical line of the next byte, from 1
    size_t ColNum;           // its column on that line in bytes, from 1
};

// Sets up *pIn to read pFile from its start.  Throws std::bad_alloc when
// there is no memory for the read-ahead buffer.
void StartCsvInput(CsvInput *pIn, FILE *pFile);

enum CsvFaultKind {
    CsvQuoteInPlainValue,   // a double quote in a value that is not quoted
    CsvTextAfterQuote,      // neither comma nor line end after a closing quote
    CsvUnclosedQuote,       // the input ends inside a quoted value
    CsvNulByte,             // a NUL byte
    CsvRecordTooLong,       // the record passed the caller's limit
    CsvReadFailed           // the stream reported an error
};

// Where a record is malformed.  For CsvUnclosedQuote the place is that of
// the opening quote; for the others that of the byte where the fault was
// seen.  ValueNum counts the record's values from 1.
struct CsvFault {
    CsvFaultKind Kind;
    size_t LineNum;
    size_t ColNum;
    size_t ValueNum;
};

// Reads the next record into *pValues, one string per value, a line break
// inside a quoted value given as "\n" (CR LF, and a CR or LF alone, are
// each one line break), and its first physical line into *pRecLineNum.
// Returns 1 when a record was read, 0 at the end of the data, -1 on a
// fault described in *pFault, after which *pIn is not used again.  The
// strings *pValues holds are used again, with the room they have.
// LimitCnt bounds the record's length: its values' bytes (a doubled
// double quote and a line break counting one each) and the commas between
// them.  A record that passes it is a CsvRecordTooLong fault as soon as it
// does, so no more than LimitCnt bytes of it are ever held.  May throw
// std::bad_alloc.
int ReadCsvRecord(CsvInput *pIn, size_t LimitCnt, std::vector<std::string> *pValues,
                  size_t *pRecLineNum, CsvFault *pFault);

// A short description of a fault kind, for messages.
const char *GetCsvFaultText(CsvFaultKind Kind);

#endif
