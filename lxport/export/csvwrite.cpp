// csvwrite.cpp -- rows of spreadsheet CSV.
#include "export/csvwrite.h"

#include <algorithm>
#include <cstring>

#include "gdb/fatal.h"
#include "values/charsets.h"

// The first byte c in [p, pEnd), or pEnd.
static const char *FindByte(const char *p, const char *pEnd, char c)
{
    const void *pFound = memchr(p, c, static_cast<size_t>(pEnd - p));
    return pFound ? static_cast<const char *>(pFound) : pEnd;
}

// Runs of plain bytes are appended whole.  Where the next double quote, CR
// and LF are is kept, and looked for again only once the value is taken
// past it, so that memchr looks at each byte once for each of the three.
void AppendCsvValue(std::string *pRow, const char *p, size_t n)
{
    const char *pEnd = p + n;
    const char *pQuote = FindByte(p, pEnd, '"');
    const char *pCr = FindByte(p, pEnd, '\r');
    const char *pLf = FindByte(p, pEnd, '\n');
    pRow->push_back('"');
    for (;;) {
        const char *pAt = std::min({pQuote, pCr, pLf});
        pRow->append(p, static_cast<size_t>(pAt - p));
        if (pAt == pEnd)
            break;
        p = pAt + 1;
        if (pAt == pQuote) {
            pRow->append("\"\"");
            pQuote = FindByte(p, pEnd, '"');
            continue;
        }
        pRow->push_back('\n');
        if (*pAt == '\r' && p < pEnd && *p == '\n')
            p++;   // CR LF is one line break
        if (pCr < p)
            pCr = FindByte(p, pEnd, '\r');
        if (pLf < p)
            pLf = FindByte(p, pEnd, '\n');
    }
    pRow->push_back('"');
}

void WriteCsvValue(FILE *pOut, const char *p, size_t n)
{
    std::string Value;
    AppendCsvValue(&Value, p, n);
    fwrite(Value.data(), 1, Value.size(), pOut);
}

void WriteCsvRow(FILE *pOut, const std::vector<std::string> &Values, char Sep)
{
    std::string Row;
    for (size_t i = 0; i < Values.size(); i++) {
        if (i > 0)
            Row.push_back(Sep);
        AppendCsvValue(&Row, Values[i].data(), Values[i].size());
    }
    Row.push_back('\n');
    fwrite(Row.data(), 1, Row.size(), pOut);
}

void AppendCsvEncoded(const CsvFormat &Form, int RecNum, const char *p, size_t n, std::string *pOut)
{
    uint32_t BadChar;
    if (AppendFromCp850(Form.Encoding, pOut, p, n, &BadChar))
        return;
    std::string Where = RecNum < 0 ? "the heading" : "record " + std::to_string(RecNum);
    FatalAbout(AboutNone, "character U+%04X in %s has no code in %s; --encoding=utf-8 writes every character",
               unsigned(BadChar), Where.c_str(), GetEncodingName(Form.Encoding));
}
