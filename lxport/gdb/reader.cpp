// reader.cpp -- opening a database, and reading its records by type and
// number through the lookup table, or in file order for the import's
// copy.  Every byte comes through the read gate's two reads, FillGate
// and ReadAsideBytes; a record of a database with a password is
// unscrambled as it comes (scramble.cpp).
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
// fewer at the end of the file, and reads the next where the newest one
// ends.  A wanted position in the newest run of them, one after the
// other, costs no seek, nor one up to a block after them: the gate reads
// on to it, so that a note that lies before its record is in hand too.
// Elsewhere the gate starts a new run in the oldest block, and the others
// keep their bytes until their turn comes.  A note that no block holds is
// read beside them, into a side block of its own (ReadAside), so that the
// run stays with the records read in sequence.  Memory stays at
// GateBlockCnt blocks and the side block whatever the file's size.
static const size_t GateSize = size_t(1) << 16;

static long GetGateEnd(const Gdb *pDb)
{
    const GateBlock &New = pDb->Blocks[pDb->NewBlock];
    return New.Start + static_cast<long>(New.Cnt);
}

// Where the newest run of blocks begins: the bytes from there to the
// gate's end are in hand.
static long GetGateStart(const Gdb *pDb)
{
    size_t i = pDb->NewBlock;
    long Low = pDb->Blocks[i].Start;
    for (size_t k = 1; k < GateBlockCnt; k++) {
        i = (i + GateBlockCnt - 1) % GateBlockCnt;
        const GateBlock &Before = pDb->Blocks[i];
        if (Before.Cnt == 0 || Before.Start + static_cast<long>(Before.Cnt) != Low)
            break;
        Low = Before.Start;
    }
    return Low;
}

