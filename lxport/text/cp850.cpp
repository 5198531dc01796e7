// cp850.cpp -- texts between code page 850 and UTF-8.
#include "text/cp850.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/bytes16.h"

// The characters of the bytes 0x80 to 0xFF; the bytes below are ASCII.
static const uint16_t HighChars[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // 0xB0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // 0xC8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // 0xD0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // 0xD8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // 0xE0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // 0xE8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // 0xF0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

// The length of the run at p, n bytes left, of ASCII bytes from Least
// on.  As signed numbers those are the bytes from Least up, and the bytes
// from 0x80 on are below zero: one test of each byte, made sixty-four and
// then sixteen at a time, the same in either byte order.  The last few,
// and the sixteen with the first other byte, byte by byte.
static size_t GetRunFrom(const char *p, size_t n, uint8_t Least)
{
    Marks16 Floor;
    memset(&Floor, Least, sizeof Floor);
    size_t Len = GetUnmarkedRun(p, n, [Floor](Bytes16 v) { return (Marks16)v < Floor; },
                                [](size_t, Bytes16) {});
    for (uint8_t b; Len < n && (b = static_cast<uint8_t>(p[Len])) >= Least && b < 0x80;)
        Len++;
    return Len;
}

// The length of the run of ASCII bytes at p, n bytes left.
static size_t GetAsciiRun(const char *p, size_t n)
{
    return GetRunFrom(p, n, 0);
}

// The length of the run at p, n bytes left, of ASCII bytes from 0x0E on:
// text that is the same in code page 850 and UTF-8, and holds no CR or
// LF.
static size_t GetTextRun(const char *p, size_t n)
{
    return GetRunFrom(p, n, 0x0E);
}

// ASCII bytes stand for themselves, and go over in runs.
void AppendUtf8FromCp850(std::string *pOut, const char *p, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        size_t RunLen = GetAsciiRun(p + i, n - i);
        pOut->append(p + i, RunLen);
        i += RunLen;
        if (i == n)
            break;
        AppendUtf8Char(pOut, HighChars[static_cast<uint8_t>(p[i]) - 0x80]);
    }
}

