// bytes16.h -- sixteen bytes tested at once, for the scans of texts that
// look for the few bytes that end a run.  Every operation works on each
// byte alone, so the answers are the same in either byte order.
#ifndef BYTES16_H
#define BYTES16_H

#include <cstdint>
#include <cstring>

// Sixteen bytes, and the same as signed numbers, which is also what a
// test of each byte gives: -1 where it holds, 0 where not.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef int8_t Marks16 __attribute__((vector_size(16)));

// True when a test held for any of the sixteen bytes.
inline bool IsAnyMarked(Marks16 Marks)
{
    uint64_t Low, Up;
    memcpy(&Low, &Marks, sizeof Low);
    memcpy(&Up, reinterpret_cast<const char *>(&Marks) + sizeof Low, sizeof Up);
    return (Low | Up) != 0;
}

#endif
