// cdfread.cpp -- comma-delimited lines into a new database: each line
// becomes one record's worth of field values, column i feeding data
// field i, fed to the import.
#include <cerrno>

#include "common/dostext.h"
#include "gdb/fatal.h"
#include "cdf/cdf.h"
#include "import/importsteps.h"
#include "text/cp850.h"

// A record holds at most 65 535 bytes, and a line's texts take about as
// many in it as the line is long.  A line longer than a whole record is
// refused once that many bytes are read, so memory stays bounded whatever
// the file holds.
static const size_t MaxLineSize = 0xFFFF;

// Reads the next DOS text line into *pLine, its line feed kept.  A last
// line without a line feed is a line like any other.  Returns false at the
// end of the file.
static bool ReadImportLine(FILE *InFile, std::string *pLine)
{
    int Got;
    AllocOrFatal("not enough memory to grow line buffer",
                 [&] { Got = ReadDosLineMax(InFile, pLine, MaxLineSize); });
    if (Got < 0)
        FatalSys(AboutInput, errno, "Error reading import file");
    // A file saved as UTF-16 has a zero byte in every other place.
    if (pLine->find('\0') != std::string::npos)
        FatalInLine("NUL byte");
    if (Got == 2)
        FatalAbout(AboutInput, "new record too long");
    return Got != 0;
}

// Drops spaces and line feeds from the end; tabs and carriage returns stay.
static void TrimLine(std::string *pLine)
{
    size_t Len = pLine->size();
    while (Len > 0 && ((*pLine)[Len - 1] == ' ' || (*pLine)[Len - 1] == '\n'))
        Len--;
    pLine->resize(Len);
}

// Takes the quoted text that starts at Pos.  Whatever stands between the
// closing quote and the next comma is ignored, and so are spaces after
// that comma; but a double quote there is the rest of a text that holds
// one (csv writers double it), which would be lost without a word, so it
// is refused like a missing comma.  Returns where the next text starts.
static size_t GetQuotedText(const std::string &Line, size_t Pos, std::string *pText)
{
    size_t Close = Line.find('"', Pos + 1);
    if (Close == std::string::npos)
        FatalInLine("missing closing quote");
    pText->assign(Line, Pos + 1, Close - Pos - 1);
    if (Close + 1 == Line.size())
        return Line.size();
    size_t Comma = Line.find(',', Close + 1);
    if (Comma == std::string::npos || Line.find('"', Close + 1) < Comma)
        FatalInLine("missing comma between fields");
    Pos = Comma + 1;
    while (Pos < Line.size() && Line[Pos] == ' ')
        Pos++;
    return Pos;
}

// Takes the text from Pos up to the next comma or the end of the line,
// spaces and quotes included.  Returns where the next text starts.
static size_t GetPlainText(const std::string &Line, size_t Pos, std::string *pText)
{
    size_t Comma = Line.find(',', Pos);
    if (Comma == std::string::npos)
        Comma = Line.size();
    pText->assign(Line, Pos, Comma - Pos);
    return Comma < Line.size() ? Comma + 1 : Comma;
}

// Encodes each text as soon as it is split off, so the leftmost faulty
// column decides the message.  Surplus columns are split and dropped.
static void SplitLine(const Gdb *pDb, const std::string &Line, FieldData *pDataArray,
                      std::vector<uint8_t> *pFieldSet)
{
    std::string Text;
    size_t Pos = 0;
    for (size_t InpFldNum = 0; Pos < Line.size(); InpFldNum++) {
        if (Line[Pos] == '"')
            Pos = GetQuotedText(Line, Pos, &Text);
        else
            Pos = GetPlainText(Line, Pos, &Text);
        if (InpFldNum < size_t(pDb->DataFldCnt)) {
            EncodeData(Text.c_str(), pDb->DataFlds[InpFldNum], &pDataArray[InpFldNum]);
            (*pFieldSet)[InpFldNum] = 1;
        }
    }
}

