// export.cpp -- every data record as one comma-delimited line on standard
// output; with option N each record's note follows as "N " lines.
#include <cstdio>
#include <cstring>
#include <string>

#include "export.h"
#include "gdb/fatal.h"
#include "values/values.h"

void OutputData(Gdb *pDb, bool NotesOpt)
{
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    std::vector<uint8_t> Dat;
    for (int i = 0; i < RecCnt; i++) {
        if (!GetRecord(pDb, &Dat, DataRec, static_cast<int16_t>(i)))
            continue;
        ShowDataFields(pDb, Dat, NotesOpt);
        if (ferror(stdout))
            Fatal("error writing standard output");
    }
}

// The first byte c in [p, pEnd), or pEnd.
static const uint8_t *FindByte(const uint8_t *p, const uint8_t *pEnd, uint8_t c)
{
    const void *pFound = memchr(p, c, static_cast<size_t>(pEnd - p));
    return pFound ? static_cast<const uint8_t *>(pFound) : pEnd;
}

// Writes the bytes of [p, pEnd) but its carriage returns, a run at a time.
static void ShowWithoutCr(const uint8_t *p, const uint8_t *pEnd)
{
    for (;;) {
        const uint8_t *pCr = FindByte(p, pEnd, '\r');
        fwrite(p, 1, static_cast<size_t>(pCr - p), stdout);
        if (pCr == pEnd)
            return;
        p = pCr + 1;
    }
}

// Writes the note's text, each of its lines behind "N ".  A note number
// that names no record lists nothing; one that leads to a record of
// another type is fatal.
static void ShowNote(Gdb *pDb, int16_t NoteNum)
{
    if (NoteNum < 0 || NoteNum >= TypeEntryCnt(pDb, NoteRec))
        return;
    std::vector<uint8_t> Note;
    if (!GetRecord(pDb, &Note, NoteRec, NoteNum, FetchOwnLength))
        return;
    fputs("N ", stdout);
    const uint8_t *p = Note.data() + RecHdrSize;
    const uint8_t *pEnd = Note.data() + Note.size();
    for (;;) {
        const uint8_t *pLf = FindByte(p, pEnd, '\n');
        ShowWithoutCr(p, pLf);
        if (pLf == pEnd)
            break;
        fputs("\nN ", stdout);
        p = pLf + 1;
    }
    putchar('\n');
}

// The line goes out whole; what was made of it goes out before a fatal
// error ends the run.
static void WriteLine(const std::string &Line)
{
    fwrite(Line.data(), 1, Line.size(), stdout);
}

// The comma-delimited row: values in column order, each between double
// quotes unless it is a marker.
void ShowDataFields(Gdb *pDb, const std::vector<uint8_t> &Dat, bool NotesOpt)
{
    static std::string Line;
    Line.clear();
    int16_t NoteNum = -1;
    const uint8_t *pFixed = Dat.data() + RecHdrSize;
    size_t FixedCnt = Dat.size() - RecHdrSize;
    if (NotesOpt)
        Line.append("D ");
    for (int n = 0; n < pDb->DataFldCnt; n++) {
        const FieldDef *pFld = pDb->DataFlds[n];
        FieldBytes Bytes = LocateField(pFixed, FixedCnt, pFld);
        if (n != 0)
            Line.push_back(',');
        if (pFld->FieldType == FtNote) {
            int16_t Num;
            if (GetNoteNumber(Bytes, &Num)) {
                if (NoteNum != -1) {
                    WriteLine(Line);
                    Fatal("record contains more that one note");
                }
                NoteNum = Num;
            }
        }
        bool Quoted = IsQuotedValue(pFld, CdfForm);
        if (Quoted)
            Line.push_back('"');
        AppendValueText(Bytes, pFld, CdfForm, &Line);
        if (Quoted)
            Line.push_back('"');
    }
    Line.push_back('\n');
    WriteLine(Line);
    if (NotesOpt && NoteNum != -1)
        ShowNote(pDb, NoteNum);
}
