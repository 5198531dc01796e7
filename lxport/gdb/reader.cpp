// reader.cpp -- opening a database, and reading its records by type and
// number through the lookup table, or in file order for the import's
// copy.  Every byte comes through ReadBytes.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "fatal.h"
#include "gdb.h"

const uint8_t FileId[4] = {'h', 'c', 'D', 0};

// Takes Cnt bytes from the current position.  A short read ends the run
// with pFailMsg, unless EndOk is set and the file has ended, when it
// returns false.
static bool ReadBytes(Gdb *pDb, uint8_t *p, size_t Cnt, const char *pFailMsg, bool EndOk = false)
{
    if (fread(p, 1, Cnt, pDb->f) == Cnt)
        return true;
    if (EndOk && feof(pDb->f))
        return false;
    FatalSys(AboutDb, ferror(pDb->f) ? errno : 0, "%s", pFailMsg);
}

// Returns true when 6 header bytes were read, false at the end of the file.
static bool ReadRecHdr(Gdb *pDb, uint8_t *pHdr)
{
    return ReadBytes(pDb, pHdr, RecHdrSize, "Read record header failed.", true);
}

Gdb *OpenGdb(const char *Name)
{
    // Released again when a check below ends the run: Fatal unwinds
    // through here.
    std::unique_ptr<Gdb, void (*)(Gdb *)> pDb(new (std::nothrow) Gdb, CloseGdb);
    if (!pDb)
        Fatal("Out of mem for GDB");
    pDb->f = fopen(Name, "rb");
    if (!pDb->f)
        FatalSys(AboutDb, errno, "Open file failed for %s", Name);
    CheckSignature(pDb.get());
    GetDbHeader(pDb.get());
    GetIndex(pDb.get());
    return pDb.release();
}

void CloseGdb(Gdb *pDb)
{
    if (pDb->f)
        fclose(pDb->f);
    delete pDb;
}

void CheckSignature(Gdb *pDb)
{
    uint8_t Sig[FileIdSize];
    ReadBytes(pDb, Sig, FileIdSize, "Read signature failed");
    if (memcmp(Sig, FileId, FileIdSize) != 0)
        Fatal("Signature mismatch");
}

void GetDbHeader(Gdb *pDb)
{
    std::vector<uint8_t> Hdr;
    ReadRec(pDb, &Hdr, DbHeaderSize);
    memcpy(pDb->Hdr, Hdr.data(), DbHeaderSize);
    Expect(pDb->Hdr, HeaderRec);
}

// Reads the header of the record that lookup entry Index names and ends
// the run when it is not record Nbr of RecType: the table and the
// records disagree.
static void CheckNamedRecord(Gdb *pDb, uint16_t Index, int16_t RecType, int16_t Nbr)
{
    LookupEntry Entry = GetLookupEntry(pDb, Index);
    uint8_t Hdr[RecHdrSize];
    if (fseek(pDb->f, static_cast<long>(Entry.Offset), SEEK_SET) != 0)
        FatalSys(AboutDb, errno, "Seek failed");
    if (!ReadRecHdr(pDb, Hdr))
        Fatal("lookup entry %u names record %d of type %d at offset %u, past the end of the file",
              unsigned(Index), Nbr, RecType, unsigned(Entry.Offset));
    int16_t Found = GetLeShort(Hdr + RecNumberOff);
    unsigned FoundType = Hdr[RecTypeOff];
    if (FoundType != unsigned(RecType) || Found != Nbr)
        Fatal("lookup entry %u names record %d of type %d at offset %u, where record %d of type %u stands",
              unsigned(Index), Nbr, RecType, unsigned(Entry.Offset), Found, FoundType);
}

// A database with a password has its records of type 2 and above
// scrambled; exporting or copying them would pass on garbage as data.
// An entry that names no password record tells of a damaged table.
static void CheckPassword(Gdb *pDb)
{
    for (int i = pDb->Tf[PasswordRec]; i < pDb->Tf[PasswordRec + 1]; i++) {
        uint16_t Index = static_cast<uint16_t>(i);
        LookupEntry Entry = GetLookupEntry(pDb, Index);
        if (Entry.Size == 0 || (Entry.Flags & LuStatusOne))
            continue;
        CheckNamedRecord(pDb, Index, PasswordRec, static_cast<int16_t>(i - pDb->Tf[PasswordRec]));
        Fatal("database is password protected");
    }
}

