// odswrite.cpp -- a database or an appointment book as an OpenDocument
// spreadsheet of one sheet.  Its parts are written here as XML and packed
// with minizip into an unnamed temporary file, the stored mimetype first
// as the format asks, the sheet's rows deflated as they are made; the
// file is copied to standard output once it is whole.  Each column
// carries its format (text, date, time, yes/no) as its cells' default,
// so that a value typed anywhere in it is read as the field's type, and
// a column of categories or radio buttons offers them in a list down to
// the sheet's last row.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <zip.h>

#include "book/adbitem.h"
#include "book/book.h"
#include "gdb/fatal.h"
#include "ods/ods.h"
#include "text/cp850.h"
#include "values/cells.h"
#include "values/values.h"
#include "xlsx/pack.h"
#include "xlsx/xlsxtemp.h"
#include "xlsx/zipstream.h"

// A sheet has at most 16 384 columns and 1 048 576 rows in LibreOffice;
// a database has at most 32 768 records.
static const size_t MaxColumns = 16384;
static const unsigned MaxRows = 1048576;
// A sheet's name holds at most 31 characters (as a workbook's, so that
// the sheet keeps its name when saved as one), none of these.
static const size_t MaxSheetName = 31;
static const char SheetNameBad[] = "[]:*?/\\'";
// The rows are handed to the zip library in pieces of about this size.
static const size_t RowPieceSize = size_t(1) << 16;
static const size_t CopySize = size_t(1) << 16;

static const char MimeType[] = "application/vnd.oasis.opendocument.spreadsheet";
static const char XmlDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
static const char DocNs[] =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
    " xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\""
    " xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\""
    " office:version=\"1.2\"";

typedef std::unique_ptr<FILE, int (*)(FILE *)> FilePtr;

// The sheet while it is written.
struct OdsOut {
    zipFile Zip = nullptr;
    std::string SheetName;
    std::vector<std::string> Heading;
    std::vector<int> Kinds;
    std::vector<std::string> Lists;   // by column: its validation's name, or ""
    std::string Validations;          // their XML
    std::string Xml;                  // rows not yet handed to the zip library
    std::string Value;                // the value being written, in UTF-8
    unsigned RowCnt = 0;              // rows written, the heading included
    size_t RowCellCnt = 0;            // cells of the row being written, empty ones too
};

[[noreturn]] static void FailScratchWrite()
{
    FatalSys(AboutNone, errno, "writing the spreadsheet");
}

static void CheckZip(int Err)
{
    if (Err == ZIP_ERRNO)
        FailScratchWrite();
    if (Err != ZIP_OK)
        FatalAbout(AboutNone, "writing the spreadsheet: %s", "the zip library failed");
}

// Appends the n bytes of UTF-8 text at p as XML character data, or with
// InAttr as an attribute's value: & < > " as entities; in a cell's text
// (not InAttr) a tab as <text:tab/> and a space that starts the text or
// follows another as <text:s/>, which XML would otherwise fold.  A control
// code that XML cannot hold becomes U+FFFD.
static void AppendOdsText(std::string *pXml, const char *p, size_t n, bool InAttr)
{
    bool AfterSpace = true;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        bool Space = c == ' ';
        if (c == '&')
            pXml->append("&amp;");
        else if (c == '<')
            pXml->append("&lt;");
        else if (c == '>')
            pXml->append("&gt;");
        else if (c == '"' && InAttr)
            pXml->append("&quot;");
        else if (c == '\t' && !InAttr)
            pXml->append("<text:tab/>");
        else if (Space && AfterSpace && !InAttr)
            pXml->append("<text:s/>");
        else if (c < 0x20)
            pXml->append("\xEF\xBF\xBD");
        else
            pXml->push_back(char(c));
        AfterSpace = Space;
    }
}

static void AppendOdsText(std::string *pXml, const std::string &Text, bool InAttr)
{
    AppendOdsText(pXml, Text.data(), Text.size(), InAttr);
}

