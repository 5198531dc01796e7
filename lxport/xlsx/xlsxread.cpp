// xlsxread.cpp -- a workbook's first worksheet becomes records of a new
// database.  The workbook's parts are parsed as they unpack (xlsxzip.h);
// of the worksheet only the cell being read is held, and each cell goes
// into its field as soon as it ends, so that memory holds the shared
// strings, one record and one value, however the cells share them.  What
// a database can hold bounds every count: past it the workbook is
// refused.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gdb/fatal.h"
#include "gdb/format.h"
#include "import/import.h"
#include "text/shown.h"
#include "values/sheetvalue.h"
#include "values/values.h"
#include "xlsx/xlsx.h"
#include "xlsx/xlsxdate.h"
#include "xlsx/xlsxzip.h"

// Columns A to XFD, rows 1 to 1 048 576.
static const size_t MaxColumns = 16384;
static const size_t MaxRows = 1048576;
// A database's 8 191 entries, shared by its field definitions and its
// records, hold at most 4 095 records of 4 096 values: no worksheet of
// one has more cells.
static const size_t MaxCells = size_t(1) << 24;
// A record keeps its fields in its first 200 bytes, two or more for each
// but a yes/no field: its 8 191 records hold fewer different values than
// this, and no worksheet of one more shared strings.
static const size_t MaxSharedStrings = size_t(1) << 20;
// Its records lie within 16 MB, and a text takes at most three bytes of
// UTF-8 for each of its bytes there: no worksheet of one holds more text,
// shared or in its cells.
static const size_t MaxTextBytes = size_t(64) << 20;
// A cell holds at most 32 767 characters, each at most seven bytes as
// the workbook's escape _xHHHH_: a longer value is kept as its length.
static const size_t MaxValueBytes = size_t(1) << 18;
// A heading longer than this names no field; it is kept cut, for the
// message that says so.
static const size_t MaxHeadingBytes = 256;

// The open workbook and what its small parts say.  The shared strings
// lie one after another in SharedPool, the i-th ending at SharedEnds[i].
struct Workbook {
    WorkbookZip Zip;
    bool Date1904 = false;
    std::string SheetPath;                 // the first worksheet's part
    std::string SharedPool;
    std::vector<uint32_t> SharedEnds;
};

static std::string_view GetSharedString(const Workbook &Wb, size_t Index)
{
    size_t Start = Index == 0 ? 0 : Wb.SharedEnds[Index - 1];
    return std::string_view(Wb.SharedPool).substr(Start, Wb.SharedEnds[Index] - Start);
}

static void CloseWorkbook(Workbook *pWb)
{
    CloseWorkbookZip(&pWb->Zip);
}

// The part a relationship's Target names, from the folder of the part
// whose relationships they are.
static std::string ResolveTarget(const std::string &Folder, const std::string &Target)
{
    if (!Target.empty() && Target[0] == '/')
        return Target.substr(1);
    return Folder + Target;
}

static bool EndsWith(const char *pText, const char *pEnd)
{
    size_t Len = strlen(pText), EndLen = strlen(pEnd);
    return Len >= EndLen && strcmp(pText + Len - EndLen, pEnd) == 0;
}

// A relationships part, read for what the reader needs of it: the target
// of the first relationship of type Kind (one ending so), and the type
// and target of the relationship Id (the last of that Id).
struct RelsParse {
    XmlState Xml;
    const char *pKind = "";
    std::string Id;
    bool HasKind = false;
    std::string KindTarget;
    bool HasId = false;
    std::string IdType;
    std::string IdTarget;
};

static void XMLCALL StartRel(void *pData, const XML_Char *pName, const XML_Char **ppAttrs)
{
    RelsParse *p = static_cast<RelsParse *>(pData);
    if (!EnterElement(&p->Xml))
        return;
    const char *pId = GetAttr(ppAttrs, "Id");
    const char *pTarget = GetAttr(ppAttrs, "Target");
    const char *pType = GetAttr(ppAttrs, "Type");
    if (strcmp(GetLocalName(pName), "Relationship") != 0 || !pId || !pTarget || !pType)
        return;
    try {
        if (!p->HasKind && EndsWith(pType, p->pKind)) {
            p->HasKind = true;
            p->KindTarget = pTarget;
        }
        if (p->Id == pId) {
            p->HasId = true;
            p->IdType = pType;
            p->IdTarget = pTarget;
        }
    } catch (...) {
        KeepFault(&p->Xml);
    }
}

static void XMLCALL EndElement(void *pData, const XML_Char *)
{
    LeaveElement(static_cast<XmlState *>(pData));
}

static bool ReadRels(Workbook *pWb, const std::string &Name, RelsParse *pRels)
{
    ParserHandle Parser = NewParser(&pRels->Xml);
    XML_SetElementHandler(Parser.get(), StartRel, EndElement);
    return ParsePart(&pWb->Zip, Name, &pRels->Xml);
}

// workbook.xml: the date system and the first sheet.
struct BookParse {
    XmlState Xml;
    bool Date1904 = false;
    std::string FirstSheetId;
    bool HasSheet = false;
};

