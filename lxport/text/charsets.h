// charsets.h -- the encodings a text file of lxport's may be in, and
// texts between them and UTF-8.  Code page 850 is the palmtop's own
// (cp850.h); cp1252 and Latin-1 are what desktop spreadsheets write.
#ifndef CHARSETS_H
#define CHARSETS_H

#include <cstddef>
#include <cstdint>
#include <string>

enum TextEncoding {
    EncCp850 = 0,    // as stored
    EncUtf8 = 1,
    EncCp1252 = 2,   // Windows-1252
    EncLatin1 = 3    // ISO-8859-1
};

// The encoding's name as --encoding= takes it.
const char *GetEncodingName(int Encoding);

// Appends the UTF-8 of the n bytes at p, in Encoding (not EncUtf8), to
// *pOut.  Returns false at the first byte that has no character there
// (only cp1252 has such bytes: 0x81, 0x8D, 0x8F, 0x90, 0x9D), *pBadOff
// its offset.
bool AppendUtf8FromEncoding(int Encoding, std::string *pOut, const char *p, size_t n,
                            size_t *pBadOff);

// How a code page 850 byte of 0x80 to 0xFF is written in an encoding:
// its first Cnt bytes of Bytes, Cnt 0 when the encoding has no code for
// its character Char.
struct HighByteCode {
    uint8_t Cnt;
    char Bytes[3];
    uint32_t Char;
};
const size_t HighByteCnt = 128;

// Fills pCodes[b - 0x80] with the code in Encoding of each byte b from
// 0x80 to 0xFF, as a writer in that encoding writes it.
void GetHighByteCodes(int Encoding, HighByteCode *pCodes);

#endif
