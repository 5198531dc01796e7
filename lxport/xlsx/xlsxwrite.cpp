// xlsxwrite.cpp -- a database or an appointment book as a workbook of one
// sheet.  Its parts are written here as XML and packed with minizip.  The
// sheet's rows are deflated as they are made (pack.h) into an unnamed
// temporary file, since its column widths, which come before the rows,
// are known only after the last one; the workbook is then put together
// in a second unnamed file and copied to standard output once it is
// whole.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <zip.h>

#include "book/book.h"
#include "book/adbitem.h"
#include "values/cells.h"
#include "gdb/fatal.h"
#include "text/bytes16.h"
#include "text/cp850.h"
#include "values/sheetvalue.h"
#include "values/values.h"
#include "xlsx/xlsx.h"
#include "xlsx/pack.h"
#include "xlsx/xlsxdate.h"
#include "xlsx/xlsxtemp.h"
#include "xlsx/zipstream.h"

// A sheet name holds at most 31 characters, none of these.
static const size_t MaxSheetName = 31;
static const char SheetNameBad[] = "[]:*?/\\";
// A cell holds at most this many characters.
static const size_t MaxCellChars = 32767;
// A sheet has columns A to XFD and rows 1 to 1048576 (a database has at
// most 32 768 records).
static const size_t MaxColumns = 16384;
static const unsigned MaxRows = 1048576;
// Column widths, in characters: what the widest value needs, within these.
static const size_t MinWidth = 6;
static const size_t MaxWidth = 60;
// A drop-down list's values, with the commas between them, fit in this.
static const size_t MaxListChars = 255;
// The workbook is copied in pieces of this size.
static const size_t CopySize = size_t(1) << 16;

static const char XmlDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
static const char MainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
static const char RelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
static const char PkgNs[] = "http://schemas.openxmlformats.org/package/2006/";
static const char DocNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/";

// The cell styles of styles.xml, by their number.
static const char StyleHead[] = " s=\"1\"";
static const char StyleTime[] = " s=\"2\"";
static const char StyleDate[] = " s=\"3\"";
static const char StyleWrap[] = " s=\"4\"";
static const char StyleText[] = " s=\"5\"";
static const char StyleTextWrap[] = " s=\"6\"";

// The number of the style a column of Kind has for every cell, written or
// not, so that a value typed into it is read as the field's type: the
// text format for texts, so that a typed "0815" or "+4930..." stays a
// text; the date and the time formats; the general format for yes/no
// values, where a typed TRUE or WAHR is a boolean, and for radio numbers.
static int GetColumnStyle(int Kind)
{
    return Kind == KindText ? 5 : Kind == KindDate ? 3 : Kind == KindTime ? 2 : 0;
}

typedef std::unique_ptr<FILE, int (*)(FILE *)> FilePtr;

// The sheet while it is written.
struct SheetOut {
    FilePtr Rows{nullptr, fclose};     // the rows deflated so far
    PackStream Packer;                 // into Rows
    std::string Xml;                   // rows not yet deflated
    std::string Value;                 // the value being written, in UTF-8
    std::string Cell;                  // a text cell's text, its line breaks LF
    std::vector<std::string> Heading;  // each column's name, for messages
    std::vector<std::string> ColNames; // each column's letters
    std::vector<int> Kinds;            // of each column
    std::vector<size_t> Widths;        // the widest value of each column so far
    std::string RowName;               // the number of the row being written
    size_t RowCellCnt = 0;             // the cells it has so far
    std::string Lists;                 // the drop-down lists, as XML
    size_t ListCnt = 0;
    unsigned RowCnt = 0;               // rows written, the heading included
};

// An unnamed file in $TMPDIR, or /tmp, open to write and read back.
static FilePtr OpenScratchPart()
{
    return FilePtr(OpenScratchFile(), fclose);
}

[[noreturn]] static void FailScratchWrite()
{
    FatalSys(AboutNone, errno, "writing the workbook");
}

// What a cell's text takes: its characters in all, those of its widest
// line, and whether it has more than one line.
struct TextShape {
    size_t CharCnt = 0;
    size_t Widest = 0;
    bool Wraps = false;
};

// The number of UTF-8 characters in [p, p + n).
static size_t CountChars(const char *p, size_t n)
{
    size_t Cnt = 0;
    for (size_t i = 0; i < n; i++)
        Cnt += (static_cast<uint8_t>(p[i]) & 0xC0) != 0x80;
    return Cnt;
}

