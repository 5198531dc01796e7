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

// The length of the run of [p, p + n) in which Mark, given sixteen bytes,
// marks none: tested sixty-four, then sixteen, at a time, each sixteen
// of the run handed to Take with its offset once they are known to be in
// it.  The run ends before the sixteen bytes that hold the first mark, or
// fewer than sixteen before the end: the caller takes those byte by byte.
template <typename MarkFn, typename TakeFn>
inline size_t GetUnmarkedRun(const char *p, size_t n, MarkFn Mark, TakeFn Take)
{
    size_t Len = 0;
    // Four values of their own, not an array, which the compiler would
    // keep in memory.
    for (Bytes16 a, b, c, d; n - Len >= 4 * sizeof a; Len += 4 * sizeof a) {
        memcpy(&a, p + Len, sizeof a);
        memcpy(&b, p + Len + 16, sizeof b);
        memcpy(&c, p + Len + 32, sizeof c);
        memcpy(&d, p + Len + 48, sizeof d);
        if (IsAnyMarked(Mark(a) | Mark(b) | Mark(c) | Mark(d)))
            break;
        Take(Len, a);
        Take(Len + 16, b);
        Take(Len + 32, c);
        Take(Len + 48, d);
    }
    for (Bytes16 a; n - Len >= sizeof a; Len += sizeof a) {
        memcpy(&a, p + Len, sizeof a);
        if (IsAnyMarked(Mark(a)))
            break;
        Take(Len, a);
    }
    return Len;
}

#endif
