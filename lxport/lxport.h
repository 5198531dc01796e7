// lxport.h -- what every part of lxport shares: the option flags, the
// fatal-error exit, and the little-endian byte helpers.
#ifndef LXPORT_H
#define LXPORT_H

#include <cstdint>
#include <new>

// Option flags, 0 or 1, set only by main.
extern int16_t StructOpt;   // S: show the structure report
extern int16_t NotesOpt;    // N: list notes after each data line
extern int16_t ExportOpt;   // X: export the data records
extern int16_t ImportOpt;   // three file names: import

// Writes "Fatal error: ", the formatted message and a line end on
// standard error and ends the program with status 255.  Built with
// LXPORT_FATAL_THROWS (the fuzz targets, which run the program many times
// in one process) it throws FatalExit instead, so the run unwinds and the
// caller goes on.
[[noreturn]] void Fatal(const char *Fmt, ...) __attribute__((format(printf, 1, 2)));
struct FatalExit {};

// Runs Step, which allocates; when memory runs out the run ends with
// fatal Msg instead.
template <typename Step> void AllocOrFatal(const char *Msg, Step Alloc)
{
    try {
        Alloc();
    } catch (const std::bad_alloc &) {
        Fatal("%s", Msg);
    }
}

// Lowers the letters A to Z of pString in place; every other byte stays.
void StrLower(char *pString);

// Ends the run with a fatal error once a write to standard output failed.
void CheckStdout();

// Multi-byte fields of a database file are little-endian and unaligned.
// Each byte is widened before it is shifted.
inline uint16_t GetLeWord(const uint8_t *p)
{
    return static_cast<uint16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8);
}

inline int16_t GetLeShort(const uint8_t *p)
{
    return static_cast<int16_t>(GetLeWord(p));
}

inline uint32_t GetLe24(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

inline int32_t GetLeLong(const uint8_t *p)
{
    return static_cast<int32_t>(GetLe24(p) | uint32_t(p[3]) << 24);
}

inline void PutLeWord(uint8_t *p, uint16_t w)
{
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
}

inline void PutLe24(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}

inline void PutLeLong(uint8_t *p, int32_t l)
{
    uint32_t v = static_cast<uint32_t>(l);
    PutLe24(p, v);
    p[3] = static_cast<uint8_t>(v >> 24);
}

#endif