static TextShape GetTextShape(const std::string &Text)
{
    TextShape Shape;
    for (size_t Start = 0; Start <= Text.size();) {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        else
            Shape.Wraps = true;
        size_t LineChars = CountChars(Text.data() + Start, End - Start);
        Shape.Widest = std::max(Shape.Widest, LineChars);
        Shape.CharCnt += LineChars + (End < Text.size());
        Start = End + 1;
    }
    return Shape;
}

// True when the n bytes at p start with a text that reads as the
// workbook's escape _xHHHH_ of a character.
static bool IsEscapeAt(const char *p, size_t n)
{
    if (n < 7 || p[0] != '_' || p[1] != 'x' || p[6] != '_')
        return false;
    for (size_t i = 2; i < 6; i++)
        if (!isxdigit(static_cast<uint8_t>(p[i])))
            return false;
    return true;
}

static void AppendEscape(std::string *pXml, uint32_t c)
{
    static const char Hex[] = "0123456789ABCDEF";
    char Text[] = "_x0000_";
    for (int k = 0; k < 4; k++)
        Text[5 - k] = Hex[(c >> (4 * k)) & 0xF];
    pXml->append(Text, 7);
}

// A byte that AppendXmlText copies as it is, whatever comes next.
static bool IsPlainByte(uint8_t b)
{
    return b >= 0x20 && b < 0x80 && b != '&' && b != '<' && b != '>' && b != '"' && b != '_';
}

// Skips the bytes of [p + i, p + n) that IsPlainByte takes, sixteen at a
// time, and returns where it stopped: fewer than sixteen bytes before the
// end, or sixteen that hold another byte.  A signed test takes the bytes
// from 0x80 as below 0x20.
static size_t SkipPlainBytes(const char *p, size_t i, size_t n)
{
    for (Bytes16 v; n - i >= 16; i += 16) {
        memcpy(&v, p + i, sizeof v);
        Marks16 Marks = ((Marks16)v < 0x20) | (Marks16)(v == '&') | (Marks16)(v == '<')
                        | (Marks16)(v == '>') | (Marks16)(v == '"') | (Marks16)(v == '_');
        if (IsAnyMarked(Marks))
            break;
    }
    return i;
}

// Appends the n bytes of UTF-8 text at p to *pXml as XML character data,
// or with InAttr as an attribute value between double quotes, so that a
// reader of the workbook gets the same text back and no text can make
// the XML ill-formed:
//  - & < > and in an attribute " as entities; a CR, which XML reads as LF,
//    as &#13;, and in an attribute tab and LF too, which it reads as spaces;
//  - a control code XML cannot hold, and U+FFFE and U+FFFF, as the
//    workbook's escape _xHHHH_ of the character, and the "_" that starts a
//    text that reads as such an escape as _x005F_, so it is read as it is;
//  - a byte that is no part of a UTF-8 character as U+FFFD.
static void AppendXmlText(std::string *pXml, const char *p, size_t n, bool InAttr)
{
    const uint32_t NoEscape = 0xFFFFFFFFu;
    size_t Plain = 0;  // [Plain, i) goes as it is
    for (size_t i = 0; i < n;) {
        i = SkipPlainBytes(p, i, n);
        for (size_t End = std::min(n, i + 16); i < End;) {
            uint8_t b = static_cast<uint8_t>(p[i]);
            if (IsPlainByte(b)) {
                i++;
                continue;
            }
            const char *pEntity = nullptr;
            uint32_t Escape = NoEscape;
            size_t Len = 1;
            if (b >= 0x80) {
                uint32_t c;
                Len = DecodeUtf8Char(reinterpret_cast<const uint8_t *>(p + i), n - i, &c);
                if (Len == 0)
                    pEntity = "\xEF\xBF\xBD";
                else if (c == 0xFFFE || c == 0xFFFF)
                    Escape = c;
                Len = std::max<size_t>(Len, 1);
            } else if (b == '&') {
                pEntity = "&amp;";
            } else if (b == '<') {
                pEntity = "&lt;";
            } else if (b == '>') {
                pEntity = "&gt;";
            } else if (b == '"') {
                pEntity = InAttr ? "&quot;" : nullptr;
            } else if (b == '\r') {
                pEntity = "&#13;";
            } else if (b == '\t' || b == '\n') {
                pEntity = !InAttr ? nullptr : b == '\t' ? "&#9;" : "&#10;";
            } else if (b < 0x20 || IsEscapeAt(p + i, n - i)) {
                Escape = b;
            }
            if (pEntity || Escape != NoEscape) {
                pXml->append(p + Plain, i - Plain);
                if (pEntity)
                    pXml->append(pEntity);
                else
                    AppendEscape(pXml, Escape);
                Plain = i + Len;
            }
            i += Len;
        }
    }
    pXml->append(p + Plain, n - Plain);
}

