// csvwrite.cpp -- rows of spreadsheet CSV, and the names of its heading row.
#include "export/csvwrite.h"

#include "values/bytescan.h"

// Runs of plain bytes are appended whole; only the quotes and line breaks
// between them are looked at one by one.
void AppendCsvValue(std::string *pRow, const char *p, size_t n)
{
    static const ByteSet Special = MakeByteSet("\"\r\n", 3);
    pRow->push_back('"');
    for (size_t i = 0;; i++) {
        size_t RunLen = GetRunOutside(Special, p + i, n - i);
        pRow->append(p + i, RunLen);
        i += RunLen;
        if (i == n)
            break;
        if (p[i] == '"') {
            pRow->append("\"\"");
        } else {
            pRow->push_back('\n');
            if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
                i++;
        }
    }
    pRow->push_back('"');
}

void WriteCsvValue(FILE *pOut, const char *p, size_t n)
{
    std::string Value;
    AppendCsvValue(&Value, p, n);
    fwrite(Value.data(), 1, Value.size(), pOut);
}

void WriteCsvRow(FILE *pOut, const std::vector<std::string> &Values)
{
    std::string Row;
    for (size_t i = 0; i < Values.size(); i++) {
        if (i > 0)
            Row.push_back(',');
        AppendCsvValue(&Row, Values[i].data(), Values[i].size());
    }
    Row.push_back('\n');
    fwrite(Row.data(), 1, Row.size(), pOut);
}