// Reads the next line of InFile into *pLine, a buffer the caller keeps
// for every record, and fills DataFldCnt values of pDataArray from it.
// Returns 1 for a record, 0 at the end of the data: the end of the file
// or a line that is blank once trailing spaces are gone.  A fault ends
// the run, a fault of the record being read.
static int16_t ImportRecord(const Gdb *pDb, FILE *InFile, std::string *pLine,
                            FieldData *pDataArray)
{
    std::string &Line = *pLine;
    if (!ReadImportLine(InFile, &Line))
        return 0;
    TrimLine(&Line);
    if (Line.empty())
        return 0;
    std::vector<uint8_t> FieldSet;
    AllocOrFatal("Out of memory for field-set table",
                 [&] { FieldSet.assign(size_t(pDb->DataFldCnt), 0); });
    SplitLine(pDb, Line, pDataArray, &FieldSet);
    for (int16_t i = 0; i < pDb->DataFldCnt; i++)
        if (!FieldSet[size_t(i)])
            DefaultData(pDb->DataFlds[size_t(i)], &pDataArray[i]);
    return 1;
}

// The texts of one comma-delimited record, read as UTF-8, in code page
// 850; a text that cannot be stored so ends the run, a fault of the
// record being read.
static void ConvertUtf8Texts(const Gdb *pDb, FieldData *pDataArray)
{
    std::string Cp850;
    size_t BadOff;
    uint32_t BadChar;
    for (int16_t k = 0; k < pDb->DataFldCnt; k++) {
        std::string *pStr = &pDataArray[k].Str;
        if (!IsTextType(pDb->DataFlds[size_t(k)]->FieldType) || pStr->empty())
            continue;
        if (!Cp850FromUtf8(*pStr, &Cp850, &BadOff, &BadChar))
            FatalInRecord("text that is not UTF-8 or has no code in code page 850");
        pStr->swap(Cp850);
    }
}

// True when Str is UTF-8 and holds a character beyond ASCII.
static bool IsUtf8BeyondAscii(const std::string &Str)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(Str.data());
    bool Beyond = false;
    for (size_t i = 0; i < Str.size();) {
        uint32_t c;
        size_t Len = DecodeUtf8Char(p + i, Str.size() - i, &c);
        if (Len == 0)
            return false;
        Beyond = Beyond || Len > 1;
        i += Len;
    }
    return Beyond;
}

// True when a text of the comma-delimited record holds bytes beyond ASCII
// and is UTF-8 all the same: a file in UTF-8 read as code page 850.
static bool HasUtf8Texts(const Gdb *pDb, const FieldData *pDataArray)
{
    for (int16_t k = 0; k < pDb->DataFldCnt; k++)
        if (IsTextType(pDb->DataFlds[size_t(k)]->FieldType) && IsUtf8BeyondAscii(pDataArray[k].Str))
            return true;
    return false;
}

void ImportCdf(Gdb *pDb, FILE *InCDF, NewDbFile *pNew, const ImportOpts &Opts,
               MsgReport *pReport)
{
    ImportRun Run;
    StartImport(pDb, pNew, Opts.ReplaceOpt, pReport, &Run);
    InputPlace Place;
    Place.Utf8Opt = Opts.Encoding == EncUtf8;
    FieldData *pDataArray = Run.DataArray.data();
    bool Utf8Told = false;
    // One line buffer for the whole import, as long as its longest line.
    std::string Line;
    // The record being read is the one each message names, by its
    // number, its line.
    for (uint16_t InpRecNum = 1;; InpRecNum++) {
        Place.InpRecNum = InpRecNum;
        pReport->Line = InpRecNum;
        if (!ImportRecord(pDb, InCDF, &Line, pDataArray))
            break;
        if (Opts.Encoding == EncUtf8)
            ConvertUtf8Texts(pDb, pDataArray);
        if (Opts.WarnUtf8Opt && !Utf8Told && HasUtf8Texts(pDb, pDataArray)) {
            Warn(pReport, AboutInput, "a text reads as UTF-8 but is taken as code page 850; "
                 "give --encoding=utf-8 if the file is UTF-8");
            Utf8Told = true;
        }
        AddImportRecord(pDb, &Run, Place, nullptr);
    }
    pReport->Line = 0;
    FinishImport(&Run);
}
