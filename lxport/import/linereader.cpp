// linereader.cpp -- one line of the comma-delimited input becomes one
// record's worth of field values, column i feeding data field i.
#include <cerrno>

#include "dostext.h"
#include "gdb/fatal.h"
#include "importsteps.h"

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

int16_t ImportRecord(const Gdb *pDb, FILE *InFile, std::string *pLine, FieldData *pDataArray)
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
