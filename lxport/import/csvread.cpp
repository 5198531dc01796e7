// csvread.cpp -- records of spreadsheet CSV, read as bytes.
#include "import/csvread.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

static const size_t ReadAheadSize = 64 * 1024;

// What PeekByte gives besides a byte.
static const int EndOfInput = -1;
static const int ReadError = -2;

// The bytes that can end a run of a value's plain bytes: the first
// QuotedEndCnt in a quoted value, all of them in an unquoted one.
static const char RunEnds[CsvRunEndCnt] = {'"', '\r', '\n', '\0', ','};
static const size_t QuotedEndCnt = 4;

// Marks every byte of RunEnds as not looked for in what is read ahead.
static void ForgetRunEnds(CsvInput *pIn)
{
    for (size_t &At : pIn->RunEndAt)
        At = SIZE_MAX;
}

void StartCsvInput(CsvInput *pIn, FILE *pFile)
{
    pIn->pFile = pFile;
    pIn->Buf.resize(ReadAheadSize);
    pIn->BufPos = 0;
    pIn->BufEnd = 0;
    ForgetRunEnds(pIn);
    pIn->AtEnd = false;
    pIn->BomChecked = false;
    pIn->LineNum = 1;
    pIn->ColNum = 1;
}

// Reads more bytes ahead, after those not taken yet, which move to the
// front.  fread comes back short only at the end of the stream or on an
// error, so a short read is the last.  Returns false when no byte came.
static bool FillBuffer(CsvInput *pIn)
{
    if (pIn->AtEnd)
        return false;
    size_t Kept = pIn->BufEnd - pIn->BufPos;
    memmove(pIn->Buf.data(), pIn->Buf.data() + pIn->BufPos, Kept);
    size_t Room = pIn->Buf.size() - Kept;
    size_t Got = fread(pIn->Buf.data() + Kept, 1, Room, pIn->pFile);
    pIn->AtEnd = Got < Room;
    pIn->BufPos = 0;
    pIn->BufEnd = Kept + Got;
    ForgetRunEnds(pIn);
    return Got > 0;
}

// The byte Ahead places after the next one (0: the next), not taken;
// EndOfInput or ReadError when there is none.  Ahead is below the
// read-ahead size.
static int PeekByte(CsvInput *pIn, size_t Ahead = 0)
{
    if (pIn->BufEnd - pIn->BufPos <= Ahead)
        FillBuffer(pIn);
    if (pIn->BufEnd - pIn->BufPos <= Ahead)
        return ferror(pIn->pFile) ? ReadError : EndOfInput;
    return static_cast<unsigned char>(pIn->Buf[pIn->BufPos + Ahead]);
}

// Takes the next byte, which PeekByte has given.
static void TakeByte(CsvInput *pIn)
{
    if (pIn->Buf[pIn->BufPos++] == '\n') {
        pIn->LineNum++;
        pIn->ColNum = 1;
    } else {
        pIn->ColNum++;
    }
}

// Takes the line end that comes next, LF or CR LF, when one does.
static bool TakeLineEnd(CsvInput *pIn)
{
    int c = PeekByte(pIn);
    if (c == '\r' && PeekByte(pIn, 1) == '\n')
        TakeByte(pIn);
    else if (c != '\n')
        return false;
    TakeByte(pIn);
    return true;
}

static void SkipBom(CsvInput *pIn)
{
    if (pIn->BomChecked)
        return;
    pIn->BomChecked = true;
    if (PeekByte(pIn) == 0xEF && PeekByte(pIn, 1) == 0xBB && PeekByte(pIn, 2) == 0xBF)
        pIn->BufPos += 3;
}

// One record being read.
struct RecordRead {
    CsvInput *pIn;
    size_t LimitCnt;
    size_t Length;                       // so far, as LimitCnt counts it
    std::vector<std::string> *pValues;   // from earlier records too, beyond ValueCnt
    size_t ValueCnt;                     // the values of this record so far
    CsvFault *pFault;
};

// What reading a value ends with.
enum ValueEnd { NextValue, RecordEnd, Faulty };