// The sheet's name: the file's name without its folder and extension,
// each character a sheet name cannot hold (and a control code) as "_",
// cut to 31 characters.
static std::string GetOdsSheetName(const char *pDbName)
{
    const char *pBase = strrchr(pDbName, '/');
    pBase = pBase ? pBase + 1 : pDbName;
    std::string Base(pBase);
    size_t Dot = Base.rfind('.');
    if (Dot != std::string::npos && Dot > 0)
        Base.resize(Dot);
    std::string Name;
    size_t Chars = 0;
    for (char Ch : Base) {
        unsigned char c = static_cast<unsigned char>(Ch);
        bool Starts = (c & 0xC0) != 0x80;
        if (Starts && Chars == MaxSheetName)
            break;
        Chars += Starts;
        Name.push_back(c < 0x20 || c == 0x7F || strchr(SheetNameBad, Ch) ? '_' : Ch);
    }
    return Name.empty() ? "Sheet1" : Name;
}

// The letters of column Col, counted from 0: A to Z, AA to ZZ, AAA...
static std::string GetColumnLetters(size_t Col)
{
    std::string Letters;
    for (size_t n = Col + 1; n > 0; n = (n - 1) / 26)
        Letters.insert(Letters.begin(), char('A' + (n - 1) % 26));
    return Letters;
}

static bool IsDigits(const std::string &Text, size_t Off, size_t Cnt)
{
    if (Off + Cnt > Text.size() || Cnt == 0)
        return false;
    for (size_t i = Off; i < Off + Cnt; i++)
        if (Text[i] < '0' || Text[i] > '9')
            return false;
    return true;
}

// True for a YYYY-MM-DD text that names a day of the calendar.
static bool IsCalendarDate(const std::string &Text)
{
    if (Text.size() != 10 || !IsDigits(Text, 0, 4) || Text[4] != '-' || !IsDigits(Text, 5, 2)
        || Text[7] != '-' || !IsDigits(Text, 8, 2))
        return false;
    int Year = atoi(Text.c_str()), Month = atoi(Text.c_str() + 5), Day = atoi(Text.c_str() + 8);
    static const int MonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Year < 1 || Month < 1 || Month > 12 || Day < 1 || Day > MonthDays[Month - 1])
        return false;
    bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    return Month != 2 || Day < 29 || Leap;
}

// The cell styles of content.xml: the column defaults by kind, and the
// heading's bold.
static const char *GetKindStyle(int Kind)
{
    switch (Kind) {
    case KindDate:
        return "ceDate";
    case KindTime:
        return "ceTime";
    case KindBool:
        return "ceBool";
    case KindNumber:
        return "ceNumber";
    default:
        return "ceText";
    }
}

