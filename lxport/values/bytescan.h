// bytescan.h -- runs of text up to the first of a few bytes that mean
// something, found with a table look-up per byte: a row of comparisons
// costs a mispredicted branch on many bytes of a text.
#ifndef BYTESCAN_H
#define BYTESCAN_H

#include <cstddef>
#include <cstdint>

// A set of byte values: In[b] is 1 for a byte b in it, else 0.
struct ByteSet {
    uint8_t In[256];
};

// The set of the Cnt bytes at pBytes (a NUL among them too).
ByteSet MakeByteSet(const char *pBytes, size_t Cnt);

// The number of bytes at p, n bytes there, before the first one in Set;
// n when there is none.
size_t GetRunOutside(const ByteSet &Set, const char *p, size_t n);

#endif