static void AppendXmlText(std::string *pXml, const std::string &Text)
{
    AppendXmlText(pXml, Text.data(), Text.size(), false);
}

// Appends Name="Value" with a space before it.
static void AppendXmlAttr(std::string *pXml, const char *pName, const std::string &Value)
{
    pXml->append(" ").append(pName).append("=\"");
    AppendXmlText(pXml, Value.data(), Value.size(), true);
    pXml->append("\"");
}

// The sheet's name: the file's name without its folder and extension,
// each character a sheet name cannot hold (and a byte that is not UTF-8
// or is a control code) as "_", cut to 31 characters.
static std::string GetSheetName(const char *pDbName)
{
    std::string Base = pDbName;
    size_t Slash = Base.rfind('/');
    if (Slash != std::string::npos)
        Base.erase(0, Slash + 1);
    size_t Dot = Base.rfind('.');
    if (Dot != std::string::npos && Dot > 0)
        Base.erase(Dot);
    std::string Name;
    size_t CharCnt = 0;
    for (size_t i = 0; i < Base.size() && CharCnt < MaxSheetName; CharCnt++) {
        uint32_t c;
        size_t Len = DecodeUtf8Char(reinterpret_cast<const uint8_t *>(Base.data() + i),
                                    Base.size() - i, &c);
        if (Len == 0 || c < 0x20 || c == 0x7F || c == 0xFFFE || c == 0xFFFF
            || strchr(SheetNameBad, Base[i])) {
            Name.push_back('_');
            i += Len ? Len : 1;
        } else {
            Name.append(Base, i, Len);
            i += Len;
        }
    }
    // A name may not begin or end with an apostrophe.
    if (!Name.empty() && Name.front() == '\'')
        Name.front() = '_';
    if (!Name.empty() && Name.back() == '\'')
        Name.back() = '_';
    return Name.empty() ? "Sheet1" : Name;
}

// The sheet's name as a formula names it: quoted, a quote in it doubled.
static std::string GetSheetRef(const std::string &Name)
{
    std::string Ref = "'";
    for (char c : Name) {
        Ref.push_back(c);
        if (c == '\'')
            Ref.push_back(c);
    }
    return Ref + "'";
}

// The letters of column Col, counted from 0: A to Z, AA to ZZ, AAA...
static std::string GetColumnLetters(size_t Col)
{
    std::string Letters;
    for (size_t n = Col + 1; n > 0; n = (n - 1) / 26)
        Letters.insert(Letters.begin(), char('A' + (n - 1) % 26));
    return Letters;
}

// Text as a string cell holds it: each line break (CR LF, or a CR or LF
// alone) one LF.  Returns Text itself when it has no CR, else *pCell.
static const std::string &GetStringCellText(const std::string &Text, std::string *pCell)
{
    size_t Cr = Text.find('\r');
    if (Cr == std::string::npos)
        return Text;
    pCell->assign(Text, 0, Cr);
    for (size_t i = Cr; i < Text.size(); i++) {
        if (Text[i] != '\r') {
            pCell->push_back(Text[i]);
            continue;
        }
        pCell->push_back('\n');
        if (i + 1 < Text.size() && Text[i + 1] == '\n')
            i++;
    }
    return *pCell;
}

static bool IsDigits(const std::string &Text, size_t Off, size_t Cnt)
{
    if (Off + Cnt > Text.size())
        return false;
    for (size_t i = Off; i < Off + Cnt; i++)
        if (Text[i] < '0' || Text[i] > '9')
            return false;
    return true;
}

// The serial of a YYYY-MM-DD text that names a calendar day; -1 for any
// other text.
static long GetTextSerial(const std::string &Text)
{
    if (Text.size() != 10 || !IsDigits(Text, 0, 4) || Text[4] != '-' || !IsDigits(Text, 5, 2)
        || Text[7] != '-' || !IsDigits(Text, 8, 2))
        return -1;
    int Year = atoi(Text.c_str()), Month = atoi(Text.c_str() + 5), Day = atoi(Text.c_str() + 8);
    uint8_t Date[3];
    if (!MakeSheetDate(Year, Month, Day, Date))
        return -1;
    return GetDateSerial(Year, Month, Day);
}

// Appends the start tag of cell Col of the row being written, with its
// style and type attributes ("" for none).
static void StartCell(SheetOut *pOut, size_t Col, const char *pStyle, const char *pType)
{
    pOut->Xml.append("<c r=\"").append(pOut->ColNames[Col]).append(pOut->RowName).append("\"");
    pOut->Xml.append(pStyle).append(pType).append(">");
}

