// export.cpp -- every data record as one comma-delimited line; with option
// N each record's note follows as "N " lines.  And every data record as a
// row of spreadsheet CSV.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cdf/cdf.h"
#include "gdb/fatal.h"
#include "text/cp850.h"
#include "values/values.h"


// The comma-delimited export's stream and buffers, which OutputData owns.
struct CdfOut {
    FILE *pOut;
    bool Utf8;
    std::string Line;
    std::string Utf8Buf;
    std::vector<uint8_t> Note;
};

// The first byte c in [p, pEnd), or pEnd.
static const uint8_t *FindByte(const uint8_t *p, const uint8_t *pEnd, uint8_t c)
{
    const void *pFound = memchr(p, c, static_cast<size_t>(pEnd - p));
    return pFound ? static_cast<const uint8_t *>(pFound) : pEnd;
}

// Writes the n stored bytes at p, in UTF-8 with Utf8.
static void WriteText(CdfOut *pCdf, const uint8_t *p, size_t n)
{
    if (!pCdf->Utf8) {
        fwrite(p, 1, n, pCdf->pOut);
        return;
    }
    pCdf->Utf8Buf.clear();
    AppendUtf8FromCp850(&pCdf->Utf8Buf, reinterpret_cast<const char *>(p), n);
    fwrite(pCdf->Utf8Buf.data(), 1, pCdf->Utf8Buf.size(), pCdf->pOut);
}

// Writes the bytes of [p, pEnd) but its carriage returns, a run at a time.
static void ShowWithoutCr(CdfOut *pCdf, const uint8_t *p, const uint8_t *pEnd)
{
    for (;;) {
        const uint8_t *pCr = FindByte(p, pEnd, '\r');
        WriteText(pCdf, p, static_cast<size_t>(pCr - p));
        if (pCr == pEnd)
            return;
        p = pCr + 1;
    }
}

// Writes the note's text, each of its lines behind "N ".  A note number
// that names no record lists nothing; one that leads to a record of
// another type is fatal.
static void ShowNote(Gdb *pDb, int16_t NoteNum, CdfOut *pCdf)
{
    if (!GetNote(pDb, NoteNum, &pCdf->Note))
        return;
    fputs("N ", pCdf->pOut);
    const uint8_t *p = pCdf->Note.data() + RecHdrSize;
    const uint8_t *pEnd = pCdf->Note.data() + pCdf->Note.size();
    for (;;) {
        const uint8_t *pLf = FindByte(p, pEnd, '\n');
        ShowWithoutCr(pCdf, p, pLf);
        if (pLf == pEnd)
            break;
        fputs("\nN ", pCdf->pOut);
        p = pLf + 1;
    }
    putc('\n', pCdf->pOut);
}

// The line goes out whole; what was made of it goes out before a fatal
// error ends the run.
static void WriteLine(CdfOut *pCdf)
{
    WriteText(pCdf, reinterpret_cast<const uint8_t *>(pCdf->Line.data()), pCdf->Line.size());
}

// The comma-delimited row: values in column order, each between double
// quotes unless it is a marker.
static void ShowDataFields(Gdb *pDb, const std::vector<uint8_t> &Dat, bool NotesOpt, CdfOut *pCdf)
{
    std::string &Line = pCdf->Line;
    Line.clear();
    const uint8_t *pFixed = Dat.data() + RecHdrSize;
    size_t FixedCnt = Dat.size() - RecHdrSize;
    RecordNote Note = FindRecordNote(pDb, pFixed, FixedCnt);
    if (NotesOpt)
        Line.append("D ");
    for (int n = 0; n < pDb->DataFldCnt; n++) {
        const FieldDef *pFld = pDb->DataFlds[size_t(n)];
        FieldBytes Bytes = LocateField(pFixed, FixedCnt, pFld);
        if (n != 0)
            Line.push_back(',');
        // The line up to the second note field goes out first.
        if (n == Note.Second) {
            WriteLine(pCdf);
            Fatal("record contains more that one note");
        }
        bool Quoted = IsQuotedValue(pFld, CdfForm);
        if (Quoted)
            Line.push_back('"');
        AppendValueText(Bytes, pFld, CdfForm, &Line);
        if (Quoted)
            Line.push_back('"');
    }
    Line.push_back('\n');
    WriteLine(pCdf);
    if (NotesOpt && Note.NoteNum != -1)
        ShowNote(pDb, Note.NoteNum, pCdf);
}

void OutputData(Gdb *pDb, bool NotesOpt, bool Utf8Opt, FILE *pOut)
{
    CdfOut Cdf = {pOut, Utf8Opt, {}, {}, {}};
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    std::vector<uint8_t> Dat;
    for (int i = 0; i < RecCnt; i++) {
        if (!GetRecord(pDb, &Dat, DataRec, static_cast<int16_t>(i)))
            continue;
        ShowDataFields(pDb, Dat, NotesOpt, &Cdf);
        CheckOutput(pOut);
    }
}


