// sheetvalue.cpp -- field values from the texts spreadsheets write.
#include "values/sheetparse.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gdb/fatal.h"
#include "text/cp850.h"
#include "values/datetext.h"

// Sets *pMsg from the printf format and returns false.
static bool ValueFault(std::string *pMsg, const char *Fmt, ...) __attribute__((format(printf, 2, 3)));

static bool ValueFault(std::string *pMsg, const char *Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    *pMsg = FormatText(Fmt, Args);
    va_end(Args);
    return false;
}

// True when a and b are the same but for the case of ASCII letters.
static bool IsSameAnyCase(std::string_view a, const char *b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; i++)
        if (GetLowerLetter(a[i]) != GetLowerLetter(b[i]))
            return false;
    return i == a.size() && !b[i];
}

// Reads the run of at most MaxCnt digits at *pPos into *pValue and
// returns how many there were; *pPos moves past them.
static size_t TakeDigits(std::string_view Text, size_t *pPos, size_t MaxCnt, int *pValue)
{
    size_t Cnt = 0;
    *pValue = 0;
    while (*pPos < Text.size() && IsDigit(Text[*pPos]) && Cnt < MaxCnt) {
        *pValue = *pValue * 10 + (Text[*pPos] - '0');
        ++*pPos, ++Cnt;
    }
    return Cnt;
}

// Takes the byte c at *pPos when it is there.
static bool TakeByte(std::string_view Text, size_t *pPos, char c)
{
    if (*pPos >= Text.size() || Text[*pPos] != c)
        return false;
    ++*pPos;
    return true;
}

// The AM or PM at *pPos, after a space or not: 0 none, 1 AM, 2 PM.  -1
// when something else stands there.
static int TakeDayHalf(std::string_view Text, size_t Pos)
{
    if (Pos == Text.size())
        return 0;
    if (Text[Pos] == ' ')
        Pos++;
    std::string_view Rest = Text.substr(Pos);
    if (IsSameAnyCase(Rest, "am"))
        return 1;
    if (IsSameAnyCase(Rest, "pm"))
        return 2;
    return -1;
}

bool ParseSheetTime(std::string_view Text, uint16_t *pMinutes, std::string *pMsg)
{
    size_t Pos = 0;
    int Hour, Min, Sec = 0;
    bool Ok = TakeDigits(Text, &Pos, 2, &Hour) >= 1 && TakeByte(Text, &Pos, ':')
              && TakeDigits(Text, &Pos, 2, &Min) == 2;
    bool HasSec = Ok && TakeByte(Text, &Pos, ':');
    if (HasSec)
        Ok = TakeDigits(Text, &Pos, 2, &Sec) == 2;
    int Half = Ok ? TakeDayHalf(Text, Pos) : -1;
    if (Half < 0 || Min > 59 || Sec > 59 || (Half == 0 && Hour > 23)
        || (Half > 0 && (Hour < 1 || Hour > 12)))
        return ValueFault(pMsg, "invalid time %s", GetShownText(Text).c_str());
    if (Sec != 0)
        return ValueFault(pMsg, "invalid time %s: the seconds must be 00, a time is kept in minutes",
                          GetShownText(Text).c_str());
    if (Half > 0)
        Hour = Hour % 12 + (Half == 2 ? 12 : 0);
    *pMinutes = static_cast<uint16_t>(Hour * 60 + Min);
    return true;
}

bool MakeSheetDate(int Year, int Month, int Day, uint8_t *pDate)
{
    if (Year < 1900 || Year > 1900 + NoDateByte - 1 || !IsCalendarDay(Year, Month, Day))
        return false;
    pDate[0] = static_cast<uint8_t>(Year - 1900);
    pDate[1] = static_cast<uint8_t>(Month - 1);
    pDate[2] = static_cast<uint8_t>(Day - 1);
    return true;
}

// The three numbers of a date, the separator between them and how many
// digits each has.
struct DateParts {
    int Num[3];
    size_t DigitCnt[3];
    char Sep;
};

// Splits Text into three runs of digits with the same separator, '-', '/'
// or '.', between them; false for any other text.
static bool SplitDate(std::string_view Text, DateParts *pParts)
{
    size_t Pos = 0;
    pParts->Sep = 0;
    for (int k = 0; k < 3; k++) {
        if (k > 0) {
            char Sep = Pos < Text.size() ? Text[Pos] : 0;
            if ((Sep != '-' && Sep != '/' && Sep != '.') || (k == 2 && Sep != pParts->Sep))
                return false;
            pParts->Sep = Sep;
            Pos++;
        }
        pParts->DigitCnt[k] = TakeDigits(Text, &Pos, 4, &pParts->Num[k]);
        if (pParts->DigitCnt[k] == 0)
            return false;
    }
    return Pos == Text.size();
}

// True when the parts' digit counts are First, Second and Third; 12
// stands for one or two digits.
static bool HasDigits(const DateParts &Parts, size_t First, size_t Second, size_t Third)
{
    const size_t Want[3] = {First, Second, Third};
    for (int k = 0; k < 3; k++) {
        size_t Cnt = Parts.DigitCnt[k];
        if (Want[k] == 12 ? Cnt > 2 : Cnt != Want[k])
            return false;
    }
    return true;
}

