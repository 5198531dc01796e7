// reader.cpp -- opening a database, and reading its records by type and
// number through the lookup table, or in file order for the import's
// copy.  Every byte comes through PassBytes; a record of a database with
// a password is unscrambled as it comes (scramble.cpp).
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>

#include "gdb/fatal.h"
#include "gdb/gdb.h"
#include "gdb/index.h"
#include "gdb/scramble.h"
#include "common/progkit.h"

const uint8_t FileId[4] = {'h', 'c', 'D', 0};

// The read gate holds the last blocks it read, each GateSize bytes or
// fewer at the end of the file, one after the other, and the stream stands
// where the newest one ends.  A wanted position in them costs no seek, nor
// one up to a block after them: the gate reads on to it, so that a note
// that lies before its record is in hand too.  Memory stays at
// GateBlockCnt blocks whatever the file's size.
static const size_t GateSize = size_t(1) << 16;

static long GetGateEnd(const Gdb *pDb)
{
    const GateBlock &New = pDb->Blocks[pDb->NewBlock];
    return New.Start + static_cast<long>(New.Cnt);
}

// Reads the block that follows the newest one into the oldest one's
// place.  Returns false when the file has no more bytes.
static bool FillGate(Gdb *pDb)
{
    size_t Oldest = (pDb->NewBlock + 1) % GateBlockCnt;
    GateBlock *pOld = &pDb->Blocks[Oldest];
    long End = GetGateEnd(pDb);
    size_t Got = fread(pOld->Bytes.data(), 1, GateSize, pDb->f);
    if (Got == 0)
        return false;
    pOld->Start = End;
    pOld->Cnt = Got;
    pDb->NewBlock = Oldest;
    return true;
}

// The block that holds the byte at Pos, or null.
static const GateBlock *FindGateBlock(const Gdb *pDb, long Pos)
{
    for (const GateBlock &Block : pDb->Blocks)
        if (Pos >= Block.Start && size_t(Pos - Block.Start) < Block.Cnt)
            return &Block;
    return nullptr;
}

// Empties the gate; the stream stands at Pos.
static void ResetGate(Gdb *pDb, long Pos)
{
    for (GateBlock &Block : pDb->Blocks) {
        Block.Start = Pos;
        Block.Cnt = 0;
    }
    pDb->Pos = Pos;
}

// The position of the next byte the gate takes.
static long TellGdb(const Gdb *pDb)
{
    return pDb->Pos;
}

// Moves the gate to Offset; false when the file cannot be positioned
// there, with errno saying why.
static bool SeekGdb(Gdb *pDb, long Offset)
{
    if (pDb->SeekErr) {
        errno = pDb->SeekErr;
        return false;
    }
    pDb->Ended = false;
    long Low = pDb->Blocks[pDb->NewBlock].Start;
    for (const GateBlock &Block : pDb->Blocks)
        if (Block.Cnt)
            Low = std::min(Low, Block.Start);
    if (Offset >= Low && Offset - GetGateEnd(pDb) <= long(GateSize)) {
        pDb->Pos = Offset;
        return true;
    }
    if (fseek(pDb->f, Offset, SEEK_SET) != 0)
        return false;
    ResetGate(pDb, Offset);
    return true;
}

// Moves the gate to the end of the file and returns its length, or -1.
static long SeekGdbEnd(Gdb *pDb)
{
    pDb->Ended = false;
    ResetGate(pDb, fseek(pDb->f, 0, SEEK_END) == 0 ? ftell(pDb->f) : -1);
    return pDb->Pos;
}

// Hands the Cnt bytes from the current position to Take(p, n), a piece
// at a time.  A short read ends the run with pFailMsg, unless EndOk is set
// and the file has ended, when it returns false.
template <typename Sink>
static bool PassBytes(Gdb *pDb, size_t Cnt, const char *pFailMsg, bool EndOk, Sink Take)
{
    while (Cnt > 0) {
        const GateBlock *pBlock = FindGateBlock(pDb, pDb->Pos);
        if (!pBlock) {
            if (FillGate(pDb))
                continue;
            pDb->Ended = feof(pDb->f) != 0;
            if (EndOk && pDb->Ended)
                return false;
            FatalSys(AboutDb, ferror(pDb->f) ? errno : 0, "%s", pFailMsg);
        }
        size_t At = size_t(pDb->Pos - pBlock->Start);
        size_t Piece = std::min(Cnt, pBlock->Cnt - At);
        Take(pBlock->Bytes.data() + At, Piece);
        pDb->Pos += static_cast<long>(Piece);
        Cnt -= Piece;
    }
    return true;
}

