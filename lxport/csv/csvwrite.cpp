// csvwrite.cpp -- rows of spreadsheet CSV, value by value.
#include "csv/csvwrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "gdb/fatal.h"
#include "text/bytes16.h"

static const size_t PieceSize = 16 * 1024;   // stored bytes converted at a time
static const size_t HandOverSize = 64 * 1024;
// The most bytes one stored byte becomes: a character of U+0800 or over
// in UTF-8, and a double quote two.
static const size_t MaxGrowth = 3;

static void HandOver(CsvWriter *pCsv)
{
    if (pCsv->pOut && fwrite(pCsv->Buf.data(), 1, pCsv->BufCnt, pCsv->pOut) != pCsv->BufCnt)
        FatalSys(AboutNone, errno, "error writing standard output");
    pCsv->BufCnt = 0;
}

// Makes the buffer, at the first value, with the encoding's codes, or
// grows it to hold Cnt more bytes: past its first size by a few bytes at
// most, for the end of a value or a row that comes just past a piece.
[[gnu::noinline]] static void GrowBuf(CsvWriter *pCsv, size_t Cnt)
{
    if (pCsv->Buf.empty())
        GetHighByteCodes(pCsv->Form.Encoding, pCsv->HighCodes);
    pCsv->Buf.resize(std::max(HandOverSize + MaxGrowth * PieceSize + 2, pCsv->BufCnt + Cnt));
}

// Makes room for Cnt more bytes behind the written ones.
static inline void ReserveBytes(CsvWriter *pCsv, size_t Cnt)
{
    if (pCsv->Buf.size() - pCsv->BufCnt < Cnt)
        GrowBuf(pCsv, Cnt);
}

// A character of a value that the output's encoding lacks.
[[noreturn]] static void FailEncoding(const CsvWriter *pCsv, uint32_t BadChar)
{
    std::string Where =
        pCsv->RowCnt == 0 ? "the heading" : "record " + std::to_string(pCsv->RowCnt);
    FatalAbout(AboutNone,
               "character U+%04X in %s has no code in %s; --encoding=utf-8 writes every character",
               unsigned(BadChar), Where.c_str(), GetEncodingName(pCsv->Form.Encoding));
}

// Marks the sixteen bytes v where they may end a run of bytes copied as
// they are: a double quote and the bytes below 0x0E, CR and LF among
// them, and with HighStops 0x80 and above, which a signed test takes as
// below 0x0E.
template <bool HighStops> static Marks16 MarkStops(Bytes16 v)
{
    Marks16 Below = HighStops ? (Marks16)v < 0x0E : (Marks16)(v < 0x0E);
    return Below | (Marks16)(v == '"');
}

// Copies the bytes of [p, pEnd) to *ppTo as long as no sixteen of them
// hold a mark, and returns where it stopped.  What is left is fewer than
// sixteen bytes or starts with sixteen that hold a mark.
template <bool HighStops>
static const char *CopyUnmarked(const char *p, const char *pEnd, char **ppTo)
{
    char *pTo = *ppTo;
    size_t Len = GetUnmarkedRun(p, size_t(pEnd - p), MarkStops<HighStops>,
                                [pTo](size_t Off, Bytes16 v) { memcpy(pTo + Off, &v, 16); });
    *ppTo = pTo + Len;
    return p + Len;
}

// Writes the bytes of [p, pEnd) one by one, a high byte with HighStops in
// the output's encoding, up to the first double quote, CR or LF; returns
// where that is, or pEnd.
template <bool HighStops>
static const char *WriteBytes(CsvWriter *pCsv, const char *p, const char *pEnd, char **ppTo)
{
    char *pTo = *ppTo;
    for (; p < pEnd; p++) {
        uint8_t b = static_cast<uint8_t>(*p);
        if (b == '"' || b == '\r' || b == '\n')
            break;
        if (!HighStops || b < 0x80) {
            *pTo++ = *p;
            continue;
        }
        const HighByteCode &Code = pCsv->HighCodes[b - 0x80];
        if (Code.Cnt == 0)
            FailEncoding(pCsv, Code.Char);
        memcpy(pTo, Code.Bytes, sizeof Code.Bytes);
        pTo += Code.Cnt;
    }
    *ppTo = pTo;
    return p;
}

// Writes the stored bytes of [p, pEnd) in the output's encoding up to the
// first double quote, CR or LF, and returns where that is, or pEnd.  Room
// for them is made.  Runs without a mark are copied whole; the sixteen
// bytes that hold one go byte by byte.
template <bool HighStops>
static const char *WriteRunIn(CsvWriter *pCsv, const char *p, const char *pEnd)
{
    char *pTo = pCsv->Buf.data() + pCsv->BufCnt;
    for (;;) {
        p = CopyUnmarked<HighStops>(p, pEnd, &pTo);
        const char *pMarked = pEnd - p > 16 ? p + 16 : pEnd;
        p = WriteBytes<HighStops>(pCsv, p, pMarked, &pTo);
        if (p < pMarked || p == pEnd)
            break;
    }
    pCsv->BufCnt = static_cast<size_t>(pTo - pCsv->Buf.data());
    return p;
}

// Code page 850 is written as it is stored.
static const char *WriteRun(CsvWriter *pCsv, const char *p, const char *pEnd)
{
    if (pCsv->Form.Encoding == EncCp850)
        return WriteRunIn<false>(pCsv, p, pEnd);
    return WriteRunIn<true>(pCsv, p, pEnd);
}

// The value goes out a piece at a time: the bytes up to the next double
// quote or line break, PieceSize at most, then that byte.  Before each
// piece the row is handed over once it is past its hand-over size, so
// that the buffer stays at its first size however long the value is and
// however many quotes and line breaks it holds.
void WriteCsvCell(CsvWriter *pCsv, const char *p, size_t n)
{
    const char *pEnd = p + n;
    ReserveBytes(pCsv, 2);
    if (pCsv->CellCnt++ > 0)
        pCsv->Buf[pCsv->BufCnt++] = pCsv->Form.Sep;
    pCsv->Buf[pCsv->BufCnt++] = '"';
    for (;;) {
        if (pCsv->BufCnt >= HandOverSize)
            HandOver(pCsv);
        const char *pPieceEnd = p + std::min(static_cast<size_t>(pEnd - p), PieceSize);
        // The piece, then a doubled quote, or the closing one.
        ReserveBytes(pCsv, MaxGrowth * static_cast<size_t>(pPieceEnd - p) + 2);
        p = WriteRun(pCsv, p, pPieceEnd);
        if (p == pEnd)
            break;
        if (p == pPieceEnd)
            continue;
        char *pTo = pCsv->Buf.data() + pCsv->BufCnt;
        if (*p == '"') {
            *pTo++ = '"';
            *pTo++ = '"';
        } else {
            *pTo++ = '\n';
            if (*p == '\r' && p + 1 < pEnd && p[1] == '\n')
                p++;   // CR LF is one line break
        }
        p++;
        pCsv->BufCnt = static_cast<size_t>(pTo - pCsv->Buf.data());
    }
    pCsv->Buf[pCsv->BufCnt++] = '"';
}

void WriteCsvCell(CsvWriter *pCsv, const std::string &Value)
{
    WriteCsvCell(pCsv, Value.data(), Value.size());
}

void EndCsvRow(CsvWriter *pCsv)
{
    ReserveBytes(pCsv, 1);
    pCsv->Buf[pCsv->BufCnt++] = '\n';
    pCsv->CellCnt = 0;
    pCsv->RowCnt++;
    HandOver(pCsv);
}
