// shown.cpp -- texts quoted in messages, which go to a terminal.
#include <cstdio>

#include "text/cp850.h"
#include "text/shown.h"

// Appends byte b escaped: \r, \n, \t or \xNN.
static void AppendEscaped(std::string *pMsg, uint8_t b)
{
    // The longest form, such as \x9f, takes four characters and the NUL, so it fits.
    char Esc[8];
    if (b == '\r' || b == '\n' || b == '\t')
        snprintf(Esc, sizeof Esc, "\\%c", b == '\r' ? 'r' : b == '\n' ? 'n' : 't');
    else
        snprintf(Esc, sizeof Esc, "\\x%02x", unsigned(b));
    pMsg->append(Esc);
}

// Appends Text to *pMsg as GetShownText shows it.
static void AppendShownText(std::string *pMsg, std::string_view Text)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(Text.data());
    size_t n = Text.size();
    for (size_t i = 0; i < n;) {
        uint32_t c;
        size_t Len = DecodeUtf8Char(p + i, n - i, &c);
        // Len is tested first: c counts only when a sequence was decoded.
        bool Control = Len == 0 || c < 0x20 || (c >= 0x7F && c < 0xA0);
        if (!Control) {
            pMsg->append(Text, i, Len);
            i += Len;
            continue;
        }
        // U+0085, stored as C2 85, comes out as \xc2\x85. Where decoding failed, one byte is
        // escaped and decoding resumes at the next, so valid text after it still shows.
        for (size_t k = 0; k < (Len ? Len : 1); k++)
            AppendEscaped(pMsg, p[i + k]);
        i += Len ? Len : 1;
    }
}

// Works byte by byte without decoding: from 0x80 up, code page 850 has printable characters, not
// C1 controls.
std::string GetShownBytes(std::string_view Text)
{
    std::string Shown;
    for (char c : Text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for below
        // 0x20.
        uint8_t b = static_cast<uint8_t>(c);
        if (b < 0x20 || b == 0x7F)
            AppendEscaped(&Shown, b);
        else
            Shown.push_back(c);
    }
    return Shown;
}

std::string GetShownText(std::string_view Text)
{
    std::string Shown;
    AppendShownText(&Shown, Text);
    return Shown;
}