// Takes Cnt bytes into p, as PassBytes does.
static bool ReadBytes(Gdb *pDb, uint8_t *p, size_t Cnt, const char *pFailMsg, bool EndOk = false)
{
    return PassBytes(pDb, Cnt, pFailMsg, EndOk, [&](const uint8_t *pFrom, size_t n) {
        memcpy(p, pFrom, n);
        p += n;
    });
}

// Returns true when 6 header bytes were read, false at the end of the file.
static bool ReadRecHdr(Gdb *pDb, uint8_t *pHdr)
{
    return ReadBytes(pDb, pHdr, RecHdrSize, "Read record header failed.", true);
}

static void Expect(const uint8_t *pRec, int16_t Type)
{
    int8_t Found = static_cast<int8_t>(pRec[RecTypeOff]);
    if (Found != Type)
        Fatal("Expected record type %d, got %d", Type, Found);
}

static void CheckSignature(Gdb *pDb);
static void GetDbHeader(Gdb *pDb);
static void GetIndex(Gdb *pDb, WrittenTable *pTable);
static void GenIndex(Gdb *pDb);
static bool ReadRec(Gdb *pDb, std::vector<uint8_t> *pRec, uint16_t Size,
                    uint32_t HeadOnlyTypes = 0);

static Gdb *OpenDb(const char *Name, WrittenTable *pTable)
{
    // Released again when a check below ends the run: Fatal unwinds
    // through here.
    std::unique_ptr<Gdb, void (*)(Gdb *)> pDb(new (std::nothrow) Gdb, CloseGdb);
    if (!pDb)
        Fatal("Out of mem for GDB");
    pDb->f = fopen(Name, "rb");
    if (!pDb->f)
        FatalSys(AboutDb, errno, "Open file failed for %s", Name);
    // The gate is the stream's buffer: stdio keeps none of its own.  A
    // file that cannot seek is refused at the first seek, as ever, though
    // the gate could serve it.
    setvbuf(pDb->f, nullptr, _IONBF, 0);
    if (ftell(pDb->f) < 0)
        pDb->SeekErr = errno;
    // Without memory for its blocks std::bad_alloc goes up to the run,
    // which reports it as it reports any other: no step in between takes
    // it for a fault of the file.
    for (GateBlock &Block : pDb->Blocks)
        Block.Bytes.resize(GateSize);
    CheckSignature(pDb.get());
    GetDbHeader(pDb.get());
    GetIndex(pDb.get(), pTable);
    return pDb.release();
}

Gdb *OpenGdb(const char *Name)
{
    return OpenDb(Name, nullptr);
}

Gdb *OpenWrittenGdb(const char *Name, WrittenTable *pTable)
{
    return OpenDb(Name, pTable);
}

void CloseGdb(Gdb *pDb)
{
    if (pDb->f)
        fclose(pDb->f);
    ForgetWord(pDb);
    delete pDb;
}

bool IsDbFile(const Gdb *pDb, const struct stat &St)
{
    struct stat DbSt;
    return fstat(fileno(pDb->f), &DbSt) == 0 && IsSameFile(DbSt, St);
}

static void CheckSignature(Gdb *pDb)
{
    uint8_t Sig[FileIdSize];
    ReadBytes(pDb, Sig, FileIdSize, "Read signature failed");
    if (memcmp(Sig, FileId, FileIdSize) != 0)
        Fatal("Signature mismatch");
}

