// catmerge.cpp -- the names an imported category text uses join the
// database's category list, compared without regard to case.
#include <cstring>

#include "gdb/fatal.h"
#include "import/importsteps.h"
#include "text/cp850.h"
#include "values/sheetvalue.h"

static const size_t MaxCatField = 128;   // longer category texts are not merged
static const size_t MaxCatList = 256;    // the list never grows beyond this
static const size_t MaxRecLength = 0xFFFF;

// The list text of a category record: up to its zero byte, or up to the
// record's end when the zero is missing.
static size_t GetCatListLen(const std::vector<uint8_t> &Rec)
{
    const uint8_t *pText = Rec.data() + RecHdrSize;
    const void *pZero = memchr(pText, 0, Rec.size() - RecHdrSize);
    return pZero ? size_t(static_cast<const uint8_t *>(pZero) - pText) : Rec.size() - RecHdrSize;
}

// How many bytes the record grows by when Name is appended to a list of
// ListLen characters: the name, a semicolon unless the list is empty, and
// the zero byte when the record had none.
static size_t GetCatGrowth(const std::vector<uint8_t> &Rec, size_t ListLen,
                           const std::string &Name)
{
    bool HasZero = RecHdrSize + ListLen < Rec.size();
    return Name.size() + (ListLen ? 1 : 0) + (HasZero ? 0 : 1);
}

// Appends Name to the list, which then ends with a zero byte within the
// record; Length grows with the block.
static void AppendCategory(std::vector<uint8_t> *pCatRec, size_t ListLen, const std::string &Name)
{
    size_t NewLength = pCatRec->size() + GetCatGrowth(*pCatRec, ListLen, Name);
    AllocOrFatal("Out of memory adding category", [&] { pCatRec->resize(NewLength, 0); });
    uint8_t *p = pCatRec->data() + RecHdrSize + ListLen;
    if (ListLen)
        *p++ = ';';
    memcpy(p, Name.data(), Name.size());
    p[Name.size()] = 0;
    PutLeWord(pCatRec->data() + RecLengthOff, static_cast<uint16_t>(NewLength));
}

// True when Name is one of the list's names, byte for byte: it is then
// listed in any case too, and the list need not be lower-cased.
static bool IsListedAsIs(const std::vector<uint8_t> &Rec, size_t ListLen, const std::string &Name)
{
    const char *pList = reinterpret_cast<const char *>(Rec.data() + RecHdrSize);
    for (size_t Start = 0; Start <= ListLen;) {
        const void *pSemi = memchr(pList + Start, ';', ListLen - Start);
        size_t End = pSemi ? size_t(static_cast<const char *>(pSemi) - pList) : ListLen;
        if (End - Start == Name.size() && memcmp(pList + Start, Name.data(), Name.size()) == 0)
            return true;
        Start = End + 1;
    }
    return false;
}

void CheckCategories(const FieldData *pFieldData, std::vector<uint8_t> *pCatRec,
                     const MsgReport *pReport)
{
    // Without a category record there is no list to extend.
    if (pCatRec->empty())
        return;
    const std::string &CatFld = pFieldData->Str;
    if (CatFld.size() > MaxCatField) {
        Warn(pReport, AboutInput, "category too long: %s ignored", GetShownBytes(CatFld).c_str());
        return;
    }
    size_t ListLen = GetCatListLen(*pCatRec);
    // CatRec is the list between semicolons, lower-cased: a name is listed
    // when it stands here whole between two of them.  It is made when a
    // name is first not listed as it is.
    std::string CatRec;
    size_t Start = 0;
    while (Start <= CatFld.size()) {
        size_t End = CatFld.find(';', Start);
        if (End == std::string::npos)
            End = CatFld.size();
        std::string Name = CatFld.substr(Start, End - Start);
        Start = End + 1;
        if (Name.empty() || IsListedAsIs(*pCatRec, ListLen, Name))
            continue;
        if (CatRec.empty()) {
            const char *pList = reinterpret_cast<const char *>(pCatRec->data() + RecHdrSize);
            CatRec = GetLowerAscii(";" + std::string(pList, ListLen) + ";");
        }
        std::string OneCat = GetLowerAscii(";" + Name + ";");
        if (CatRec.find(OneCat) != std::string::npos)
            continue;
        if (ListLen + Name.size() + 1 > MaxCatList
            || pCatRec->size() + GetCatGrowth(*pCatRec, ListLen, Name) > MaxRecLength) {
            Warn(pReport, AboutInput, "too many new categories, %s ignored",
                 GetShownBytes(Name).c_str());
            continue;
        }
        AppendCategory(pCatRec, ListLen, Name);
        ListLen += Name.size() + (ListLen ? 1 : 0);
        CatRec.append(OneCat, 1, std::string::npos);
    }
}
