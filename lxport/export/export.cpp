// export.cpp -- every data record as one comma-delimited line on standard
// output; with option N each record's note follows as "N " lines.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "export.h"
#include "export/csvwrite.h"
#include "gdb/fatal.h"
#include "values/cp850.h"
#include "values/values.h"

void OutputData(Gdb *pDb, bool NotesOpt, bool Utf8Opt)
{
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    std::vector<uint8_t> Dat;
    for (int i = 0; i < RecCnt; i++) {
        if (!GetRecord(pDb, &Dat, DataRec, static_cast<int16_t>(i)))
            continue;
        ShowDataFields(pDb, Dat, NotesOpt, Utf8Opt);
        if (ferror(stdout))
            FatalSys(AboutNone, errno, "error writing standard output");
    }
}

// The first byte c in [p, pEnd), or pEnd.
static const uint8_t *FindByte(const uint8_t *p, const uint8_t *pEnd, uint8_t c)
{
    const void *pFound = memchr(p, c, static_cast<size_t>(pEnd - p));
    return pFound ? static_cast<const uint8_t *>(pFound) : pEnd;
}

// Writes the n stored bytes at p, in UTF-8 with Utf8Opt.
static void WriteText(const uint8_t *p, size_t n, bool Utf8Opt)
{
    if (!Utf8Opt) {
        fwrite(p, 1, n, stdout);
        return;
    }
    static std::string Utf8;
    Utf8.clear();
    AppendUtf8FromCp850(&Utf8, reinterpret_cast<const char *>(p), n);
    fwrite(Utf8.data(), 1, Utf8.size(), stdout);
}

// Writes the bytes of [p, pEnd) but its carriage returns, a run at a time.
static void ShowWithoutCr(const uint8_t *p, const uint8_t *pEnd, bool Utf8Opt)
{
    for (;;) {
        const uint8_t *pCr = FindByte(p, pEnd, '\r');
        WriteText(p, static_cast<size_t>(pCr - p), Utf8Opt);
        if (pCr == pEnd)
            return;
        p = pCr + 1;
    }
}

// Writes the note's text, each of its lines behind "N ".  A note number
// that names no record lists nothing; one that leads to a record of
// another type is fatal.
static void ShowNote(Gdb *pDb, int16_t NoteNum, bool Utf8Opt)
{
    std::vector<uint8_t> Note;
    if (!GetNote(pDb, NoteNum, &Note))
        return;
    fputs("N ", stdout);
    const uint8_t *p = Note.data() + RecHdrSize;
    const uint8_t *pEnd = Note.data() + Note.size();
    for (;;) {
        const uint8_t *pLf = FindByte(p, pEnd, '\n');
        ShowWithoutCr(p, pLf, Utf8Opt);
        if (pLf == pEnd)
            break;
        fputs("\nN ", stdout);
        p = pLf + 1;
    }
    putchar('\n');
}

// The line goes out whole; what was made of it goes out before a fatal
// error ends the run.
static void WriteLine(const std::string &Line, bool Utf8Opt)
{
    WriteText(reinterpret_cast<const uint8_t *>(Line.data()), Line.size(), Utf8Opt);
}

// The comma-delimited row: values in column order, each between double
// quotes unless it is a marker.
void ShowDataFields(Gdb *pDb, const std::vector<uint8_t> &Dat, bool NotesOpt, bool Utf8Opt)
{
    static std::string Line;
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
            WriteLine(Line, Utf8Opt);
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
    WriteLine(Line, Utf8Opt);
    if (NotesOpt && Note.NoteNum != -1)
        ShowNote(pDb, Note.NoteNum, Utf8Opt);
}

// Appends the text of the field's value in the CSV form to *pValue, in
// stored bytes; a note field's is the text of its note, read into *pNote.
static void AppendCsvText(Gdb *pDb, const FieldBytes &Bytes, const FieldDef *pFld,
                          std::vector<uint8_t> *pNote, std::string *pValue)
{
    int16_t NoteNum;
    if (pFld->FieldType != FtNote)
        AppendValueText(Bytes, pFld, CsvForm, pValue);
    else if (GetNoteNumber(Bytes, &NoteNum) && GetNote(pDb, NoteNum, pNote))
        pValue->append(reinterpret_cast<const char *>(pNote->data()) + RecHdrSize,
                       pNote->size() - RecHdrSize);
}

void GetCsvTexts(Gdb *pDb, const std::vector<uint8_t> &Dat, std::vector<uint8_t> *pNote,
                 std::vector<std::string> *pValues)
{
    const uint8_t *pFixed = Dat.data() + RecHdrSize;
    size_t FixedCnt = Dat.size() - RecHdrSize;
    pValues->resize(pDb->DataFlds.size());
    for (size_t k = 0; k < pDb->DataFlds.size(); k++) {
        const FieldDef *pFld = pDb->DataFlds[k];
        (*pValues)[k].clear();
        AppendCsvText(pDb, LocateField(pFixed, FixedCnt, pFld), pFld, pNote, &(*pValues)[k]);
    }
}

// Writes the row, made in stored bytes, whole in Form's encoding: the
// quotes, separators and line ends around the values are ASCII, which
// the conversion leaves as they are.
static void WriteCsvLine(const std::string &Row, const CsvFormat &Form, int RecNum)
{
    static std::string Out;
    Out.clear();
    AppendCsvEncoded(Form, RecNum, Row.data(), Row.size(), &Out);
    fwrite(Out.data(), 1, Out.size(), stdout);
}

void OutputCsv(Gdb *pDb, const CsvFormat &Form)
{
    std::string Row, Value;
    for (size_t k = 0; k < pDb->DataFlds.size(); k++) {
        Value = GetColumnName(pDb, pDb->DataFlds[k]);
        if (k > 0)
            Row.push_back(Form.Sep);
        AppendCsvValue(&Row, Value.data(), Value.size());
    }
    Row.push_back('\n');
    WriteCsvLine(Row, Form, -1);
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    std::vector<uint8_t> Dat, Note;
    std::vector<std::string> Values;
    int RowCnt = 0;
    for (int i = 0; i < RecCnt; i++) {
        if (!GetRecord(pDb, &Dat, DataRec, static_cast<int16_t>(i)))
            continue;
        Row.clear();
        GetCsvTexts(pDb, Dat, &Note, &Values);
        for (size_t k = 0; k < Values.size(); k++) {
            if (k > 0)
                Row.push_back(Form.Sep);
            AppendCsvValue(&Row, Values[k].data(), Values[k].size());
        }
        Row.push_back('\n');
        WriteCsvLine(Row, Form, ++RowCnt);
        if (ferror(stdout))
            FatalSys(AboutNone, errno, "error writing standard output");
    }
}
