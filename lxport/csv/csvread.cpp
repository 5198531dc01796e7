// csvread.cpp -- records of spreadsheet CSV, read as bytes.
#include "csv/csvread.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/cp850.h"

// Bytes are read ahead a block at a time, as large as the buffer the
// program gives the input's stream (run.cpp, main.cpp), so that stdio
// hands each block over as it reads it, without a copy through its own
// buffer.  The buffer holds eight blocks, so that the bytes of the record
// being read move to its front once in seven blocks; it grows only for a
// record longer than seven.
static const size_t ReadBlockSize = 64 * 1024;
static const size_t ReadAheadSize = 8 * ReadBlockSize;

// What PeekByte gives besides a byte.
static const int EndOfInput = -1;
static const int ReadError = -2;

// The bytes that can end a run of a value's plain bytes are those of
// CsvInput's RunEnds: the first QuotedEndCnt in a quoted value, all but
// the first in an unquoted one.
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
    pIn->RecStart = 0;
    pIn->BufPos = 0;
    pIn->BufEnd = 0;
    pIn->Spans.clear();
    SetCsvSeparator(pIn, ',');
    pIn->AtEnd = false;
    pIn->BomChecked = false;
    pIn->Utf8Bom = false;
    pIn->Utf16 = NotUtf16;
    pIn->Utf16Raw.clear();
    pIn->RawAtEnd = false;
    pIn->BadUtf16 = false;
    pIn->LineNum = 1;
    pIn->ColNum = 1;
}

void SetCsvSeparator(CsvInput *pIn, char Sep)
{
    const char Ends[CsvRunEndCnt] = {'"', '\r', '\n', '\0', Sep};
    memcpy(pIn->RunEnds, Ends, sizeof Ends);
    ForgetRunEnds(pIn);
}

// The character of the UTF-16 unit at p in the input's byte order.
static uint32_t GetUtf16Unit(const CsvInput *pIn, const char *p)
{
    uint32_t First = static_cast<uint8_t>(p[0]), Second = static_cast<uint8_t>(p[1]);
    return pIn->Utf16 == Utf16Le ? First | Second << 8 : First << 8 | Second;
}

// Decodes the UTF-16 read ahead in Utf16Raw, reading more when it runs
// short, and writes its UTF-8 at pOut, at most Room bytes; returns how
// many.  Where the input is not UTF-16 (a surrogate without its pair, an
// odd byte at the end) the text stops there: BadUtf16 and AtEnd are set.
static size_t ReadUtf16(CsvInput *pIn, char *pOut, size_t Room)
{
    std::string &Raw = pIn->Utf16Raw;
    // Two bytes give at most three, four bytes (a pair) four.
    size_t Want = Room / 3 / 2 * 2;
    if (Raw.size() < Want && !pIn->RawAtEnd) {
        size_t Have = Raw.size();
        Raw.resize(Want);
        size_t Got = fread(&Raw[Have], 1, Want - Have, pIn->pFile);
        Raw.resize(Have + Got);
        pIn->RawAtEnd = Got < Want - Have;
    }
    std::string Out;
    size_t i = 0;
    bool Bad = false;
    while (i < Raw.size() && Out.size() + 4 <= Room) {
        if (i + 2 > Raw.size()) {
            Bad = pIn->RawAtEnd;
            break;
        }
        uint32_t c = GetUtf16Unit(pIn, &Raw[i]);
        size_t Len = 2;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 4 > Raw.size()) {
                Bad = pIn->RawAtEnd;
                break;
            }
            uint32_t Low = GetUtf16Unit(pIn, &Raw[i + 2]);
            Bad = Low < 0xDC00 || Low > 0xDFFF;
            c = 0x10000 + ((c - 0xD800) << 10) + (Low - 0xDC00);
            Len = 4;
        } else {
            Bad = c >= 0xDC00 && c <= 0xDFFF;
        }
        if (Bad)
            break;
        AppendUtf8Char(&Out, c);
        i += Len;
    }
    Raw.erase(0, i);
    pIn->BadUtf16 = Bad;
    pIn->AtEnd = Bad || (pIn->RawAtEnd && Raw.empty());
    memcpy(pOut, Out.data(), Out.size());
    return Out.size();
}

