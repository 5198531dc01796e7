// schema.h -- field definitions, the choice of data fields, the layout of
// a data record, and the structure report.
#ifndef SCHEMA_H
#define SCHEMA_H

#include <cstddef>
#include <cstdint>

struct Gdb;

// Field-definition record: the first 33 bytes are all that is used.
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

extern const char *const FldTypes[FldTypeCnt];

FieldDef DecodeFieldDef(const uint8_t *p);
bool IsTextType(int FieldType);
void GetFields(Gdb *pDb);
void ShowFieldDefs(const Gdb *pDb);

#endif
