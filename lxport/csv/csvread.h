// csvread.h -- records of spreadsheet CSV (RFC 4180), read as bytes.
//
// Values are separated by a comma, or by the separator the caller sets.
// A value is quoted when its first byte is a double quote: it then runs
// to the lone double quote that closes it, and may hold separators,
// doubled double quotes (one double quote of the value) and line breaks.
// Other values are taken as they stand, double quotes too, up to the next
// separator or line end.  Lines end in LF, CR LF or a CR alone; a UTF-8
// byte-order mark at the very start is skipped, and after a UTF-16 one
// (either byte order) the input is read as UTF-16 and given as UTF-8;
// empty lines between records are skipped, and so are those at the end.
// Every other byte is data, a Ctrl-Z too; only a NUL byte is refused.
#ifndef CSVREAD_H
#define CSVREAD_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// How many bytes can end a run of a value's plain bytes.
const size_t CsvRunEndCnt = 5;

// The byte order of a UTF-16 input.
enum { NotUtf16 = 0, Utf16Le = 1, Utf16Be = 2 };

// Where a value of the record being read lies in CsvInput's Buf: Cnt
// bytes from Start, counted from the record's start.
struct CsvSpan {
    size_t Start;
    size_t Cnt;
};

// The reading state of one input; StartCsvInput sets it up.  The reader
// reads ahead: nothing else may read pFile while it is in use.
struct CsvInput {
    FILE *pFile;
    // The bytes read ahead, after those of the record being read, whose
    // values are made where they lie: a doubled double quote and a line
    // break are written over the bytes that gave them.
    std::vector<char> Buf;
    size_t RecStart;         // where the record being read starts
    size_t BufPos;           // the next byte to take
    size_t BufEnd;           // one past the last byte read ahead
    std::vector<CsvSpan> Spans;   // the values of the record being read
    // The bytes that can end a run: a double quote, CR, LF, NUL and the
    // separator, the last.
    char RunEnds[CsvRunEndCnt];
    // For each byte that can end a run, where in Buf the next one was
    // found (BufEnd: none read ahead); to be looked for again when that is
    // before BufPos, or SIZE_MAX: not looked for since Buf was filled.
    size_t RunEndAt[CsvRunEndCnt];
    bool AtEnd;              // no more bytes come into Buf
    bool BomChecked;
    bool Utf8Bom;            // the input began with a UTF-8 byte-order mark
    int Utf16;               // NotUtf16, or the byte order after a UTF-16 mark
    std::string Utf16Raw;    // UTF-16 read ahead, not yet decoded into Buf
    bool RawAtEnd;           // pFile gave its last byte or failed
    bool BadUtf16;           // the UTF-16 stops being UTF-16 where Buf ends
    size_t LineNum;          // physical line of the next byte, from 1
    size_t ColNum;           // its column on that line in bytes, from 1
};

// Sets up *pIn to read pFile from its start, values separated by commas.
// Throws std::bad_alloc when there is no memory for the read-ahead buffer.
void StartCsvInput(CsvInput *pIn, FILE *pFile);

// Values are separated by Sep from the next record on; not a double
// quote, CR, LF or NUL.
void SetCsvSeparator(CsvInput *pIn, char Sep);

// The separator of the first record, before it is read: a comma when its
// first line holds one outside quotes, or else the first semicolon or tab
// there, or else a comma.  Looks only at what is read ahead.
char GuessCsvSeparator(CsvInput *pIn);

enum CsvFaultKind {
    CsvTextAfterQuote,      // neither separator nor line end after a closing quote
    CsvUnclosedQuote,       // the input ends inside a quoted value
    CsvNulByte,             // a NUL byte
    CsvRecordTooLong,       // the record passed the caller's limit
    CsvReadFailed,          // the stream reported an error
    CsvNotUtf16             // after a UTF-16 mark, bytes that are not UTF-16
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

// Reads the next record into *pValues, one view per value, a line break
// inside a quoted value given as "\n" (CR LF, and a CR or LF alone, are
// each one line break, and so one line), and its first physical line into
// *pRecLineNum.  The views look into *pIn's buffer: they hold until the
// next call.
// Returns 1 when a record was read, 0 at the end of the data, -1 on a
// fault described in *pFault, after which *pIn is not used again; for 0
// and -1 *pValues is left empty.  LimitCnt bounds the record's length: its values' bytes (a doubled
// double quote and a line break counting one each) and the separators
// between them.  A record that passes it is a CsvRecordTooLong fault as
// soon as it does, so that little more than three times LimitCnt bytes of
// it (with its quotes) are ever held.  May throw std::bad_alloc.
int ReadCsvRecord(CsvInput *pIn, size_t LimitCnt, std::vector<std::string_view> *pValues,
                  size_t *pRecLineNum, CsvFault *pFault);

// A short description of a fault kind, for messages.
const char *GetCsvFaultText(CsvFaultKind Kind);

#endif