// The year of a two-digit year YY as spreadsheets read it: 00 to 29 in
// 2000 to 2029, 30 to 99 in 1930 to 1999.
static int GetWindowYear(int TwoDigits)
{
    return TwoDigits < 30 ? 2000 + TwoDigits : 1900 + TwoDigits;
}

// The length of Text without a time of day of midnight after the date,
// " 00:00:00" or "T00:00:00" (seconds optional), as programs write a date
// cell's day as text; a date followed by another time is left whole, and
// so refused.
static size_t GetDateLength(std::string_view Text)
{
    for (const char *pTail : {" 00:00:00", "T00:00:00", " 00:00", "T00:00"}) {
        size_t Len = strlen(pTail);
        if (Text.size() > Len && Text.substr(Text.size() - Len) == pTail)
            return Text.size() - Len;
    }
    return Text.size();
}

bool ParseSheetDate(std::string_view Text, uint8_t *pDate, std::string *pMsg,
                    bool *pTwoDigitYear)
{
    DateParts d;
    int Year = 0, Month = 0, Day = 0;
    *pTwoDigitYear = false;
    if (SplitDate(Text.substr(0, GetDateLength(Text)), &d)) {
        const int *n = d.Num;
        if (d.Sep != '.' && HasDigits(d, 4, 12, 12))
            Year = n[0], Month = n[1], Day = n[2];
        else if (d.Sep == '/' && HasDigits(d, 12, 12, 4))
            Month = n[0], Day = n[1], Year = n[2];
        else if (d.Sep == '.' && HasDigits(d, 12, 12, 4))
            Day = n[0], Month = n[1], Year = n[2];
        else if (d.Sep == '/' && HasDigits(d, 12, 12, 2))
            Month = n[0], Day = n[1], Year = GetWindowYear(n[2]), *pTwoDigitYear = true;
        else if (d.Sep == '.' && HasDigits(d, 12, 12, 2))
            Day = n[0], Month = n[1], Year = GetWindowYear(n[2]), *pTwoDigitYear = true;
        else if (d.Sep == '-' && HasDigits(d, 2, 2, 2))
            Year = GetWindowYear(n[0]), Month = n[1], Day = n[2], *pTwoDigitYear = true;
    }
    if (!MakeSheetDate(Year, Month, Day, pDate)) {
        *pTwoDigitYear = false;
        if (GetDateLength(Text) == Text.size() && Text.size() > 10
            && (Text[10] == ' ' || Text[10] == 'T'))
            return ValueFault(pMsg, "invalid date %s: a date holds no time of day but midnight",
                              GetShownText(Text).c_str());
        return ValueFault(pMsg, "invalid date %s", GetShownText(Text).c_str());
    }
    return true;
}

// The texts taken for true and for false, beside T/F, Y/N, yes/no,
// true/false and 1/0: the words spreadsheets write for TRUE and FALSE.
static const char *const TrueWords[] = {
    "t", "y", "yes", "true", "1",
    "wahr", "vrai", "verdadero", "vero", "waar", "verdadeiro", "sand", "sant"};
static const char *const FalseWords[] = {
    "f", "n", "no", "false", "0",
    "falsch", "faux", "falso", "onwaar", "falsk", "falskt"};

bool ParseSheetBool(std::string_view Text, int16_t *pBool, std::string *pMsg)
{
    if (Text.empty()) {
        *pBool = 0;
        return true;
    }
    for (const char *pWord : TrueWords)
        if (IsSameAnyCase(Text, pWord)) {
            *pBool = 1;
            return true;
        }
    for (const char *pWord : FalseWords)
        if (IsSameAnyCase(Text, pWord)) {
            *pBool = 0;
            return true;
        }
    return ValueFault(pMsg,
                      "invalid yes/no value %s: yes is T, Y, yes, true, 1, WAHR, VRAI, VERDADERO, "
                      "VERO, WAAR, VERDADEIRO, SAND or SANT, no is F, N, no, false, 0, FALSCH, FAUX, "
                      "FALSO, ONWAAR, FALSK, FALSKT or empty, in any case",
                      GetShownText(Text).c_str());
}

// The name of a radio field in UTF-8, and the same without the marks of
// its hot key.
static void GetRadioNames(const FieldDef *pFld, std::string *pName, std::string *pHeading)
{
    std::string Name = GetFieldName(pFld);
    pName->clear();
    pHeading->clear();
    AppendUtf8FromCp850(pName, Name.data(), Name.size());
    std::string Heading = GetHeadingName(Name);
    AppendUtf8FromCp850(pHeading, Heading.data(), Heading.size());
}

