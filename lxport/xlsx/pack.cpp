// pack.cpp -- a deflate stream made in pieces, by threads where there are
// cores for them, else by the caller.
#include <algorithm>
#include <cerrno>
#include <sched.h>

#include "gdb/fatal.h"
#include "xlsx/pack.h"

// Each packer has a deflate state of 256 KB, and the ring a piece for each
// and one more, written while they deflate theirs: all the memory the
// packers take, however long the text.  Three take the rows of the
// largest database at the pace they are made (a fourth gains nothing).
// A packer's stack is small, as deflate needs little.
static const size_t PackerStack = size_t(1) << 20;

enum {
    PieceFree = 0,
    PieceQueued = 1,
    PiecePacked = 2,
    PieceFailed = 3       // deflate failed
};

// Out is made room for before a piece is deflated: deflate's bound, and
// a sync flush's empty block.
static size_t GetOutRoom(size_t InCnt)
{
    return size_t(compressBound(uLong(InCnt))) + 16;
}

// Deflates p's In into its Out, which has GetOutRoom's bytes, with *pZ, a
// raw stream that deflateInit2 made; Out is then cut to what it holds.
// False when deflate fails.  Allocates nothing.
static bool PackPieceWith(z_stream *pZ, PackPiece *p) noexcept
{
    p->Crc = crc32_z(0, reinterpret_cast<const Bytef *>(p->In.data()), p->In.size());
    if (deflateReset(pZ) != Z_OK)
        return false;
    pZ->next_in = reinterpret_cast<Bytef *>(&p->In[0]);
    pZ->avail_in = uInt(p->In.size());
    pZ->next_out = reinterpret_cast<Bytef *>(&p->Out[0]);
    pZ->avail_out = uInt(p->Out.size());
    int Ret = deflate(pZ, p->Last ? Z_FINISH : Z_SYNC_FLUSH);
    if (Ret != (p->Last ? Z_STREAM_END : Z_OK) || pZ->avail_in != 0 || pZ->avail_out == 0)
        return false;
    p->Out.resize(p->Out.size() - pZ->avail_out);
    return true;
}

