// csvwrite.cpp -- rows of spreadsheet CSV, and the names of its heading row.
#include "export/csvwrite.h"

// Writes the n bytes at p, none when n is 0.
static void WriteRun(FILE *pOut, const char *p, size_t n)
{
    if (n > 0)
        fwrite(p, 1, n, pOut);
}

// Runs of plain bytes go out in one fwrite each; only the quotes and line
// breaks between them are written one by one.
void WriteCsvValue(FILE *pOut, const char *p, size_t n)
{
    putc('"', pOut);
    size_t RunAt = 0;
    for (size_t i = 0; i < n; i++) {
        char c = p[i];
        if (c != '"' && c != '\r' && c != '\n')
            continue;
        WriteRun(pOut, p + RunAt, i - RunAt);
        if (c == '"') {
            fputs("\"\"", pOut);
        } else {
            putc('\n', pOut);
            if (c == '\r' && i + 1 < n && p[i + 1] == '\n')
                i++;
        }
        RunAt = i + 1;
    }
    WriteRun(pOut, p + RunAt, n - RunAt);
    putc('"', pOut);
}

void WriteCsvRow(FILE *pOut, const std::vector<std::string> &Values)
{
    for (size_t i = 0; i < Values.size(); i++) {
        if (i > 0)
            putc(',', pOut);
        WriteCsvValue(pOut, Values[i].data(), Values[i].size());
    }
    putc('\n', pOut);
}