// The palmtop writes the type-first table as the file's last bytes.  A
// table of more entries than a 16-bit Length can count ends a multiple
// of 64 KB past where its Length says, and the type-first table found
// there counts them: such a table is refused, its entries not guessed.
static void CheckLookupLength(Gdb *pDb, long LookupSeek, long FileEnd)
{
    long TfAt = LookupSeek + long(pDb->LuTab.size());
    long Beyond = FileEnd - long(TfSize) - TfAt;
    if (Beyond <= 0 || Beyond % 0x10000 != 0)
        return;
    if (fseek(pDb->f, FileEnd - long(TfSize), SEEK_SET) != 0)
        FatalSys(AboutDb, errno, "Seek failed");
    uint8_t Tf[TfSize];
    ReadBytes(pDb, Tf, TfSize, "Read typefirst failed");
    long EntryCnt = (long(pDb->LuTab.size()) - long(RecHdrSize) + Beyond) / long(LookupEntrySize);
    long LastTf = GetLeWord(Tf + 2 * LookupRec);
    if (LastTf == EntryCnt || LastTf + 1 == EntryCnt)
        Fatal("lookup table of %d entries: its Length, %u, wrapped past 65535 bytes", int(EntryCnt),
              unsigned(pDb->LuTab.size()));
}

void GetIndex(Gdb *pDb)
{
    int32_t LookupSeek = GetLeLong(pDb->Hdr + HdrLookupSeekOff);
    if (LookupSeek == 0) {
        GenIndex(pDb);
    } else {
        long FileEnd = -1;
        if (LookupSeek < 0 || fseek(pDb->f, 0, SEEK_END) != 0 || (FileEnd = ftell(pDb->f)) < 0
            || LookupSeek >= FileEnd || fseek(pDb->f, LookupSeek, SEEK_SET) != 0)
            Fatal("Seek to lookup failed");
        if (!ReadRec(pDb, &pDb->LuTab, 0))
            Fatal("Read record failed");
        Expect(pDb->LuTab.data(), LookupRec);
        uint8_t Tf[TfSize];
        ReadBytes(pDb, Tf, TfSize, "Read typefirst failed");
        for (size_t i = 0; i < TfCnt; i++)
            pDb->Tf[i] = GetLeShort(Tf + 2 * i);
        CheckLookupLength(pDb, LookupSeek, FileEnd);
    }
    CheckPassword(pDb);
}

void GenIndex(Gdb *pDb)
{
    TypeIndex Types[TfCnt];
    if (fseek(pDb->f, FileIdSize, SEEK_SET) != 0)
        Fatal("error seeking past signature");
    std::vector<uint8_t> Rec;
    while (!feof(pDb->f)) {
        long Pos = ftell(pDb->f);
        if (Pos < 0 || static_cast<unsigned long>(Pos) >= MaxRecordSeek) {
            // Past what an entry can describe; a cut header still ends the file.
            uint8_t Hdr[RecHdrSize];
            if (ReadRecHdr(pDb, Hdr))
                Fatal("record offset too large for lookup table");
            continue;
        }
        if (!ReadRec(pDb, &Rec, 0))
            continue;
        AddToIndex(Rec.data(), static_cast<uint32_t>(Pos), Types);
    }
    BuildIndex(&pDb->LuTab, pDb->Tf, Types);
}

bool ReadRec(Gdb *pDb, std::vector<uint8_t> *pRec, uint16_t Size)
{
    uint8_t Hdr[RecHdrSize];
    size_t InHand = 0;
    if (Size == 0) {
        if (!ReadRecHdr(pDb, Hdr))
            return false;
        Size = GetLeWord(Hdr + RecLengthOff);
        if (Size < RecHdrSize)
            Fatal("Bad record length %u", unsigned(Size));
        InHand = RecHdrSize;
    }
    AllocOrFatal("Out of memory", [&] { pRec->resize(Size); });
    memcpy(pRec->data(), Hdr, InHand);
    if (Size > InHand)
        ReadBytes(pDb, pRec->data() + InHand, Size - InHand, "Read record failed");
    return true;
}

