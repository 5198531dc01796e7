// gdbfile.h -- the database file format, and reading a database through
// its lookup table (building the table by a scan when the file has none).
#ifndef GDBFILE_H
#define GDBFILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "schema.h"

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

struct LookupEntry {
    uint16_t Size;       // the record's Length; 0: no such record
    uint16_t Filters;
    uint8_t Flags;
    uint32_t Offset;     // file offset of the record's header
};

// The open database.
struct Gdb {
    FILE *f = nullptr;
    uint8_t Hdr[DbHeaderSize] = {};
    std::vector<uint8_t> LuTab;         // lookup table record: header, entries
    int16_t Tf[TfCnt] = {};             // index of each type's first entry
    std::vector<FieldDef> Fld;          // FldCnt field-definition slots
    std::vector<const FieldDef *> DataFlds;  // the data fields, column order
    int16_t FldCnt = 0;
    int16_t DataFldCnt = 0;
    int16_t FixedSize = 0;              // where a data record's texts begin
};

// The entries gathered for one record type while a table is built.
struct TypeIndex {
    int32_t MaxRecs = 0;                // entries the storage holds
    int32_t TrueSize = 0;               // highest number met, plus 1
    std::vector<uint8_t> Lookup;        // MaxRecs entries of 8 bytes
};

Gdb *OpenGdb(const char *Name);
void CloseGdb(Gdb *pDb);
void CheckSignature(Gdb *pDb);
void GetDbHeader(Gdb *pDb);
void GetIndex(Gdb *pDb);
void GenIndex(Gdb *pDb);

// Returns 1 when 6 header bytes were read, 0 at the end of the file.
int ReadRecHdr(Gdb *pDb, uint8_t *pHdr);
// Reads Size bytes from the current position into *pRec, or, with Size 0,
// the next record whole.  Returns false only for Size 0 at the end of the
// file.
bool ReadRec(Gdb *pDb, std::vector<uint8_t> *pRec, uint16_t Size);
void Expect(const uint8_t *pRec, int16_t Type);
void Seek2Record(Gdb *pDb, int16_t RecType, int16_t Nbr, uint16_t *pSize);
// Reads record Nbr of RecType whole; false when no record has that number.
bool GetRecord(Gdb *pDb, std::vector<uint8_t> *pRec, int16_t RecType, int16_t Nbr);

// Entry Index of the lookup table; an index past its end reads as an
// entry of Size 0.
LookupEntry GetLookupEntry(const Gdb *pDb, uint16_t Index);
uint16_t TypeEntryIndex(const Gdb *pDb, int16_t RecType, int16_t Nbr);
void ShowCategories(Gdb *pDb);

void AddToIndex(const uint8_t *pHdr, uint32_t Offset, TypeIndex *pTypeIndex);
void BuildIndex(std::vector<uint8_t> *pLuTab, int16_t *Tf, TypeIndex *pTypeIndex);

#endif
