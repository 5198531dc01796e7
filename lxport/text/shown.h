// shown.h -- a text as a message shows it: its control bytes escaped, so
// that nothing a file holds reaches the terminal as a control.
#ifndef SHOWN_H
#define SHOWN_H

#include <string>
#include <string_view>

// Text for a message that goes to a terminal: CR, LF and tab as \r, \n
// and \t, each byte of other control characters (also DEL and the C1
// controls U+0080 to U+009F) and each byte that is not UTF-8 as \xNN; all
// else as it stands.
std::string GetShownText(std::string_view Text);
// A text in code page 850 for a message: its control bytes (0x00 to 0x1F
// and 0x7F) escaped as GetShownText escapes them, all else as it stands.
std::string GetShownBytes(std::string_view Text);

#endif
