// charsets.cpp -- texts between the encodings of text files and UTF-8.
#include "text/charsets.h"

#include <cstring>

#include "text/cp850.h"

// The characters of cp1252's bytes 0x80 to 0x9F, 0 where a byte has
// none; its other bytes are those of Latin-1, which are the characters
// of the same number.
static const uint16_t Cp1252Chars[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

const char *GetEncodingName(int Encoding)
{
    switch (Encoding) {
    case EncCp850:
        return "cp850";
    case EncCp1252:
        return "cp1252";
    case EncLatin1:
        return "latin1";
    default:
        return "utf-8";
    }
}

// The character of byte b in cp1252 or Latin-1; 0 for none.
static uint32_t GetCharOf(int Encoding, uint8_t b)
{
    if (Encoding == EncCp1252 && b >= 0x80 && b < 0xA0)
        return Cp1252Chars[b - 0x80];
    return b;
}

bool AppendUtf8FromEncoding(int Encoding, std::string *pOut, const char *p, size_t n,
                            size_t *pBadOff)
{
    if (Encoding == EncCp850) {
        AppendUtf8FromCp850(pOut, p, n);
        return true;
    }
    for (size_t i = 0; i < n; i++) {
        uint8_t b = static_cast<uint8_t>(p[i]);
        if (b < 0x80) {
            pOut->push_back(static_cast<char>(b));
            continue;
        }
        uint32_t c = GetCharOf(Encoding, b);
        if (c == 0) {
            *pBadOff = i;
            return false;
        }
        AppendUtf8Char(pOut, c);
    }
    return true;
}

// Appends the bytes in Encoding (not EncUtf8) of character c to *pOut;
// false when the encoding has no byte for it.
static bool AppendEncodedChar(int Encoding, std::string *pOut, uint32_t c)
{
    if (c < 0x80) {
        pOut->push_back(static_cast<char>(c));
        return true;
    }
    if (Encoding == EncCp850) {
        std::string Utf8, Byte;
        AppendUtf8Char(&Utf8, c);
        size_t BadOff;
        uint32_t BadChar;
        if (!Cp850FromUtf8(Utf8, &Byte, &BadOff, &BadChar))
            return false;
        pOut->append(Byte);
        return true;
    }
    if (c >= 0xA0 && c <= 0xFF) {
        pOut->push_back(static_cast<char>(c));
        return true;
    }
    for (int i = 0; i < 32; i++)
        if (Encoding == EncCp1252 ? Cp1252Chars[i] == c && c != 0 : c == uint32_t(0x80 + i)) {
            pOut->push_back(static_cast<char>(0x80 + i));
            return true;
        }
    return false;
}

// Appends the n code page 850 bytes at p to *pOut in Encoding.  Returns
// false when Encoding has no code for one of their characters, *pBadChar
// the first such; what was appended is then undefined.
static bool AppendFromCp850(int Encoding, std::string *pOut, const char *p, size_t n,
                            uint32_t *pBadChar)
{


    if (Encoding == EncCp850) {
        pOut->append(p, n);
        return true;
    }
    if (Encoding == EncUtf8) {
        AppendUtf8FromCp850(pOut, p, n);
        return true;
    }
    std::string Utf8;
    for (size_t i = 0; i < n; i++) {
        if (static_cast<uint8_t>(p[i]) < 0x80) {
            pOut->push_back(p[i]);
            continue;
        }
        Utf8.clear();
        AppendUtf8FromCp850(&Utf8, p + i, 1);
        uint32_t c;
        DecodeUtf8Char(reinterpret_cast<const uint8_t *>(Utf8.data()), Utf8.size(), &c);
        if (!AppendEncodedChar(Encoding, pOut, c)) {
            *pBadChar = c;
            return false;
        }
    }
    return true;
}

void GetHighByteCodes(int Encoding, HighByteCode *pCodes)
{
    std::string Utf8, Out;
    for (size_t i = 0; i < HighByteCnt; i++) {
        char Byte = static_cast<char>(0x80 + i);
        HighByteCode *pCode = &pCodes[i];
        Utf8.clear();
        AppendUtf8FromCp850(&Utf8, &Byte, 1);
        DecodeUtf8Char(reinterpret_cast<const uint8_t *>(Utf8.data()), Utf8.size(), &pCode->Char);
        Out.clear();
        uint32_t BadChar;
        bool Held = AppendFromCp850(Encoding, &Out, &Byte, 1, &BadChar);
        pCode->Cnt = Held ? static_cast<uint8_t>(Out.size()) : 0;
        memset(pCode->Bytes, 0, sizeof pCode->Bytes);
        memcpy(pCode->Bytes, Out.data(), Held ? Out.size() : 0);
    }
}