// True when Text is the number Num in decimal digits, a minus sign before
// them for a button whose value is below zero, as the export writes it.
static bool IsNumberText(std::string_view Text, long Num)
{
    size_t Start = !Text.empty() && Text[0] == '-' ? 1 : 0;
    if (Text.size() == Start || Text.size() > Start + 6)
        return false;
    long Value = 0;
    for (size_t i = Start; i < Text.size(); i++) {
        if (!IsDigit(Text[i]))
            return false;
        Value = Value * 10 + (Text[i] - '0');
    }
    if (Start && Value == 0)
        return false;    // "-0" is no number the export writes
    return (Start ? -Value : Value) == Num;
}

bool ParseSheetRadio(const Gdb *pDb, const FieldDef *pFld, std::string_view Text,
                     uint16_t *pWord, std::string *pMsg)
{
    if (Text.empty() || IsNumberText(Text, 0)) {
        *pWord = 0;
        return true;
    }
    std::string Name, Heading;
    for (const FieldDef &Other : pDb->Fld) {
        if (Other.FieldType != FtRadio || Other.DataOffset != pFld->DataOffset)
            continue;
        bool Match = IsNumberText(Text, Other.Reserved);
        if (!Match) {
            GetRadioNames(&Other, &Name, &Heading);
            Match = IsSameAnyCase(Text, Name.c_str()) || IsSameAnyCase(Text, Heading.c_str());
        }
        if (Match) {
            *pWord = static_cast<uint16_t>(Other.Reserved);
            return true;
        }
    }
    std::string Choices;
    for (const FieldDef &Other : pDb->Fld) {
        if (!IsRadioOfColumn(&Other, pFld))
            continue;
        GetRadioNames(&Other, &Name, &Heading);
        Choices += std::to_string(Other.Reserved) + " \"" + GetShownText(Heading) + "\", ";
    }
    return ValueFault(pMsg, "invalid choice %s: the choices are %sor 0 for none",
                      GetShownText(Text).c_str(), Choices.c_str());
}

// Why Text, whose byte BadOff starts a character that Cp850FromUtf8
// refused (BadChar), gives no stored text.
static SheetValueResult RefuseText(std::string_view Text, size_t BadOff, uint32_t BadChar,
                                   std::string *pMsg)
{
    if (BadChar == NotUtf8Char) {
        ValueFault(pMsg, "bytes that are not UTF-8 (0x%02X at byte %zu of the value)",
                   unsigned(uint8_t(Text[BadOff])), BadOff + 1);
        return SheetValueNotUtf8;
    }
    uint8_t Lead = static_cast<uint8_t>(Text[BadOff]);
    size_t CharLen = Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
    ValueFault(pMsg, "character U+%04X (\"%s\") has no code in code page 850",
               unsigned(BadChar), GetShownText(Text.substr(BadOff, CharLen)).c_str());
    return SheetValueBad;
}

// The stored text of Text: code page 850, each line break (LF, CR LF or
// a CR alone) as CR LF.
static SheetValueResult GetStoredText(std::string_view Text, std::string *pStr, std::string *pMsg)
{
    size_t BadOff;
    uint32_t BadChar;
    pStr->clear();
    pStr->reserve(Text.size() + Text.size() / 16);
    if (!AppendStoredFromUtf8(pStr, Text.data(), Text.size(), &BadOff, &BadChar))
        return RefuseText(Text, BadOff, BadChar, pMsg);
    return SheetValueOk;
}

SheetValueResult ParseSheetValue(const Gdb *pDb, const FieldDef *pFld, std::string_view Text,
                                 FieldData *pData, std::string *pMsg, std::string *pNote)
{
    if (pNote)
        pNote->clear();
    int Type = pFld->FieldType;
    if (Text.empty()) {
        DefaultData(pFld, pData);
        if (Type == FtNote)
            pData->Str.clear();
        return SheetValueOk;
    }
    bool Ok = true;
    if (IsTextType(Type) || Type == FtNote) {
        SheetValueResult Got = GetStoredText(Text, &pData->Str, pMsg);
        if (Got != SheetValueOk)
            return Got;
        if (Type == FtNote && pData->Str.size() > MaxSheetNote)
            Ok = ValueFault(pMsg, "note too long");
    } else if (Type == FtByteBool || Type == FtWordBool) {
        Ok = ParseSheetBool(Text, &pData->boolean, pMsg);
    } else if (Type == FtTime) {
        Ok = ParseSheetTime(Text, &pData->word, pMsg);
    } else if (Type == FtDate) {
        bool TwoDigitYear;
        Ok = ParseSheetDate(Text, pData->date, pMsg, &TwoDigitYear);
        if (Ok && TwoDigitYear && pNote) {
            const uint8_t *p = pData->date;
            char Iso[16];
            snprintf(Iso, sizeof Iso, "%04d-%02d-%02d", 1900 + p[0], p[1] + 1, p[2] + 1);
            *pNote = "two-digit year: " + GetShownText(Text) + " taken as " + Iso;
        }
    } else if (Type == FtRadio) {
        Ok = ParseSheetRadio(pDb, pFld, Text, &pData->word, pMsg);
    } else {
        DefaultData(pFld, pData);
    }
    return Ok ? SheetValueOk : SheetValueBad;
}