static void XMLCALL StartBook(void *pData, const XML_Char *pName, const XML_Char **ppAttrs)
{
    BookParse *p = static_cast<BookParse *>(pData);
    if (!EnterElement(&p->Xml))
        return;
    const char *pLocal = GetLocalName(pName);
    if (strcmp(pLocal, "workbookPr") == 0) {
        const char *pDate1904 = GetAttr(ppAttrs, "date1904");
        p->Date1904 = pDate1904 && (strcmp(pDate1904, "1") == 0 || strcmp(pDate1904, "true") == 0);
    } else if (strcmp(pLocal, "sheet") == 0 && !p->HasSheet) {
        const char *pId = GetAttr(ppAttrs, "id");
        p->HasSheet = true;
        try {
            p->FirstSheetId = pId ? pId : "";
        } catch (...) {
            KeepFault(&p->Xml);
        }
    }
}

static bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static unsigned GetHexValue(char c)
{
    return unsigned(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

// Decodes in place the escapes _xHHHH_ that a workbook writes for
// characters XML cannot hold (a control code; _x005F_ for an underscore
// that would otherwise start one) in the Cnt bytes at p, and returns how
// many bytes the text then takes: each escape is longer than its
// character.  A NUL or a surrogate half stands for nothing a text can
// hold: it becomes '?'.
static size_t DecodeEscapes(char *p, size_t Cnt)
{
    size_t Out = 0;
    for (size_t i = 0; i < Cnt;) {
        bool IsEscape = Cnt - i >= 7 && p[i] == '_' && p[i + 1] == 'x' && p[i + 6] == '_'
                        && IsHexDigit(p[i + 2]) && IsHexDigit(p[i + 3]) && IsHexDigit(p[i + 4])
                        && IsHexDigit(p[i + 5]);
        if (!IsEscape) {
            p[Out++] = p[i++];
            continue;
        }
        unsigned Code = GetHexValue(p[i + 2]) << 12 | GetHexValue(p[i + 3]) << 8
                        | GetHexValue(p[i + 4]) << 4 | GetHexValue(p[i + 5]);
        i += 7;
        if (Code == 0 || (Code >= 0xD800 && Code <= 0xDFFF)) {
            p[Out++] = '?';
        } else if (Code < 0x80) {
            p[Out++] = char(Code);
        } else if (Code < 0x800) {
            p[Out++] = char(0xC0 | Code >> 6);
            p[Out++] = char(0x80 | (Code & 0x3F));
        } else {
            p[Out++] = char(0xE0 | Code >> 12);
            p[Out++] = char(0x80 | ((Code >> 6) & 0x3F));
            p[Out++] = char(0x80 | (Code & 0x3F));
        }
    }
    return Out;
}

static void DecodeEscapes(std::string *pText)
{
    if (pText->find("_x") != std::string::npos)
        pText->resize(DecodeEscapes(&(*pText)[0], pText->size()));
}

// A string item (<si>, <is>) is the text of its <t> elements, those of a
// rich text's runs one after the other; a phonetic run (<rPh>) is no part
// of it.
struct TextState {
    int PhoneticDepth = 0;
    bool InText = false;
};

static void StartTextElement(TextState *pText, const char *pLocal)
{
    if (strcmp(pLocal, "rPh") == 0)
        pText->PhoneticDepth++;
    else if (strcmp(pLocal, "t") == 0 && pText->PhoneticDepth == 0)
        pText->InText = true;
}

static void EndTextElement(TextState *pText, const char *pLocal)
{
    if (strcmp(pLocal, "rPh") == 0)
        pText->PhoneticDepth--;
    else if (strcmp(pLocal, "t") == 0)
        pText->InText = false;
}

// sharedStrings.xml, into the workbook's pool: each item's text is
// appended there and its escapes decoded in place when it ends.
struct SharedParse {
    XmlState Xml;
    Workbook *pWb;
    bool InItem = false;
    TextState Text;
};

static void XMLCALL StartShared(void *pData, const XML_Char *pName, const XML_Char **)
{
    SharedParse *p = static_cast<SharedParse *>(pData);
    if (!EnterElement(&p->Xml))
        return;
    const char *pLocal = GetLocalName(pName);
    if (strcmp(pLocal, "si") == 0) {
        p->InItem = true;
        p->Text = TextState();
    } else if (p->InItem) {
        StartTextElement(&p->Text, pLocal);
    }
}

static void XMLCALL EndShared(void *pData, const XML_Char *pName)
{
    SharedParse *p = static_cast<SharedParse *>(pData);
    LeaveElement(&p->Xml);
    const char *pLocal = GetLocalName(pName);
    if (strcmp(pLocal, "si") != 0) {
        if (p->InItem)
            EndTextElement(&p->Text, pLocal);
        return;
    }
    p->InItem = false;
    Workbook *pWb = p->pWb;
    try {
        if (pWb->SharedEnds.size() == MaxSharedStrings)
            FatalAbout(AboutInput, "more than %zu shared strings, more than a database holds: "
                       "refused", MaxSharedStrings);
        size_t Start = pWb->SharedEnds.empty() ? 0 : pWb->SharedEnds.back();
        pWb->SharedPool.resize(Start + DecodeEscapes(&pWb->SharedPool[Start],
                                                     pWb->SharedPool.size() - Start));
        pWb->SharedEnds.push_back(uint32_t(pWb->SharedPool.size()));
    } catch (...) {
        KeepFault(&p->Xml);
    }
}

// The pool takes the room of the text at once, which is less than its
// part: it never moves to grow, which would hold it twice.
static void XMLCALL AddSharedText(void *pData, const XML_Char *pChars, int Len)
{
    SharedParse *p = static_cast<SharedParse *>(pData);
    if (!p->InItem || !p->Text.InText)
        return;
    std::string *pPool = &p->pWb->SharedPool;
    try {
        if (size_t(Len) > MaxTextBytes - pPool->size())
            FatalAbout(AboutInput, "the shared strings hold more than %zu MB of text, more than "
                       "a database holds: refused", MaxTextBytes >> 20);
        pPool->reserve(size_t(std::min<uint64_t>(p->Xml.Size, MaxTextBytes)));
        pPool->append(pChars, size_t(Len));
    } catch (...) {
        KeepFault(&p->Xml);
    }
}

// Reads the workbook's small parts: where its first worksheet is, its
// date system and its shared strings.
static void ReadBookParts(Workbook *pWb)
{
    std::string BookPath = "xl/workbook.xml";
    RelsParse Root;
    Root.pKind = "/officeDocument";
    if (ReadRels(pWb, "_rels/.rels", &Root) && Root.HasKind)
        BookPath = ResolveTarget("", Root.KindTarget);
    BookParse Book;
    ParserHandle Parser = NewParser(&Book.Xml);
    XML_SetElementHandler(Parser.get(), StartBook, EndElement);
    if (!ParsePart(&pWb->Zip, BookPath, &Book.Xml))
        FatalAbout(AboutInput, "not a workbook: no part %s", GetShownText(BookPath).c_str());
    if (!Book.HasSheet)
        FatalAbout(AboutInput, "the workbook holds no sheet");
    pWb->Date1904 = Book.Date1904;
    size_t Slash = BookPath.rfind('/');
    std::string Folder = Slash == std::string::npos ? "" : BookPath.substr(0, Slash + 1);
    std::string RelsPath = Folder + "_rels/" + BookPath.substr(Folder.size()) + ".rels";
    RelsParse Rels;
    Rels.pKind = "/sharedStrings";
    Rels.Id = Book.FirstSheetId;
    if (!ReadRels(pWb, RelsPath, &Rels) || !Rels.HasId)
        FatalAbout(AboutInput, "not a workbook: its first sheet has no part");
    if (!EndsWith(Rels.IdType.c_str(), "/worksheet"))
        FatalAbout(AboutInput, "the workbook's first sheet is not a worksheet");
    pWb->SheetPath = ResolveTarget(Folder, Rels.IdTarget);
    if (!Rels.HasKind)
        return;
    SharedParse Shared;
    Shared.pWb = pWb;
    ParserHandle SharedParser = NewParser(&Shared.Xml);
    XML_SetElementHandler(SharedParser.get(), StartShared, EndShared);
    XML_SetCharacterDataHandler(SharedParser.get(), AddSharedText);
    ParsePart(&pWb->Zip, ResolveTarget(Folder, Rels.KindTarget), &Shared.Xml);
}

// One cell's value, by its type.
enum CellKind { CellEmpty, CellString, CellNumber, CellBool, CellError, CellNoCache };

// A cell as it ends.  A string's text, an error's code lie in the cell's
// own value or in the shared strings.
struct Cell {
    CellKind Kind = CellEmpty;
    size_t Col = 0;
    std::string_view Text;
    double Number = 0;       // a number; a boolean's 0 or 1
};

// The worksheet while it is read: the cell and row being read, and the
// import the rows go into.
struct SheetParse {
    XmlState Xml;
    const Workbook *pWb;
    const Gdb *pDb;
    ImportRun *pRun;
    SheetColumns Cols;
    InputFaults Faults;              // of the cells: all reported at the end
    bool HasHeading = false;
    bool InSheetData = false;
    std::vector<bool> RowTaken;      // by number: a row of that number had a cell
    size_t CellCnt = 0;
    size_t RecordCnt = 0;            // rows read as records
    SheetTextCount Texts;            // of the values given to fields
    // The row being read.
    size_t RowNum = 0;               // from 1
    bool RowNumbered = false;        // by its own attribute
    bool RowHasCell = false;
    bool RowHasValue = false;
    size_t NextCol = 0;              // of a cell without its reference
    std::vector<size_t> ColRow;      // by column: the last row that had a cell there, + 1
    // The cell being read.
    bool InCell = false;
    bool IsInline = false;           // of type inlineStr: its text is that of <is>
    bool InValue = false;
    bool InInline = false;
    bool HasValue = false;
    bool HasFormula = false;
    std::string Type;
    std::string Value;               // its value's text, or its first MaxValueBytes
    size_t ValueLen = 0;             // the whole text's length
    TextState Inline;
    Cell Current;
};

// The shortest decimal text that reads back as Number: 4711, not 4711.0.
#ifdef __cpp_lib_to_chars
std::string GetShortestText(double Number)
{
    char Buf[64];
    std::to_chars_result Res = std::to_chars(Buf, Buf + sizeof Buf, Number);
    return std::string(Buf, Res.ptr);
}
#else
// A C++ library without std::to_chars for double (emscripten's, in the
// page): the same text, made as to_chars makes it, from the fewest
// significant digits that read back as Number, in the fixed or the
// scientific form, whichever is shorter, the fixed one on a tie.
std::string GetShortestText(double Number)
{
    if (Number == 0)
        return std::signbit(Number) ? "-0" : "0";
    char Buf[64];
    int Precision = 1;
    for (; Precision < 17; Precision++) {
        snprintf(Buf, sizeof Buf, "%.*e", Precision - 1, Number);
        if (strtod(Buf, nullptr) == Number)
            break;
    }
    snprintf(Buf, sizeof Buf, "%.*e", Precision - 1, Number);
    std::string Sci = Buf;
    std::string Sign = Sci[0] == '-' ? "-" : "";
    size_t Mark = Sci.find('e');
    std::string Digits;
    for (size_t i = Sign.size(); i < Mark; i++)
        if (Sci[i] != '.')
            Digits += Sci[i];
    int Exp = atoi(Sci.c_str() + Mark + 1);
    int DigitCnt = int(Digits.size());
    // The fixed form's length: its digits, or a whole number's, a point
    // between them, or "0." and zeros before them.
    size_t FixedLen = Sign.size() + (Exp >= DigitCnt - 1 ? size_t(Exp) + 1
                                     : Exp >= 0 ? size_t(DigitCnt) + 1
                                                : size_t(DigitCnt - Exp) + 1);
    if (FixedLen > Sci.size())
        return Sci;
    if (Exp >= DigitCnt - 1) {
        // A whole number in the fixed form is written with all its digits.
        snprintf(Buf, sizeof Buf, "%.0f", Number);
        return Buf;
    }
    if (Exp >= 0)
        return Sign + Digits.substr(0, size_t(Exp + 1)) + "." + Digits.substr(size_t(Exp + 1));
    return Sign + "0." + std::string(size_t(-Exp - 1), '0') + Digits;
}
#endif

static bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Text without the XML white space at its ends.
static std::string_view TrimSpace(std::string_view Text)
{
    const char *pSpace = " \t\r\n";
    size_t Start = Text.find_first_not_of(pSpace);
    if (Start == std::string_view::npos)
        return std::string_view();
    return Text.substr(Start, Text.find_last_not_of(pSpace) - Start + 1);
}

// A row or index number: decimal digits alone, at most nine of them;
// false for any other text.
static bool ParseCount(std::string_view Text, size_t *pNum)
{
    if (Text.empty() || Text.size() > 9)
        return false;
    for (char c : Text)
        if (!IsDigit(c))
            return false;
    unsigned long Num = 0;
    std::from_chars(Text.data(), Text.data() + Text.size(), Num);
    *pNum = Num;
    return true;
}

// What a number cell's text gives.
enum NumberResult { NumberOk, NumberNone, NumberOutOfRange };

// A number cell's value, written in decimal as spreadsheets write it: a
// sign, digits with a point, an exponent.  Hexadecimal, infinities and
// NaN are no numbers; a number too large or too small (but zero) for a
// double is out of the range a cell holds, not rounded to infinity or
// zero.
static NumberResult ParseDecimal(std::string_view Text, double *pNumber)
{
    size_t i = Text.size() > 0 && Text[0] == '-';
    size_t Digits = 0;
    for (; i < Text.size() && IsDigit(Text[i]); i++)
        Digits++;
    if (i < Text.size() && Text[i] == '.')
        for (i++; i < Text.size() && IsDigit(Text[i]); i++)
            Digits++;
    if (Digits == 0)
        return NumberNone;
    if (i < Text.size() && (Text[i] == 'e' || Text[i] == 'E')) {
        i++;
        if (i < Text.size() && (Text[i] == '+' || Text[i] == '-'))
            i++;
        if (i == Text.size())
            return NumberNone;
        while (i < Text.size() && IsDigit(Text[i]))
            i++;
    }
    if (i != Text.size())
        return NumberNone;
#ifdef __cpp_lib_to_chars
    std::from_chars_result Res = std::from_chars(Text.data(), Text.data() + Text.size(), *pNumber);
    if (Res.ec == std::errc::result_out_of_range || !std::isfinite(*pNumber))
        return NumberOutOfRange;
    return Res.ec == std::errc() && Res.ptr == Text.data() + Text.size() ? NumberOk : NumberNone;
#else
    // Without std::from_chars for double: strtod reads the same decimal
    // text, checked above; a number it rounds to infinity or to zero
    // from digits that are not all zeros is out of range, as there.
    std::string Copy(Text);
    *pNumber = strtod(Copy.c_str(), nullptr);
    if (!std::isfinite(*pNumber))
        return NumberOutOfRange;
    if (*pNumber == 0)
        for (char c : Text.substr(0, std::min(Text.find_first_of("eE"), Text.size())))
            if (c >= '1' && c <= '9')
                return NumberOutOfRange;
    return NumberOk;
#endif
}

// The reference of a cell such as "AB12": its column, from 0, and its
// row, or 0 when it has no digits; MaxColumns for a column past XFD.
// False when it has no letters.
static bool ParseCellRef(const char *pRef, size_t *pCol, size_t *pRow)
{
    size_t Col = 0;
    const char *p = pRef;
    for (; *p >= 'A' && *p <= 'Z'; p++)
        Col = Col > MaxColumns ? Col : Col * 26 + size_t(*p - 'A' + 1);
    if (p == pRef)
        return false;
    *pCol = std::min(Col - 1, MaxColumns);
    if (!ParseCount(p, pRow))
        *pRow = 0;
    return true;
}

// The name of column Col (from 0) as a reference gives it.
static std::string GetColumnLetters(size_t Col)
{
    std::string Letters;
    for (size_t n = Col + 1; n > 0; n = (n - 1) / 26)
        Letters.insert(Letters.begin(), char('A' + (n - 1) % 26));
    return Letters;
}

// The row's number is its own, or the row after the last; it is taken by
// its first cell, whose reference gives it to a row without one.  No
// worksheet has two rows of one number, nor a row past its last.
static void TakeRow(SheetParse *p, size_t RefRow)
{
    if (RefRow && !p->RowNumbered)
        p->RowNum = RefRow;
    if (p->RowNum > MaxRows)
        FatalAbout(AboutInput, "row %zu: past the last row a worksheet has (%zu): refused",
                   p->RowNum, MaxRows);
    if (p->RowTaken.empty())
        p->RowTaken.resize(MaxRows + 1);
    if (p->RowTaken[p->RowNum])
        FatalLine(p->RowNum, "row %zu appears twice: refused", p->RowNum);
    p->RowTaken[p->RowNum] = true;
    p->RowHasCell = true;
}

static void StartRow(SheetParse *p, const XML_Char **ppAttrs)
{
    // A row without a number, or with one that is none (0, no digits),
    // is the row after the last: every row's faults name a row from 1.
    const char *pRow = GetAttr(ppAttrs, "r");
    size_t Num = 0;
    p->RowNumbered = pRow && ParseCount(TrimSpace(pRow), &Num) && Num > 0;
    p->RowNum = p->RowNumbered ? Num : p->RowNum + 1;
    p->RowHasCell = p->RowHasValue = false;
    p->Texts.Row = 0;
    p->NextCol = 0;
}

// A cell's column is its reference's, or the one after the last cell's;
// a cell names its own row if any, and no row has two cells in one
// column.
static void StartCell(SheetParse *p, const XML_Char **ppAttrs)
{
    if (++p->CellCnt > MaxCells)
        FatalAbout(AboutInput, "more than %zu cells, more than a database holds: refused",
                   MaxCells);
    const char *pRef = GetAttr(ppAttrs, "r");
    const char *pType = GetAttr(ppAttrs, "t");
    size_t Col = p->NextCol, RefRow = 0;
    if (pRef && !ParseCellRef(pRef, &Col, &RefRow))
        Col = p->NextCol;
    if (!p->RowHasCell)
        TakeRow(p, RefRow);
    if (RefRow && RefRow != p->RowNum)
        FatalLine(p->RowNum, "cell %s%zu in row %zu: refused", GetColumnLetters(Col).c_str(),
                  RefRow, p->RowNum);
    if (Col < MaxColumns) {
        if (p->ColRow.empty())
            p->ColRow.resize(MaxColumns);
        if (p->ColRow[Col] == p->RowNum + 1)
            FatalLine(p->RowNum, "cell %s%zu appears twice: refused",
                      GetColumnLetters(Col).c_str(), p->RowNum);
        p->ColRow[Col] = p->RowNum + 1;
    }
    p->InCell = true;
    p->HasValue = p->HasFormula = p->InInline = false;
    p->Type = pType ? pType : "n";
    p->IsInline = p->Type == "inlineStr";
    p->Value.clear();
    p->ValueLen = 0;
    p->Inline = TextState();
    p->Current = Cell();
    p->Current.Col = Col;
}

// How a cell's message names its column: by heading and letter once the
// heading row is read, else by number.
static std::string GetCellColumn(const SheetParse *p, size_t Col)
{
    if (p->HasHeading && Col < p->Cols.Names.size())
        return p->Cols.Names[Col];
    return "column " + std::to_string(Col + 1);
}

// The cell's value by its type; a formula's is the value it was last
// computed to.  False, after a fault, when it has none.
static bool GetCellValue(SheetParse *p, Cell *pCell)
{
    const std::string &Type = p->Type;
    std::string_view Trimmed = TrimSpace(p->Value);
    if (p->IsInline) {
        pCell->Kind = CellString;
    } else if (!p->HasValue || (p->HasFormula && Trimmed.empty() && Type != "str")) {
        // A formula whose value is empty, as a program that computes none
        // writes it, has no value either.
        pCell->Kind = p->HasFormula ? CellNoCache : CellEmpty;
        return true;
    } else if (Type == "s") {
        size_t Index;
        if (!ParseCount(Trimmed, &Index) || Index >= p->pWb->SharedEnds.size()) {
            AddInputFault(&p->Faults, p->RowNum,
                          "%s: shared string %s: the workbook has no such string",
                          GetCellColumn(p, pCell->Col).c_str(), GetShownText(p->Value).c_str());
            return false;
        }
        pCell->Kind = CellString;
        pCell->Text = GetSharedString(*p->pWb, Index);
        return true;
    } else if (Type == "str" || Type == "d") {
        pCell->Kind = CellString;
    } else if (Type == "b") {
        pCell->Kind = CellBool;
        pCell->Number = Trimmed == "1" || Trimmed == "true";
        if (pCell->Number == 0 && Trimmed != "0" && Trimmed != "false") {
            AddInputFault(&p->Faults, p->RowNum, "%s: boolean cell \"%s\" is neither 0 "
                          "nor 1", GetCellColumn(p, pCell->Col).c_str(), GetShownText(p->Value).c_str());
            return false;
        }
        return true;
    } else if (Type == "e") {
        pCell->Kind = CellError;
    } else {
        NumberResult Got = ParseDecimal(Trimmed, &pCell->Number);
        if (Got != NumberOk) {
            AddInputFault(&p->Faults, p->RowNum, Got == NumberNone
                          ? "%s: number cell \"%s\" holds no number"
                          : "%s: number cell \"%s\" is beyond the numbers a cell holds",
                          GetCellColumn(p, pCell->Col).c_str(), GetShownText(p->Value).c_str());
            return false;
        }
        pCell->Kind = CellNumber;
        return true;
    }
    if (pCell->Kind == CellString)
        DecodeEscapes(&p->Value);
    pCell->Text = p->Value;
    return true;
}

// A cell of the heading row as a name.
static std::string GetCellText(const Cell &C)
{
    if (C.Kind == CellNumber)
        return GetShortestText(C.Number);
    if (C.Kind == CellBool)
        return C.Number != 0 ? "TRUE" : "FALSE";
    return std::string(C.Text);
}

// A heading cell's name, cut past the longest a field's can be.
static void TakeHeadingCell(SheetParse *p, const Cell &C)
{
    if (C.Kind == CellError || C.Kind == CellNoCache)
        AddInputFault(&p->Faults, 1, "heading: column %zu: %s", C.Col + 1,
                      C.Kind == CellError ? "an error cell" : "a formula without a cached value");
    std::vector<std::string> *pNames = &p->Cols.Names;
    if (pNames->size() <= C.Col)
        pNames->resize(C.Col + 1);
    std::string *pName = &(*pNames)[C.Col];
    if (C.Kind == CellError || C.Kind == CellNoCache)
        pName->clear();
    else if (C.Kind == CellString && C.Text.size() > MaxHeadingBytes)
        *pName = std::string(C.Text.substr(0, MaxHeadingBytes)) + "...";
    else
        *pName = GetCellText(C);
}

// The heading row names the columns as the CSV heading does; a fault in
// it is reported with those of the cells.
static void ReadHeading(SheetParse *p)
{
    if (p->RowNum != 1) {
        AddInputFault(&p->Faults, 1, "no heading row: row 1 is empty");
        FailInput(&p->Faults);
    }
    p->Cols.Encoding = EncUtf8;
    MatchSheetHeading(p->pDb, 1, 0, &p->Cols, &p->Faults);
    // A cell's messages name its column by heading and letter, as the
    // spreadsheet shows it: "Phone (C)".
    for (size_t c = 0; c < p->Cols.Names.size(); c++)
        p->Cols.Names[c] += " (" + GetColumnLetters(c) + ")";
    p->HasHeading = true;
}

// A number cell in a date field: its day, in the workbook's date system;
// a time of day it may also hold is dropped.
static void ImportDateNumber(SheetParse *p, const std::string &Column, double Number,
                             FieldData *pData)
{
    int Year = 0, Month = 0, Day = 0;
    double Serial = std::floor(Number);
    if (Serial < -1e9 || Serial > 1e9
        || !GetSerialDate(long(Serial), p->pWb->Date1904, &Year, &Month, &Day)
        || !MakeSheetDate(Year, Month, Day, pData->date))
        AddInputFault(&p->Faults, p->RowNum, "%s: invalid date: the cell's day number %s is no "
                      "day from 1900 to 2154", Column.c_str(), GetShortestText(Number).c_str());
}

// A number cell in a time field: the fraction of a day, to the minute.
static void ImportTimeNumber(SheetParse *p, const std::string &Column, double Number,
                             FieldData *pData)
{
    double Minutes = std::floor(Number * MinutesPerDay + 0.5);
    if (Number < 0 || Minutes >= MinutesPerDay)
        AddInputFault(&p->Faults, p->RowNum, "%s: invalid time: the cell's %s days are no time "
                      "of day", Column.c_str(), GetShortestText(Number).c_str());
    else
        pData->word = uint16_t(Minutes);
}

// A data row's values start as their fields' defaults, once the row
// shows a value.
static void StartRecord(SheetParse *p)
{
    if (p->RecordCnt == size_t(MaxLookupEntries))
        FatalLine(p->RowNum, "more than %d rows of records, more than a database holds: refused",
                  MaxLookupEntries);
    p->RecordCnt++;
    p->RowHasValue = true;
    FieldData *pDataArray = p->pRun->DataArray.data();
    for (int16_t k = 0; k < p->pDb->DataFldCnt; k++)
        DefaultData(p->pDb->DataFlds[size_t(k)], &pDataArray[k]);
}

// A number cell in a phone field is stored as the shortest text of the
// number, which has lost any + or leading 0 the user typed: it is named.
static void WarnPhoneNumber(SheetParse *p, const std::string &Column, std::string_view Text)
{
    MsgReport Report = *p->pRun->pReport;
    Report.Line = p->RowNum;
    Warn(&Report, AboutInput, "%s: a number cell in a phone field, stored as the text \"%s\"; "
         "a + or a leading 0 needs a text cell", Column.c_str(), GetShownText(Text).c_str());
}

// One cell into its field's place.  A cell whose type is the field's own
// (a number in a date or time field, a boolean or 0 or 1 in a yes/no
// field) gives its value directly; any other is taken as its text in the
// CSV form.
static void ImportCell(SheetParse *p, const Cell &C)
{
    if (!p->RowHasValue)
        StartRecord(p);
    FieldData *pDataArray = p->pRun->DataArray.data();
    size_t c = C.Col;
    if (c >= p->Cols.FldOfCol.size()) {
        AddInputFault(&p->Faults, p->RowNum,
                      "column %zu: more values than the heading has columns (%zu)", c + 1,
                      p->Cols.FldOfCol.size());
        return;
    }
    const std::string &Column = p->Cols.Names[c];
    int k = p->Cols.FldOfCol[c];
    std::string Text = C.Kind == CellNumber || C.Kind == CellBool ? GetCellText(C) : "";
    std::string_view Value = C.Kind == CellNumber || C.Kind == CellBool ? Text : C.Text;
    // A column that feeds no field takes its text as the CSV import does.
    if (k < 0) {
        ImportSheetValue(p->pDb, &p->Cols, c, Value, p->RowNum, pDataArray, &p->Faults);
        return;
    }
    FieldData *pData = &pDataArray[k];
    int Kind = GetValueKind(p->pDb->DataFlds[size_t(k)]->FieldType);
    if (C.Kind == CellError)
        AddInputFault(&p->Faults, p->RowNum, "%s: an error cell (%s)", Column.c_str(),
                      GetShownText(C.Text).c_str());
    else if (C.Kind == CellNoCache)
        AddInputFault(&p->Faults, p->RowNum, "%s: a formula without a cached value",
                      Column.c_str());
    else if (C.Kind == CellNumber && Kind == KindDate)
        ImportDateNumber(p, Column, C.Number, pData);
    else if (C.Kind == CellNumber && Kind == KindTime)
        ImportTimeNumber(p, Column, C.Number, pData);
    else if ((C.Kind == CellBool || (C.Kind == CellNumber && (C.Number == 0 || C.Number == 1)))
             && Kind == KindBool)
        pData->boolean = C.Number != 0;
    else if (CountRecordText(&p->Texts, &p->Faults, p->RowNum, "worksheet", Column, Value.size())) {
        ImportSheetValue(p->pDb, &p->Cols, c, Value, p->RowNum, pDataArray, &p->Faults);
        if (C.Kind == CellNumber && p->pDb->DataFlds[size_t(k)]->FieldType == FtPhone)
            WarnPhoneNumber(p, Column, Value);
    }
}

static void EndCell(SheetParse *p)
{
    Cell *pCell = &p->Current;
    p->InCell = false;
    p->NextCol = pCell->Col + 1;
    if (p->ValueLen > MaxValueBytes) {
        AddInputFault(&p->Faults, p->RowNum, "%s: a value of %zu bytes, more than a cell "
                      "holds", GetCellColumn(p, pCell->Col).c_str(), p->ValueLen);
        return;
    }
    if (!GetCellValue(p, pCell))
        return;
    if (pCell->Kind == CellEmpty || (pCell->Kind == CellString && pCell->Text.empty()))
        return;
    if (pCell->Col >= MaxColumns)
        AddInputFault(&p->Faults, p->RowNum, "column %zu: past the last column a worksheet has",
                      pCell->Col + 1);
    else if (p->HasHeading)
        ImportCell(p, *pCell);
    else if (p->RowNum == 1)
        TakeHeadingCell(p, *pCell);
    else
        ReadHeading(p);
}

// A row that held a value: the heading, or a record.
static void EndRow(SheetParse *p)
{
    if (!p->HasHeading && !p->Cols.Names.empty()) {
        ReadHeading(p);
        return;
    }
    if (!p->RowHasValue)
        return;
    // A faulty row is checked as the writer would check it, and once the
    // input is found faulty nothing is written.
    InputPlace Place;
    Place.RowLine = p->RowNum;
    Place.pCols = &p->Cols;
    Place.Utf8Opt = true;
    p->pRun->pReport->Line = p->RowNum;
    AddImportRecord(p->pDb, p->pRun, Place, &p->Faults);
    p->pRun->pReport->Line = 0;
}

static void XMLCALL StartSheet(void *pData, const XML_Char *pName, const XML_Char **ppAttrs)
{
    SheetParse *p = static_cast<SheetParse *>(pData);
    if (!EnterElement(&p->Xml))
        return;
    const char *pLocal = GetLocalName(pName);
    try {
        if (strcmp(pLocal, "sheetData") == 0) {
            p->InSheetData = true;
        } else if (!p->InSheetData) {
            return;
        } else if (strcmp(pLocal, "row") == 0) {
            StartRow(p, ppAttrs);
        } else if (strcmp(pLocal, "c") == 0) {
            StartCell(p, ppAttrs);
        } else if (!p->InCell) {
            return;
        } else if (p->InInline) {
            StartTextElement(&p->Inline, pLocal);
        } else if (strcmp(pLocal, "v") == 0) {
            p->InValue = p->HasValue = true;
        } else if (strcmp(pLocal, "f") == 0) {
            p->HasFormula = true;
        } else if (strcmp(pLocal, "is") == 0) {
            p->InInline = true;
        }
    } catch (...) {
        KeepFault(&p->Xml);
    }
}

static void XMLCALL EndSheet(void *pData, const XML_Char *pName)
{
    SheetParse *p = static_cast<SheetParse *>(pData);
    LeaveElement(&p->Xml);
    if (p->Xml.Fault)
        return;
    const char *pLocal = GetLocalName(pName);
    try {
        if (strcmp(pLocal, "sheetData") == 0)
            p->InSheetData = false;
        else if (!p->InSheetData)
            return;
        else if (strcmp(pLocal, "row") == 0)
            EndRow(p);
        else if (strcmp(pLocal, "c") == 0)
            EndCell(p);
        else if (strcmp(pLocal, "v") == 0)
            p->InValue = false;
        else if (strcmp(pLocal, "is") == 0)
            p->InInline = false;
        else if (p->InInline)
            EndTextElement(&p->Inline, pLocal);
    } catch (...) {
        KeepFault(&p->Xml);
    }
}

// A value's text, of which only the first MaxValueBytes are kept: a
// longer one is no cell's.
static void XMLCALL AddSheetText(void *pData, const XML_Char *pChars, int Len)
{
    SheetParse *p = static_cast<SheetParse *>(pData);
    if (p->IsInline ? !(p->InInline && p->Inline.InText) : !p->InValue)
        return;
    p->ValueLen += size_t(Len);
    if (p->ValueLen > MaxValueBytes)
        return;
    try {
        p->Value.append(pChars, size_t(Len));
    } catch (...) {
        KeepFault(&p->Xml);
    }
}

void ImportXlsx(Gdb *pDb, FILE *pIn, NewDbFile *pNew, bool ReplaceOpt, MsgReport *pReport)
{
    Workbook Wb;
    std::unique_ptr<Workbook, void (*)(Workbook *)> Open(&Wb, CloseWorkbook);
    OpenWorkbookZip(pIn, &Wb.Zip);
    ReadBookParts(&Wb);
    ImportRun Run;
    StartImport(pDb, pNew, ReplaceOpt, pReport, &Run);
    SheetParse Sheet;
    Sheet.pWb = &Wb;
    Sheet.pDb = pDb;
    Sheet.pRun = &Run;
    Sheet.Cols.pReport = pReport;
    Sheet.Cols.pSource = pDb;
    ParserHandle Parser = NewParser(&Sheet.Xml);
    XML_SetElementHandler(Parser.get(), StartSheet, EndSheet);
    XML_SetCharacterDataHandler(Parser.get(), AddSheetText);
    if (!ParsePart(&Wb.Zip, Wb.SheetPath, &Sheet.Xml))
        FatalAbout(AboutInput, "not a workbook: no part %s", GetShownText(Wb.SheetPath).c_str());
    // Without its heading row a worksheet names no column, and with
    // --replace an empty one would silently leave no records.
    if (!Sheet.HasHeading)
        FatalAbout(AboutInput, "no heading row: the worksheet is empty");
    if (Sheet.Faults.Cnt)
        FailInput(&Sheet.Faults);
    FinishImport(&Run);
}