static bool StartDeflate(z_stream *pZ)
{
    *pZ = z_stream();
    return deflateInit2(pZ, PackLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

// A packer: takes the pieces in their order, until the stream ends.
static void *RunPacker(void *pArg)
{
    Packer *pPacker = static_cast<Packer *>(pArg);
    PackStream *pPack = pPacker->pPack;
    std::unique_lock<std::mutex> Hold(pPack->Lock);
    for (;;) {
        pPack->Queued.wait(Hold, [pPack] { return pPack->Ending || pPack->TakenCnt < pPack->QueuedCnt; });
        if (pPack->Ending)
            break;
        PackPiece *p = &pPack->Ring[pPack->TakenCnt++ % pPack->Ring.size()];
        Hold.unlock();
        bool Packed = PackPieceWith(&pPacker->Z, p);
        Hold.lock();
        p->State = Packed ? PiecePacked : PieceFailed;
        pPack->Packed.notify_one();
    }
    return nullptr;
}

// The packers the machine has cores for beside the caller's thread: none
// on one core, and none in the page's module, which runs no threads.
static size_t CountPackersWanted()
{
#ifdef __EMSCRIPTEN__
    return 0;
#else
    cpu_set_t Cpus;
    if (sched_getaffinity(0, sizeof Cpus, &Cpus) != 0 || CPU_COUNT(&Cpus) < 2)
        return 0;
    return std::min(MaxPackers, size_t(CPU_COUNT(&Cpus)));
#endif
}

// Starts up to Cnt packers and the ring they need, or a ring of one piece
// for the caller alone when none starts: where the system refuses a
// thread or memory for its stream, the caller deflates every piece
// itself.
static void StartPackers(PackStream *pPack, size_t Cnt)
{
    pPack->Ring.resize(Cnt + 1);
    pthread_attr_t Attr;
    if (Cnt > 0 && pthread_attr_init(&Attr) == 0) {
        pthread_attr_setstacksize(&Attr, PackerStack);
        for (; pPack->PackerCnt < Cnt; pPack->PackerCnt++) {
            Packer *pPacker = &pPack->Packers[pPack->PackerCnt];
            pPacker->pPack = pPack;
            pPacker->ZReady = StartDeflate(&pPacker->Z);
            if (!pPacker->ZReady
                || pthread_create(&pPacker->Thread, &Attr, RunPacker, pPacker) != 0)
                break;
        }
        pthread_attr_destroy(&Attr);
    }
    if (pPack->PackerCnt == 0)
        pPack->Ring.resize(1);
}

static void StopPackers(PackStream *pPack)
{
    {
        std::lock_guard<std::mutex> Hold(pPack->Lock);
        pPack->Ending = true;
    }
    pPack->Queued.notify_all();
    for (size_t i = 0; i < pPack->PackerCnt; i++)
        pthread_join(pPack->Packers[i].Thread, nullptr);
    pPack->PackerCnt = 0;
    for (Packer &Each : pPack->Packers) {
        if (Each.ZReady)
            deflateEnd(&Each.Z);
        Each.ZReady = false;
    }
}

// Writes the pieces in their order, as each is deflated, until UpTo of
// them are written.
static void WritePieces(PackStream *pPack, size_t UpTo)
{
    for (; pPack->WrittenCnt < UpTo; pPack->WrittenCnt++) {
        PackPiece *p = &pPack->Ring[pPack->WrittenCnt % pPack->Ring.size()];
        {
            std::unique_lock<std::mutex> Hold(pPack->Lock);
            pPack->Packed.wait(Hold, [p] { return p->State == PiecePacked || p->State == PieceFailed; });
        }
        if (p->State == PieceFailed)
            FatalAbout(AboutNone, "writing the workbook: %s", "deflate failed");
        if (fwrite(p->Out.data(), 1, p->Out.size(), pPack->f) != p->Out.size())
            FatalSys(AboutNone, errno, "writing the workbook");
        pPack->Crc = crc32_combine64(pPack->Crc, p->Crc, z_off64_t(p->In.size()));
        pPack->Size += p->In.size();
        p->State = PieceFree;
    }
}

void StartPackStream(PackStream *pPack, FILE *f)
{
    pPack->f = f;
    pPack->ZReady = StartDeflate(&pPack->Z);
    if (!pPack->ZReady)
        FatalAbout(AboutNone, "Out of memory for the workbook");
}

void PackText(PackStream *pPack, std::string *pText, bool Last)
{
    // A text of one piece is deflated here: no packer would gain time.
    if (pPack->Ring.empty())
        StartPackers(pPack, Last ? 0 : CountPackersWanted());
    size_t n = pPack->QueuedCnt;
    if (n >= pPack->Ring.size())
        WritePieces(pPack, n + 1 - pPack->Ring.size());
    PackPiece *p = &pPack->Ring[n % pPack->Ring.size()];
    p->In.swap(*pText);
    pText->clear();
    p->Last = Last;
    p->Out.resize(GetOutRoom(p->In.size()));
    if (pPack->PackerCnt == 0) {
        p->State = PackPieceWith(&pPack->Z, p) ? PiecePacked : PieceFailed;
        pPack->QueuedCnt++;
    } else {
        std::lock_guard<std::mutex> Hold(pPack->Lock);
        p->State = PieceQueued;
        pPack->QueuedCnt++;
        pPack->Queued.notify_one();
    }
    if (Last)
        WritePieces(pPack, pPack->QueuedCnt);
}

void EndPackStream(PackStream *pPack)
{
    StopPackers(pPack);
    if (pPack->ZReady)
        deflateEnd(&pPack->Z);
    pPack->ZReady = false;
    pPack->Ring.clear();
}

uLong PackAlone(PackStream *pPack, const std::string &Text, std::string *pOut)
{
    PackPiece Piece;
    Piece.In = Text;
    Piece.Out.resize(GetOutRoom(Text.size()));
    if (!PackPieceWith(&pPack->Z, &Piece))
        FatalAbout(AboutNone, "writing the workbook: %s", "deflate failed");
    pOut->swap(Piece.Out);
    return Piece.Crc;
}