// Reads the block that follows the newest one, into the newest one's
// place while it is empty (a new run), else into the oldest one's; first
// it moves the stream back there if a read aside or a look at the file's
// length left it elsewhere.  A block that would run on past the records
// into the lookup table, which is read on its own, stops where the table
// begins.  Returns false when the file has no more bytes.
static bool FillGate(Gdb *pDb)
{
    size_t Slot = pDb->NewBlock;
    if (pDb->Blocks[Slot].Cnt)
        Slot = (Slot + 1) % GateBlockCnt;
    GateBlock *pOld = &pDb->Blocks[Slot];
    long End = GetGateEnd(pDb);
    if (pDb->StreamAt != End && fseek(pDb->f, End, SEEK_SET) != 0)
        FatalSys(AboutDb, errno, "Seek failed");
    size_t Cnt = GateSize;
    if (End < pDb->RecordsEnd)
        Cnt = std::min(Cnt, static_cast<size_t>(pDb->RecordsEnd - End));
    size_t Got = fread(pOld->Bytes.data(), 1, Cnt, pDb->f);
    pDb->ReadCnt += Got;
    pDb->StreamAt = End + static_cast<long>(Got);
    if (Got == 0)
        return false;
    pOld->Start = End;
    pOld->Cnt = Got;
    pDb->NewBlock = Slot;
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

// Starts a new run at Pos, where the stream stands, in the oldest block.
static void ResetGate(Gdb *pDb, long Pos)
{
    size_t Oldest = (pDb->NewBlock + 1) % GateBlockCnt;
    pDb->Blocks[Oldest].Start = Pos;
    pDb->Blocks[Oldest].Cnt = 0;
    pDb->NewBlock = Oldest;
    pDb->Pos = Pos;
    pDb->StreamAt = Pos;
}

// The position of the next byte the gate takes.
static long TellGdb(const Gdb *pDb)
{
    return pDb->Pos;
}

// False, with errno saying why, when the file cannot seek.
static bool CanSeek(const Gdb *pDb)
{
    if (pDb->SeekErr)
        errno = pDb->SeekErr;
    return pDb->SeekErr == 0;
}

// Moves the gate to Offset; false when the file cannot be positioned
// there, with errno saying why.
static bool SeekGdb(Gdb *pDb, long Offset)
{
    if (!CanSeek(pDb))
        return false;
    pDb->Ended = false;
    if (Offset >= GetGateStart(pDb) && Offset - GetGateEnd(pDb) <= long(GateSize)) {
        pDb->Pos = Offset;
        return true;
    }
    if (fseek(pDb->f, Offset, SEEK_SET) != 0)
        return false;
    ResetGate(pDb, Offset);
    return true;
}

// The file's length, or -1; the gate keeps its blocks and position.
static long GetGdbLength(Gdb *pDb)
{
    pDb->Ended = false;
    pDb->StreamAt = -1;
    return fseek(pDb->f, 0, SEEK_END) == 0 ? ftell(pDb->f) : -1;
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

// Takes up to Cnt bytes at Offset into p, beside the gate, and returns
// how many came.  A stream that stands there already is not moved.
static size_t ReadAsideBytes(Gdb *pDb, long Offset, uint8_t *p, size_t Cnt)
{
    if (!CanSeek(pDb) || (pDb->StreamAt != Offset && fseek(pDb->f, Offset, SEEK_SET) != 0))
        FatalSys(AboutDb, errno, "Seek failed");
    size_t Got = fread(p, 1, Cnt, pDb->f);
    pDb->ReadCnt += Got;
    // Short, the stream has met the end of the file (or a fault): the next
    // read seeks, which clears that.
    pDb->StreamAt = Got == Cnt ? Offset + static_cast<long>(Got) : -1;
    return Got;
}

// The bytes of Block from Offset on, at *pp; 0 when it does not hold
// Offset.
static size_t GetBlockBytes(const GateBlock &Block, long Offset, const uint8_t **pp)
{
    if (Offset < Block.Start || size_t(Offset - Block.Start) >= Block.Cnt)
        return 0;
    *pp = Block.Bytes.data() + (Offset - Block.Start);
    return Block.Cnt - size_t(Offset - Block.Start);
}

// The most bytes from Offset on that one block of the gate or the side
// block holds, at *pp.
static size_t FindHeldBytes(const Gdb *pDb, long Offset, const uint8_t **pp)
{
    size_t Most = GetBlockBytes(pDb->Side, Offset, pp);
    for (const GateBlock &Block : pDb->Blocks) {
        const uint8_t *p;
        size_t Cnt = GetBlockBytes(Block, Offset, &p);
        if (Cnt > Most) {
            Most = Cnt;
            *pp = p;
        }
    }
    return Most;
}

// Reads into the side block the Want bytes at Offset, which no block
// holds.  A note that continues the side block's bytes, after or before
// them, is read with those that lie on in the same direction, as many as
// twice the notes its run has served so far, up to a block: notes stored
// one after the other cost a read per block, and a run that ends wastes
// no more than it used.  Going backwards, the part of the note that the
// side block holds is kept at its new end.  A note elsewhere is read
// alone, as long as it is.
static void FillSide(Gdb *pDb, long Offset, size_t Want)
{
    GateBlock &Side = pDb->Side;
    long SideEnd = Side.Start + static_cast<long>(Side.Cnt);
    long WantEnd = Offset + static_cast<long>(Want);
    bool Ahead = Side.Cnt && Offset == SideEnd;
    bool Behind = Side.Cnt && Offset < Side.Start && WantEnd >= Side.Start;
    if (!Ahead && !Behind)
        pDb->SideRun = 0;
    long Cnt = static_cast<long>(std::min(GateSize, std::max(Want, 2 * pDb->SideRun)));
    pDb->SideRun += Want;
    if (Side.Bytes.empty())
        AllocOrFatal("Out of memory", [&] { Side.Bytes.resize(GateSize); });
    uint8_t *p = Side.Bytes.data();
    if (Behind) {
        long From = std::max(0L, WantEnd - Cnt);
        size_t Keep = static_cast<size_t>(std::min(WantEnd, SideEnd) - Side.Start);
        size_t Front = static_cast<size_t>(Side.Start - From);
        memmove(p + Front, p, Keep);
        Side.Cnt = 0;
        size_t Got = ReadAsideBytes(pDb, From, p, Front);
        Side.Cnt = Got == Front ? Front + Keep : Got;
        Side.Start = From;
    } else {
        Side.Cnt = 0;
        Side.Cnt = ReadAsideBytes(pDb, Offset, p, Ahead ? size_t(Cnt) : Want);
        Side.Start = Offset;
    }
}

// Appends the Cnt bytes at Offset to *pRec: from the blocks that hold
// them, the rest read into the side block; fewer at the end of the file.
static void TakeAside(Gdb *pDb, long Offset, size_t Cnt, std::vector<uint8_t> *pRec)
{
    while (Cnt > 0) {
        const uint8_t *p = nullptr;
        size_t Held = FindHeldBytes(pDb, Offset, &p);
        if (Held == 0) {
            FillSide(pDb, Offset, Cnt);
            Held = GetBlockBytes(pDb->Side, Offset, &p);
            if (Held == 0)
                return;
        }
        size_t Piece = std::min(Held, Cnt);
        pRec->insert(pRec->end(), p, p + Piece);
        Offset += static_cast<long>(Piece);
        Cnt -= Piece;
    }
}

// Reads the record at Offset into *pRec, as ReadRec does, but beside the
// gate's run: Size bytes (its header at least), and with OwnLength (Size
// then its entry's) as many as its own Length says.  Returns false only
// with OwnLength, when its header lies past the end of the file.
static bool ReadAside(Gdb *pDb, long Offset, uint16_t Size, bool OwnLength,
                      std::vector<uint8_t> *pRec)
{
    size_t Want = std::max<size_t>(Size, RecHdrSize);
    // Reserved, not resized: the bytes are appended, not written over zeros.
    pRec->clear();
    AllocOrFatal("Out of memory", [&] { pRec->reserve(Want); });
    TakeAside(pDb, Offset, Want, pRec);
    size_t Length = Size;
    if (OwnLength) {
        if (pRec->size() < RecHdrSize && !ferror(pDb->f))
            return false;
        if (pRec->size() < RecHdrSize)
            FatalSys(AboutDb, errno, "Read record header failed.");
        Length = GetLeWord(pRec->data() + RecLengthOff);
        if (Length < RecHdrSize)
            Fatal("Bad record length %u", unsigned(Length));
    }
    if (pRec->size() > Length) {
        pRec->resize(Length);
    } else if (pRec->size() < Length) {
        AllocOrFatal("Out of memory", [&] { pRec->reserve(Length); });
        TakeAside(pDb, Offset + static_cast<long>(pRec->size()), Length - pRec->size(), pRec);
    }
    if (pRec->size() < Length)
        FatalSys(AboutDb, ferror(pDb->f) ? errno : 0, "Read record failed");
    if (pDb->Locked || pDb->Key.On)
        UnscrambleRecord(pDb, pRec);
    return true;
}

// True when the gate holds the Cnt bytes at Offset, or its reading stands
// at Offset: a note stored just after the record read last is read on
// with the records that follow it.
static bool IsInGate(const Gdb *pDb, long Offset, size_t Cnt)
{
    return Offset == pDb->Pos
           || (Offset >= GetGateStart(pDb)
               && Offset + static_cast<long>(Cnt) <= GetGateEnd(pDb));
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

// Reads the lookup table at LookupSeek and the type-first table after it
// into pTf: through the gate when it holds them, else beside it, so that
// its blocks keep the file's first bytes for the records read next.
static void ReadLookup(Gdb *pDb, long LookupSeek, uint8_t *pTf)
{
    if (IsInGate(pDb, LookupSeek, RecHdrSize)) {
        if (!SeekGdb(pDb, LookupSeek))
            Fatal("Seek to lookup failed");
        if (!ReadRec(pDb, &pDb->LuTab, 0))
            Fatal("Read record failed");
        Expect(pDb->LuTab.data(), LookupRec);
        ReadBytes(pDb, pTf, TfSize, "Read typefirst failed");
        return;
    }
    if (!ReadAside(pDb, LookupSeek, 0, true, &pDb->LuTab))
        Fatal("Read record failed");
    Expect(pDb->LuTab.data(), LookupRec);
    long TfAt = LookupSeek + static_cast<long>(pDb->LuTab.size());
    if (ReadAsideBytes(pDb, TfAt, pTf, TfSize) < TfSize)
        FatalSys(AboutDb, ferror(pDb->f) ? errno : 0, "Read typefirst failed");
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
        if (LookupSeek < 0 || (FileEnd = GetGdbLength(pDb)) < 0 || LookupSeek >= FileEnd
            || !CanSeek(pDb))
            Fatal("Seek to lookup failed");
        pDb->RecordsEnd = LookupSeek;
        uint8_t Tf[TfSize];
        ReadLookup(pDb, LookupSeek, Tf);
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
    long FileEnd = GetGdbLength(pDb);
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
           && GetRecord(pDb, pNote, NoteRec, static_cast<int16_t>(NoteNum),
                        FetchOwnLength | FetchAside);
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
    long Offset = static_cast<long>(Entry.Offset);
    if ((How & FetchAside) && !IsInGate(pDb, Offset, std::max<size_t>(Entry.Size, RecHdrSize))) {
        if (!ReadAside(pDb, Offset, Entry.Size, OwnLength, pRec))
            return false;
    } else {
        if (!SeekGdb(pDb, Offset))
            FatalSys(AboutDb, errno, "Seek failed");
        if (!ReadRec(pDb, pRec, OwnLength ? 0 : Entry.Size))
            return false;
    }
    if (!(How & FetchAnyType))
        Expect(pRec->data(), RecType);
    return true;
}
