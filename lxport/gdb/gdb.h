// gdb.h -- reading a database file: opening and checking it, its lookup
// table (built by a scan when the file has none), fetching its records,
// and loading its field definitions.  The reader prints nothing; it uses
// only format.h and fatal.h.
#ifndef GDB_H
#define GDB_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "gdb/format.h"

struct LookupEntry {
    uint16_t Size;       // the record's Length; 0: no such record
    uint16_t Filters;
    uint8_t Flags;
    uint32_t Offset;     // file offset of the record's header
};

// One block of the file that the read gate holds: Cnt bytes from Start.
struct GateBlock {
    std::vector<uint8_t> Bytes;
    long Start = 0;
    size_t Cnt = 0;
};

// The read gate holds the last three blocks it read: a record and the
// note before it, each up to 64 KB, lie within three.
constexpr size_t GateBlockCnt = 3;

// A database with a password holds a password record (type 1) of
// PasswordSize bytes after its header, and the payload of every record
// of type 2 and above but the lookup table scrambled with a key stream
// made from that record (scramble.cpp), which repeats every
// KeyStreamSize bytes.
constexpr size_t PasswordSize = 17;
constexpr size_t KeyStreamSize = PasswordSize * 127;
struct ScrambleKey {
    bool On = false;                    // payloads are scrambled with Stream
    uint8_t Stream[KeyStreamSize] = {};
};

// The open database.
struct Gdb {
    FILE *f = nullptr;                  // read only through the gate
    GateBlock Blocks[GateBlockCnt];     // the gate: see reader.cpp
    size_t NewBlock = 0;
    long Pos = 0;                       // of the next byte ReadRec takes
    bool Ended = false;                 // a read came short at the end
    long StreamAt = 0;                  // where the stream stands; -1: not known
    long RecordsEnd = -1;               // the lookup table's offset; -1: none
    int SeekErr = 0;                    // why the file cannot seek: a pipe
    GateBlock Side;                     // notes read beside the blocks
    size_t SideRun = 0;                 // bytes of notes the side block's run served
    uint64_t ReadCnt = 0;               // bytes the gate has read from the file
    uint8_t Hdr[DbHeaderSize] = {};
    std::vector<uint8_t> LuTab;         // lookup table record: header, entries
    int16_t Tf[TfCnt] = {};             // index of each type's first entry
    std::vector<FieldDef> Fld;          // FldCnt field-definition slots
    std::vector<const FieldDef *> DataFlds;  // the data fields, column order
    int16_t FldCnt = 0;
    int16_t DataFldCnt = 0;
    int16_t FixedSize = 0;              // where a data record's texts begin
    // A database with a password opens locked: the number of its live
    // password record, how many live ones the table names, and, once
    // UnlockGdb took the word, the key the gate unscrambles with and the
    // word, for the check of a new file that keeps the password.
    bool Locked = false;
    int16_t PasswordNbr = -1;
    int PasswordCnt = 0;
    ScrambleKey Key;
    std::string Word;
};

// The entries gathered for one record type while a table is built.
struct TypeIndex {
    int32_t MaxRecs = 0;                // entries the storage holds
    int32_t TrueSize = 0;               // highest number met, plus 1
    std::vector<uint8_t> Lookup;        // MaxRecs entries of 8 bytes
};

// Opens Name, checks its signature and header and gets its lookup table.
// A database with a password opens Locked: until UnlockGdb has its word,
// reading a record of type 2 or above ends the run with "database is
// password protected".  The field definitions are not loaded yet: that
// is GetFields.
Gdb *OpenGdb(const char *Name);
void CloseGdb(Gdb *pDb);

// Checks Word, in code page 850, against the password record of the
// locked database and unlocks it: from then on the gate unscrambles
// every record it reads.  A wrong word ends the run ("wrong password"),
// and so does a password record that is not one.  ASCII letters match
// in either case.  The password is never shown: the word is the user's.
void UnlockGdb(Gdb *pDb, const std::string &Word);
// Unlocks the new file pNew, which was written with the password of
// pSource, with the word pSource was unlocked with; nothing when pNew is
// not locked.
void UnlockGdbLike(Gdb *pNew, const Gdb *pSource);
// Scrambles, or unscrambles, the Cnt payload bytes at p of one record
// with Key: the stream starts again at each record's first payload byte.
void ScramblePayload(const ScrambleKey &Key, uint8_t *p, size_t Cnt);
// True for the record types whose payload a password scrambles.
inline bool IsScrambledType(uint8_t Type)
{
    return Type >= 2 && Type != LookupRec;
}