// Reads a block more ahead.  The bytes from the record's start on are
// kept: when less than a block's room follows them they move to the
// front, and when that is still too little the buffer grows.  fread
// comes back short only at the end of the stream or on an error, so a
// short read is the last.
static void FillBuffer(CsvInput *pIn)
{
    std::vector<char> &Buf = pIn->Buf;
    if (Buf.size() - pIn->BufEnd < ReadBlockSize && pIn->RecStart > 0) {
        size_t Kept = pIn->BufEnd - pIn->RecStart;
        memmove(Buf.data(), Buf.data() + pIn->RecStart, Kept);
        pIn->BufPos -= pIn->RecStart;
        pIn->BufEnd = Kept;
        pIn->RecStart = 0;
    }
    if (Buf.size() - pIn->BufEnd < ReadBlockSize)
        Buf.resize(pIn->BufEnd + ReadBlockSize);
    size_t Got;
    if (pIn->Utf16 != NotUtf16) {
        Got = ReadUtf16(pIn, Buf.data() + pIn->BufEnd, Buf.size() - pIn->BufEnd);
    } else {
        Got = fread(Buf.data() + pIn->BufEnd, 1, ReadBlockSize, pIn->pFile);
        pIn->AtEnd = Got < ReadBlockSize;
    }
    pIn->BufEnd += Got;
    ForgetRunEnds(pIn);
}

// PeekByte when the byte is not read ahead yet.
static int PeekByteAfterFill(CsvInput *pIn, size_t Ahead)
{
    while (pIn->BufEnd - pIn->BufPos <= Ahead && !pIn->AtEnd)
        FillBuffer(pIn);
    if (pIn->BufEnd - pIn->BufPos <= Ahead)
        return ferror(pIn->pFile) || pIn->BadUtf16 ? ReadError : EndOfInput;
    return static_cast<unsigned char>(pIn->Buf[pIn->BufPos + Ahead]);
}

