// csvwrite.cpp -- rows of spreadsheet CSV, value by value.
#include "export/csvwrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "gdb/fatal.h"

static const size_t PieceSize = 16 * 1024;   // bytes converted at a time
static const size_t HandOverSize = 64 * 1024;
static const size_t ShortValueSize = 32;    // searched byte by byte below this

static void HandOver(CsvWriter *pCsv)
{
    if (pCsv->pOut && fwrite(pCsv->Buf.data(), 1, pCsv->Buf.size(), pCsv->pOut) != pCsv->Buf.size())
        FatalSys(AboutNone, errno, "error writing standard output");
    pCsv->Buf.clear();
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

// The quotes, separators and line ends around the values are ASCII,
// which every encoding keeps: they are appended as they are.  Appends the
// n stored bytes at p, a piece at a time, so that the buffer stays near
// its hand-over size however long the run is.
static void AppendRun(CsvWriter *pCsv, const char *p, size_t n)
{
    while (n > 0) {
        size_t Cnt = std::min(n, PieceSize);
        uint32_t BadChar;
        if (!AppendFromCp850(pCsv->Form.Encoding, &pCsv->Buf, p, Cnt, &BadChar))
            FailEncoding(pCsv, BadChar);
        if (pCsv->Buf.size() >= HandOverSize)
            HandOver(pCsv);
        p += Cnt;
        n -= Cnt;
    }
}

// The first byte c in [p, pEnd), or pEnd.
static const char *FindByte(const char *p, const char *pEnd, char c)
{
    const void *pFound = memchr(p, c, static_cast<size_t>(pEnd - p));
    return pFound ? static_cast<const char *>(pFound) : pEnd;
}

// Whether [p, pEnd) holds a double quote, CR or LF, byte by byte: for
// a short value, cheaper than three calls of memchr.
static bool HasQuoteOrBreak(const char *p, const char *pEnd)
{
    for (; p < pEnd; p++)
        if (*p == '"' || *p == '\r' || *p == '\n')
            return true;
    return false;
}

// Runs of plain bytes go out whole.  Where the next double quote, CR and
// LF are is kept, and looked for again only once the value is taken past
// it, so that memchr looks at each byte once for each of the three.
void WriteCsvCell(CsvWriter *pCsv, const char *p, size_t n)
{
    const char *pEnd = p + n;
    const char *pQuote = pEnd, *pCr = pEnd, *pLf = pEnd;
    if (n >= ShortValueSize || HasQuoteOrBreak(p, pEnd)) {
        pQuote = FindByte(p, pEnd, '"');
        pCr = FindByte(p, pEnd, '\r');
        pLf = FindByte(p, pEnd, '\n');
    }
    if (pCsv->CellCnt++ > 0)
        pCsv->Buf.push_back(pCsv->Form.Sep);
    pCsv->Buf.push_back('"');
    for (;;) {
        const char *pAt = std::min({pQuote, pCr, pLf});
        AppendRun(pCsv, p, static_cast<size_t>(pAt - p));
        if (pAt == pEnd)
            break;
        p = pAt + 1;
        if (pAt == pQuote) {
            pCsv->Buf.append("\"\"");
            pQuote = FindByte(p, pEnd, '"');
            continue;
        }
        pCsv->Buf.push_back('\n');
        if (*pAt == '\r' && p < pEnd && *p == '\n')
            p++;   // CR LF is one line break
        if (pCr < p)
            pCr = FindByte(p, pEnd, '\r');
        if (pLf < p)
            pLf = FindByte(p, pEnd, '\n');
    }
    pCsv->Buf.push_back('"');
}

void WriteCsvCell(CsvWriter *pCsv, const std::string &Value)
{
    WriteCsvCell(pCsv, Value.data(), Value.size());
}

void EndCsvRow(CsvWriter *pCsv)
{
    pCsv->Buf.push_back('\n');
    pCsv->CellCnt = 0;
    pCsv->RowCnt++;
    HandOver(pCsv);
}
