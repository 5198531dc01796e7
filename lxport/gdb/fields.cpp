// fields.cpp -- loading the field definitions, choosing the data fields
// and fixing where a data record's texts begin.
#include <algorithm>
#include <cstring>

#include "gdb/fatal.h"
#include "gdb/gdb.h"

const char *const FldTypes[FldTypeCnt] = {
    "bytebool ", "wordbool ", "string   ", "phone    ", "number   ",
    "currency ", "category ", "time     ", "date     ", "radio    ",
    "note     ", "group    ", "static   ", "multiline", "list     ",
    "combo    ", "user     "
};

static FieldDef DecodeFieldDef(const uint8_t *p)
{
    FieldDef Fld;
    Fld.Type = p[RecTypeOff];
    Fld.Status = p[RecStatusOff];
    Fld.Length = GetLeWord(p + RecLengthOff);
    Fld.Number = GetLeShort(p + RecNumberOff);
    Fld.FieldType = static_cast<int8_t>(p[FldTypeOff]);
    Fld.FieldID = p[FldIdOff];
    Fld.DataOffset = GetLeShort(p + FldDataOffsetOff);
    Fld.Flags = p[FldFlagsOff];
    Fld.Reserved = GetLeShort(p + FldReservedOff);
    memcpy(Fld.Name, p + FldNameOff, FldNameSize);
    return Fld;
}

std::string GetFieldName(const FieldDef *pFld)
{
    size_t n = 0;
    while (n < FldNameSize && pFld->Name[n])
        n++;
    return std::string(pFld->Name, n);
}

// The bytes a non-Relative field takes in the fixed area.
static int FieldWidth(int FieldType)
{
    switch (FieldType) {
    case FtByteBool:
        return 1;
    case FtDate:
        return 3;
    case FtWordBool: case FtTime: case FtRadio: case FtNote:
        return 2;
    default:
        return 0;
    }
}

int GetSlotWidth(const FieldDef *pFld)
{
    return (pFld->Flags & FlagRelative) ? 2 : FieldWidth(pFld->FieldType);
}

// A definition as long as its name needs, padded with zero bytes to the
// 33 bytes it is decoded from; one too short for the fixed part is refused.
static std::vector<uint8_t> GetFieldDefSlot(const std::vector<uint8_t> &Rec)
{
    if (Rec.size() < FldNameOff)
        Fatal("Bad record length %u", unsigned(Rec.size()));
    std::vector<uint8_t> Slot(FieldDefSize, 0);
    memcpy(Slot.data(), Rec.data(), std::min(Rec.size(), FieldDefSize));
    return Slot;
}

// A definition unscrambled from a database with a password is taken for
// one only when it reads as one: a type below 32 (a book's definitions
// hold types past the 17 known) and a name of characters from the blank
// up, ended by its zero within the record or filling its 20 bytes.
// Wrong constants, or another scheme, would give random bytes, which
// hardly ever read so.
static void CheckUnscrambledDef(const std::vector<uint8_t> &Rec)
{
    bool Valid = Rec[FldTypeOff] < 32;
    size_t End = std::min(Rec.size(), FieldDefSize);
    size_t i = FldNameOff;
    for (; Valid && i < End && Rec[i] != 0; i++)
        Valid = Rec[i] >= 0x20;
    if (Valid && (i < End || i - FldNameOff == FldNameSize))
        return;
    Fatal("field definition %d does not unscramble into one: the file is damaged, or protected by "
          "a scheme that lxport does not know",
          GetLeShort(Rec.data() + RecNumberOff));
}

static bool IsLiveEntry(const LookupEntry &Entry)
{
    return Entry.Size != 0 && !(Entry.Flags & LuStatusOne);
}

// Slot i holds the i-th live definition in number order: entries of
// deleted definitions and numbers without a record are passed over.
void GetFields(Gdb *pDb, bool FixedTextOpt)
{
    int16_t OffsetUsed[MaxFixedOffset + 1] = {};
    int DefCnt = TypeEntryCnt(pDb, FieldDefRec);
    std::vector<int16_t> Numbers;
    for (int n = 0; n < DefCnt; n++)
        if (IsLiveEntry(GetLookupEntry(pDb, TypeEntryIndex(pDb, FieldDefRec, int16_t(n)))))
            Numbers.push_back(static_cast<int16_t>(n));
    if (Numbers.empty())
        Fatal("No field definitions found");
    pDb->FldCnt = static_cast<int16_t>(Numbers.size());
    AllocOrFatal("Out of memory for fielddef table", [&] { pDb->Fld.resize(Numbers.size()); });
    AllocOrFatal("Out of memory for data field table",
                 [&] { pDb->DataFlds.reserve(Numbers.size()); });
    pDb->DataFlds.clear();
    pDb->DataFldCnt = 0;
    pDb->FixedSize = 1;
    std::vector<uint8_t> Rec;
    for (size_t i = 0; i < Numbers.size(); i++) {
        GetRecord(pDb, &Rec, FieldDefRec, Numbers[i]);
        FieldDef *pFld = &pDb->Fld[i];
        std::vector<uint8_t> Slot = GetFieldDefSlot(Rec);
        if (pDb->Key.On)
            CheckUnscrambledDef(Rec);
        *pFld = DecodeFieldDef(Slot.data());
        LookupEntry Own = GetLookupEntry(pDb, TypeEntryIndex(pDb, FieldDefRec, pFld->Number));
        if (pFld->Status == 1 || (Own.Flags & LuStatusOne))
            continue;
        pFld->Flags &= static_cast<uint8_t>(~FlagFirstRadio);
        if (pFld->Flags & FlagNoData)
            continue;
        if (pFld->DataOffset < 0 || pFld->DataOffset > MaxFixedOffset)
            Fatal("too many fixed fields");
        if (pFld->FieldType == FtRadio) {
            if (OffsetUsed[pFld->DataOffset])
                continue;
            pFld->Flags |= FlagFirstRadio;
            OffsetUsed[pFld->DataOffset] = 1;
        }
        pDb->DataFlds.push_back(pFld);
        pDb->DataFldCnt++;
        if (!(pFld->Flags & FlagRelative) && IsTextType(pFld->FieldType) && !FixedTextOpt)
            Fatal("fixed string field");
        pDb->FixedSize = static_cast<int16_t>(pDb->FixedSize + GetSlotWidth(pFld));
    }
}
