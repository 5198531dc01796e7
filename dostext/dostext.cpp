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

// Byte by byte: a carriage return is held until the next byte shows
// whether it ends the line.
int ReadDosLineMax(FILE *f, std::string *pLine, size_t MaxLen)
{
    pLine->clear();
    for (;;) {
        int c = getc(f);
        if (c == '\r') {
            int Next = getc(f);
            if (Next == '\n')
                c = '\n';
            else if (Next != EOF)
                ungetc(Next, f);
        }
        if (c == EOF || c == CtrlZ) {
            if (ferror(f))
                return -1;
            // A Ctrl-Z goes back into the stream: it ends the file.
            if (c == CtrlZ)
                ungetc(CtrlZ, f);
            return pLine->empty() ? 0 : 1;
        }
        pLine->push_back(static_cast<char>(c));
        if (c == '\n')
            return 1;
        if (pLine->size() > MaxLen)
            return 2;
    }
}