static void GetDbHeader(Gdb *pDb)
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
    if (!SeekGdb(pDb, static_cast<long>(Entry.Offset)))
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
// scrambled: it stays locked, so that nothing passes them on as data,
// until UnlockGdb has the word.  An entry that names no password record
// tells of a damaged table.
static void CheckPassword(Gdb *pDb)
{
    for (int i = pDb->Tf[PasswordRec]; i < pDb->Tf[PasswordRec + 1]; i++) {
        uint16_t Index = static_cast<uint16_t>(i);
        LookupEntry Entry = GetLookupEntry(pDb, Index);
        if (Entry.Size == 0 || (Entry.Flags & LuStatusOne))
            continue;
        int16_t Nbr = static_cast<int16_t>(i - pDb->Tf[PasswordRec]);
        CheckNamedRecord(pDb, Index, PasswordRec, Nbr);
        if (!pDb->Locked)
            pDb->PasswordNbr = Nbr;
        pDb->Locked = true;
        pDb->PasswordCnt++;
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
    if (!SeekGdb(pDb, FileEnd - long(TfSize)))
        FatalSys(AboutDb, errno, "Seek failed");
    uint8_t Tf[TfSize];
    ReadBytes(pDb, Tf, TfSize, "Read typefirst failed");
    long EntryCnt = (long(pDb->LuTab.size()) - long(RecHdrSize) + Beyond) / long(LookupEntrySize);
    long LastTf = GetLeWord(Tf + 2 * LookupRec);
    if (LastTf == EntryCnt || LastTf + 1 == EntryCnt)
        Fatal("lookup table of %d entries: its Length, %u, wrapped past 65535 bytes", int(EntryCnt),
              unsigned(pDb->LuTab.size()));
}

static void GetIndex(Gdb *pDb, WrittenTable *pTable)
{
    int32_t LookupSeek = GetLeLong(pDb->Hdr + HdrLookupSeekOff);
    if (LookupSeek == 0 && pTable && pTable->Known) {
        BuildIndex(&pDb->LuTab, pDb->Tf, pTable->Types);
    } else if (LookupSeek == 0) {
        GenIndex(pDb);
    } else {
        long FileEnd = -1;
        if (LookupSeek < 0 || (FileEnd = SeekGdbEnd(pDb)) < 0 || LookupSeek >= FileEnd
            || !SeekGdb(pDb, LookupSeek))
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

static void GenIndex(Gdb *pDb)
{
    TypeIndex Types[TfCnt];
    if (!SeekGdb(pDb, FileIdSize))
        Fatal("error seeking past signature");
    std::vector<uint8_t> Rec;
    while (!pDb->Ended) {
        long Pos = TellGdb(pDb);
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

// Reads Size bytes from the current position into *pRec, or, with Size 0,
// the next record whole; a record of a type in HeadOnlyTypes leaves only
// its header there, the rest passed over as it is read.  Returns false
// only for Size 0 at the end of the file.  Every byte lxport takes from a
// database comes through here.
static bool ReadRec(Gdb *pDb, std::vector<uint8_t> *pRec, uint16_t Size, uint32_t HeadOnlyTypes)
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
        uint8_t Type = Hdr[RecTypeOff];
        if (Type < 32 && (HeadOnlyTypes >> Type & 1)) {
            pRec->assign(Hdr, Hdr + RecHdrSize);
            PassBytes(pDb, Size - InHand, "Read record failed", false,
                      [](const uint8_t *, size_t) {});
            return true;
        }
    }
    // Reserved, not resized: the bytes are appended, not written over zeros.
    pRec->clear();
    AllocOrFatal("Out of memory", [&] { pRec->reserve(Size); });
    if (InHand)
        pRec->insert(pRec->end(), Hdr, Hdr + RecHdrSize);
    PassBytes(pDb, Size - InHand, "Read record failed", false, [&](const uint8_t *p, size_t n) {
        pRec->insert(pRec->end(), p, p + n);
    });
    if (pDb->Locked || pDb->Key.On)
        UnscrambleRecord(pDb, pRec);
    return true;
}

void StartRecordWalk(Gdb *pDb, RecordWalk *pWalk)
{
    long HdrLength = std::max<long>(GetLeWord(pDb->Hdr + RecLengthOff), DbHeaderSize);
    int32_t LookupSeek = GetLeLong(pDb->Hdr + HdrLookupSeekOff);
    long FileEnd = SeekGdbEnd(pDb);
    if (FileEnd < 0)
        Fatal("Seek failed");
    long RecordsEnd = LookupSeek > 0 ? long(LookupSeek) : FileEnd;
    pWalk->End = LookupSeek > 0 ? long(LookupSeek) : -1;
    pWalk->Pos = long(FileIdSize) + HdrLength;
    if (pWalk->Pos > RecordsEnd)
        Fatal("Bad record length %u", unsigned(HdrLength));
    if (!SeekGdb(pDb, pWalk->Pos))
        Fatal("Seek failed");
}

bool ReadNextRecord(Gdb *pDb, RecordWalk *pWalk, std::vector<uint8_t> *pRec, long *pOffset)
{
    if (pWalk->End >= 0 && pWalk->Pos >= pWalk->End)
        return false;
    if (!ReadRec(pDb, pRec, 0, pWalk->HeadOnlyTypes))
        return false;
    *pOffset = pWalk->Pos;
    pWalk->Pos += static_cast<long>(GetLeWord(pRec->data() + RecLengthOff));
    return true;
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
    if (!SeekGdb(pDb, static_cast<long>(Entry.Offset)))
        FatalSys(AboutDb, errno, "Seek failed");
    if (!ReadRec(pDb, pRec, OwnLength ? 0 : Entry.Size))
        return false;
    if (!(How & FetchAnyType))
        Expect(pRec->data(), RecType);
    return true;
}