// Writes a number cell in Style ("" for none).
static void WriteNumberCell(SheetOut *pOut, size_t Col, const char *pStyle, double Value)
{
    char Text[32];
    snprintf(Text, sizeof Text, "%.16g", Value);
    StartCell(pOut, Col, pStyle, "");
    pOut->Xml.append("<v>").append(Text).append("</v></c>");
}

static bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Writes a string cell: a heading's bold, else one with a line break
// wrapping.
static void WriteTextCell(SheetOut *pOut, size_t Col, const std::string &Text, bool IsHeading)
{
    const std::string &Cell = GetStringCellText(Text, &pOut->Cell);
    TextShape Shape = GetTextShape(Cell);
    if (Shape.CharCnt > MaxCellChars)
        Fatal("row %u, column %s: a text of %zu characters, more than a workbook cell holds "
              "(%zu)", pOut->RowCnt + 1, pOut->Heading[Col].c_str(), Shape.CharCnt, MaxCellChars);
    const char *pStyle = IsHeading ? StyleHead : "";
    if (!IsHeading && pOut->Kinds[Col] == KindText)
        pStyle = Shape.Wraps ? StyleTextWrap : StyleText;
    else if (!IsHeading && Shape.Wraps)
        pStyle = StyleWrap;
    StartCell(pOut, Col, pStyle, " t=\"inlineStr\"");
    // Spaces at either end are kept only where the text says so.
    bool Spaced = !Cell.empty() && (IsXmlSpace(Cell.front()) || IsXmlSpace(Cell.back()));
    pOut->Xml.append(Spaced ? "<is><t xml:space=\"preserve\">" : "<is><t>");
    AppendXmlText(&pOut->Xml, Cell);
    pOut->Xml.append("</t></is></c>");
    // The heading's filter button takes the room of two characters.
    pOut->Widths[Col] = std::max(pOut->Widths[Col], Shape.Widest + (IsHeading ? 2 : 0));
}

// Writes the value Text, in the CSV form, as a cell of its column's kind.
// A text that is no value of that kind (a stored date the calendar does
// not have) is written as a string cell, as it stands.
static void WriteCell(SheetOut *pOut, size_t Col, const std::string &Text)
{
    int Kind = pOut->Kinds[Col];
    size_t Width = Text.size();
    if (Kind == KindDate && GetTextSerial(Text) > 0) {
        WriteNumberCell(pOut, Col, StyleDate, double(GetTextSerial(Text)));
    } else if (Kind == KindTime && Text.size() == 5 && IsDigits(Text, 0, 2) && Text[2] == ':'
               && IsDigits(Text, 3, 2)) {
        int Minutes = atoi(Text.c_str()) * 60 + atoi(Text.c_str() + 3);
        WriteNumberCell(pOut, Col, StyleTime, Minutes / double(MinutesPerDay));
    } else if (Kind == KindBool && (Text == "T" || Text == "F")) {
        StartCell(pOut, Col, "", " t=\"b\"");
        pOut->Xml.append(Text == "T" ? "<v>1</v></c>" : "<v>0</v></c>");
        Width = 5;
    } else if (Kind == KindNumber && Text != "-"
               && IsDigits(Text, Text[0] == '-', Text.size() - (Text[0] == '-'))) {
        WriteNumberCell(pOut, Col, "", atof(Text.c_str()));
    } else {
        WriteTextCell(pOut, Col, Text, false);
        return;
    }
    pOut->Widths[Col] = std::max(pOut->Widths[Col], Width);
}

// Starts the next row; its values follow, then EndRow.
static void StartRow(SheetOut *pOut)
{
    pOut->RowName = std::to_string(pOut->RowCnt + 1);
    pOut->RowCellCnt = 0;
}

// Writes the value of column Col, the n code page 850 bytes at p in the
// CSV form, as its cell; an empty value is no cell, and a row of none no
// row.  The rows are handed to the packers a piece at a time, whatever
// the length of a row.
static void WriteRowValue(SheetOut *pOut, size_t Col, const char *p, size_t n)
{
    if (n == 0)
        return;
    if (pOut->RowCellCnt++ == 0)
        pOut->Xml.append("<row r=\"").append(pOut->RowName).append("\">");
    pOut->Value.clear();
    AppendUtf8FromCp850(&pOut->Value, p, n);
    WriteCell(pOut, Col, pOut->Value);
    if (pOut->Xml.size() >= PackPieceSize)
        PackText(&pOut->Packer, &pOut->Xml, false);
}

static void EndRow(SheetOut *pOut)
{
    if (pOut->RowCellCnt > 0)
        pOut->Xml.append("</row>");
    pOut->RowCnt++;
}

