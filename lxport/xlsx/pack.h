// pack.h -- a raw deflate stream written to a file as it is made, for a
// zip entry: the caller hands over its text piece by piece, and a few
// threads of the stream's own deflate the pieces side by side where the
// machine has the cores.  Each piece is a deflate stream of its own that
// ends on a whole byte (a sync flush), the last one ends the whole
// stream, so that the pieces written in their order make one stream,
// the same however the threads ran (as pigz makes its streams).
#ifndef PACK_H
#define PACK_H

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

#include <zlib.h>

// Every part of a workbook is deflated at this level.
const int PackLevel = 1;
// The size of a piece the caller hands over.
const size_t PackPieceSize = size_t(1) << 16;

// The packers' threads at most.
const size_t MaxPackers = 3;

// A piece of text and what deflate makes of it.
struct PackPiece {
    std::string In;
    std::string Out;
    uLong Crc = 0;        // of In
    bool Last = false;    // Out ends the stream
    int State = 0;
};

struct PackStream;

// A packer's thread and its deflate stream, which the caller makes for it
// (a thread of the packers allocates nothing, so that the allocator
// reserves no address space for it).
struct Packer {
    PackStream *pPack = nullptr;
    z_stream Z = {};
    bool ZReady = false;
    pthread_t Thread = {};
};

// The stream while it is made.  Piece n lies in Ring[n % Ring.size()]
// from the time it is handed over until it is written.
struct PackStream {
    FILE *f = nullptr;              // where the deflated bytes go
    z_stream Z = {};                // the caller's, for a piece it deflates itself
    bool ZReady = false;
    Packer Packers[MaxPackers];
    size_t PackerCnt = 0;           // threads started
    std::mutex Lock;
    std::condition_variable Queued; // to the packers: a piece to deflate, or the end
    std::condition_variable Packed; // to the caller: a piece deflated
    std::vector<PackPiece> Ring;    // empty until the first piece
    size_t QueuedCnt = 0;           // pieces handed over
    size_t TakenCnt = 0;            // of those, taken by a packer
    size_t WrittenCnt = 0;          // of those, written
    bool Ending = false;
    uLong Crc = 0;                  // of the text written
    uint64_t Size = 0;
};

// Starts the stream into f, which stays the caller's.
void StartPackStream(PackStream *pPack, FILE *f);
// Hands over the text in *pText, which is left empty, as the stream's
// next piece; with Last, the final one, and returns once every piece is
// written.  A piece need not be of PackPieceSize.
void PackText(PackStream *pPack, std::string *pText, bool Last);
// Stops the packers and frees the stream's memory; on every way out.
void EndPackStream(PackStream *pPack);

// Deflates Text alone into *pOut, ended on a whole byte so that a stream
// may follow it, and returns Text's CRC-32.  Not while pieces are packed.
uLong PackAlone(PackStream *pPack, const std::string &Text, std::string *pOut);

#endif