// The byte Ahead places after the next one (0: the next), not taken;
// EndOfInput or ReadError when there is none.  Ahead is below the
// read-ahead size.
static inline int PeekByte(CsvInput *pIn, size_t Ahead = 0)
{
    if (pIn->BufEnd - pIn->BufPos > Ahead)
        return static_cast<unsigned char>(pIn->Buf[pIn->BufPos + Ahead]);
    return PeekByteAfterFill(pIn, Ahead);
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

// Takes the line end that comes next, LF, CR LF or a CR alone, when one
// does.
static bool TakeLineEnd(CsvInput *pIn)
{
    int c = PeekByte(pIn);
    if (c != '\r' && c != '\n')
        return false;
    if (c == '\r' && PeekByte(pIn, 1) != '\n') {
        pIn->BufPos++;
        pIn->LineNum++;
        pIn->ColNum = 1;
        return true;
    }
    if (c == '\r')
        TakeByte(pIn);
    TakeByte(pIn);
    return true;
}

// A UTF-8 byte-order mark is passed over; after a UTF-16 one the bytes
// read ahead are UTF-16, read again as such.
static void SkipBom(CsvInput *pIn)
{
    if (pIn->BomChecked)
        return;
    pIn->BomChecked = true;
    int First = PeekByte(pIn), Second = PeekByte(pIn, 1);
    if (First == 0xEF && Second == 0xBB && PeekByte(pIn, 2) == 0xBF) {
        pIn->BufPos += 3;
        pIn->Utf8Bom = true;
        return;
    }
    if ((First == 0xFF && Second == 0xFE) || (First == 0xFE && Second == 0xFF)) {
        pIn->Utf16 = First == 0xFF ? Utf16Le : Utf16Be;
        pIn->Utf16Raw.assign(pIn->Buf.data() + pIn->BufPos + 2, pIn->BufEnd - pIn->BufPos - 2);
        pIn->RawAtEnd = pIn->AtEnd;
        pIn->AtEnd = false;
        pIn->RecStart = pIn->BufPos = pIn->BufEnd = 0;
        ForgetRunEnds(pIn);
    }
}

char GuessCsvSeparator(CsvInput *pIn)
{
    SkipBom(pIn);
    PeekByte(pIn);
    const char *p = pIn->Buf.data() + pIn->BufPos;
    const char *pEnd = pIn->Buf.data() + pIn->BufEnd;
    char Other = 0;
    bool Quoted = false;
    for (; p < pEnd; p++) {
        if (*p == '"')
            Quoted = !Quoted;
        else if (Quoted)
            continue;
        else if (*p == ',')
            return ',';
        else if (*p == '\r' || *p == '\n')
            break;
        else if (!Other && (*p == ';' || *p == '\t'))
            Other = *p;
    }
    return Other ? Other : ',';
}

// One record being read; its values so far are pIn->Spans.
struct RecordRead {
    CsvInput *pIn;
    size_t LimitCnt;
    size_t Length;                       // so far, as LimitCnt counts it
    CsvFault *pFault;
};

// What reading a value ends with.
enum ValueEnd { NextValue, RecordEnd, Faulty };

static ValueEnd SetFault(RecordRead *pRec, CsvFaultKind Kind, size_t LineNum, size_t ColNum)
{
    *pRec->pFault = {Kind, LineNum, ColNum, pRec->pIn->Spans.size()};
    return Faulty;
}

// A fault at the next byte; a read error when PeekByte gave one.
static ValueEnd SetFaultHere(RecordRead *pRec, CsvFaultKind Kind, int c = 0)
{
    if (c == ReadError)
        Kind = pRec->pIn->BadUtf16 ? CsvNotUtf16 : CsvReadFailed;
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
        const void *pFound = memchr(pBuf + pIn->BufPos, pIn->RunEnds[k], pIn->BufEnd - pIn->BufPos);
        *pAt = pFound ? static_cast<size_t>(static_cast<const char *>(pFound) - pBuf) : pIn->BufEnd;
    }
    return *pAt;
}

// Where the next byte of the value being read goes in Buf: no later than
// the next byte to take.
static size_t GetValueEnd(const CsvInput *pIn)
{
    const CsvSpan &Value = pIn->Spans.back();
    return pIn->RecStart + Value.Start + Value.Cnt;
}

// Takes the bytes up to the next CR, LF or NUL, and the next double quote
// in a quoted value or separator in another, or up to the end of what is
// read ahead, into the value being read; they hold no line feed, and move
// only when the value has lost bytes before them.  Returns false when
// they pass the limit, with the fault set at the first byte past it.
static bool TakeRun(RecordRead *pRec, bool Quoted)
{
    CsvInput *pIn = pRec->pIn;
    size_t End = pIn->BufEnd;
    for (size_t k = Quoted ? 0 : 1; k < (Quoted ? QuotedEndCnt : CsvRunEndCnt); k++)
        End = std::min(End, GetRunEndAt(pIn, k));
    const char *p = pIn->Buf.data() + pIn->BufPos;
    size_t Len = End - pIn->BufPos;
    if (!AddLength(pRec, Len)) {
        size_t Room = pRec->LimitCnt - pRec->Length;
        SetFault(pRec, CsvRecordTooLong, pIn->LineNum, pIn->ColNum + Room);
        return false;
    }
    size_t To = GetValueEnd(pIn);
    if (To != pIn->BufPos)
        memmove(pIn->Buf.data() + To, p, Len);
    pIn->Spans.back().Cnt += Len;
    pIn->BufPos += Len;
    pIn->ColNum += Len;
    return true;
}

// Adds byte c, which stands for the bytes taken last, to the value being
// read, over the first of them or before.
static bool AppendByte(RecordRead *pRec, char c, size_t LineNum, size_t ColNum)
{
    if (!AddLength(pRec, 1)) {
        SetFault(pRec, CsvRecordTooLong, LineNum, ColNum);
        return false;
    }
    CsvInput *pIn = pRec->pIn;
    pIn->Buf[GetValueEnd(pIn)] = c;
    pIn->Spans.back().Cnt++;
    return true;
}

