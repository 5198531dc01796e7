// export.cpp -- every data record as one comma-delimited line on standard
// output; with option N each record's note follows as "N " lines.
#include <cstdio>
#include <cstring>

#include "export.h"
#include "gdbfile.h"
#include "lxport.h"
#include "schema.h"

static const uint16_t NoTime = 1440;    // this and above: no time
static const uint8_t NoYear = 0xFF;

void OutputData(Gdb *pDb)
{
    int RecCnt = pDb->Tf[DataRec + 1] - pDb->Tf[DataRec];
    std::vector<uint8_t> Dat;
    for (int i = 0; i < RecCnt; i++) {
        if (!GetRecord(pDb, &Dat, DataRec, static_cast<int16_t>(i)))
            continue;
        ShowDataFields(pDb, Dat);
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

// Writes the text at pText, ending at its zero or at pEnd.
static void ShowText(const uint8_t *pText, const uint8_t *pEnd)
{
    putchar('"');
    fwrite(pText, 1, static_cast<size_t>(FindByte(pText, pEnd, 0) - pText), stdout);
    putchar('"');
}

void ShowOneField(const uint8_t *pFixed, size_t FixedCnt, size_t TrueOffset,
                  const FieldDef *pFld, int16_t *pNoteNum)
{
    size_t Left = TrueOffset < FixedCnt ? FixedCnt - TrueOffset : 0;
    const uint8_t *p = pFixed + (Left ? TrueOffset : 0);
    switch (pFld->FieldType) {
    case FtByteBool:
    case FtWordBool: {
        // A bytebool at the record's last byte has no high byte to read.
        size_t Need = pFld->FieldType == FtByteBool ? 1 : 2;
        if (Left < Need) {
            fputs("\"\"", stdout);
            break;
        }
        uint16_t w = Left >= 2 ? GetLeWord(p) : p[0];
        fputs((w & uint16_t(pFld->Reserved)) ? "\"T\"" : "\"F\"", stdout);
        break;
    }
    case FtString: case FtPhone: case FtNumber:
    case FtCurrency: case FtCategory: case FtCombo:
        if (Left == 0)
            fputs("\"\"", stdout);
        else
            ShowText(p, pFixed + FixedCnt);
        break;
    case FtTime: {
        uint16_t w = Left >= 2 ? GetLeWord(p) : NoTime;
        if (w >= NoTime)
            fputs("\"\"", stdout);
        else
            printf("\"%02d:%02d\"", w / 60, w % 60);
        break;
    }
    case FtDate:
        if (Left < 3 || p[0] == NoYear || p[1] > 11 || p[2] > 30)
            fputs("\"\"", stdout);
        else
            printf("\"%02d/%02d/%02d\"", p[1] + 1, p[2] + 1, p[0]);
        break;
    case FtRadio:
        if (Left < 2)
            fputs("\"\"", stdout);
        else
            printf("\"%d\"", GetLeShort(p));
        break;
    case FtNote:
        if (Left >= 2) {
            if (*pNoteNum != -1)
                Fatal("record contains more that one note");
            *pNoteNum = GetLeShort(p);
        }
        fputs("\"\"", stdout);
        break;
    case FtMultiline:
        fputs("<CRLF>", stdout);
        break;
    case FtUser:
        fputs("<USER>", stdout);
        break;
    default:
        printf("<UNKNOWN %d>", pFld->FieldType);
        break;
    }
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
// that names no note record lists nothing.
static void ShowNote(Gdb *pDb, int16_t NoteNum)
{
    int NoteCnt = pDb->Tf[NoteRec + 1] - pDb->Tf[NoteRec];
    if (NoteNum < 0 || NoteNum >= NoteCnt)
        return;
    long Pos = ftell(pDb->f);
    uint16_t Size;
    Seek2Record(pDb, NoteRec, NoteNum, &Size);
    std::vector<uint8_t> Note;
    if (Size != 0 && ReadRec(pDb, &Note, 0)) {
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
    fseek(pDb->f, Pos, SEEK_SET);
}

void ShowDataFields(Gdb *pDb, const std::vector<uint8_t> &Dat)
{
    int16_t NoteNum = -1;
    const uint8_t *pFixed = Dat.data() + RecHdrSize;
    size_t FixedCnt = Dat.size() - RecHdrSize;
    if (NotesOpt)
        fputs("D ", stdout);
    for (int n = 0; n < pDb->DataFldCnt; n++) {
        const FieldDef *pFld = pDb->DataFlds[n];
        size_t TrueOffset = static_cast<uint16_t>(pFld->DataOffset);
        if (pFld->Flags & FlagRelative)
            TrueOffset = TrueOffset + 2 <= FixedCnt ? GetLeWord(pFixed + TrueOffset) : FixedCnt;
        if (n != 0)
            putchar(',');
        ShowOneField(pFixed, FixedCnt, TrueOffset, pFld, &NoteNum);
    }
    putchar('\n');
    if (NotesOpt && NoteNum != -1)
        ShowNote(pDb, NoteNum);
}