// True when St describes the open database's file, under whatever name
// or link.
bool IsDbFile(const Gdb *pDb, const struct stat &St);

// The lookup table that the scan of a file without one will build,
// gathered while the file is written: each record is counted as it is
// appended, the signature's bytes being the only others.  Known is false
// once a record was written that the scan would not read as it stands
// (its Length not the bytes written) or would refuse: the file is then
// scanned after all.
struct WrittenTable {
    TypeIndex Types[TfCnt];
    bool Known = true;
};

// Counts a record of Length bytes that starts at Offset into *pTable;
// without memory for it the run ends, as the scan's would.  Only the
// record's header is read at pRec: the rest need not be there.
void CountWrittenRecord(WrittenTable *pTable, const uint8_t *pRec, size_t Length,
                        uint32_t Offset);
// OpenGdb for a file written as *pTable counted it: while the table is
// Known it stands for the scan and is used up; every other step reads
// the file.
Gdb *OpenWrittenGdb(const char *Name, WrittenTable *pTable);

// The records in file order, as the import's copy takes them: from the
// first byte after the header's whole Length up to the lookup table that
// the header names, or to the end of the file when it names none.
struct RecordWalk {
    long Pos = 0;           // where the next record starts
    long End = -1;          // the lookup table's offset; -1: none
    // Records of the types whose bit (1 << type) is set come as their
    // header alone: the rest of their bytes is read and passed over.
    uint32_t HeadOnlyTypes = 0;
};

// Starts a walk at the first record; a header that reaches past the
// table or the end of the file, which would leave nothing to walk, is
// refused.
void StartRecordWalk(Gdb *pDb, RecordWalk *pWalk);
// Reads the next record whole (or its header, as HeadOnlyTypes says)
// into *pRec and where it starts into *pOffset.  Returns false once the walk reaches the table or the end of
// the file.  Nothing else may read the database between two calls.
bool ReadNextRecord(Gdb *pDb, RecordWalk *pWalk, std::vector<uint8_t> *pRec, long *pOffset);

// How GetRecord takes a record.
enum {
    FetchAnyType = 1,    // no check of the record's type: the caller looks
    FetchOwnLength = 2,  // as long as its own Length says, not its entry
    // A record that may lie anywhere, away from those read in sequence (a
    // note, a book's settings): unless the gate's run holds it or stands
    // where it starts, it is taken from a block that holds it or read into
    // a side block, and the run stays with the records read in sequence.
    FetchAside = 4
};

// Reads record Nbr of RecType whole, as long as its lookup entry says,
// and checks that it is of that type.  Returns false when no record has
// that number (and, with FetchOwnLength, when its header lies past the
// end of the file).
bool GetRecord(Gdb *pDb, std::vector<uint8_t> *pRec, int16_t RecType, int16_t Nbr,
               unsigned How = 0);

// Reads note NoteNum whole, as long as its own Length says, as a record
// FetchAside.  Returns false when no note has that number or its header
// lies past the end of the file; a record of another type in its place
// is fatal.
bool GetNote(Gdb *pDb, int NoteNum, std::vector<uint8_t> *pNote);

// Entry Index of the lookup table; an index past its end reads as an
// entry of Size 0.
LookupEntry GetLookupEntry(const Gdb *pDb, uint16_t Index);
uint16_t TypeEntryIndex(const Gdb *pDb, int16_t RecType, int16_t Nbr);
// The lookup entries of one record type: its records and empty numbers.
int TypeEntryCnt(const Gdb *pDb, int RecType);

// Loads the live field definitions in number order, chooses the data
// fields and fixes FixedSize.  A text field that is not Relative ends the
// run with "fixed string field"; with FixedTextOpt (an appointment book,
// whose records have a layout of their own) it is loaded as the others
// are, for the structure report only, and FixedSize means nothing.
void GetFields(Gdb *pDb, bool FixedTextOpt = false);
// The bytes a data field takes in a data record's fixed area: for a
// Relative field its text's offset, else its value.
int GetSlotWidth(const FieldDef *pFld);
// A field's name: at most its 20 bytes, up to its zero if it has one.
std::string GetFieldName(const FieldDef *pFld);

// The display names of the field types 0 to 16.
extern const char *const FldTypes[FldTypeCnt];

#endif
