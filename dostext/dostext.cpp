// dostext.cpp -- reading text files the way DOS writes them, on any host.
#include "dostext.h"

#include <cstring>
#include <new>

static const int CtrlZ = 0x1A;

// Lines come whole from getline, whose buffer is kept for the whole run,
// as long as the longest line so far.
int ReadDosLine(FILE *f, std::string *pLine)
{
    static char *pBuf = nullptr;
    static size_t BufSize = 0;
    pLine->clear();
    ssize_t Got = getline(&pBuf, &BufSize, f);
    if (ferror(f))
        return -1;
    if (Got < 0 && !feof(f))
        throw std::bad_alloc();
    if (Got <= 0)
        return 0;
    size_t Len = static_cast<size_t>(Got);
    const void *pCtrlZ = memchr(pBuf, CtrlZ, Len);
    if (pCtrlZ) {
        // What follows it is dropped, and it goes back into the stream.
        Len = static_cast<size_t>(static_cast<const char *>(pCtrlZ) - pBuf);
        ungetc(CtrlZ, f);
    } else if (Len >= 2 && pBuf[Len - 2] == '\r' && pBuf[Len - 1] == '\n') {
        pBuf[Len - 2] = '\n';
        Len--;
    }
    pLine->assign(pBuf, Len);
    return Len ? 1 : 0;
}

// Byte by byte through the stream's own buffer, gathered in a block of
// our own that is appended to the piece whenever it fills: a piece ends at
// its line feed, at MaxLen, before a Ctrl-Z (which goes back into the
// stream) or at the end of the file.
int ReadDosPiece(FILE *f, std::string *pPiece, size_t MaxLen)
{
    pPiece->clear();
    char Block[4096];
    size_t BlockLen = 0;
    size_t Left = MaxLen;
    int c = 0;
    while (Left > 0 && (c = getc_unlocked(f)) != EOF) {
        if (c == CtrlZ) {
            ungetc(c, f);
            break;
        }
        if (c == '\r') {
            int Next = getc_unlocked(f);
            if (Next == '\n')
                c = Next;
            else if (Next != EOF)
                ungetc(Next, f);
        }
        Block[BlockLen++] = static_cast<char>(c);
        Left--;
        if (c == '\n')
            break;
        if (BlockLen == sizeof Block) {
            pPiece->append(Block, BlockLen);
            BlockLen = 0;
        }
    }
    pPiece->append(Block, BlockLen);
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