// Starts the sheet with the bold heading row.
static void StartSheet(const std::vector<std::string> &Heading, const std::vector<int> &Kinds,
                       SheetOut *pOut)
{
    if (Heading.size() > MaxColumns)
        Fatal("%zu columns: more than a workbook sheet holds (%zu)", Heading.size(), MaxColumns);
    pOut->Rows = OpenScratchPart();
    StartPackStream(&pOut->Packer, pOut->Rows.get());
    pOut->Heading = Heading;
    pOut->Kinds = Kinds;
    pOut->Widths.assign(Heading.size(), MinWidth);
    for (size_t c = 0; c < Heading.size(); c++)
        pOut->ColNames.push_back(GetColumnLetters(c));
    pOut->RowName = "1";
    pOut->Xml.append("<row r=\"1\">");
    for (size_t c = 0; c < Heading.size(); c++)
        WriteTextCell(pOut, c, Heading[c], true);
    pOut->Xml.append("</row>");
    pOut->RowCnt = 1;
}

// The cells the sheet's filter covers, or "" for a sheet of no columns:
// the heading and every row, with Abs as a formula names them absolutely.
static std::string GetFilterRange(const SheetOut *pOut, bool Abs)
{
    if (pOut->ColNames.empty())
        return std::string();
    const char *pDollar = Abs ? "$" : "";
    return std::string(pDollar) + "A" + pDollar + "1:" + pDollar + pOut->ColNames.back() + pDollar
           + std::to_string(pOut->RowCnt);
}

// A drop-down list of Values for every cell of column Col below the
// heading.  With Strict only those values are taken; otherwise the list
// is an offer, and other texts are taken too.  A list a workbook cannot
// hold (a value with a comma, or longer than 255 characters in all, a
// double quote counting twice) is left out.
static void AddValueList(SheetOut *pOut, size_t Col, const std::vector<std::string> &Values,
                         bool Strict)
{
    std::string List = "\"";
    size_t Chars = 0;
    for (const std::string &Value : Values) {
        if (Value.empty() || Value.find(',') != std::string::npos)
            return;
        if (List.size() > 1)
            List.push_back(',');
        for (char c : Value) {
            List.push_back(c);
            if (c == '"')
                List.push_back(c);
        }
        Chars += GetTextShape(Value).CharCnt + 1
                 + size_t(std::count(Value.begin(), Value.end(), '"'));
    }
    if (Values.empty() || Chars - 1 > MaxListChars)
        return;
    List.push_back('"');
    std::string Cells = pOut->ColNames[Col] + "2:" + pOut->ColNames[Col] + std::to_string(MaxRows);
    pOut->Lists.append("<dataValidation type=\"list\" allowBlank=\"1\" showInputMessage=\"1\"");
    pOut->Lists.append(Strict ? " showErrorMessage=\"1\"" : "");
    pOut->Lists.append(" sqref=\"").append(Cells).append("\"><formula1>");
    AppendXmlText(&pOut->Lists, List);
    pOut->Lists.append("</formula1></dataValidation>");
    pOut->ListCnt++;
}

// The sheet's XML before its rows: the cells it holds, the frozen heading,
// and the column widths and styles.
static std::string GetSheetHead(const SheetOut *pOut)
{
    std::string Used = pOut->ColNames.empty() ? "A1" : GetFilterRange(pOut, false);
    std::string Xml = std::string(XmlDecl) + "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\""
                      + RelNs + "\"><dimension ref=\"" + Used + "\"/>"
                      "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
                      "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                      "state=\"frozen\"/><selection pane=\"bottomLeft\"/></sheetView></sheetViews>"
                      "<sheetFormatPr defaultRowHeight=\"15\"/>";
    // A width counts characters of the widest digit, 7 pixels, and a
    // cell's 5 pixels of margin on top; spreadsheets keep it in 256ths.
    if (!pOut->Widths.empty())
        Xml += "<cols>";
    for (size_t c = 0; c < pOut->Widths.size(); c++) {
        std::string Col = std::to_string(c + 1);
        Xml += "<col min=\"" + Col + "\" max=\"" + Col + "\" width=\""
               + std::to_string(std::min(pOut->Widths[c] + 1, MaxWidth))
               + ".7109375\" style=\"" + std::to_string(GetColumnStyle(pOut->Kinds[c]))
               + "\" customWidth=\"1\"/>";
    }
    if (!pOut->Widths.empty())
        Xml += "</cols>";
    return Xml + "<sheetData>";
}

