// The values of spreadsheet texts: every time, date and yes/no spelling
// the CSV import and the workbook's string cells take, and those refused
// with their messages.
#include <gtest/gtest.h>

#include "values/sheetparse.h"

namespace {

// Feeds tables of texts to the spreadsheet parsers and checks the result together with the stored
// value or the message. Output variables start with values that the rows do not expect, so a
// parser that reports success without storing anything is caught. Times, dates and yes/no words
// have parsers of their own, while ParseSheetValue handles strings and notes according to the
// field's type. GetShownText, tested last, makes control bytes visible in the way the time
// messages expect.
struct TimeCase {
    std::string Text;
    int Minutes;             // -1: refused with Msg
    std::string Msg;
};

TEST(SheetTime, TakesTheFormsSpreadsheetsWrite)
{
    // A 12-hour time needs an hour from 1 to 12: 12:00 AM is 0, 12:59 PM is 779, and both 13:00 PM
    // and 00:30 AM are refused. At most one space may stand before AM or PM. Seconds need two
    // digits; 09:51:30 is a real time and gets the longer message about minutes, while 09:51:60 is
    // simply invalid.
    const TimeCase Cases[] = {
        {"09:05", 9 * 60 + 5, ""},
        {"9:05", 9 * 60 + 5, ""},
        {"00:00", 0, ""},
        {"23:59", 23 * 60 + 59, ""},
        {"21:51:00", 21 * 60 + 51, ""},
        {"8:05:00", 8 * 60 + 5, ""},
        {"09:51:00 PM", 21 * 60 + 51, ""},
        {"08:05:00 AM", 8 * 60 + 5, ""},
        {"9:05 pm", 21 * 60 + 5, ""},
        {"9:05am", 9 * 60 + 5, ""},
        {"12:00 AM", 0, ""},
        {"12:30:00 am", 30, ""},
        {"12:00 PM", 12 * 60, ""},
        {"12:59 Pm", 12 * 60 + 59, ""},
        {"11:59 PM", 23 * 60 + 59, ""},
        {"24:00", -1, "invalid time 24:00"},
        {"12:60", -1, "invalid time 12:60"},
        {"9:5", -1, "invalid time 9:5"},
        {"123:00", -1, "invalid time 123:00"},
        {":30", -1, "invalid time :30"},
        {"09:51:30", -1, "invalid time 09:51:30: the seconds must be 00, a time is kept in minutes"},
        {"09:51:30 PM", -1, "invalid time 09:51:30 PM: the seconds must be 00, a time is kept in minutes"},
        {"09:51:60", -1, "invalid time 09:51:60"},
        {"09:51:0", -1, "invalid time 09:51:0"},
        {"09:51:", -1, "invalid time 09:51:"},
        {"13:00 PM", -1, "invalid time 13:00 PM"},
        {"00:30 AM", -1, "invalid time 00:30 AM"},
        {"9:05  PM", -1, "invalid time 9:05  PM"},
        {"9:05 P", -1, "invalid time 9:05 P"},
        {" 9:05", -1, "invalid time  9:05"},
        {"9.05", -1, "invalid time 9.05"},
        {"9:05\x1b[2J", -1, "invalid time 9:05\\x1b[2J"},
        {"9:05\r", -1, "invalid time 9:05\\r"},
    };
    for (const TimeCase &c : Cases) {
        SCOPED_TRACE(c.Text);
        // 0xFFFF lies outside the 0 to 1439 minutes of a day, so a value left unwritten cannot
        // match a row.
        uint16_t Minutes = 0xFFFF;
        std::string Msg;
        bool Ok = ParseSheetTime(c.Text, &Minutes, &Msg);
        EXPECT_EQ(Ok, c.Minutes >= 0);
        if (Ok)
            EXPECT_EQ(Minutes, c.Minutes);
        else
            EXPECT_EQ(Msg, c.Msg);
    }
}

// Month and Day count from 1 here, unlike the stored bytes. A refused row still states
// TwoDigitYear, which is compared in either case.
struct DateCase {
    std::string Text;
    int Year, Month, Day;    // Year 0: refused
    bool TwoDigitYear = false;
};

TEST(SheetDate, TakesFiveFormsCheckedAgainstTheCalendar)
{
    // The separator decides the order: 03/04/2001 is March 4, 03.04.2001 is April 3. Slashes never
    // fall back to day first, so 15/3/1995 is refused. With dashes, a two-digit year needs
    // two-digit month and day: 95-03-15 passes, 95-3-15 does not. Years run from 1900 to 2154. The
    // century is settled before the leap day is checked, so 02/29/00 is valid as 2000 although
    // 1900 had no February 29.
    const DateCase Cases[] = {
        {"1995-03-15", 1995, 3, 15},
        {"1995/03/15", 1995, 3, 15},
        {"1995/3/5", 1995, 3, 5},
        {"3/15/1995", 1995, 3, 15},
        {"03/04/2001", 2001, 3, 4},       // slashes: month first
        {"15.3.1995", 1995, 3, 15},
        {"03.04.2001", 2001, 4, 3},       // dots: day first
        {"03/15/95", 1995, 3, 15, true},
        {"15.03.95", 1995, 3, 15, true},
        {"01/01/00", 2000, 1, 1, true},   // 00 to 29: 2000 to 2029
        {"12/24/29", 2029, 12, 24, true},
        {"01.01.30", 1930, 1, 1, true},   // 30 to 99: 1930 to 1999
        {"1.1.00", 2000, 1, 1, true},
        {"3/15/95", 1995, 3, 15, true},
        {"95-03-15", 1995, 3, 15, true},
        {"2001-1-1", 2001, 1, 1},
        {"2000-02-29 00:00:00", 2000, 2, 29},   // a date cell's text with its midnight
        {"2000-02-29T00:00:00", 2000, 2, 29},
        {"2000-02-29 00:00", 2000, 2, 29},
        {"1900-01-01", 1900, 1, 1},
        {"2154-12-31", 2154, 12, 31},
        {"2000-02-29", 2000, 2, 29},
        {"1996-02-29", 1996, 2, 29},
        {"29.2.2004", 2004, 2, 29},
        {"2001-02-31", 0, 0, 0},
        {"1995-02-29", 0, 0, 0},
        {"1900-02-29", 0, 0, 0},
        {"02/29/00", 2000, 2, 29, true},
        {"02/29/01", 0, 0, 0},
        {"95-3-15", 0, 0, 0},
        {"2001-04-31", 0, 0, 0},
        {"2001-13-01", 0, 0, 0},
        {"2001-00-10", 0, 0, 0},
        {"2001-01-00", 0, 0, 0},
        {"1899-12-31", 0, 0, 0},
        {"2155-01-01", 0, 0, 0},
        {"15/3/1995", 0, 0, 0},           // no month 15
        {"1995.03.15", 0, 0, 0},
        {"1995-03/15", 0, 0, 0},
        {"1995-003-15", 0, 0, 0},
        {"19950315", 0, 0, 0},
        {" 1995-03-15", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const DateCase &c : Cases) {
        SCOPED_TRACE(c.Text);
        uint8_t Date[3] = {0xEE, 0xEE, 0xEE};
        std::string Msg;
        // Starting from the opposite of the expected flag proves that the parser sets it, on
        // refused texts as well.
        bool TwoDigitYear = !c.TwoDigitYear;
        bool Ok = ParseSheetDate(c.Text, Date, &Msg, &TwoDigitYear);
        EXPECT_EQ(Ok, c.Year != 0);
        EXPECT_EQ(TwoDigitYear, c.TwoDigitYear);
        if (Ok) {
            // The three bytes are years since 1900, then month and day counted from 0: 1995-03-15
            // is stored as 95, 2, 14.
            EXPECT_EQ(Date[0], c.Year - 1900);
            EXPECT_EQ(Date[1], c.Month - 1);
            EXPECT_EQ(Date[2], c.Day - 1);
        } else {
            EXPECT_EQ(Msg, "invalid date " + c.Text);
        }
    }
    std::string Msg;
    uint8_t Date[3];
    bool TwoDigitYear;
    // A time other than midnight is refused rather than dropped. This stands outside the table
    // because its message carries a reason after the text.
    EXPECT_FALSE(ParseSheetDate("2000-02-29 09:30:00", Date, &Msg, &TwoDigitYear));
    EXPECT_EQ(Msg, "invalid date 2000-02-29 09:30:00: a date holds no time of day but midnight");
}

TEST(SheetBool, TakesTheWordsOfSeveralLanguagesInAnyCase)
{
    for (const char *p : {"T", "t", "Y", "y", "yes", "YES", "Yes", "true", "TRUE", "True", "1",
                          "WAHR", "wahr", "VRAI", "Vrai", "VERDADERO", "VERO", "WAAR",
                          "VERDADEIRO", "SAND", "SANT"}) {
        // 7 is neither answer, so both the 1 here and the 0 in the next loop must really be
        // written.
        int16_t b = 7;
        std::string Msg;
        EXPECT_TRUE(ParseSheetBool(p, &b, &Msg)) << p;
        EXPECT_EQ(b, 1) << p;
    }
    for (const char *p : {"", "F", "f", "N", "n", "no", "NO", "false", "FALSE", "False", "0",
                          "FALSCH", "falsch", "FAUX", "FALSO", "ONWAAR", "FALSK", "FALSKT"}) {
        int16_t b = 7;
        std::string Msg;
        EXPECT_TRUE(ParseSheetBool(p, &b, &Msg)) << p;
        EXPECT_EQ(b, 0) << p;
    }
    // Words must match whole and untrimmed: "TRUE " and " T" fail on their space, "Tr" is no short
    // form, and "00" is not taken as 0.
    for (const char *p : {"2", "-1", "x", "ja", "nein", "on", "TRUE ", " T", "Tr", "00", "\x1b"}) {
        int16_t b = 7;
        std::string Msg;
        EXPECT_FALSE(ParseSheetBool(p, &b, &Msg)) << p;
        // 22 is the 21 characters of the opening words plus the colon. The value's length is taken
        // after escaping, since the single byte 0x1B is shown as four characters. Whatever follows
        // the colon is not compared.
        EXPECT_EQ(Msg.substr(0, 22 + GetShownText(p).size()),
                  "invalid yes/no value " + GetShownText(p) + ":") << p;
    }
}

// Texts and notes: code page 850, every line break CR LF, and the faults
// of each kind; an empty text the field's default.
TEST(SheetValue, TextsAreStoredInCodePage850)
{
    FieldDef Text = {}, Note = {};
    Text.FieldType = FtString;
    Note.FieldType = FtNote;
    // A CR directly before CR LF is a break of its own, so "d\r\r\n" ends in two breaks. A note of
    // exactly MaxSheetNote bytes passes and one more fails. Bytes that are not UTF-8 give a result
    // of their own, with a position counted from 1; valid text that the code page cannot hold is
    // SheetValueBad.
    const struct {
        const FieldDef *pFld;
        std::string In;
        SheetValueResult Result;
        std::string Out;         // Str, or the message
    } Cases[] = {
        {&Text, "M\xC3\xBCller", SheetValueOk, "M\x81ller"},
        {&Text, "a\nb\r\nc\rd\r\r\n", SheetValueOk, "a\r\nb\r\nc\r\nd\r\n\r\n"},
        {&Note, "\n\xC3\x9F\r", SheetValueOk, "\r\n\xE1\r\n"},
        {&Note, std::string(MaxSheetNote, 'x'), SheetValueOk, std::string(MaxSheetNote, 'x')},
        {&Note, std::string(MaxSheetNote + 1, 'x'), SheetValueBad, "note too long"},
        {&Text, "ab\xFC", SheetValueNotUtf8, "bytes that are not UTF-8 (0xFC at byte 3 of the value)"},
        {&Text, "a\nb\xE2\x82\xAC", SheetValueBad,
         "character U+20AC (\"\xE2\x82\xAC\") has no code in code page 850"},
    };
    for (const auto &c : Cases) {
        SCOPED_TRACE(c.In.substr(0, 20));
        FieldData Data;
        // Old contents must be replaced, not added to, as the same FieldData may be filled again.
        Data.Str = "left from before";
        std::string Msg;
        EXPECT_EQ(ParseSheetValue(nullptr, c.pFld, c.In, &Data, &Msg), c.Result);
        EXPECT_EQ(c.Result == SheetValueOk ? Data.Str : Msg, c.Out);
    }
    for (const FieldDef *pFld : {&Text, &Note}) {
        FieldData Data;
        Data.Str = "left from before";
        std::string Msg;
        EXPECT_EQ(ParseSheetValue(nullptr, pFld, "", &Data, &Msg), SheetValueOk);
        EXPECT_EQ(Data.Str, "");
    }
}

// The text is looked at many bytes at a time: a line break, a control
// byte, DEL or a letter beyond ASCII at every place of two blocks of
// those comes out as it should, and so do the bytes around it.
TEST(SheetValue, EveryByteOfAWordIsLookedAt)
{
    FieldDef Text = {};
    Text.FieldType = FtString;
    // Tab, 0x0C and 0x0E are the codes right beside LF and CR and must pass unchanged, which
    // catches a range test that is one too wide.
    const struct {
        std::string In, Out;
    } Marks[] = {{"\r", "\r\n"}, {"\n", "\r\n"}, {"\r\n", "\r\n"}, {"\t", "\t"},
                 {"\x0C", "\x0C"}, {"\x0E", "\x0E"}, {"\x7F", "\x7F"}, {"\xC3\xBC", "\x81"}};
    // At 0 the mark opens the text and at 130 it ends it, so a CR is also tried with nothing after
    // it.
    for (const auto &m : Marks)
        for (size_t At = 0; At < 131; At++) {
            SCOPED_TRACE(::testing::PrintToString(m.In) + " at " + std::to_string(At));
            // The filler totals 130 bytes at every position. Different letters on the two sides
            // show a lost or shifted byte, which matters because a lone CR grows to two bytes and
            // the two-byte letter shrinks to one.
            std::string Before(At, 'x'), After(130 - At, 'y');
            FieldData Data;
            std::string Msg;
            EXPECT_EQ(ParseSheetValue(nullptr, &Text, Before + m.In + After, &Data, &Msg),
                      SheetValueOk);
            EXPECT_EQ(Data.Str, Before + m.Out + After);
        }
}

TEST(SheetText, ShowsControlBytesEscaped)
{
    EXPECT_EQ(GetShownText("M\xC3\xBCller"), "M\xC3\xBCller");
    EXPECT_EQ(GetShownText("a\x1b[31mb"), "a\\x1b[31mb");
    EXPECT_EQ(GetShownText("a\rb\nc\td"), "a\\rb\\nc\\td");
    // The length is passed because a plain literal would end at its leading zero byte.
    EXPECT_EQ(GetShownText(std::string("\0\x7F", 2)), "\\x00\\x7f");
    // C2 9B is valid UTF-8 but encodes a control character, so both bytes are escaped. The literal
    // is split because the 2 would otherwise be read as another hex digit.
    EXPECT_EQ(GetShownText("\xC2\x9B" "2J"), "\\xc2\\x9b2J");
    // A stray byte and a sequence cut short are escaped byte by byte, while the x between them
    // stays.
    EXPECT_EQ(GetShownText("\xFC" "x\xE2\x82"), "\\xfcx\\xe2\\x82");
    // A backslash already in the text is not doubled, so shown text cannot be turned back into the
    // original bytes with certainty.
    EXPECT_EQ(GetShownText("\\x1b"), "\\x1b");
}

} // namespace
