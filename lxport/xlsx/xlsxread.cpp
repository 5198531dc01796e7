// xlsxread.cpp -- a workbook's first worksheet becomes records of a new
// database.  The workbook is a zip of XML parts, read with minizip from
// the open input and parsed with expat as each part unpacks, in bounded
// pieces: nothing is extracted to disk, and of the worksheet only the
// row being read is held.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <expat.h>
#include <unzip.h>

#include "gdb/fatal.h"
#include "import/import.h"
#include "values/sheetvalue.h"
#include "values/values.h"
#include "xlsx/xlsx.h"
#include "xlsx/xlsxdate.h"

// No part of a workbook is taken that unpacks to more than this: a
// worksheet of the largest database needs a tenth of it.
static const uint64_t MaxPartSize = 256u << 20;
static const size_t ReadPieceSize = 1 << 16;
// Columns A to XFD.
static const size_t MaxColumns = 16384;

// The open workbook and what its small parts say.
struct Workbook {
    unzFile Zip = nullptr;
    bool Date1904 = false;
    std::string SheetPath;                 // the first worksheet's part
    std::vector<std::string> Shared;       // the shared strings, in order
};

// minizip reads the input through these, on the stream the run opened.
static voidpf ZCALLBACK OpenStream(voidpf Opaque, const void *, int)
{
    return Opaque;
}

static uLong ZCALLBACK ReadStream(voidpf, voidpf Stream, void *pBuf, uLong Size)
{
    return uLong(fread(pBuf, 1, Size, static_cast<FILE *>(Stream)));
}

static uLong ZCALLBACK WriteStream(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

static ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf Stream)
{
    return ZPOS64_T(ftello(static_cast<FILE *>(Stream)));
}

static long ZCALLBACK SeekStream(voidpf, voidpf Stream, ZPOS64_T Offset, int Origin)
{
    int Whence = Origin == ZLIB_FILEFUNC_SEEK_SET ? SEEK_SET
                 : Origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR : SEEK_END;
    return fseeko(static_cast<FILE *>(Stream), off_t(Offset), Whence);
}

// The stream is the run's to close.
static int ZCALLBACK CloseStream(voidpf, voidpf)
{
    return 0;
}

static int ZCALLBACK TestStreamError(voidpf, voidpf Stream)
{
    return ferror(static_cast<FILE *>(Stream));
}

// A zip is read from its end, so an input that cannot seek (a pipe) is
// copied into an unnamed temporary file first.
static FILE *GetSeekableInput(FILE *pIn, std::unique_ptr<FILE, int (*)(FILE *)> *pCopy)
{
    if (fseeko(pIn, 0, SEEK_END) == 0 && fseeko(pIn, 0, SEEK_SET) == 0)
        return pIn;
    pCopy->reset(tmpfile());
    if (!*pCopy)
        FatalSys(AboutInput, errno, "Error reading import file");
    std::vector<char> Buf(ReadPieceSize);
    size_t Got;
    while ((Got = fread(Buf.data(), 1, Buf.size(), pIn)) > 0)
        if (fwrite(Buf.data(), 1, Got, pCopy->get()) != Got)
            FatalSys(AboutInput, errno, "Error reading import file");
    if (ferror(pIn) || fflush(pCopy->get()) != 0)
        FatalSys(AboutInput, errno, "Error reading import file");
    return pCopy->get();
}

static void OpenWorkbook(FILE *pIn, Workbook *pWb)
{
    zlib_filefunc64_def Funcs = {OpenStream, ReadStream, WriteStream, TellStream,
                                 SeekStream, CloseStream, TestStreamError, pIn};
    pWb->Zip = unzOpen2_64("workbook", &Funcs);
    if (!pWb->Zip)
        FatalAbout(AboutInput, "not a workbook: not a zip archive, or a damaged one");
}

static void CloseWorkbook(Workbook *pWb)
{
    if (pWb->Zip)
        unzClose(pWb->Zip);
    pWb->Zip = nullptr;
}

// What the element handlers of every part share.  A handler may not
// throw through expat: it keeps the fault and stops the parser, and the
// reader throws it again.
struct XmlState {
    XML_Parser Parser = nullptr;
    std::exception_ptr Fault;
};

static void KeepFault(XmlState *pState)
{
    pState->Fault = std::current_exception();
    XML_StopParser(pState->Parser, XML_FALSE);
}

