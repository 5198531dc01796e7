// gdbbuild.cpp -- a small builder of database files for tests and examples.
#include "gdbbuild.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

// Builds database files in memory as byte vectors and reads positions and records back out of
// them. The Make functions wrap a body in a record header through MakeRecord, and BuildGdb joins
// such records behind a signature and header and derives the lookup tables from them. ProtectGdb
// reverses that step, scrambles the records and calls BuildGdb again. Words are stored low byte
// first, byte by byte, so neither the host's byte order nor alignment matters.
static void Put16(uint8_t *p, uint16_t w)
{
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
}

static uint16_t Get16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The length word counts the 6 header bytes too, so Body can have at most 65529 bytes.
Bytes MakeRecord(uint8_t Type, int16_t Number, const Bytes &Body, uint8_t Status)
{
    Bytes Rec(6);
    Rec[0] = Type;
    Rec[1] = Status;
    Put16(&Rec[2], static_cast<uint16_t>(6 + Body.size()));
    Put16(&Rec[4], static_cast<uint16_t>(Number));
    Rec.insert(Rec.end(), Body.begin(), Body.end());
    return Rec;
}

Bytes MakeFieldDef(int16_t Number, const FieldSpec &Field, uint8_t Status)
{
    Bytes Body(7);
    Body[0] = static_cast<uint8_t>(Field.FieldType);
    // Field numbers start at 0 but IDs at 1, and the ID has a single byte.
    Body[1] = static_cast<uint8_t>(Number + 1);      // FieldID
    Put16(&Body[2], static_cast<uint16_t>(Field.DataOffset));
    Body[4] = Field.Flags;
    Put16(&Body[5], static_cast<uint16_t>(Field.Reserved));
    Body.insert(Body.end(), Field.Name.begin(), Field.Name.end());
    Body.push_back(0);
    return MakeRecord(6, Number, Body, Status);
}

Bytes MakeCategoryRec(const std::string &List)
{
    Bytes Body(List.begin(), List.end());
    Body.push_back(0);
    return MakeRecord(5, 0, Body);
}

// Unlike a category list, a note gets no closing zero; its end follows from the record's length.
Bytes MakeNoteRec(int16_t Number, const std::string &Text)
{
    return MakeRecord(9, Number, Bytes(Text.begin(), Text.end()));
}

DataImage NewData(size_t FixedSize)
{
    return DataImage{FixedSize, Bytes(FixedSize, 0)};
}

void PutByte(DataImage *pData, size_t Off, uint8_t b)
{
    pData->Fixed.at(Off) = b;
}

void PutWord(DataImage *pData, size_t Off, uint16_t w)
{
    // Called only for its range check: it throws before Put16 writes two bytes through an
    // unchecked pointer.
    pData->Fixed.at(Off + 1);
    Put16(&pData->Fixed[Off], w);
}

void PutDate(DataImage *pData, size_t Off, uint8_t Year, uint8_t Month, uint8_t Day)
{
    PutByte(pData, Off, Year);
    PutByte(pData, Off + 1, Month);
    PutByte(pData, Off + 2, Day);
}

// Offsets count from the start of the fixed area. The slot must lie inside that area, and the
// area's last byte must still be zero for empty texts to read as empty.
void PutText(DataImage *pData, size_t SlotOff, const std::string &Text)
{
    if (Text.empty()) {
        PutWord(pData, SlotOff, static_cast<uint16_t>(pData->FixedSize - 1));
        return;
    }
    // The slot must be set before the append, while the current size is still the offset at which
    // the text will start.
    PutWord(pData, SlotOff, static_cast<uint16_t>(pData->Fixed.size()));
    pData->Fixed.insert(pData->Fixed.end(), Text.begin(), Text.end());
    pData->Fixed.push_back(0);
}

Bytes MakeDataRec(int16_t Number, const DataImage &Data, uint8_t Status)
{
    return MakeRecord(11, Number, Data.Fixed, Status);
}