// Ends the rows with the filter and the drop-down lists, and deflates what
// is left.
static void EndSheetRows(SheetOut *pOut)
{
    pOut->Xml.append("</sheetData>");
    if (!pOut->ColNames.empty())
        pOut->Xml.append("<autoFilter ref=\"").append(GetFilterRange(pOut, false)).append("\"/>");
    if (pOut->ListCnt)
        pOut->Xml.append("<dataValidations count=\"" + std::to_string(pOut->ListCnt) + "\">")
            .append(pOut->Lists).append("</dataValidations>");
    pOut->Xml.append("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                     "header=\"0.3\" footer=\"0.3\"/></worksheet>");
    PackText(&pOut->Packer, &pOut->Xml, true);
    if (fflush(pOut->Rows.get()) != 0)
        FailScratchWrite();
}

static void CheckZip(int Err)
{
    if (Err == ZIP_ERRNO)
        FailScratchWrite();
    if (Err != ZIP_OK)
        FatalAbout(AboutNone, "writing the workbook: %s", "the zip library failed");
}

// Every part bears the time 1980-01-01 00:00, as spreadsheets write it.
static zip_fileinfo GetPartInfo()
{
    zip_fileinfo Info = {};
    Info.dosDate = (1ul << 21 | 1ul << 16);
    return Info;
}

static void WritePart(zipFile Zip, const char *pName, const std::string &Xml)
{
    zip_fileinfo Info = GetPartInfo();
    CheckZip(zipOpenNewFileInZip64(Zip, pName, &Info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   PackLevel, 0));
    CheckZip(zipWriteInFileInZip(Zip, Xml.data(), unsigned(Xml.size())));
    CheckZip(zipCloseFileInZip(Zip));
}

// Writes the sheet's part: its head, deflated to end on a whole byte,
// then the rows' stream as it stands.
static void WriteSheetPart(zipFile Zip, SheetOut *pOut)
{
    std::string Xml = GetSheetHead(pOut), Head;
    uLong HeadCrc = PackAlone(&pOut->Packer, Xml, &Head);
    const PackStream &Rows = pOut->Packer;
    uint64_t Size = Xml.size() + Rows.Size;
    uLong Crc = crc32_combine64(HeadCrc, Rows.Crc, z_off64_t(Rows.Size));
    zip_fileinfo Info = GetPartInfo();
    CheckZip(zipOpenNewFileInZip2_64(Zip, "xl/worksheets/sheet1.xml", &Info, nullptr, 0, nullptr,
                                     0, nullptr, Z_DEFLATED, PackLevel, 1, Size >= 0xFFFFFFFFu));
    CheckZip(zipWriteInFileInZip(Zip, Head.data(), unsigned(Head.size())));
    FILE *f = pOut->Rows.get();
    rewind(f);
    std::vector<char> Buf(CopySize);
    size_t Got;
    while ((Got = fread(Buf.data(), 1, Buf.size(), f)) > 0)
        CheckZip(zipWriteInFileInZip(Zip, Buf.data(), unsigned(Got)));
    if (ferror(f))
        FatalSys(AboutNone, errno, "reading the workbook back");
    CheckZip(zipCloseFileInZipRaw64(Zip, Size, Crc));
}

// The time of the run, as the document's properties give it.
static std::string GetTimeStamp()
{
    time_t Now = time(nullptr);
    struct tm Utc;
    char Text[32];
    if (!gmtime_r(&Now, &Utc) || !strftime(Text, sizeof Text, "%Y-%m-%dT%H:%M:%SZ", &Utc))
        return "1980-01-01T00:00:00Z";
    return Text;
}

// The parts' types, and where the workbook and its properties are.
static void WritePackageParts(zipFile Zip)
{
    const std::string Decl = XmlDecl, Pkg = PkgNs, Doc = DocNs;
    const std::string Mime = "application/vnd.openxmlformats-";
    WritePart(Zip, "[Content_Types].xml", Decl + "<Types xmlns=\"" + Pkg + "content-types\">"
              "<Default Extension=\"rels\" ContentType=\"" + Mime + "package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/docProps/app.xml\" ContentType=\"" + Mime
              + "officedocument.extended-properties+xml\"/>"
              "<Override PartName=\"/docProps/core.xml\" ContentType=\"" + Mime
              + "package.core-properties+xml\"/>"
              "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + Mime
              + "officedocument.spreadsheetml.styles+xml\"/>"
              "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + Mime
              + "officedocument.spreadsheetml.sheet.main+xml\"/>"
              "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + Mime
              + "officedocument.spreadsheetml.worksheet+xml\"/></Types>");
    WritePart(Zip, "_rels/.rels", Decl + "<Relationships xmlns=\"" + Pkg + "relationships\">"
              "<Relationship Id=\"rId1\" Type=\"" + Doc + "relationships/officeDocument\" "
              "Target=\"xl/workbook.xml\"/>"
              "<Relationship Id=\"rId2\" Type=\"" + Pkg + "relationships/metadata/core-properties\" "
              "Target=\"docProps/core.xml\"/>"
              "<Relationship Id=\"rId3\" Type=\"" + Doc + "relationships/extended-properties\" "
              "Target=\"docProps/app.xml\"/></Relationships>");
}