static ValueEnd SetFault(RecordRead *pRec, CsvFaultKind Kind, size_t LineNum, size_t ColNum)
{
    *pRec->pFault = {Kind, LineNum, ColNum, pRec->ValueCnt};
    return Faulty;
}

// A fault at the next byte; a read error when PeekByte gave one.
static ValueEnd SetFaultHere(RecordRead *pRec, CsvFaultKind Kind, int c = 0)
{
    if (c == ReadError)
        Kind = CsvReadFailed;
    return SetFault(pRec, Kind, pRec->pIn->LineNum, pRec->pIn->ColNum);
}

// Counts n more bytes of the record; false when they pass the limit.
static bool AddLength(RecordRead *pRec, size_t n)
{
    if (n > pRec->LimitCnt - pRec->Length)
        return false;
    pRec->Length += n;
    return true;
}

// Where the next byte RunEnds[k] is read ahead, BufEnd when it is not.
// A place found stays good until the reader passes it, so memchr looks at
// each byte read ahead at most once for each of RunEnds.
static size_t GetRunEndAt(CsvInput *pIn, size_t k)
{
    size_t *pAt = &pIn->RunEndAt[k];
    if (*pAt < pIn->BufPos || *pAt > pIn->BufEnd) {
        const char *pBuf = pIn->Buf.data();
        const void *pFound = memchr(pBuf + pIn->BufPos, RunEnds[k], pIn->BufEnd - pIn->BufPos);
        *pAt = pFound ? static_cast<size_t>(static_cast<const char *>(pFound) - pBuf) : pIn->BufEnd;
    }
    return *pAt;
}

// Appends the bytes up to the next double quote, CR, LF or NUL, or comma
// in an unquoted value, or up to the end of what is read ahead, to
// *pValue; they hold no line feed.  Returns false when they pass the
// limit, with the fault set at the first byte past it.
static bool TakeRun(RecordRead *pRec, bool Quoted, std::string *pValue)
{
    CsvInput *pIn = pRec->pIn;
    size_t End = pIn->BufEnd;
    for (size_t k = 0; k < (Quoted ? QuotedEndCnt : CsvRunEndCnt); k++)
        End = std::min(End, GetRunEndAt(pIn, k));
    const char *p = pIn->Buf.data() + pIn->BufPos;
    size_t Len = End - pIn->BufPos;
    if (!AddLength(pRec, Len)) {
        size_t Room = pRec->LimitCnt - pRec->Length;
        SetFault(pRec, CsvRecordTooLong, pIn->LineNum, pIn->ColNum + Room);
        return false;
    }
    pValue->append(p, Len);
    pIn->BufPos += Len;
    pIn->ColNum += Len;
    return true;
}

// Appends byte c, which stands for the bytes taken last, to *pValue.
static bool AppendByte(RecordRead *pRec, char c, std::string *pValue, size_t LineNum,
                       size_t ColNum)
{
    if (!AddLength(pRec, 1)) {
        SetFault(pRec, CsvRecordTooLong, LineNum, ColNum);
        return false;
    }
    pValue->push_back(c);
    return true;
}

// After a value: a comma, a line end or the end of the input.
static ValueEnd TakeValueEnd(RecordRead *pRec, CsvFaultKind Otherwise)
{
    CsvInput *pIn = pRec->pIn;
    int c = PeekByte(pIn);
    if (c == EndOfInput || TakeLineEnd(pIn))
        return RecordEnd;
    if (c != ',')
        return SetFaultHere(pRec, c == '\0' ? CsvNulByte : Otherwise, c);
    if (!AddLength(pRec, 1))
        return SetFaultHere(pRec, CsvRecordTooLong);
    TakeByte(pIn);
    return NextValue;
}

// An unquoted value: every byte up to the next comma or line end, a CR
// that no LF follows too.
static ValueEnd ReadPlainValue(RecordRead *pRec, std::string *pValue)
{
    CsvInput *pIn = pRec->pIn;
    for (;;) {
        if (!TakeRun(pRec, false, pValue))
            return Faulty;
        int c = PeekByte(pIn);
        if (c == EndOfInput || c == ',' || c == '\n' || (c == '\r' && PeekByte(pIn, 1) == '\n'))
            return TakeValueEnd(pRec, CsvTextAfterQuote);
        if (c == '"' || c == '\0' || c == ReadError)
            return SetFaultHere(pRec, c == '"' ? CsvQuoteInPlainValue : CsvNulByte, c);
        if (c == '\r' && !AppendByte(pRec, '\r', pValue, pIn->LineNum, pIn->ColNum))
            return Faulty;
        if (c == '\r')
            TakeByte(pIn);
    }
}