// The documented key stream, from its formula as the notes on the scheme
// give it (each record's payload on its own):
//   plain[j] = e[j] ^ K[j mod 17] ^ A[j mod 127] ^ X[j],
//   X[j] the XOR of B[(j - 127n) mod 17] for every n >= 1 with j - 127n >= 0,
//   K[i] = c[i] ^ i ^ A[i], c the password record's payload.
static const uint8_t ScrambleA[127] = {
    0xE8, 0xA3, 0xFE, 0x1B, 0x02, 0xCE, 0x40, 0x35, 0xA4, 0x7B, 0xF2, 0xA1, 0x70, 0xD5, 0x40, 0x65,
    0x09, 0x42, 0x23, 0xFF, 0xAA, 0xED, 0xF0, 0x2A, 0xA2, 0xA9, 0x38, 0xD7, 0xE5, 0x95, 0xEA, 0x8C,
    0x46, 0xDD, 0x90, 0x94, 0x5E, 0x6B, 0x5D, 0xA4, 0x7B, 0x8C, 0xEA, 0x24, 0xA1, 0x7C, 0xAF, 0x30,
    0x62, 0x2A, 0xA5, 0x8E, 0xAD, 0x67, 0xDE, 0x3F, 0xB3, 0xE3, 0x53, 0xDE, 0x19, 0x42, 0xF8, 0x40,
    0x96, 0xE8, 0x15, 0x75, 0x43, 0x08, 0x2F, 0xE9, 0xB1, 0x4F, 0x1D, 0xD5, 0xA9, 0x16, 0x2C, 0xFB,
    0x9F, 0x0F, 0xB2, 0xCC, 0xE4, 0x27, 0xBC, 0x1B, 0x49, 0xA6, 0x90, 0x79, 0x03, 0x9A, 0xA6, 0x1A,
    0x70, 0x89, 0x9D, 0x35, 0x81, 0xAD, 0x80, 0xB0, 0x79, 0x45, 0x21, 0x5F, 0x94, 0x1C, 0xD1, 0x3F,
    0xDF, 0xA8, 0xA3, 0x40, 0x31, 0x34, 0x66, 0x84, 0x85, 0x28, 0xF1, 0x8D, 0x82, 0x04, 0xA4,
};
static const uint8_t ScrambleB[17] = {
    0x09, 0x0B, 0x09, 0x0F, 0x09, 0x0B, 0x09, 0x77, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
    0x78,
};
static const uint8_t ScrambleP[17] = {
    0xE1, 0xA8, 0xF4, 0x17, 0x0B, 0xE7, 0x09, 0x75, 0xD2, 0x6B, 0x9F, 0x84, 0x2D, 0x9A, 0x3F, 0x05,
    0x71,
};

// Positions past the end of Word keep the ScrambleP byte, so the payload has 17 bytes whatever the
// password's length.
Bytes MakePasswordRec(const std::string &Word)
{
    if (Word.size() > 17)
        throw std::invalid_argument("a password has at most 17 characters");
    Bytes Body(17);
    for (size_t i = 0; i < 17; i++)
        Body[i] = static_cast<uint8_t>(ScrambleP[i] ^ (i < Word.size() ? uint8_t(Word[i]) : 0));
    return MakeRecord(1, 0, Body);
}

// The 6 header bytes stay as they are, so a protected file can still be walked record by record.
// PwRec must hold at least 23 bytes, or at() throws.
Bytes ScrambleRec(const Bytes &Rec, const Bytes &PwRec)
{
    uint8_t K[17];
    for (size_t i = 0; i < 17; i++)
        K[i] = static_cast<uint8_t>(PwRec.at(6 + i) ^ i ^ ScrambleA[i]);
    // The sum that X[j] is, for j - 127 >= 0, is B[(j - 127) mod 17]
    // and the sum that X[j - 127] is.
    Bytes Out = Rec;
    // Keeps the unsigned subtraction from wrapping when Rec is no longer than a header.
    size_t Cnt = Out.size() > 6 ? Out.size() - 6 : 0;
    Bytes X(Cnt, 0);
    // Must run upwards, as each value builds on the one 127 places before. The first 127 stay
    // zero; X[127] is B[0], and X[254] is B[0] ^ B[8], since 127 mod 17 is 8.
    for (size_t j = 127; j < Cnt; j++)
        X[j] = static_cast<uint8_t>(X[j - 127] ^ ScrambleB[(j - 127) % 17]);
    for (size_t j = 0; j < Cnt; j++)
        Out[6 + j] = static_cast<uint8_t>(Out[6 + j] ^ K[j % 17] ^ ScrambleA[j % 127] ^ X[j]);
    return Out;
}

// The password record itself stays unscrambled, because the key is computed from its payload.
std::vector<Bytes> ProtectRecords(const std::vector<Bytes> &Records, const std::string &Word)
{
    Bytes PwRec = MakePasswordRec(Word);
    std::vector<Bytes> Out = {PwRec};
    for (const Bytes &Rec : Records)
        Out.push_back(Rec.at(0) >= 2 && Rec.at(0) != 31 ? ScrambleRec(Rec, PwRec) : Rec);
    return Out;
}