void AppendUtf8Char(std::string *pOut, uint32_t c)
{
    if (c < 0x80) {
        pOut->push_back(static_cast<char>(c));
        return;
    }
    if (c < 0x800) {
        pOut->push_back(static_cast<char>(0xC0 | c >> 6));
    } else if (c < 0x10000) {
        pOut->push_back(static_cast<char>(0xE0 | c >> 12));
        pOut->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    } else {
        pOut->push_back(static_cast<char>(0xF0 | c >> 18));
        pOut->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        pOut->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    }
    pOut->push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

// A character of the bytes 0x80 to 0xFF and its byte.
struct HighByte {
    uint16_t Char;
    uint8_t Byte;
};

// HighChars turned round, sorted by character, made on first use.
static const std::array<HighByte, 128> &GetHighBytes()
{
    static const std::array<HighByte, 128> Sorted = [] {
        std::array<HighByte, 128> a;
        for (size_t i = 0; i < 128; i++)
            a[i] = {HighChars[i], static_cast<uint8_t>(0x80 + i)};
        std::sort(a.begin(), a.end(),
                  [](const HighByte &x, const HighByte &y) { return x.Char < y.Char; });
        return a;
    }();
    return Sorted;
}

// The byte of character c, or -1 when code page 850 has none.
static int FindCp850Byte(uint32_t c)
{
    if (c < 0x80)
        return static_cast<int>(c);
    const std::array<HighByte, 128> &Bytes = GetHighBytes();
    auto pAt = std::lower_bound(Bytes.begin(), Bytes.end(), c,
                                [](const HighByte &x, uint32_t Want) { return x.Char < Want; });
    if (pAt == Bytes.end() || pAt->Char != c)
        return -1;
    return pAt->Byte;
}

size_t DecodeUtf8Char(const uint8_t *p, size_t n, uint32_t *pChar)
{
    uint8_t b = p[0];
    size_t Len;
    uint32_t c, Least;
    if (b < 0x80) {
        *pChar = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        Len = 2, c = b & 0x1Fu, Least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        Len = 3, c = b & 0x0Fu, Least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        Len = 4, c = b & 0x07u, Least = 0x10000;
    } else {
        return 0;
    }
    if (n < Len)
        return 0;
    for (size_t i = 1; i < Len; i++) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (p[i] & 0x3Fu);
    }
    if (c < Least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *pChar = c;
    return Len;
}

// Appends the code page 850 bytes of the n UTF-8 bytes at p to *pOut, as
// Cp850FromUtf8 does, and with LineBreaksOpt as AppendStoredFromUtf8
// does: the runs that stand for themselves go over whole, and a byte below
// 0x80 that ends one is a byte below 0x0E, which only GetTextRun stops
// at.
static bool AppendUtf8Text(std::string *pOut, const char *p, size_t n, bool LineBreaksOpt,
                           size_t *pBadOff, uint32_t *pBadChar)
{
    const uint8_t *pBytes = reinterpret_cast<const uint8_t *>(p);
    for (size_t Off = 0; Off < n;) {
        size_t RunLen = LineBreaksOpt ? GetTextRun(p + Off, n - Off) : GetAsciiRun(p + Off, n - Off);
        pOut->append(p + Off, RunLen);
        Off += RunLen;
        if (Off == n)
            break;
        uint8_t b = pBytes[Off];
        if (b == '\r' || b == '\n') {
            pOut->append("\r\n");
            Off += b == '\r' && Off + 1 < n && p[Off + 1] == '\n' ? 2 : 1;
            continue;
        }
        if (b < 0x80) {
            pOut->push_back(static_cast<char>(b));
            Off++;
            continue;
        }
        uint32_t c;
        size_t Len = DecodeUtf8Char(pBytes + Off, n - Off, &c);
        int Byte = Len ? FindCp850Byte(c) : -1;
        if (Byte < 0) {
            *pBadOff = Off;
            *pBadChar = Len ? c : NotUtf8Char;
            return false;
        }
        pOut->push_back(static_cast<char>(Byte));
        Off += Len;
    }
    return true;
}

bool AppendStoredFromUtf8(std::string *pOut, const char *p, size_t n, size_t *pBadOff,
                          uint32_t *pBadChar)
{
    return AppendUtf8Text(pOut, p, n, true, pBadOff, pBadChar);
}

bool Cp850FromUtf8(const std::string &Utf8, std::string *pOut, size_t *pBadOff,
                   uint32_t *pBadChar)
{
    pOut->clear();
    return AppendUtf8Text(pOut, Utf8.data(), Utf8.size(), false, pBadOff, pBadChar);
}

std::string GetLowerAscii(std::string Text)
{
    for (char &c : Text)
        c = GetLowerLetter(c);
    return Text;
}

// Typographic marks and letters of the Windows code pages that code page
// 850 lacks, each with the plain form a reader takes for it.
static const struct {
    uint32_t Char;
    const char *pForm;
} ClosestForms[] = {
    {0x0152, "OE"}, {0x0153, "oe"}, {0x0160, "S"}, {0x0161, "s"}, {0x0178, "Y"},
    {0x017D, "Z"}, {0x017E, "z"}, {0x02C6, "^"}, {0x02DC, "~"}, {0x2010, "-"},
    {0x2011, "-"}, {0x2012, "-"}, {0x2013, "-"}, {0x2014, "-"}, {0x2015, "-"},
    {0x2018, "'"}, {0x2019, "'"}, {0x201A, "'"}, {0x201B, "'"}, {0x201C, "\""},
    {0x201D, "\""}, {0x201E, "\""}, {0x201F, "\""}, {0x2020, "+"}, {0x2022, "*"},
    {0x2026, "..."}, {0x2032, "'"}, {0x2033, "\""}, {0x2039, "<"}, {0x203A, ">"},
    {0x2044, "/"}, {0x20AC, "EUR"}, {0x2122, "TM"}, {0x2212, "-"},
};

std::string GetClosestCp850(uint32_t c)
{
    for (const auto &Form : ClosestForms)
        if (Form.Char == c)
            return Form.pForm;
    return "";
}
