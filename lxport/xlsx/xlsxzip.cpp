// xlsxzip.cpp -- a workbook's archive and its XML parts, read in bounded
// pieces: nothing is extracted to disk, and what the XML parser may hold
// is bounded however the parts are made.
#include "xlsx/xlsxzip.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gdb/fatal.h"
#include "text/shown.h"
#include "xlsx/xlsxtemp.h"
#include "xlsx/zipstream.h"

static const size_t ReadPieceSize = 1 << 16;
// A workbook has a few dozen parts, with names of a few dozen bytes; one
// of a thousand sheets and their pictures some thousands.
static const uint64_t MaxParts = 10000;
static const size_t MaxNameBytes = 1 << 20;
// A workbook's parts nest their elements a dozen deep.
static const int MaxDepth = 64;
// What every XML parser together may hold: its buffer, which keeps a tag
// or a comment whole until it ends (and scans it again as each piece
// comes), and its tables of names.  A workbook's tags take a few hundred
// bytes.
static const size_t MaxParserMemory = 8u << 20;

[[noreturn]] static void RefuseWorkbookSize()
{
    FatalAbout(AboutInput, "the workbook is larger than %u MB: refused",
               unsigned(MaxWorkbookSize >> 20));
}

// A zip is read from its end, so an input that cannot seek (a pipe) is
// copied into an unnamed file in the temporary folder first, up to the
// largest workbook read.
static FILE *GetSeekableInput(FILE *pIn, WorkbookZip *pZip)
{
    if (fseeko(pIn, 0, SEEK_END) == 0) {
        off_t Size = ftello(pIn);
        if (Size < 0 || fseeko(pIn, 0, SEEK_SET) != 0)
            FatalSys(AboutInput, errno, "Error reading import file");
        if (uint64_t(Size) > MaxWorkbookSize)
            RefuseWorkbookSize();
        return pIn;
    }
    const char *pFolder = GetTempFolder();
    pZip->pCopy = OpenScratchFile();
    std::vector<char> Buf(ReadPieceSize);
    uint64_t Total = 0;
    size_t Got;
    while ((Got = fread(Buf.data(), 1, Buf.size(), pIn)) > 0) {
        Total += Got;
        if (Total > MaxWorkbookSize)
            RefuseWorkbookSize();
        if (fwrite(Buf.data(), 1, Got, pZip->pCopy) != Got)
            FatalSys(AboutNone, errno, "copying the workbook into %s", pFolder);
    }
    if (ferror(pIn))
        FatalSys(AboutInput, errno, "Error reading import file");
    if (fflush(pZip->pCopy) != 0)
        FatalSys(AboutNone, errno, "copying the workbook into %s", pFolder);
    return pZip->pCopy;
}

// True when the archive f, of Size bytes, ends with its end record whole:
// its 22 bytes and the comment its length names.  minizip takes an end
// record cut short (a file that lost its last bytes) as if the missing
// bytes were zeros.
static bool HasWholeEndRecord(FILE *f, uint64_t Size)
{
    const size_t RecordSize = 22, CommentLenOff = 20;
    size_t TailCnt = size_t(std::min<uint64_t>(Size, RecordSize + 0xFFFF));
    std::vector<unsigned char> Tail(TailCnt);
    if (fseeko(f, off_t(Size - TailCnt), SEEK_SET) != 0
        || fread(Tail.data(), 1, TailCnt, f) != TailCnt || fseeko(f, 0, SEEK_SET) != 0)
        FatalSys(AboutInput, errno, "Error reading import file");
    for (size_t At = TailCnt >= RecordSize ? TailCnt - RecordSize + 1 : 0; At-- > 0;) {
        const unsigned char *p = Tail.data() + At;
        if (p[0] != 'P' || p[1] != 'K' || p[2] != 5 || p[3] != 6)
            continue;
        size_t CommentLen = size_t(p[CommentLenOff]) | size_t(p[CommentLenOff + 1]) << 8;
        if (CommentLen <= TailCnt - At - RecordSize)
            return true;
    }
    return false;
}