// After a value: a separator, a line end or the end of the input.
static ValueEnd TakeValueEnd(RecordRead *pRec, CsvFaultKind Otherwise)
{
    CsvInput *pIn = pRec->pIn;
    int c = PeekByte(pIn);
    if (c == EndOfInput || TakeLineEnd(pIn))
        return RecordEnd;
    if (c != static_cast<unsigned char>(pIn->RunEnds[CsvRunEndCnt - 1]))
        return SetFaultHere(pRec, c == '\0' ? CsvNulByte : Otherwise, c);
    if (!AddLength(pRec, 1))
        return SetFaultHere(pRec, CsvRecordTooLong);
    TakeByte(pIn);
    return NextValue;
}

// An unquoted value: every byte up to the next separator or line end,
// double quotes too.
static ValueEnd ReadPlainValue(RecordRead *pRec)
{
    CsvInput *pIn = pRec->pIn;
    for (;;) {
        if (!TakeRun(pRec, false))
            return Faulty;
        int c = PeekByte(pIn);
        if (c == '\0' || c == ReadError)
            return SetFaultHere(pRec, CsvNulByte, c);
        if (c == EndOfInput || c == '\r' || c == '\n'
            || c == static_cast<unsigned char>(pIn->RunEnds[CsvRunEndCnt - 1]))
            return TakeValueEnd(pRec, CsvTextAfterQuote);
    }
}

// A quoted value, from its opening quote to the comma or line end after
// its closing quote.
static ValueEnd ReadQuotedValue(RecordRead *pRec)
{
    CsvInput *pIn = pRec->pIn;
    size_t OpenLineNum = pIn->LineNum, OpenColNum = pIn->ColNum;
    TakeByte(pIn);
    pIn->Spans.back().Start++;   // the value starts after its quote
    for (;;) {
        if (!TakeRun(pRec, true))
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
        if (c == '"') {
            TakeByte(pIn);
            TakeByte(pIn);
        } else {
            TakeLineEnd(pIn);
        }
        if (!AppendByte(pRec, c == '"' ? '"' : '\n', LineNum, ColNum))
            return Faulty;
    }
}

// ReadCsvRecord, but the values stay in pIn->Spans.
static int ReadValues(RecordRead *pRec, size_t *pRecLineNum)
{
    CsvInput *pIn = pRec->pIn;
    pIn->Spans.clear();
    pIn->RecStart = pIn->BufPos;
    SkipBom(pIn);
    // Empty lines are passed over, and so are not kept.
    do
        pIn->RecStart = pIn->BufPos;
    while (TakeLineEnd(pIn));
    int c = PeekByte(pIn);
    if (c == ReadError) {
        SetFaultHere(pRec, CsvReadFailed, c);
        return -1;
    }
    if (c == EndOfInput)
        return 0;
    *pRecLineNum = pIn->LineNum;
    for (;;) {
        pIn->Spans.push_back({pIn->BufPos - pIn->RecStart, 0});
        ValueEnd End = PeekByte(pIn) == '"' ? ReadQuotedValue(pRec) : ReadPlainValue(pRec);
        if (End == Faulty)
            return -1;
        if (End == RecordEnd)
            return 1;
    }
}

int ReadCsvRecord(CsvInput *pIn, size_t LimitCnt, std::vector<std::string_view> *pValues,
                  size_t *pRecLineNum, CsvFault *pFault)
{
    RecordRead Rec = {pIn, LimitCnt, 0, pFault};
    pValues->clear();
    int Got = ReadValues(&Rec, pRecLineNum);
    if (Got == 1)
        for (const CsvSpan &Value : pIn->Spans)
            pValues->emplace_back(pIn->Buf.data() + pIn->RecStart + Value.Start, Value.Cnt);
    return Got;
}

const char *GetCsvFaultText(CsvFaultKind Kind)
{
    switch (Kind) {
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
    case CsvNotUtf16:
        return "bytes that are not UTF-16";
    }
    return "malformed record";
}