// The old lookup tables are dropped and built anew, since the 23-byte password record in front
// moves every other record. File type, viewpoint hash and the presence of a table carry over; the
// record count is computed afresh.
Bytes ProtectGdb(const Bytes &File, const std::string &Word)
{
    // A LookupSeek of 0 means there is no table, so the records run to the end of the file.
    size_t End = LookupSeekOf(File) ? LookupSeekOf(File) : File.size();
    std::vector<Bytes> Records;
    for (size_t At = FirstRecAt; At + RecHdrSize <= End;) {
        size_t Length = Get16(&File.at(At + RecLengthOff));
        // A length below 6 could leave the loop stuck at the same place, and one past End would
        // copy bytes beyond the records.
        if (Length < RecHdrSize || Length > End - At)
            throw std::invalid_argument("ProtectGdb: not a file BuildGdb wrote");
        Records.emplace_back(File.begin() + long(At), File.begin() + long(At + Length));
        At += Length;
    }
    GdbOptions Opts;
    Opts.WithLookup = LookupSeekOf(File) != 0;
    Opts.FileType = File.at(HdrAt + HdrFileTypeOff);
    Opts.ViewptHash = Get16(&File.at(HdrAt + HdrViewptHashOff));
    return BuildGdb(ProtectRecords(Records, Word), Opts);
}

namespace {
// What a lookup entry needs to know about a record, with its offset in the finished file.
struct Placed {
    uint8_t Type;
    int16_t Number;
    uint16_t Length;
    uint8_t Status;
    size_t Offset;
};
}

// Places all records first and writes afterwards, because the header comes first in the file but
// holds the entry count and the table's position.
Bytes BuildGdb(const std::vector<Bytes> &Records, const GdbOptions &Opts)
{
    Bytes File = {'h', 'c', 'D', 0};
    Bytes Hdr(19, 0);
    Put16(&Hdr[0], 0x0102);              // ReleaseVer
    Hdr[2] = Opts.FileType;
    Hdr[3] = 0;                          // FileStatus
    std::vector<Placed> All;
    // The header record has an entry as well: 6 + 19 bytes, right after the 4-byte signature. The
    // first of Records therefore lies at 29.
    All.push_back({0, 0, 25, 0, 4});
    size_t Offset = 4 + 25;
    for (const Bytes &Rec : Records) {
        All.push_back({Rec[0], static_cast<int16_t>(Get16(&Rec[4])), Get16(&Rec[2]), Rec[1], Offset});
        Offset += Rec.size();
    }
    // Entries in type order and, within a type, in number order; numbers
    // without a record get an all-zero entry.
    std::vector<Bytes> Entries;
    int16_t Tf[32] = {};
    for (int t = 0; t < 32; t++) {
        // Index of the type's first entry. A type without records gets the index at which the next
        // one begins: with the header and two records of type 6, Tf[1] to Tf[6] are 1 and Tf[7] is
        // 3.
        Tf[t] = static_cast<int16_t>(Entries.size());
        if (t == 31)
            break;
        // Stays -1 for a type without records, which then adds no entry.
        int Top = -1;
        for (const Placed &P : All)
            if (P.Type == t)
                Top = std::max(Top, int(P.Number));
        for (int n = 0; n <= Top; n++) {
            Bytes E(8, 0);
            // With two records of the same type and number the later one overwrites the entry,
            // which agrees with RecordsOf.
            for (const Placed &P : All)
                if (P.Type == t && P.Number == n) {
                    Put16(&E[0], P.Length);
                    Put16(&E[2], t == 0 ? 0xFFFF : 0xFFFE);
                    E[4] = P.Status == 1 ? 0x80 : 0;
                    // The offset has three bytes, low one first, so records must start below 16
                    // MiB.
                    E[5] = static_cast<uint8_t>(P.Offset);
                    E[6] = static_cast<uint8_t>(P.Offset >> 8);
                    E[7] = static_cast<uint8_t>(P.Offset >> 16);
                }
            Entries.push_back(E);
        }
    }
    // The count includes the header's entry and the all-zero ones. An option of 0 or more replaces
    // it, even when it contradicts the table.
    int NumRecords = Opts.NumRecords >= 0 ? Opts.NumRecords : int(Entries.size());
    Put16(&Hdr[6], static_cast<uint16_t>(NumRecords));
    // Offset has by now moved past the last record, which is where the table goes.
    uint32_t LookupSeek = Opts.WithLookup ? static_cast<uint32_t>(Offset) : 0;
    for (size_t i = 0; i < 4; i++)
        Hdr[8 + i] = static_cast<uint8_t>(LookupSeek >> (8 * i));
    // LastReconcile: 1995-03-15, minute 600.
    Hdr[12] = 95;
    Hdr[13] = 2;
    Hdr[14] = 14;
    Put16(&Hdr[15], 600);
    Put16(&Hdr[17], Opts.ViewptHash);
    Bytes HdrRec = MakeRecord(0, 0, Hdr, 0);
    File.insert(File.end(), HdrRec.begin(), HdrRec.end());
    for (const Bytes &Rec : Records)
        File.insert(File.end(), Rec.begin(), Rec.end());
    if (Opts.WithLookup) {
        Bytes Body;
        for (const Bytes &E : Entries)
            Body.insert(Body.end(), E.begin(), E.end());
        // The table is a single record, so its 16-bit length allows at most 8191 entries of 8
        // bytes.
        Bytes Lu = MakeRecord(31, 0, Body, 0);
        File.insert(File.end(), Lu.begin(), Lu.end());
        // These 64 bytes follow the table's record without a header of their own, and its length
        // does not count them.
        for (int t = 0; t < 32; t++) {
            File.push_back(static_cast<uint8_t>(Tf[t]));
            File.push_back(static_cast<uint8_t>(Tf[t] >> 8));
        }
    }
    return File;
}

