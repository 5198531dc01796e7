// dostext.cpp -- reading text files the way DOS writes them, on any host.
#include "common/dostext.h"

#include <algorithm>
#include <cstring>
#include <new>

static const int CtrlZ = 0x1A;

// The most that one fgets call reads; a piece is read in chunks that
// start small and double up to it, so that filling them beforehand (see
// GetReadLen) costs about what the bytes read cost, whatever MaxLen is.
static const size_t FirstChunk = 256;
static const size_t MaxChunk = 1 << 16;

// Returns how many bytes fgets stored in pBuf, given the size it was
// passed and a buffer filled with line feeds before the call.  NUL bytes
// of the text hide the length from strlen, but none follows the NUL that
// ends what was read, so that one is the last in the buffer.
static size_t GetReadLen(const char *pBuf, size_t Size)
{
    size_t Len = strlen(pBuf);
    // The usual case: a NUL that ends a full buffer or follows a line
    // feed, which ends what fgets reads, can only be its own.
    if (Len + 1 == Size || (Len > 0 && pBuf[Len - 1] == '\n'))
        return Len;
    Len = Size - 1;
    while (pBuf[Len] != '\0')
        Len--;
    return Len;
}

// Chunk by chunk with fgets straight into the piece, which ends at its
// line feed, at MaxLen, before a Ctrl-Z or at the end of the file.  A
// Ctrl-Z goes back into the stream, and what follows it on its line,
// read with it, is dropped: nothing after it is ever read as text.  A
// carriage return at the end of a full piece is a line end when a line
// feed follows it in the stream.
int ReadDosPiece(FILE *f, std::string *pPiece, size_t MaxLen)
{
    pPiece->clear();
    size_t Chunk = FirstChunk;
    while (pPiece->size() < MaxLen) {
        size_t Start = pPiece->size();
        size_t Size = std::min(Chunk, MaxLen - Start) + 1;
        pPiece->resize(Start + Size, '\n');
        char *pBuf = &(*pPiece)[Start];
        size_t Len = fgets(pBuf, static_cast<int>(Size), f) ? GetReadLen(pBuf, Size) : 0;
        const void *pCtrlZ = memchr(pBuf, CtrlZ, Len);
        if (pCtrlZ) {
            Len = static_cast<size_t>(static_cast<const char *>(pCtrlZ) - pBuf);
            ungetc(CtrlZ, f);
        }
        pPiece->resize(Start + Len);
        if (pCtrlZ || Len + 1 < Size || pPiece->back() == '\n')
            break;
        Chunk = std::min(2 * Chunk, MaxChunk);
    }
    size_t PieceLen = pPiece->size();
    if (PieceLen >= 2 && (*pPiece)[PieceLen - 2] == '\r' && pPiece->back() == '\n') {
        pPiece->erase(PieceLen - 2, 1);
    } else if (PieceLen == MaxLen && pPiece->back() == '\r') {
        int Next = getc(f);
        if (Next == '\n')
            pPiece->back() = '\n';
        else if (Next != EOF)
            ungetc(Next, f);
    }
    if (ferror(f))
        return -1;
    return pPiece->empty() ? 0 : 1;
}

// A piece one longer than MaxLen, whose end is no line feed, is a line
// that is longer.
int ReadDosLineMax(FILE *f, std::string *pLine, size_t MaxLen)
{
    int Got = ReadDosPiece(f, pLine, MaxLen + 1);
    if (Got <= 0)
        return Got;
    return pLine->back() != '\n' && pLine->size() > MaxLen ? 2 : 1;
}
