// format.h -- the database file format: record layouts as named offsets,
// record and field types, and the little-endian byte helpers.  Every
// other part of lxport builds on this header; it includes nothing of
// lxport's own.
#ifndef FORMAT_H
#define FORMAT_H

#include <cstddef>
#include <cstdint>

// Multi-byte fields of a database file are little-endian and unaligned.
// Each byte is widened before it is shifted.
inline uint16_t GetLeWord(const uint8_t *p)
{
    return static_cast<uint16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8);
}

inline int16_t GetLeShort(const uint8_t *p)
{
    return static_cast<int16_t>(GetLeWord(p));
}

inline uint32_t GetLe24(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

inline int32_t GetLeLong(const uint8_t *p)
{
    return static_cast<int32_t>(GetLe24(p) | uint32_t(p[3]) << 24);
}

inline void PutLeWord(uint8_t *p, uint16_t w)
{
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
}

inline void PutLe24(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}

inline void PutLeLong(uint8_t *p, int32_t l)
{
    uint32_t v = static_cast<uint32_t>(l);
    PutLe24(p, v);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The first 4 bytes of every database file: "hcD" and its zero.
extern const uint8_t FileId[4];
constexpr size_t FileIdSize = 4;

// Record header, the first bytes of every record.
constexpr size_t RecTypeOff = 0;
constexpr size_t RecStatusOff = 1;
constexpr size_t RecLengthOff = 2;     // whole record, header included
constexpr size_t RecNumberOff = 4;     // number within its type, from 0
constexpr size_t RecHdrSize = 6;
static_assert(RecNumberOff + 2 == RecHdrSize, "record header layout");

// Database header record, always at file offset 4.
constexpr size_t HdrReleaseVerOff = 6;
constexpr size_t HdrFileTypeOff = 8;
constexpr size_t HdrFileStatusOff = 9;
constexpr size_t HdrCurrentViewptOff = 10;
constexpr size_t HdrNumRecordsOff = 12;
constexpr size_t HdrLookupSeekOff = 14;
constexpr size_t HdrLastReconcileOff = 18;
constexpr size_t HdrViewptHashOff = 23;
constexpr size_t DbHeaderSize = 25;
static_assert(HdrViewptHashOff + 2 == DbHeaderSize, "database header layout");
constexpr long FirstRecordSeek = FileIdSize + DbHeaderSize;

// Lookup entry, 8 bytes each after the lookup table's record header.
constexpr size_t LuSizeOff = 0;
constexpr size_t LuFiltersOff = 2;
constexpr size_t LuFlagsOff = 4;
constexpr size_t LuOffsetOff = 5;      // 24 bits
constexpr size_t LookupEntrySize = 8;
static_assert(LuOffsetOff + 3 == LookupEntrySize, "lookup entry layout");
constexpr uint8_t LuStatusOne = 0x80;  // Flags: the record's Status is 1

// A 16-bit Length can describe a table of 8 191 entries, and 24-bit
// offsets reach records that start below 16 MB.
constexpr int MaxLookupEntries = 8191;
constexpr uint32_t MaxRecordSeek = 1u << 24;
constexpr size_t TfCnt = 32;
constexpr size_t TfSize = TfCnt * 2;

// Record types that mean something here.
enum {
    HeaderRec = 0,
    PasswordRec = 1,
    CategoryRec = 5,
    FieldDefRec = 6,
    NoteRec = 9,
    DataRec = 11,
    LookupRec = 31
};

// Field-definition record: a fixed part of 13 bytes, then a name of up to
// 20 bytes.  The palmtop writes a definition as long as its name needs;
// the slot it is decoded into holds 33 bytes.
constexpr size_t FldTypeOff = 6;
constexpr size_t FldIdOff = 7;
constexpr size_t FldDataOffsetOff = 8;
constexpr size_t FldFlagsOff = 10;
constexpr size_t FldReservedOff = 11;
constexpr size_t FldNameOff = 13;
constexpr size_t FldNameSize = 20;
constexpr size_t FieldDefSize = 33;
static_assert(FldNameOff + FldNameSize == FieldDefSize, "field definition layout");

enum {
    FtByteBool = 0, FtWordBool = 1, FtString = 2, FtPhone = 3, FtNumber = 4,
    FtCurrency = 5, FtCategory = 6, FtTime = 7, FtDate = 8, FtRadio = 9,
    FtNote = 10, FtGroup = 11, FtStatic = 12, FtMultiline = 13, FtList = 14,
    FtCombo = 15, FtUser = 16
};
constexpr int FldTypeCnt = 17;

enum {
    FlagNoData = 0x80,
    FlagReserved = 0x40,
    FlagRelative = 0x20,
    FlagNullTitle = 0x10,
    FlagFirstRadio = 0x08    // in memory only: first radio field of its position
};

constexpr int MaxFixedOffset = 199;

// The stored forms of "no value", in a data record's fixed area and in
// an appointment book's records.
constexpr uint16_t NoTimeWord = 0x8000;    // what the import writes for no time
constexpr uint16_t MinutesPerDay = 1440;   // a time word of this or above: no time
constexpr uint16_t NoRecordWord = 0xFFFF;  // a record number (a note's, a link's): none
constexpr uint8_t NoDateByte = 0xFF;       // a date's year byte: no date

// A field definition, decoded from its 33 bytes.
struct FieldDef {
    uint8_t Type;            // record header
    uint8_t Status;
    uint16_t Length;
    int16_t Number;
    int8_t FieldType;
    uint8_t FieldID;
    int16_t DataOffset;      // position in a data record's fixed area
    uint8_t Flags;
    int16_t Reserved;        // mask, radio value or category record number
    char Name[FldNameSize];  // zero-terminated unless all 20 bytes are used
};

// The types whose value is a text reached through the fixed area.
inline bool IsTextType(int FieldType)
{
    switch (FieldType) {
    case FtString: case FtPhone: case FtNumber: case FtCurrency:
    case FtCategory: case FtMultiline: case FtCombo: case FtUser:
        return true;
    default:
        return false;
    }
}

#endif