// A workbook's parts never declare a document type, and entities are
// where an XML parser can be made to read other files or grow without
// bound: a part with one is refused.
static void XMLCALL RefuseDoctype(void *pData, const XML_Char *, const XML_Char *,
                                  const XML_Char *, int)
{
    XmlState *pState = static_cast<XmlState *>(pData);
    try {
        FatalAbout(AboutInput, "a document type declaration in the workbook: refused");
    } catch (...) {
        KeepFault(pState);
    }
}

// The names come as namespace, '|' and local name; the local name is
// what tells the elements apart.
static const char *GetLocalName(const XML_Char *pName)
{
    const char *pBar = strrchr(pName, '|');
    return pBar ? pBar + 1 : pName;
}

static const char *GetAttr(const XML_Char **ppAttrs, const char *pLocal)
{
    for (size_t i = 0; ppAttrs[i]; i += 2)
        if (strcmp(GetLocalName(ppAttrs[i]), pLocal) == 0)
            return ppAttrs[i + 1];
    return nullptr;
}

// Parses the part Name of the workbook with Parser, whose user data is
// pState, as it unpacks.  Returns false when there is no such part.
static bool ParsePart(Workbook *pWb, const std::string &Name, XmlState *pState)
{
    if (unzLocateFile(pWb->Zip, Name.c_str(), 1) != UNZ_OK)
        return false;
    unz_file_info64 Info;
    if (unzGetCurrentFileInfo64(pWb->Zip, &Info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
        || unzOpenCurrentFile(pWb->Zip) != UNZ_OK)
        FatalAbout(AboutInput, "not a workbook: its part %s cannot be read", Name.c_str());
    if (Info.uncompressed_size > MaxPartSize)
        FatalAbout(AboutInput, "%s unpacks to more than %u MB: refused", Name.c_str(),
                   unsigned(MaxPartSize >> 20));
    XML_SetStartDoctypeDeclHandler(pState->Parser, RefuseDoctype);
    XML_SetUserData(pState->Parser, pState);
    std::vector<char> Buf(ReadPieceSize);
    uint64_t Total = 0;
    for (;;) {
        int Got = unzReadCurrentFile(pWb->Zip, Buf.data(), unsigned(Buf.size()));
        if (Got < 0)
            FatalAbout(AboutInput, "not a workbook: its part %s is damaged", Name.c_str());
        Total += unsigned(Got);
        // The size in the archive's directory may lie; minizip stops at
        // it, and the part's checksum then fails.
        if (Total > Info.uncompressed_size || Total > MaxPartSize)
            FatalAbout(AboutInput, "%s unpacks to more than its archive says: refused",
                       Name.c_str());
        if (Got == 0 && unzCloseCurrentFile(pWb->Zip) != UNZ_OK)
            FatalAbout(AboutInput, "not a workbook: its part %s is damaged", Name.c_str());
        if (XML_Parse(pState->Parser, Buf.data(), Got, Got == 0) == XML_STATUS_ERROR) {
            if (pState->Fault)
                std::rethrow_exception(pState->Fault);
            FatalAbout(AboutInput, "%s: not well-formed XML at line %zu: %s", Name.c_str(),
                       size_t(XML_GetCurrentLineNumber(pState->Parser)),
                       XML_ErrorString(XML_GetErrorCode(pState->Parser)));
        }
        if (Got == 0)
            return true;
    }
}

using ParserHandle = std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)>;

static ParserHandle NewParser(XmlState *pState)
{
    ParserHandle Parser(XML_ParserCreateNS(nullptr, '|'), XML_ParserFree);
    if (!Parser)
        FatalAbout(AboutNone, "Out of memory reading the workbook");
    pState->Parser = Parser.get();
    return Parser;
}

// The part a relationship's Target names, from the folder of the part
// whose relationships they are.
static std::string ResolveTarget(const std::string &Folder, const std::string &Target)
{
    if (!Target.empty() && Target[0] == '/')
        return Target.substr(1);
    return Folder + Target;
}

// A relationships part: each relationship's target by its id, and the
// target of the first of a type.
struct RelsParse {
    XmlState Xml;
    std::map<std::string, std::string> TargetOfId;
    std::map<std::string, std::string> TypeOfId;
};