void StartRecordWalk(Gdb *pDb, RecordWalk *pWalk)
{
    long HdrLength = std::max<long>(GetLeWord(pDb->Hdr + RecLengthOff), DbHeaderSize);
    int32_t LookupSeek = GetLeLong(pDb->Hdr + HdrLookupSeekOff);
    if (fseek(pDb->f, 0, SEEK_END) != 0)
        Fatal("Seek failed");
    long RecordsEnd = LookupSeek > 0 ? long(LookupSeek) : ftell(pDb->f);
    pWalk->End = LookupSeek > 0 ? long(LookupSeek) : -1;
    pWalk->Pos = long(FileIdSize) + HdrLength;
    if (pWalk->Pos > RecordsEnd)
        Fatal("Bad record length %u", unsigned(HdrLength));
    if (fseek(pDb->f, pWalk->Pos, SEEK_SET) != 0)
        Fatal("Seek failed");
}

bool ReadNextRecord(Gdb *pDb, RecordWalk *pWalk, std::vector<uint8_t> *pRec, long *pOffset)
{
    if (pWalk->End >= 0 && pWalk->Pos >= pWalk->End)
        return false;
    if (!ReadRec(pDb, pRec, 0))
        return false;
    *pOffset = pWalk->Pos;
    pWalk->Pos += static_cast<long>(pRec->size());
    return true;
}

void Expect(const uint8_t *pRec, int16_t Type)
{
    int8_t Found = static_cast<int8_t>(pRec[RecTypeOff]);
    if (Found != Type)
        Fatal("Expected record type %d, got %d", Type, Found);
}

uint16_t TypeEntryIndex(const Gdb *pDb, int16_t RecType, int16_t Nbr)
{
    return static_cast<uint16_t>(pDb->Tf[RecType] + Nbr);
}

LookupEntry GetLookupEntry(const Gdb *pDb, uint16_t Index)
{
    LookupEntry Entry = {};
    size_t EntryCnt = (pDb->LuTab.size() - RecHdrSize) / LookupEntrySize;
    if (Index >= EntryCnt)
        return Entry;
    const uint8_t *p = pDb->LuTab.data() + RecHdrSize + size_t(Index) * LookupEntrySize;
    Entry.Size = GetLeWord(p + LuSizeOff);
    Entry.Filters = GetLeWord(p + LuFiltersOff);
    Entry.Flags = p[LuFlagsOff];
    Entry.Offset = GetLe24(p + LuOffsetOff);
    return Entry;
}

bool GetNote(Gdb *pDb, int NoteNum, std::vector<uint8_t> *pNote)
{
    return NoteNum >= 0 && NoteNum < TypeEntryCnt(pDb, NoteRec)
           && GetRecord(pDb, pNote, NoteRec, static_cast<int16_t>(NoteNum), FetchOwnLength);
}

int TypeEntryCnt(const Gdb *pDb, int RecType)
{
    return pDb->Tf[RecType + 1] - pDb->Tf[RecType];
}

bool GetRecord(Gdb *pDb, std::vector<uint8_t> *pRec, int16_t RecType, int16_t Nbr, unsigned How)
{
    LookupEntry Entry = GetLookupEntry(pDb, TypeEntryIndex(pDb, RecType, Nbr));
    if (Entry.Size == 0)
        return false;
    bool OwnLength = (How & FetchOwnLength) != 0;
    if (!OwnLength && Entry.Size < RecHdrSize)
        Fatal("Bad record length %u", unsigned(Entry.Size));
    if (fseek(pDb->f, static_cast<long>(Entry.Offset), SEEK_SET) != 0)
        FatalSys(AboutDb, errno, "Seek failed");
    if (!ReadRec(pDb, pRec, OwnLength ? 0 : Entry.Size))
        return false;
    if (!(How & FetchAnyType))
        Expect(pRec->data(), RecType);
    return true;
}