// A quoted value, from its opening quote to the comma or line end after
// its closing quote.
static ValueEnd ReadQuotedValue(RecordRead *pRec, std::string *pValue)
{
    CsvInput *pIn = pRec->pIn;
    size_t OpenLineNum = pIn->LineNum, OpenColNum = pIn->ColNum;
    TakeByte(pIn);
    for (;;) {
        if (!TakeRun(pRec, true, pValue))
            return Faulty;
        size_t LineNum = pIn->LineNum, ColNum = pIn->ColNum;
        int c = PeekByte(pIn);
        if (c == EndOfInput)
            return SetFault(pRec, CsvUnclosedQuote, OpenLineNum, OpenColNum);
        if (c == '\0' || c == ReadError)
            return SetFaultHere(pRec, CsvNulByte, c);
        if (c != '"' && c != '\r' && c != '\n')
            continue;   // the run ended with what was read ahead
        if (c == '"' && PeekByte(pIn, 1) != '"') {
            TakeByte(pIn);
            return TakeValueEnd(pRec, CsvTextAfterQuote);
        }
        if (c == '"')
            TakeByte(pIn);
        else if (c == '\r' && PeekByte(pIn, 1) == '\n')
            TakeByte(pIn);
        TakeByte(pIn);
        if (!AppendByte(pRec, c == '"' ? '"' : '\n', pValue, LineNum, ColNum))
            return Faulty;
    }
}

// The record's next value, empty: a string of an earlier record's is used
// again, with the room it has, unless a long value made that room larger
// than what is read ahead.
static std::string *StartValue(RecordRead *pRec)
{
    if (pRec->ValueCnt == pRec->pValues->size())
        pRec->pValues->emplace_back();
    std::string *pValue = &(*pRec->pValues)[pRec->ValueCnt++];
    if (pValue->capacity() > ReadAheadSize)
        *pValue = std::string();
    pValue->clear();
    return pValue;
}

// ReadCsvRecord, but the values stay in the first ValueCnt strings.
static int ReadValues(RecordRead *pRec, size_t *pRecLineNum)
{
    CsvInput *pIn = pRec->pIn;
    SkipBom(pIn);
    while (TakeLineEnd(pIn))
        continue;   // an empty line
    int c = PeekByte(pIn);
    if (c == ReadError) {
        SetFaultHere(pRec, CsvReadFailed);
        return -1;
    }
    if (c == EndOfInput)
        return 0;
    *pRecLineNum = pIn->LineNum;
    for (;;) {
        std::string *pValue = StartValue(pRec);
        ValueEnd End = PeekByte(pIn) == '"' ? ReadQuotedValue(pRec, pValue)
                                            : ReadPlainValue(pRec, pValue);
        if (End == Faulty)
            return -1;
        if (End == RecordEnd)
            return 1;
    }
}

int ReadCsvRecord(CsvInput *pIn, size_t LimitCnt, std::vector<std::string> *pValues,
                  size_t *pRecLineNum, CsvFault *pFault)
{
    RecordRead Rec = {pIn, LimitCnt, 0, pValues, 0, pFault};
    int Got = ReadValues(&Rec, pRecLineNum);
    pValues->resize(Rec.ValueCnt);
    return Got;
}

const char *GetCsvFaultText(CsvFaultKind Kind)
{
    switch (Kind) {
    case CsvQuoteInPlainValue:
        return "double quote in a value that does not begin with one";
    case CsvTextAfterQuote:
        return "text after a closing quote";
    case CsvUnclosedQuote:
        return "quoted value not closed at end of file";
    case CsvNulByte:
        return "NUL byte";
    case CsvRecordTooLong:
        return "record too long";
    case CsvReadFailed:
        return "read error";
    }
    return "malformed record";
}
