// cp850.h -- texts between code page 850, the palmtop's character set,
// and UTF-8.
#ifndef CP850_H
#define CP850_H

#include <cstddef>
#include <cstdint>
#include <string>

// Text with the letters A to Z lowered.  Every other byte stays, the
// letters of code page 850's upper half and UTF-8 sequences too: two
// texts lower to the same text when they differ at most in the case of
// ASCII letters.
std::string GetLowerAscii(std::string Text);
// The letter c lowered as GetLowerAscii lowers it.
inline char GetLowerLetter(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// True for the ASCII digits 0 to 9 alone, whatever the locale.
inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Appends the UTF-8 form of the n code page 850 bytes at p to *pOut.
// Every byte has a character: 0x00 to 0x1F and 0x7F are the control codes
// of the same number, so nothing is lost.
void AppendUtf8FromCp850(std::string *pOut, const char *p, size_t n);

// Decodes the UTF-8 sequence at p, n > 0 bytes left, into *pChar and
// returns its length, or 0 when the bytes there are not UTF-8.  The
// shortest form only, no surrogates, nothing past U+10FFFF.
size_t DecodeUtf8Char(const uint8_t *p, size_t n, uint32_t *pChar);

// Appends the UTF-8 form of character c, at most U+10FFFF, to *pOut.
void AppendUtf8Char(std::string *pOut, uint32_t c);

// What *pBadChar holds when the fault is bytes that are not UTF-8.
const uint32_t NotUtf8Char = 0xFFFFFFFFu;

// Replaces *pOut with the code page 850 bytes of the UTF-8 text Utf8.
// Returns true, or false at the first fault, *pOut then undefined:
// *pBadOff is the byte offset in Utf8 where the faulty sequence starts and
// *pBadChar the character there that code page 850 cannot hold, or
// NotUtf8Char when the bytes there are not UTF-8 (a stray or missing
// continuation byte, an overlong form, a surrogate, a character past
// U+10FFFF).
bool Cp850FromUtf8(const std::string &Utf8, std::string *pOut, size_t *pBadOff,
                   uint32_t *pBadChar);
// Cp850FromUtf8 for the n bytes at p, appended to *pOut, for a text as
// the palmtop stores it: each line break (LF, CR LF or a CR alone)
// becomes CR LF.  *pBadOff counts from p.
bool AppendStoredFromUtf8(std::string *pOut, const char *p, size_t n, size_t *pBadOff,
                          uint32_t *pBadChar);

// The closest code page 850 form of a character that code page 850 has
// not (’ as ', “ and ” as ", – as -, … as ..., € as EUR); empty when
// there is none.
std::string GetClosestCp850(uint32_t c);

#endif