// The document's properties: its one sheet, and the time it was made.
static void WriteProperties(zipFile Zip, const std::string &SheetName)
{
    const std::string Decl = XmlDecl, Pkg = PkgNs, Doc = DocNs;
    std::string Title;
    AppendXmlText(&Title, SheetName);
    WritePart(Zip, "docProps/app.xml", Decl + "<Properties xmlns=\"" + Doc
              + "extended-properties\" xmlns:vt=\"" + Doc + "docPropsVTypes\">"
              "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity>"
              "<ScaleCrop>false</ScaleCrop><HeadingPairs><vt:vector size=\"2\" baseType=\"variant\">"
              "<vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant><vt:variant><vt:i4>1</vt:i4>"
              "</vt:variant></vt:vector></HeadingPairs><TitlesOfParts>"
              "<vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>" + Title + "</vt:lpstr>"
              "</vt:vector></TitlesOfParts><Company></Company><LinksUpToDate>false</LinksUpToDate>"
              "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>"
              "<AppVersion>12.0000</AppVersion></Properties>");
    std::string Now = GetTimeStamp();
    WritePart(Zip, "docProps/core.xml", Decl + "<cp:coreProperties xmlns:cp=\"" + Pkg
              + "metadata/core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
              "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
              "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
              "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>"
              "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + Now + "</dcterms:created>"
              "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + Now + "</dcterms:modified>"
              "</cp:coreProperties>");
}

// The workbook's part, which names its sheet, and where its parts are.
static void WriteBookParts(zipFile Zip, const SheetOut *pOut, const std::string &SheetName)
{
    const std::string Decl = XmlDecl, Pkg = PkgNs, Doc = DocNs;
    // The filter's cells under the name spreadsheets give them.
    std::string Filter;
    if (!pOut->ColNames.empty()) {
        Filter = "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
                 "hidden=\"1\">";
        AppendXmlText(&Filter, GetSheetRef(SheetName) + "!" + GetFilterRange(pOut, true));
        Filter += "</definedName></definedNames>";
    }
    std::string Book = Decl + "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\">"
                       "<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" "
                       "rupBuild=\"4505\"/><workbookPr/><bookViews><workbookView xWindow=\"240\" "
                       "yWindow=\"15\" windowWidth=\"16095\" windowHeight=\"9660\"/></bookViews>"
                       "<sheets><sheet";
    AppendXmlAttr(&Book, "name", SheetName);
    Book += " sheetId=\"1\" r:id=\"rId1\"/></sheets>" + Filter
            + "<calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";
    WritePart(Zip, "xl/workbook.xml", Book);
    WritePart(Zip, "xl/_rels/workbook.xml.rels", Decl + "<Relationships xmlns=\"" + Pkg
              + "relationships\"><Relationship Id=\"rId1\" Type=\"" + Doc
              + "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
              "<Relationship Id=\"rId2\" Type=\"" + Doc + "relationships/styles\" "
              "Target=\"styles.xml\"/></Relationships>");
}

// The styles s="1" to s="6": the bold heading, a time, a date, a value
// that wraps, and a text in the text format, alone or wrapping.
static void WriteStyles(zipFile Zip)
{
    const std::string Decl = XmlDecl;
    const std::string Font = "<sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";
    WritePart(Zip, "xl/styles.xml", Decl + "<styleSheet xmlns=\"" + MainNs + "\">"
              "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"hh:mm\"/>"
              "<numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
              "<fonts count=\"2\"><font>" + Font + "<font><b/>" + Font + "</fonts>"
              "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
              "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
              "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
              "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
              "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"7\">"
              "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
              "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
              "applyFont=\"1\"/>"
              "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
              "applyNumberFormat=\"1\"/>"
              "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
              "applyNumberFormat=\"1\"/>"
              "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
              "applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf>"
              "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
              "applyNumberFormat=\"1\"/>"
              "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
              "applyNumberFormat=\"1\" applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf>"
              "</cellXfs>"
              "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
              "</cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\"/></styleSheet>");
}

static void CloseZip(zipFile Zip)
{
    zipClose(Zip, nullptr);
}

