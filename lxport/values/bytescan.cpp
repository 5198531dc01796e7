// bytescan.cpp -- runs of text outside a set of bytes.
#include "values/bytescan.h"

ByteSet MakeByteSet(const char *pBytes, size_t Cnt)
{
    ByteSet Set = {};
    for (size_t i = 0; i < Cnt; i++)
        Set.In[static_cast<uint8_t>(pBytes[i])] = 1;
    return Set;
}

// Four bytes are looked up before one branch; the last few, and the four
// with the first byte of the set, one by one.
size_t GetRunOutside(const ByteSet &Set, const char *p, size_t n)
{
    const uint8_t *pByte = reinterpret_cast<const uint8_t *>(p);
    const uint8_t *In = Set.In;
    size_t Len = 0;
    for (; n - Len >= 4; Len += 4) {
        if (In[pByte[Len]] | In[pByte[Len + 1]] | In[pByte[Len + 2]] | In[pByte[Len + 3]])
            break;
    }
    while (Len < n && !In[pByte[Len]])
        Len++;
    return Len;
}