// Appends a text cell: its lines as paragraphs, a CR LF or a CR or LF
// alone each a break, in the style pStyle ("" for the column's).
static void AppendTextCell(std::string *pXml, const std::string &Text, const char *pStyle,
                           const std::string &List)
{
    pXml->append("<table:table-cell");
    if (*pStyle)
        pXml->append(" table:style-name=\"").append(pStyle).append("\"");
    else if (Text.find_first_of("\r\n") != std::string::npos)
        pXml->append(" table:style-name=\"ceWrap\"");
    if (!List.empty())
        pXml->append(" table:content-validation-name=\"").append(List).append("\"");
    pXml->append(" office:value-type=\"string\"><text:p>");
    for (size_t i = 0; i < Text.size();) {
        size_t End = Text.find_first_of("\r\n", i);
        if (End == std::string::npos)
            End = Text.size();
        AppendOdsText(pXml, Text.data() + i, End - i, false);
        if (End == Text.size())
            break;
        i = End + (Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n' ? 2 : 1);
        pXml->append("</text:p><text:p>");
    }
    pXml->append("</text:p></table:table-cell>");
}

// Appends the value Text, in the CSV form, as a cell of its column's kind.
// A text that is no value of that kind (a stored date the calendar does
// not have) is written as a text cell, as it stands.
static void AppendCell(OdsOut *pOut, size_t Col, const std::string &Text)
{
    int Kind = pOut->Kinds[Col];
    std::string &Xml = pOut->Xml;
    size_t Start = Xml.size();
    Xml.append("<table:table-cell");
    if (!pOut->Lists[Col].empty())
        Xml.append(" table:content-validation-name=\"").append(pOut->Lists[Col]).append("\"");
    if (Kind == KindDate && IsCalendarDate(Text)) {
        Xml.append(" office:value-type=\"date\" office:date-value=\"").append(Text);
        Xml.append("\"><text:p>").append(Text).append("</text:p></table:table-cell>");
    } else if (Kind == KindTime && Text.size() == 5 && IsDigits(Text, 0, 2) && Text[2] == ':'
               && IsDigits(Text, 3, 2) && atoi(Text.c_str()) < 24 && atoi(Text.c_str() + 3) < 60) {
        Xml.append(" office:value-type=\"time\" office:time-value=\"PT").append(Text, 0, 2);
        Xml.append("H").append(Text, 3, 2).append("M00S\"><text:p>").append(Text);
        Xml.append("</text:p></table:table-cell>");
    } else if (Kind == KindBool && (Text == "T" || Text == "F")) {
        const char *pValue = Text == "T" ? "true" : "false";
        Xml.append(" office:value-type=\"boolean\" office:boolean-value=\"").append(pValue);
        Xml.append("\"><text:p>").append(Text == "T" ? "TRUE" : "FALSE");
        Xml.append("</text:p></table:table-cell>");
    } else if (Kind == KindNumber && Text != "-" && Text.size() <= 15
               && IsDigits(Text, Text[0] == '-', Text.size() - (Text[0] == '-'))) {
        Xml.append(" office:value-type=\"float\" office:value=\"").append(Text);
        Xml.append("\"><text:p>").append(Text).append("</text:p></table:table-cell>");
    } else {
        Xml.resize(Start);
        AppendTextCell(&Xml, Text, Kind == KindText ? "" : "ceText", pOut->Lists[Col]);
    }
}

// Hands the rows made so far to the zip library once they fill a piece.
static void FlushRows(OdsOut *pOut, bool All)
{
    if (pOut->Xml.empty() || (!All && pOut->Xml.size() < RowPieceSize))
        return;
    CheckZip(zipWriteInFileInZip(pOut->Zip, pOut->Xml.data(), unsigned(pOut->Xml.size())));
    pOut->Xml.clear();
}

static void StartRow(OdsOut *pOut)
{
    if (pOut->RowCnt == MaxRows)
        Fatal("more than %u rows: more than a sheet holds", MaxRows);
    pOut->Xml.append("<table:table-row>");
    pOut->RowCellCnt = 0;
}

// Writes the value of column Col, the n code page 850 bytes at p in the
// CSV form, as its cell; an empty value is an empty cell.
static void WriteRowValue(OdsOut *pOut, size_t Col, const char *p, size_t n)
{
    if (n == 0) {
        pOut->Xml.append("<table:table-cell");
        if (!pOut->Lists[Col].empty())
            pOut->Xml.append(" table:content-validation-name=\"").append(pOut->Lists[Col])
                .append("\"");
        pOut->Xml.append("/>");
        return;
    }
    pOut->Value.clear();
    AppendUtf8FromCp850(&pOut->Value, p, n);
    AppendCell(pOut, Col, pOut->Value);
}

static void EndRow(OdsOut *pOut)
{
    pOut->Xml.append("</table:table-row>");
    pOut->RowCnt++;
    FlushRows(pOut, false);
}

// A list of Values for every cell of column Col below the heading.  With
// Strict only those values are taken; otherwise the list is an offer.
static void AddValueList(OdsOut *pOut, size_t Col, const std::vector<std::string> &Values,
                         bool Strict)
{
    if (Values.empty())
        return;
    std::string Name = "val" + std::to_string(Col + 1), Cond = "of:cell-content-is-in-list(";
    for (size_t i = 0; i < Values.size(); i++) {
        std::string Quoted = "\"";
        for (char c : Values[i])
            Quoted.append(c == '"' ? "\"\"" : std::string(1, c));
        Cond.append(i ? ";" : "").append(Quoted).append("\"");
    }
    Cond.append(")");
    std::string &Xml = pOut->Validations;
    Xml.append("<table:content-validation table:name=\"").append(Name);
    Xml.append("\" table:condition=\"");
    AppendOdsText(&Xml, Cond, true);
    Xml.append("\" table:allow-empty-cell=\"true\" table:display-list=\"unsorted\" "
               "table:base-cell-address=\"");
    std::string Base = "'" + pOut->SheetName + "'." + GetColumnLetters(Col) + "2";
    AppendOdsText(&Xml, Base, true);
    Xml.append("\"><table:error-message table:display=\"").append(Strict ? "true" : "false");
    Xml.append("\" table:message-type=\"stop\"/></table:content-validation>");
    pOut->Lists[Col] = Name;
}

// The drop-down lists of the category and radio columns.
static void AddFieldLists(Gdb *pDb, OdsOut *pOut)
{
    for (const ColumnList &List : GetColumnLists(pDb))
        AddValueList(pOut, List.Col, List.Values, List.Strict);
}

static zip_fileinfo GetPartInfo()
{
    zip_fileinfo Info = {};
    Info.dosDate = (1ul << 21 | 1ul << 16);
    return Info;
}

static void WritePart(zipFile Zip, const char *pName, const std::string &Xml, bool Stored)
{
    zip_fileinfo Info = GetPartInfo();
    CheckZip(zipOpenNewFileInZip64(Zip, pName, &Info, nullptr, 0, nullptr, 0, nullptr,
                                   Stored ? 0 : Z_DEFLATED, Stored ? 0 : PackLevel, 0));
    CheckZip(zipWriteInFileInZip(Zip, Xml.data(), unsigned(Xml.size())));
    CheckZip(zipCloseFileInZip(Zip));
}

// The number formats the columns take: a text (@), YYYY-MM-DD, HH:MM,
// TRUE or FALSE, a whole number; a text that wraps; the bold heading.
static std::string GetAutomaticStyles()
{
    return "<office:automatic-styles>"
           "<style:style style:name=\"co1\" style:family=\"table-column\">"
           "<style:table-column-properties style:column-width=\"1.2in\"/></style:style>"
           "<number:text-style style:name=\"NText\"><number:text-content/></number:text-style>"
           "<number:date-style style:name=\"NDate\"><number:year number:style=\"long\"/>"
           "<number:text>-</number:text><number:month number:style=\"long\"/>"
           "<number:text>-</number:text><number:day number:style=\"long\"/></number:date-style>"
           "<number:time-style style:name=\"NTime\"><number:hours number:style=\"long\"/>"
           "<number:text>:</number:text><number:minutes number:style=\"long\"/>"
           "</number:time-style>"
           "<number:boolean-style style:name=\"NBool\"><number:boolean/></number:boolean-style>"
           "<number:number-style style:name=\"NNumber\"><number:number number:decimal-places="
           "\"0\" number:min-integer-digits=\"1\"/></number:number-style>"
           "<style:style style:name=\"ceText\" style:family=\"table-cell\" "
           "style:data-style-name=\"NText\"/>"
           "<style:style style:name=\"ceWrap\" style:family=\"table-cell\" "
           "style:data-style-name=\"NText\"><style:table-cell-properties fo:wrap-option=\"wrap\"/>"
           "</style:style>"
           "<style:style style:name=\"ceDate\" style:family=\"table-cell\" "
           "style:data-style-name=\"NDate\"/>"
           "<style:style style:name=\"ceTime\" style:family=\"table-cell\" "
           "style:data-style-name=\"NTime\"/>"
           "<style:style style:name=\"ceBool\" style:family=\"table-cell\" "
           "style:data-style-name=\"NBool\"/>"
           "<style:style style:name=\"ceNumber\" style:family=\"table-cell\" "
           "style:data-style-name=\"NNumber\"/>"
           "<style:style style:name=\"ceHead\" style:family=\"table-cell\" "
           "style:data-style-name=\"NText\"><style:text-properties fo:font-weight=\"bold\"/>"
           "</style:style>"
           "</office:automatic-styles>";
}

// Opens content.xml and writes what comes before the rows: the styles,
// the lists, the columns with their formats and the bold heading row.
static void StartContent(OdsOut *pOut)
{
    zip_fileinfo Info = GetPartInfo();
    CheckZip(zipOpenNewFileInZip64(pOut->Zip, "content.xml", &Info, nullptr, 0, nullptr, 0,
                                   nullptr, Z_DEFLATED, PackLevel, 1));
    std::string &Xml = pOut->Xml;
    Xml.append(XmlDecl).append("<office:document-content").append(DocNs).append(">");
    Xml.append(GetAutomaticStyles()).append("<office:body><office:spreadsheet>");
    if (!pOut->Validations.empty())
        Xml.append("<table:content-validations>").append(pOut->Validations)
            .append("</table:content-validations>");
    Xml.append("<table:table table:name=\"");
    AppendOdsText(&Xml, pOut->SheetName, true);
    Xml.append("\">");
    for (int Kind : pOut->Kinds)
        Xml.append("<table:table-column table:style-name=\"co1\" "
                   "table:default-cell-style-name=\"").append(GetKindStyle(Kind)).append("\"/>");
    Xml.append("<table:table-header-rows><table:table-row>");
    for (const std::string &Name : pOut->Heading)
        AppendTextCell(&Xml, Name, "ceHead", "");
    Xml.append("</table:table-row></table:table-header-rows>");
    pOut->RowCnt = 1;
}

// Ends the rows: the rest of the sheet down to its last row keeps the
// lists, then the filter over the heading and the records.
static void EndContent(OdsOut *pOut)
{
    std::string &Xml = pOut->Xml;
    bool HasLists = false;
    for (const std::string &List : pOut->Lists)
        HasLists |= !List.empty();
    if (HasLists && pOut->RowCnt < MaxRows) {
        Xml.append("<table:table-row table:number-rows-repeated=\"")
            .append(std::to_string(MaxRows - pOut->RowCnt)).append("\">");
        for (const std::string &List : pOut->Lists) {
            Xml.append("<table:table-cell");
            if (!List.empty())
                Xml.append(" table:content-validation-name=\"").append(List).append("\"");
            Xml.append("/>");
        }
        Xml.append("</table:table-row>");
    }
    Xml.append("</table:table>");
    if (!pOut->Heading.empty()) {
        std::string Sheet = "'" + pOut->SheetName + "'.";
        std::string Range = Sheet + "A1:" + Sheet + GetColumnLetters(pOut->Heading.size() - 1)
                            + std::to_string(pOut->RowCnt);
        Xml.append("<table:database-ranges><table:database-range table:name=\"__Anonymous_Sheet_DB__0\" "
                   "table:target-range-address=\"");
        AppendOdsText(&Xml, Range, true);
        Xml.append("\" table:display-filter-buttons=\"true\"/></table:database-ranges>");
    }
    Xml.append("</office:spreadsheet></office:body></office:document-content>");
    FlushRows(pOut, true);
    CheckZip(zipCloseFileInZip(pOut->Zip));
}

// The heading row frozen: the sheet's view split below row 1.
static std::string GetSettings(const std::string &SheetName)
{
    std::string Xml = XmlDecl;
    Xml.append("<office:document-settings").append(DocNs).append(
        "><office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
        "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
        "<config:config-item config:name=\"ViewId\" config:type=\"string\">view1</config:config-item>"
        "<config:config-item-map-named config:name=\"Tables\"><config:config-item-map-entry "
        "config:name=\"");
    AppendOdsText(&Xml, SheetName, true);
    Xml.append("\">"
               "<config:config-item config:name=\"HorizontalSplitMode\" config:type=\"short\">0"
               "</config:config-item>"
               "<config:config-item config:name=\"VerticalSplitMode\" config:type=\"short\">2"
               "</config:config-item>"
               "<config:config-item config:name=\"VerticalSplitPosition\" config:type=\"int\">1"
               "</config:config-item>"
               "<config:config-item config:name=\"ActiveSplitRange\" config:type=\"short\">2"
               "</config:config-item>"
               "<config:config-item config:name=\"PositionBottom\" config:type=\"int\">1"
               "</config:config-item>"
               "</config:config-item-map-entry></config:config-item-map-named>"
               "<config:config-item config:name=\"ActiveTable\" config:type=\"string\">");
    AppendOdsText(&Xml, SheetName, false);
    Xml.append("</config:config-item></config:config-item-map-entry>"
               "</config:config-item-map-indexed></config:config-item-set></office:settings>"
               "</office:document-settings>");
    return Xml;
}

static std::string GetManifest()
{
    return std::string(XmlDecl)
           + "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
             " manifest:version=\"1.2\">"
             "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
             "manifest:media-type=\"" + MimeType + "\"/>"
             "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
             "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
             "<manifest:file-entry manifest:full-path=\"settings.xml\" manifest:media-type=\"text/xml\"/>"
             "</manifest:manifest>";
}

static std::string GetStyles()
{
    return std::string(XmlDecl) + "<office:document-styles" + DocNs
           + "><office:styles><style:default-style style:family=\"table-cell\"/>"
             "</office:styles></office:document-styles>";
}

static void CloseZip(zipFile Zip)
{
    zipClose(Zip, nullptr);
}

static void CopyToStdout(FILE *f)
{
    rewind(f);
    std::vector<char> Buf(CopySize);
    size_t Got;
    while ((Got = fread(Buf.data(), 1, Buf.size(), f)) > 0)
        if (fwrite(Buf.data(), 1, Got, stdout) != Got)
            FatalSys(AboutNone, errno, "error writing standard output");
    if (ferror(f))
        FatalSys(AboutNone, errno, "reading the spreadsheet back");
}

// Writes the records' rows, or the book's items, into content.xml.
static void WriteRecordRows(Gdb *pDb, OdsOut *pOut)
{
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    RecordCells Cells;
    for (int i = 0; i < RecCnt; i++) {
        if (!ReadRecordCells(pDb, static_cast<int16_t>(i), &Cells))
            continue;
        StartRow(pOut);
        for (size_t k = 0; k < pDb->DataFlds.size(); k++) {
            const char *p;
            size_t Cnt;
            GetCellText(pDb, k, &Cells, &p, &Cnt);
            WriteRowValue(pOut, k, p, Cnt);
        }
        EndRow(pOut);
    }
}

static void WriteBookRows(Gdb *pDb, OdsOut *pOut, const MsgReport *pReport)
{
    AdbSettings Book = ReadAdbSettings(pDb);
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    AdbItem Item;
    AdbRow Row;
    for (int n = 0; n < RecCnt; n++) {
        if (!ReadAdbItem(pDb, n, &Item))
            continue;
        WarnUndatedExcepts(Item, pReport);
        GetAdbRow(Item, Book, &Row);
        StartRow(pOut);
        for (size_t k = 0; k < AdbColumnCnt; k++)
            WriteRowValue(pOut, k, Row[k].data(), Row[k].size());
        EndRow(pOut);
    }
}

void ExportOds(Gdb *pDb, const char *pDbName, bool IsBook, const MsgReport *pReport)
{
    if (isatty(fileno(stdout)))
        FatalAbout(AboutNone, "not writing a spreadsheet to a terminal");
    OdsOut Out;
    if (IsBook) {
        Out.Heading.assign(std::begin(AdbColumns), std::end(AdbColumns));
        Out.Kinds.assign(std::begin(AdbColumnKinds), std::end(AdbColumnKinds));
    } else {
        for (const FieldDef *pFld : pDb->DataFlds) {
            std::string Name = GetColumnName(pDb, pFld), Utf8;
            AppendUtf8FromCp850(&Utf8, Name.data(), Name.size());
            Out.Heading.push_back(Utf8);
            Out.Kinds.push_back(GetValueKind(pFld->FieldType));
        }
    }
    if (Out.Heading.size() > MaxColumns)
        Fatal("%zu columns: more than a sheet holds (%zu)", Out.Heading.size(), MaxColumns);
    Out.Lists.resize(Out.Heading.size());
    Out.SheetName = GetOdsSheetName(pDbName);
    if (!IsBook)
        AddFieldLists(pDb, &Out);
    FilePtr Doc(OpenScratchFile(), fclose);
    zlib_filefunc64_def Funcs;
    SetZipStream(&Funcs, Doc.get());
    Out.Zip = zipOpen2_64("spreadsheet", APPEND_STATUS_CREATE, nullptr, &Funcs);
    if (!Out.Zip)
        FatalAbout(AboutNone, "Out of memory for the spreadsheet");
    std::unique_ptr<void, void (*)(zipFile)> Closing(Out.Zip, CloseZip);
    // The mimetype comes first and stored, so that its name and text lie
    // at fixed places for a reader that looks there.
    WritePart(Out.Zip, "mimetype", MimeType, true);
    StartContent(&Out);
    if (IsBook)
        WriteBookRows(pDb, &Out, pReport);
    else
        WriteRecordRows(pDb, &Out);
    EndContent(&Out);
    WritePart(Out.Zip, "styles.xml", GetStyles(), false);
    WritePart(Out.Zip, "settings.xml", GetSettings(Out.SheetName), false);
    WritePart(Out.Zip, "META-INF/manifest.xml", GetManifest(), false);
    Closing.release();
    CheckZip(zipClose(Out.Zip, nullptr));
    if (fflush(Doc.get()) != 0)
        FailScratchWrite();
    CopyToStdout(Doc.get());
}
