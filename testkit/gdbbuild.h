// gdbbuild.h -- a small builder of database files for tests and examples,
// so that every fixture shows in code what it holds.
#ifndef GDBBUILD_H
#define GDBBUILD_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The format's names: record and field types (FtString, DataRec), field
// flags (FlagRelative), offsets within a record (RecLengthOff) and sizes.
#include "gdb/format.h"

using Bytes = std::vector<uint8_t>;

// One record, its 6-byte header first; Length is the whole record.
Bytes MakeRecord(uint8_t Type, int16_t Number, const Bytes &Body, uint8_t Status = 2);

struct FieldSpec {
    int8_t FieldType;
    int16_t DataOffset;
    uint8_t Flags;
    int16_t Reserved;
    std::string Name;
};

// A field definition as the palmtop writes it: 6 + 7 + name + 1 bytes.
Bytes MakeFieldDef(int16_t Number, const FieldSpec &Field, uint8_t Status = 2);
Bytes MakeCategoryRec(const std::string &List);
Bytes MakeNoteRec(int16_t Number, const std::string &Text);

// The fixed area and texts of a data record under construction.
struct DataImage {
    size_t FixedSize;
    Bytes Fixed;             // FixedSize zero bytes, then the texts
};
DataImage NewData(size_t FixedSize);
void PutByte(DataImage *pData, size_t Off, uint8_t b);
void PutWord(DataImage *pData, size_t Off, uint16_t w);
void PutDate(DataImage *pData, size_t Off, uint8_t Year, uint8_t Month, uint8_t Day);
// Appends Text and its zero and stores its offset in the slot at SlotOff;
// an empty text points at the shared zero byte at FixedSize - 1.
void PutText(DataImage *pData, size_t SlotOff, const std::string &Text);
Bytes MakeDataRec(int16_t Number, const DataImage &Data, uint8_t Status = 2);

// A database with a password, scrambled by the documented key stream,
// built from its formula (not from lxport's code).  The password record
// of Word, at most 17 characters:
Bytes MakePasswordRec(const std::string &Word);
// Rec with its payload scrambled, or unscrambled, the XOR being its own
// inverse, with the key of the password record PwRec.
Bytes ScrambleRec(const Bytes &Rec, const Bytes &PwRec);
// The password record of Word, then Records, each of type 2 and above
// (but a lookup table) scrambled: what BuildGdb makes a protected file of.
std::vector<Bytes> ProtectRecords(const std::vector<Bytes> &Records, const std::string &Word);

struct GdbOptions {
    bool WithLookup = true;  // lookup table and type-first table at the end
    int NumRecords = -1;     // header's NumRecords; -1: the lookup entries
    uint8_t FileType = 'G';
    uint16_t ViewptHash = 0x1234;
};

// Signature, header and Records in file order; with a lookup table laid
// out as the palmtop does (no entry for itself, Tf[31] one past the last
// entry, Status 0).
Bytes BuildGdb(const std::vector<Bytes> &Records, const GdbOptions &Opts = GdbOptions());

// The file that BuildGdb wrote, File, built again with the password
// Word: the password record first, then its records, scrambled.
Bytes ProtectGdb(const Bytes &File, const std::string &Word);

// Where things lie in a database file, read from its bytes, for tests
// that rewrite them.
constexpr size_t HdrAt = FileIdSize;                  // the header record
constexpr size_t FirstRecAt = FileIdSize + DbHeaderSize;
size_t LookupSeekOf(const Bytes &Gdb);
int NumRecordsOf(const Bytes &Gdb);
// Every record of a file, by type and number, read in file order from the
// first after the header (a later one of the same type and number wins);
// lookup table records are left out.
std::map<std::pair<int, int>, Bytes> RecordsOf(const Bytes &Gdb);
// Lookup entry Index, after the table's record header.
size_t LookupEntryAt(const Bytes &Gdb, size_t Index);
// The type-first table, which follows the lookup table record.
size_t TypeFirstAt(const Bytes &Gdb);
int16_t TypeFirstOf(const Bytes &Gdb, int Type);
// The same file without its lookup table: cut before it, LookupSeek 0.
Bytes WithoutLookup(const Bytes &Gdb);

void WriteFile(const std::string &Path, const Bytes &Content);
void WriteFile(const std::string &Path, const std::string &Content);
std::string ReadFile(const std::string &Path);
Bytes ReadBytes(const std::string &Path);

#endif