// Copies the finished workbook in f to standard output.
static void CopyToStdout(FILE *f)
{
    rewind(f);
    std::vector<char> Buf(CopySize);
    size_t Got;
    while ((Got = fread(Buf.data(), 1, Buf.size(), f)) > 0)
        if (fwrite(Buf.data(), 1, Got, stdout) != Got)
            FatalSys(AboutNone, errno, "error writing standard output");
    if (ferror(f))
        FatalSys(AboutNone, errno, "reading the workbook back");
}

// Ends the sheet, puts the workbook together and writes it.
static void FinishWorkbook(SheetOut *pOut, const char *pDbName)
{
    EndSheetRows(pOut);
    FilePtr Book = OpenScratchPart();
    zlib_filefunc64_def Funcs;
    SetZipStream(&Funcs, Book.get());
    zipFile Zip = zipOpen2_64("workbook", APPEND_STATUS_CREATE, nullptr, &Funcs);
    if (!Zip)
        FatalAbout(AboutNone, "Out of memory for the workbook");
    std::unique_ptr<void, void (*)(zipFile)> Closing(Zip, CloseZip);
    std::string SheetName = GetSheetName(pDbName);
    WritePackageParts(Zip);
    WriteProperties(Zip, SheetName);
    WriteBookParts(Zip, pOut, SheetName);
    WriteStyles(Zip);
    WriteSheetPart(Zip, pOut);
    Closing.release();
    CheckZip(zipClose(Zip, nullptr));
    if (fflush(Book.get()) != 0)
        FailScratchWrite();
    CopyToStdout(Book.get());
}

// The drop-down lists of the category and radio columns.
static void AddFieldLists(Gdb *pDb, SheetOut *pOut)
{
    for (const ColumnList &List : GetColumnLists(pDb))
        AddValueList(pOut, List.Col, List.Values, List.Strict);
}

static void CheckNotTerminal()
{
    if (isatty(fileno(stdout)))
        FatalAbout(AboutNone, "not writing a workbook to a terminal");
}

static void DropSheet(SheetOut *pOut)
{
    EndPackStream(&pOut->Packer);
}

void ExportXlsx(Gdb *pDb, const char *pDbName)
{
    CheckNotTerminal();
    SheetOut Out;
    std::unique_ptr<SheetOut, void (*)(SheetOut *)> Ending(&Out, DropSheet);
    std::vector<std::string> Heading;
    std::vector<int> Kinds;
    for (const FieldDef *pFld : pDb->DataFlds) {
        std::string Name = GetColumnName(pDb, pFld), Utf8;
        AppendUtf8FromCp850(&Utf8, Name.data(), Name.size());
        Heading.push_back(Utf8);
        Kinds.push_back(GetValueKind(pFld->FieldType));
    }
    StartSheet(Heading, Kinds, &Out);
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    RecordCells Cells;
    for (int i = 0; i < RecCnt; i++) {
        if (!ReadRecordCells(pDb, static_cast<int16_t>(i), &Cells))
            continue;
        StartRow(&Out);
        for (size_t k = 0; k < pDb->DataFlds.size(); k++) {
            const char *p;
            size_t Cnt;
            GetCellText(pDb, k, &Cells, &p, &Cnt);
            WriteRowValue(&Out, k, p, Cnt);
        }
        EndRow(&Out);
    }
    AddFieldLists(pDb, &Out);
    FinishWorkbook(&Out, pDbName);
}

// The book's items are read one at a time, each with its note, as the
// book's CSV reads them.
void ExportAdbXlsx(Gdb *pDb, const char *pDbName, const MsgReport *pReport)
{
    CheckNotTerminal();
    SheetOut Out;
    std::unique_ptr<SheetOut, void (*)(SheetOut *)> Ending(&Out, DropSheet);
    StartSheet(std::vector<std::string>(std::begin(AdbColumns), std::end(AdbColumns)),
               std::vector<int>(std::begin(AdbColumnKinds), std::end(AdbColumnKinds)), &Out);
    AdbSettings Book = ReadAdbSettings(pDb);
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    AdbItem Item;
    AdbRow Row;
    for (int n = 0; n < RecCnt; n++) {
        if (!ReadAdbItem(pDb, n, &Item))
            continue;
        WarnUndatedExcepts(Item, pReport);
        GetAdbRow(Item, Book, &Row);
        StartRow(&Out);
        for (size_t k = 0; k < AdbColumnCnt; k++)
            WriteRowValue(&Out, k, Row[k].data(), Row[k].size());
        EndRow(&Out);
    }
    FinishWorkbook(&Out, pDbName);
}
