// bytescan.cpp -- runs of text outside a set of bytes.
#include "values/bytescan.h"

ByteSet MakeByteSet(const char *pBytes, size_t Cnt)
{
    ByteSet Set = {};
    for (size_t i = 0; i < Cnt; i++)
        Set.Has[static_cast<unsigned char>(pBytes[i])] = true;
    return Set;
}

size_t GetRunOutside(const ByteSet &Set, const char *p, size_t n)
{
    size_t Len = 0;
    while (Len < n && !Set.Has[static_cast<unsigned char>(p[Len])])
        Len++;
    return Len;
}