size_t LookupSeekOf(const Bytes &Gdb)
{
    size_t At = HdrAt + HdrLookupSeekOff;
    return size_t(Gdb.at(At)) | size_t(Gdb.at(At + 1)) << 8 | size_t(Gdb.at(At + 2)) << 16
           | size_t(Gdb.at(At + 3)) << 24;
}

int NumRecordsOf(const Bytes &Gdb)
{
    return Get16(&Gdb.at(HdrAt + HdrNumRecordsOff));
}

// Meaningful only for a file with a lookup table; Index counts from 0 and is not checked.
size_t LookupEntryAt(const Bytes &Gdb, size_t Index)
{
    return LookupSeekOf(Gdb) + RecHdrSize + Index * LookupEntrySize;
}

// Steps over the table by its own length word rather than by the header's record count, which
// GdbOptions can set to something else.
size_t TypeFirstAt(const Bytes &Gdb)
{
    size_t Lookup = LookupSeekOf(Gdb);
    return Lookup + Get16(&Gdb.at(Lookup + RecLengthOff));
}

int16_t TypeFirstOf(const Bytes &Gdb, int Type)
{
    return static_cast<int16_t>(Get16(&Gdb.at(TypeFirstAt(Gdb) + 2 * size_t(Type))));
}

// Gdb must have a lookup table: with LookupSeek 0 the cut leaves nothing and at() throws. The
// header's record count is kept.
Bytes WithoutLookup(const Bytes &Gdb)
{
    Bytes Scan(Gdb.begin(), Gdb.begin() + long(LookupSeekOf(Gdb)));
    for (size_t i = 0; i < 4; i++)
        Scan.at(HdrAt + HdrLookupSeekOff + i) = 0;
    return Scan;
}

void WriteFile(const std::string &Path, const Bytes &Content)
{
    FILE *f = fopen(Path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot create " + Path);
    // An empty vector's data() may be null, which fwrite must not get.
    if (!Content.empty())
        fwrite(Content.data(), 1, Content.size(), f);
    fclose(f);
}

void WriteFile(const std::string &Path, const std::string &Content)
{
    WriteFile(Path, Bytes(Content.begin(), Content.end()));
}

std::string ReadFile(const std::string &Path)
{
    std::string Content;
    FILE *f = fopen(Path.c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot open " + Path);
    char Buf[65536];
    size_t n;
    while ((n = fread(Buf, 1, sizeof Buf, f)) > 0)
        Content.append(Buf, n);
    fclose(f);
    return Content;
}

Bytes ReadBytes(const std::string &Path)
{
    std::string Content = ReadFile(Path);
    return Bytes(Content.begin(), Content.end());
}

// Stops quietly at the first impossible length and returns what it has read so far, where
// ProtectGdb throws.
std::map<std::pair<int, int>, Bytes> RecordsOf(const Bytes &Gdb)
{
    std::map<std::pair<int, int>, Bytes> Recs;
    size_t At = FirstRecAt;
    // In a file shorter than FirstRecAt the subtraction wraps to a huge number; the second test
    // catches that.
    while (Gdb.size() - At >= RecHdrSize && At < Gdb.size()) {
        size_t Length = GetLeWord(Gdb.data() + At + RecLengthOff);
        // In a file from BuildGdb whose only record of type 0 is the header, the walk ends here
        // after the lookup table: Tf[1], which is 1, gets read as a length.
        if (Length < RecHdrSize || Length > Gdb.size() - At)
            break;
        int Type = Gdb[At + RecTypeOff];
        if (Type != LookupRec)
            Recs[{Type, GetLeShort(Gdb.data() + At + RecNumberOff)}] =
                Bytes(Gdb.begin() + long(At), Gdb.begin() + long(At + Length));
        At += Length;
    }
    return Recs;
}