// A part's name as lookups compare it: parts are named without regard
// to the case of ASCII letters.
static std::string GetNameKey(const std::string &Name)
{
    std::string Key = Name;
    for (char &c : Key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return Key;
}

// The archive's directory, read once: every part's name and place.  Two
// parts of one name would let two readers of the workbook take two
// different parts for it, so they are refused.
static void ReadDirectory(unzFile Zip, PartPlaces *pPlaces)
{
    unz_global_info64 Global;
    if (unzGetGlobalInfo64(Zip, &Global) != UNZ_OK)
        FatalAbout(AboutInput, "not a workbook: not a zip archive, or a damaged one");
    if (Global.number_entry > MaxParts)
        FatalAbout(AboutInput, "the archive holds %zu parts, more than a workbook has: refused",
                   size_t(Global.number_entry));
    size_t NameBytes = 0;
    std::vector<char> Name;
    for (int At = unzGoToFirstFile(Zip); At != UNZ_END_OF_LIST_OF_FILE; At = unzGoToNextFile(Zip)) {
        unz_file_info64 Info;
        unz64_file_pos Place;
        if (At != UNZ_OK
            || unzGetCurrentFileInfo64(Zip, &Info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            FatalAbout(AboutInput, "not a workbook: not a zip archive, or a damaged one");
        NameBytes += Info.size_filename;
        if (NameBytes > MaxNameBytes)
            FatalAbout(AboutInput, "the archive's parts have names of more than %zu bytes in all, "
                       "more than a workbook's: refused", MaxNameBytes);
        Name.resize(Info.size_filename + 1);
        if (unzGetCurrentFileInfo64(Zip, nullptr, Name.data(), uLong(Name.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK
            || unzGetFilePos64(Zip, &Place) != UNZ_OK)
            FatalAbout(AboutInput, "not a workbook: not a zip archive, or a damaged one");
        std::string Key = GetNameKey(std::string(Name.data(), Info.size_filename));
        if (!pPlaces->emplace(Key, Place).second)
            FatalAbout(AboutInput, "the archive holds two parts named %s: refused",
                       GetShownText(std::string(Name.data(), Info.size_filename)).c_str());
    }
}

void OpenWorkbookZip(FILE *pIn, WorkbookZip *pZip)
{
    zlib_filefunc64_def Funcs;
    FILE *f = GetSeekableInput(pIn, pZip);
    if (fseeko(f, 0, SEEK_END) != 0)
        FatalSys(AboutInput, errno, "Error reading import file");
    off_t Size = ftello(f);
    if (Size < 0)
        FatalSys(AboutInput, errno, "Error reading import file");
    SetZipStream(&Funcs, f);
    if (HasWholeEndRecord(f, uint64_t(Size)))
        pZip->Zip = unzOpen2_64("workbook", &Funcs);
    if (!pZip->Zip)
        FatalAbout(AboutInput, "not a workbook: not a zip archive, or a damaged one");
    ReadDirectory(pZip->Zip, &pZip->Places);
}

void CloseWorkbookZip(WorkbookZip *pZip)
{
    if (pZip->Zip)
        unzClose(pZip->Zip);
    pZip->Zip = nullptr;
    if (pZip->pCopy)
        fclose(pZip->pCopy);
    pZip->pCopy = nullptr;
}

void KeepFault(XmlState *pState)
{
    if (!pState->Fault)
        pState->Fault = std::current_exception();
    XML_StopParser(pState->Parser, XML_FALSE);
}

bool EnterElement(XmlState *pState)
{
    if (++pState->Depth <= MaxDepth)
        return true;
    try {
        FatalAbout(AboutInput, "%s: elements nested more than %d deep: refused",
                   pState->Part.c_str(), MaxDepth);
    } catch (...) {
        KeepFault(pState);
    }
    return false;
}

void LeaveElement(XmlState *pState)
{
    pState->Depth--;
}

const char *GetLocalName(const XML_Char *pName)
{
    const char *pBar = strrchr(pName, '|');
    return pBar ? pBar + 1 : pName;
}

const char *GetAttr(const XML_Char **ppAttrs, const char *pLocal)
{
    for (size_t i = 0; ppAttrs[i]; i += 2)
        if (strcmp(GetLocalName(ppAttrs[i]), pLocal) == 0)
            return ppAttrs[i + 1];
    return nullptr;
}

// expat's memory, drawn by every parser from one store of MaxParserMemory
// bytes (its callbacks have no parser to count for).  Each block carries
// its size in front, so that a change of size and a release know what
// they give back; a request past the store fails, which expat reports as
// a parse error, and Overdrawn says why.
static size_t ParserMemory = 0;
static bool Overdrawn = false;

union BlockHead {
    size_t Size;
    std::max_align_t Align;
};

static bool CanDraw(size_t More)
{
    if (More <= MaxParserMemory - ParserMemory)
        return true;
    Overdrawn = true;
    return false;
}

static void *DrawParserMemory(size_t Size)
{
    if (!CanDraw(Size))
        return nullptr;
    BlockHead *pHead = static_cast<BlockHead *>(malloc(sizeof(BlockHead) + Size));
    if (!pHead)
        return nullptr;
    pHead->Size = Size;
    ParserMemory += Size;
    return pHead + 1;
}

static void *RedrawParserMemory(void *pBlock, size_t Size)
{
    if (!pBlock)
        return DrawParserMemory(Size);
    BlockHead *pHead = static_cast<BlockHead *>(pBlock) - 1;
    size_t OldSize = pHead->Size;
    if (Size > OldSize && !CanDraw(Size - OldSize))
        return nullptr;
    BlockHead *pNew = static_cast<BlockHead *>(realloc(pHead, sizeof(BlockHead) + Size));
    if (!pNew)
        return nullptr;
    pNew->Size = Size;
    ParserMemory = ParserMemory - OldSize + Size;
    return pNew + 1;
}

static void ReturnParserMemory(void *pBlock)
{
    if (!pBlock)
        return;
    BlockHead *pHead = static_cast<BlockHead *>(pBlock) - 1;
    ParserMemory -= pHead->Size;
    free(pHead);
}

static const XML_Memory_Handling_Suite ParserStore = {DrawParserMemory, RedrawParserMemory,
                                                      ReturnParserMemory};

ParserHandle NewParser(XmlState *pState)
{
    ParserHandle Parser(XML_ParserCreate_MM(nullptr, &ParserStore, "|"), XML_ParserFree);
    if (!Parser)
        FatalAbout(AboutNone, "Out of memory reading the workbook");
    pState->Parser = Parser.get();
    return Parser;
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

// The name of a way of packing a zip part, other than storing (0) and
// deflating (8), the two that workbooks use and minizip unpacks.
static const char *GetMethodName(uLong Method)
{
    switch (Method) {
    case 1: return "shrinking";
    case 6: return "imploding";
    case 9: return "Deflate64";
    case 12: return "bzip2";
    case 14: return "LZMA";
    case 93: return "Zstandard";
    case 95: return "xz";
    case 98: return "PPMd";
    case 99: return "AES encryption";
    default: return "an unknown method";
    }
}

// Makes the part Name the archive's current one, ready to unpack; false
// when there is no such part.
static bool OpenPart(WorkbookZip *pZip, const std::string &Name, const std::string &Shown)
{
    auto At = pZip->Places.find(GetNameKey(Name));
    if (At == pZip->Places.end())
        return false;
    unz_file_info64 Info;
    if (unzGoToFilePos64(pZip->Zip, &At->second) != UNZ_OK
        || unzGetCurrentFileInfo64(pZip->Zip, &Info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        FatalAbout(AboutInput, "not a workbook: its part %s cannot be read", Shown.c_str());
    if (Info.flag & 1)
        FatalAbout(AboutInput, "%s is encrypted: refused", Shown.c_str());
    if (Info.compression_method != 0 && Info.compression_method != Z_DEFLATED)
        FatalAbout(AboutInput, "%s is packed by %s (zip method %zu), which lxport does not "
                   "unpack: refused", Shown.c_str(), GetMethodName(Info.compression_method),
                   size_t(Info.compression_method));
    if (Info.uncompressed_size > MaxWorkbookSize)
        FatalAbout(AboutInput, "%s unpacks to more than %u MB: refused", Shown.c_str(),
                   unsigned(MaxWorkbookSize >> 20));
    if (unzOpenCurrentFile(pZip->Zip) != UNZ_OK)
        FatalAbout(AboutInput, "not a workbook: its part %s cannot be read", Shown.c_str());
    return true;
}

// The parse error of the part's parser as a fatal message.
[[noreturn]] static void FailParse(XmlState *pState)
{
    if (pState->Fault)
        std::rethrow_exception(pState->Fault);
    XML_Error Err = XML_GetErrorCode(pState->Parser);
    if (Err == XML_ERROR_NO_MEMORY && Overdrawn)
        FatalAbout(AboutInput, "%s: a tag, a comment or nesting larger than %u MB of XML: refused",
                   pState->Part.c_str(), unsigned(MaxParserMemory >> 20));
    if (Err == XML_ERROR_NO_MEMORY)
        FatalAbout(AboutNone, "Out of memory reading the workbook");
    FatalAbout(AboutInput, "%s: not well-formed XML at line %zu: %s", pState->Part.c_str(),
               size_t(XML_GetCurrentLineNumber(pState->Parser)), XML_ErrorString(Err));
}

bool ParsePart(WorkbookZip *pZip, const std::string &Name, XmlState *pState)
{
    pState->Part = GetShownText(Name);
    pState->Depth = 0;
    Overdrawn = false;
    if (!OpenPart(pZip, Name, pState->Part))
        return false;
    unz_file_info64 Info;
    unzGetCurrentFileInfo64(pZip->Zip, &Info, nullptr, 0, nullptr, 0, nullptr, 0);
    pState->Size = Info.uncompressed_size;
    XML_SetStartDoctypeDeclHandler(pState->Parser, RefuseDoctype);
    XML_SetUserData(pState->Parser, pState);
    std::vector<char> Buf(ReadPieceSize);
    uint64_t Total = 0;
    for (;;) {
        int Got = unzReadCurrentFile(pZip->Zip, Buf.data(), unsigned(Buf.size()));
        if (Got < 0)
            FatalAbout(AboutInput, "not a workbook: its part %s is damaged", pState->Part.c_str());
        Total += unsigned(Got);
        // The size in the archive's directory may lie; minizip stops at
        // it, and the part's checksum then fails.
        if (Total > Info.uncompressed_size)
            FatalAbout(AboutInput, "%s unpacks to more than its archive says: refused",
                       pState->Part.c_str());
        if (Got == 0 && unzCloseCurrentFile(pZip->Zip) != UNZ_OK)
            FatalAbout(AboutInput, "not a workbook: its part %s is damaged", pState->Part.c_str());
        if (XML_Parse(pState->Parser, Buf.data(), Got, Got == 0) == XML_STATUS_ERROR)
            FailParse(pState);
        if (Got == 0)
            return true;
    }
}

// A record's texts and its note each take less than 64 KB in code page
// 850, three bytes of UTF-8 at most for each; its records lie within
// 16 MB, so no sheet of one holds more than 64 MB of text.
static const size_t MaxRecordText = size_t(6) << 16;
static const size_t MaxSheetText = size_t(64) << 20;

bool CountRecordText(SheetTextCount *pCount, InputFaults *pFaults, size_t RowNum,
                     const char *pSheet, const std::string &Column, size_t Len)
{
    if (Len > MaxRecordText) {
        AddInputFault(pFaults, RowNum, "%s: a text of %zu bytes, more than a record holds",
                      Column.c_str(), Len);
        return false;
    }
    if (pCount->Total + Len > MaxSheetText)
        FatalLine(RowNum, "the %s's texts take more than %zu MB, more than a database holds: refused",
                  pSheet, MaxSheetText >> 20);
    pCount->Total += Len;
    pCount->Row += Len;
    if (pCount->Row <= MaxRecordText)
        return true;
    AddInputFault(pFaults, RowNum, "new record too long");
    return false;
}