static void XMLCALL StartRel(void *pData, const XML_Char *pName, const XML_Char **ppAttrs)
{
    RelsParse *p = static_cast<RelsParse *>(pData);
    const char *pId = GetAttr(ppAttrs, "Id");
    const char *pTarget = GetAttr(ppAttrs, "Target");
    const char *pType = GetAttr(ppAttrs, "Type");
    if (strcmp(GetLocalName(pName), "Relationship") == 0 && pId && pTarget && pType) {
        try {
            p->TargetOfId[pId] = pTarget;
            p->TypeOfId[pId] = pType;
        } catch (...) {
            KeepFault(&p->Xml);
        }
    }
}

static bool ReadRels(Workbook *pWb, const std::string &Name, RelsParse *pRels)
{
    ParserHandle Parser = NewParser(&pRels->Xml);
    XML_SetStartElementHandler(Parser.get(), StartRel);
    return ParsePart(pWb, Name, &pRels->Xml);
}

// The id of the first relationship whose type ends in Kind ("" if none).
static std::string FindRelOfType(const RelsParse &Rels, const char *pKind)
{
    size_t KindLen = strlen(pKind);
    for (const auto &Rel : Rels.TypeOfId)
        if (Rel.second.size() >= KindLen
            && Rel.second.compare(Rel.second.size() - KindLen, KindLen, pKind) == 0)
            return Rel.first;
    return "";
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

// Decodes the escapes _xHHHH_ a workbook writes for characters that XML
// cannot hold (a control code; _x005F_ for an underscore that would
// otherwise start one).
static void DecodeEscapes(std::string *pText)
{
    size_t At = pText->find("_x");
    if (At == std::string::npos)
        return;
    std::string Out(*pText, 0, At);
    for (size_t i = At; i < pText->size();) {
        const char *p = pText->c_str() + i;
        bool IsEscape = i + 7 <= pText->size() && p[0] == '_' && p[1] == 'x' && p[6] == '_'
                        && isxdigit(uint8_t(p[2])) && isxdigit(uint8_t(p[3]))
                        && isxdigit(uint8_t(p[4])) && isxdigit(uint8_t(p[5]));
        if (!IsEscape) {
            Out.push_back(*p);
            i++;
            continue;
        }
        unsigned Code = unsigned(strtoul(std::string(p + 2, 4).c_str(), nullptr, 16));
        // As UTF-8; a NUL or a surrogate half stands for nothing a text
        // can hold.
        if (Code == 0) {
            Out.push_back('?');
        } else if (Code < 0x80) {
            Out.push_back(char(Code));
        } else if (Code < 0x800) {
            Out.push_back(char(0xC0 | Code >> 6));
            Out.push_back(char(0x80 | (Code & 0x3F)));
        } else if (Code < 0xD800 || Code > 0xDFFF) {
            Out.push_back(char(0xE0 | Code >> 12));
            Out.push_back(char(0x80 | ((Code >> 6) & 0x3F)));
            Out.push_back(char(0x80 | (Code & 0x3F)));
        } else {
            Out.push_back('?');
        }
        i += 7;
    }
    pText->swap(Out);
}

// A string item (<si>, <is>) is the text of its <t> elements, those of a
// rich text's runs one after the other; a phonetic run (<rPh>) is no part
// of it.
struct TextState {
    int PhoneticDepth = 0;
    bool InText = false;
    std::string Text;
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

// sharedStrings.xml, into Workbook::Shared.
struct SharedParse {
    XmlState Xml;
    Workbook *pWb;
    bool InItem = false;
    TextState Text;
};

static void XMLCALL StartShared(void *pData, const XML_Char *pName, const XML_Char **)
{
    SharedParse *p = static_cast<SharedParse *>(pData);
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
    const char *pLocal = GetLocalName(pName);
    if (strcmp(pLocal, "si") == 0) {
        p->InItem = false;
        try {
            DecodeEscapes(&p->Text.Text);
            p->pWb->Shared.push_back(std::move(p->Text.Text));
        } catch (...) {
            KeepFault(&p->Xml);
        }
    } else if (p->InItem) {
        EndTextElement(&p->Text, pLocal);
    }
}

static void XMLCALL AddSharedText(void *pData, const XML_Char *pChars, int Len)
{
    SharedParse *p = static_cast<SharedParse *>(pData);
    if (!p->InItem || !p->Text.InText)
        return;
    try {
        p->Text.Text.append(pChars, size_t(Len));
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
    if (ReadRels(pWb, "_rels/.rels", &Root)) {
        std::string Id = FindRelOfType(Root, "/officeDocument");
        if (!Id.empty())
            BookPath = ResolveTarget("", Root.TargetOfId[Id]);
    }
    BookParse Book;
    ParserHandle Parser = NewParser(&Book.Xml);
    XML_SetStartElementHandler(Parser.get(), StartBook);
    if (!ParsePart(pWb, BookPath, &Book.Xml))
        FatalAbout(AboutInput, "not a workbook: no part %s", BookPath.c_str());
    if (!Book.HasSheet)
        FatalAbout(AboutInput, "the workbook holds no sheet");
    pWb->Date1904 = Book.Date1904;
    size_t Slash = BookPath.rfind('/');
    std::string Folder = Slash == std::string::npos ? "" : BookPath.substr(0, Slash + 1);
    std::string RelsPath = Folder + "_rels/" + BookPath.substr(Folder.size()) + ".rels";
    RelsParse Rels;
    if (!ReadRels(pWb, RelsPath, &Rels) || !Rels.TargetOfId.count(Book.FirstSheetId))
        FatalAbout(AboutInput, "not a workbook: its first sheet has no part");
    const std::string &SheetType = Rels.TypeOfId[Book.FirstSheetId];
    if (SheetType.size() < 10 || SheetType.compare(SheetType.size() - 10, 10, "/worksheet") != 0)
        FatalAbout(AboutInput, "the workbook's first sheet is not a worksheet");
    pWb->SheetPath = ResolveTarget(Folder, Rels.TargetOfId[Book.FirstSheetId]);
    std::string SharedId = FindRelOfType(Rels, "/sharedStrings");
    if (SharedId.empty())
        return;
    SharedParse Shared;
    Shared.pWb = pWb;
    ParserHandle SharedParser = NewParser(&Shared.Xml);
    XML_SetElementHandler(SharedParser.get(), StartShared, EndShared);
    XML_SetCharacterDataHandler(SharedParser.get(), AddSharedText);
    ParsePart(pWb, ResolveTarget(Folder, Rels.TargetOfId[SharedId]), &Shared.Xml);
}

// One cell's value, by its type.
enum CellKind { CellEmpty, CellString, CellNumber, CellBool, CellError, CellNoCache };

struct Cell {
    CellKind Kind = CellEmpty;
    size_t Col = 0;
    std::string Text;        // a string's text, an error's code
    double Number = 0;       // a number; a boolean's 0 or 1
};

// The worksheet while it is read: the cell and row being read, and the
// import the rows go into.
struct SheetParse {
    XmlState Xml;
    const Workbook *pWb;
    const Gdb *pDb;
    ImportRun *pRun;
    CsvColumns Cols;
    InputFaults Faults;              // of the cells: all reported at the end
    bool HasHeading = false;
    bool InSheetData = false;
    size_t RowNum = 0;               // of the row being read, from 1
    size_t NextCol = 0;              // of a cell without its reference
    std::vector<Cell> Row;           // its cells that hold a value
    // The cell being read.
    bool InCell = false;
    bool InValue = false;
    bool InInline = false;
    bool HasValue = false;
    bool HasFormula = false;
    std::string Type;
    std::string Value;
    TextState Inline;
    Cell Current;
};

// The shortest decimal text that reads back as Number: 4711, not 4711.0.
static std::string GetShortestText(double Number)
{
    char Buf[64];
    std::to_chars_result Res = std::to_chars(Buf, Buf + sizeof Buf, Number);
    return std::string(Buf, Res.ptr);
}

// The column of a cell reference such as "AB12", from 0; Otherwise when
// it has no letters.
static size_t GetRefColumn(const char *pRef, size_t Otherwise)
{
    size_t Col = 0;
    const char *p = pRef;
    for (; *p >= 'A' && *p <= 'Z' && Col <= MaxColumns; p++)
        Col = Col * 26 + size_t(*p - 'A' + 1);
    return p == pRef ? Otherwise : Col - 1;
}

static void StartCell(SheetParse *p, const XML_Char **ppAttrs)
{
    const char *pRef = GetAttr(ppAttrs, "r");
    const char *pType = GetAttr(ppAttrs, "t");
    p->InCell = true;
    p->HasValue = p->HasFormula = p->InInline = false;
    p->Type = pType ? pType : "n";
    p->Value.clear();
    p->Inline = TextState();
    p->Current = Cell();
    p->Current.Col = pRef ? GetRefColumn(pRef, p->NextCol) : p->NextCol;
}

// The cell's value by its type; a formula's is the value it was last
// computed to.
static void EndCell(SheetParse *p)
{
    Cell *pCell = &p->Current;
    p->InCell = false;
    p->NextCol = pCell->Col + 1;
    const std::string &Type = p->Type;
    if (Type == "inlineStr") {
        pCell->Kind = CellString;
        pCell->Text = p->Inline.Text;
    } else if (!p->HasValue) {
        pCell->Kind = p->HasFormula ? CellNoCache : CellEmpty;
    } else if (Type == "s") {
        char *pEnd;
        unsigned long Index = strtoul(p->Value.c_str(), &pEnd, 10);
        if (*pEnd || p->Value.empty() || Index >= p->pWb->Shared.size()) {
            AddInputFault(&p->Faults, p->RowNum,
                          "column %zu: shared string %s: the workbook has no such string",
                          pCell->Col + 1, GetShownText(p->Value).c_str());
            return;
        }
        pCell->Kind = CellString;
        pCell->Text = p->pWb->Shared[Index];
    } else if (Type == "str" || Type == "d") {
        pCell->Kind = CellString;
        pCell->Text = p->Value;
    } else if (Type == "b") {
        pCell->Kind = CellBool;
        pCell->Number = p->Value == "1" || p->Value == "true";
    } else if (Type == "e") {
        pCell->Kind = CellError;
        pCell->Text = p->Value;
    } else {
        char *pEnd;
        pCell->Number = strtod(p->Value.c_str(), &pEnd);
        if (*pEnd || p->Value.empty() || !std::isfinite(pCell->Number)) {
            AddInputFault(&p->Faults, p->RowNum, "column %zu: number cell \"%s\" holds no number",
                          pCell->Col + 1, GetShownText(p->Value).c_str());
            return;
        }
        pCell->Kind = CellNumber;
    }
    // Shared strings were decoded as they were read.
    if (pCell->Kind == CellString && Type != "s")
        DecodeEscapes(&pCell->Text);
    if (pCell->Kind == CellEmpty || (pCell->Kind == CellString && pCell->Text.empty()))
        return;
    if (pCell->Col >= MaxColumns)
        AddInputFault(&p->Faults, p->RowNum, "column %zu: past the last column a worksheet has",
                      pCell->Col + 1);
    else
        p->Row.push_back(*pCell);
}

// A cell of the heading row as a name.
static std::string GetCellText(const Cell &C)
{
    if (C.Kind == CellNumber)
        return GetShortestText(C.Number);
    if (C.Kind == CellBool)
        return C.Number != 0 ? "TRUE" : "FALSE";
    return C.Text;
}

// The heading row names the columns as the CSV heading does; a fault in
// it is reported with those of the cells.
static void ReadHeading(SheetParse *p)
{
    if (p->RowNum != 1) {
        AddInputFault(&p->Faults, 1, "no heading row: row 1 is empty");
        FailInput(&p->Faults);
    }
    std::vector<std::string> *pNames = &p->Cols.Names;
    for (const Cell &C : p->Row) {
        if (C.Kind == CellError || C.Kind == CellNoCache)
            AddInputFault(&p->Faults, 1, "heading: column %zu: %s", C.Col + 1,
                          C.Kind == CellError ? "an error cell" : "a formula without a cached value");
        if (pNames->size() <= C.Col)
            pNames->resize(C.Col + 1);
        (*pNames)[C.Col] = C.Kind == CellError || C.Kind == CellNoCache ? "" : GetCellText(C);
    }
    p->Cols.Encoding = EncUtf8;
    MatchCsvHeading(p->pDb, 1, 0, &p->Cols, &p->Faults);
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

// One cell into its field's place.  A cell whose type is the field's own
// (a number in a date or time field, a boolean or 0 or 1 in a yes/no
// field) gives its value directly; any other is taken as its text in the
// CSV form.
static void ImportCell(SheetParse *p, const Cell &C, FieldData *pDataArray)
{
    size_t c = C.Col;
    if (c >= p->Cols.FldOfCol.size()) {
        AddInputFault(&p->Faults, p->RowNum,
                      "column %zu: more values than the heading has columns (%zu)", c + 1,
                      p->Cols.FldOfCol.size());
        return;
    }
    const std::string &Column = p->Cols.Names[c];
    int k = p->Cols.FldOfCol[c];
    // A column that feeds no field takes its text as the CSV import does.
    if (k < 0) {
        ImportCsvValue(p->pDb, &p->Cols, c, GetCellText(C), p->RowNum, pDataArray, &p->Faults);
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
    else
        ImportCsvValue(p->pDb, &p->Cols, c, GetCellText(C), p->RowNum, pDataArray, &p->Faults);
}

// A row that holds a value: the heading first, then a record each.
static void EndRow(SheetParse *p)
{
    if (p->Row.empty())
        return;
    if (!p->HasHeading) {
        ReadHeading(p);
        return;
    }
    FieldData *pDataArray = p->pRun->DataArray.data();
    for (int16_t k = 0; k < p->pDb->DataFldCnt; k++)
        DefaultData(p->pDb->DataFlds[size_t(k)], &pDataArray[k]);
    for (const Cell &C : p->Row)
        ImportCell(p, C, pDataArray);
    // A faulty row is checked as the writer would check it, and once the
    // input is found faulty nothing is written.
    InputPlace Place;
    Place.CsvLine = p->RowNum;
    Place.pCols = &p->Cols;
    Place.Utf8Opt = true;
    p->pRun->pReport->Line = p->RowNum;
    AddImportRecord(p->pDb, p->pRun, Place, &p->Faults);
    p->pRun->pReport->Line = 0;
}

static void XMLCALL StartSheet(void *pData, const XML_Char *pName, const XML_Char **ppAttrs)
{
    SheetParse *p = static_cast<SheetParse *>(pData);
    const char *pLocal = GetLocalName(pName);
    try {
        if (strcmp(pLocal, "sheetData") == 0) {
            p->InSheetData = true;
        } else if (!p->InSheetData) {
            return;
        } else if (strcmp(pLocal, "row") == 0) {
            // A row without a number, or with one that is none (0, no
            // digits), is the row after the last: every row's faults name
            // a row from 1.
            const char *pRow = GetAttr(ppAttrs, "r");
            size_t Num = pRow ? strtoul(pRow, nullptr, 10) : 0;
            p->RowNum = Num ? Num : p->RowNum + 1;
            p->NextCol = 0;
            p->Row.clear();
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

static void XMLCALL AddSheetText(void *pData, const XML_Char *pChars, int Len)
{
    SheetParse *p = static_cast<SheetParse *>(pData);
    try {
        if (p->InValue)
            p->Value.append(pChars, size_t(Len));
        else if (p->InInline && p->Inline.InText)
            p->Inline.Text.append(pChars, size_t(Len));
    } catch (...) {
        KeepFault(&p->Xml);
    }
}

void ImportXlsx(Gdb *pDb, FILE *pIn, NewDbFile *pNew, bool ReplaceOpt, MsgReport *pReport)
{
    std::unique_ptr<FILE, int (*)(FILE *)> Copy(nullptr, fclose);
    Workbook Wb;
    std::unique_ptr<Workbook, void (*)(Workbook *)> Open(&Wb, CloseWorkbook);
    OpenWorkbook(GetSeekableInput(pIn, &Copy), &Wb);
    ReadBookParts(&Wb);
    ImportRun Run;
    StartImport(pDb, pNew, ReplaceOpt, pReport, &Run);
    SheetParse Sheet;
    Sheet.pWb = &Wb;
    Sheet.pDb = pDb;
    Sheet.pRun = &Run;
    ParserHandle Parser = NewParser(&Sheet.Xml);
    XML_SetElementHandler(Parser.get(), StartSheet, EndSheet);
    XML_SetCharacterDataHandler(Parser.get(), AddSheetText);
    if (!ParsePart(&Wb, Wb.SheetPath, &Sheet.Xml))
        FatalAbout(AboutInput, "not a workbook: no part %s", Wb.SheetPath.c_str());
    // Without its heading row a worksheet names no column, and with
    // --replace an empty one would silently leave no records.
    if (!Sheet.HasHeading)
        FatalAbout(AboutInput, "no heading row: the worksheet is empty");
    if (Sheet.Faults.Cnt)
        FailInput(&Sheet.Faults);
    FinishImport(&Run);
}
