// encode.cpp -- one field text of a comma-delimited line becomes the value
// its field stores; a missing text becomes the value that stands for none.
#include <cstring>

#include "import.h"
#include "lxport.h"
#include "schema.h"

static const uint16_t NoTimeWord = 0x8000;
static const uint16_t NoNoteWord = 0xFFFF;
static const uint8_t NoDateByte = 0xFF;

void DefaultData(const FieldDef *pFld, FieldData *pFieldData)
{
    switch (pFld->FieldType) {
    case FtByteBool: case FtWordBool:
        pFieldData->boolean = 0;
        break;
    case FtTime:
        pFieldData->word = NoTimeWord;
        break;
    case FtDate:
        memset(pFieldData->date, NoDateByte, sizeof pFieldData->date);
        break;
    case FtRadio:
        pFieldData->word = 0;
        break;
    case FtNote:
        pFieldData->word = NoNoteWord;
        break;
    default:
        if (IsTextType(pFld->FieldType))
            pFieldData->Str.clear();
        break;
    }
}

// Only the first character counts: t, T, y or Y is true.
static int16_t EncodeBoolean(const char *Token)
{
    return Token[0] == 't' || Token[0] == 'T' || Token[0] == 'y' || Token[0] == 'Y';
}

static void EncodeText(const char *Token, FieldData *pFieldData)
{
    AllocOrFatal("Out of memory for string field", [&] { pFieldData->Str = Token; });
}

static bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number written by the two digits at p.
static int GetDigitPair(const char *p)
{
    return (p[0] - '0') * 10 + (p[1] - '0');
}

static bool IsDigitPair(const char *p)
{
    return IsDigit(p[0]) && IsDigit(p[1]);
}

// hh:mm, exactly five characters, as minutes after midnight.
static uint16_t EncodeTime(const char *Token, uint16_t InpRecNum)
{
    if (strlen(Token) != 5 || !IsDigitPair(Token) || Token[2] != ':' || !IsDigitPair(Token + 3))
        Fatal("invalid time %s in record %d", Token, InpRecNum);
    int Hour = GetDigitPair(Token);
    int Min = GetDigitPair(Token + 3);
    if (Hour > 23 || Min > 59)
        Fatal("invalid time %02d:%02d in record %d", Hour, Min, InpRecNum);
    return static_cast<uint16_t>(Hour * 60 + Min);
}

// mm/dd/yy or dd.mm.yy, exactly eight characters.  The year is stored as
// written; month and day are stored less one, so a 00 is refused like any
// other number out of range.
static void EncodeDate(const char *Token, uint8_t *pDate, uint16_t InpRecNum)
{
    char Sep = strlen(Token) == 8 ? Token[2] : 0;
    if ((Sep != '/' && Sep != '.') || Token[5] != Sep
        || !IsDigitPair(Token) || !IsDigitPair(Token + 3) || !IsDigitPair(Token + 6))
        Fatal("invalid date %s in record %d", Token, InpRecNum);
    int First = GetDigitPair(Token);
    int Second = GetDigitPair(Token + 3);
    int Year = GetDigitPair(Token + 6);
    int Month = Sep == '/' ? First : Second;
    int Day = Sep == '/' ? Second : First;
    if (Month < 1 || Month > 12 || Day < 1 || Day > 31) {
        if (Sep == '/')
            Fatal("invalid date %02d/%02d/%02d in record %d", Month, Day, Year, InpRecNum);
        Fatal("invalid date %02d.%02d.%02d in record %d", Day, Month, Year, InpRecNum);
    }
    pDate[0] = static_cast<uint8_t>(Year);
    pDate[1] = static_cast<uint8_t>(Month - 1);
    pDate[2] = static_cast<uint8_t>(Day - 1);
}

// A decimal number after spaces and tabs and an optional sign; what
// follows it is ignored, and no digits give 0.  The low 16 bits of the
// number are kept, so the sum wraps harmlessly however long the digits run.
static uint16_t EncodeNumber(const char *Token)
{
    const char *p = Token;
    while (*p == ' ' || *p == '\t')
        p++;
    bool Negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    uint16_t Value = 0;
    for (; IsDigit(*p); p++)
        Value = static_cast<uint16_t>(Value * 10u + unsigned(*p - '0'));
    return Negative ? static_cast<uint16_t>(0u - Value) : Value;
}

// Notes are not imported: a note field, like a group, static or list
// field, gets what it gets for no text, whatever its text says.
void EncodeData(const char *Token, const FieldDef *pFld, FieldData *pFieldData,
                uint16_t InpRecNum)
{
    int Type = pFld->FieldType;
    if (!Token || !Token[0])
        DefaultData(pFld, pFieldData);
    else if (IsTextType(Type))
        EncodeText(Token, pFieldData);
    else if (Type == FtByteBool || Type == FtWordBool)
        pFieldData->boolean = EncodeBoolean(Token);
    else if (Type == FtTime)
        pFieldData->word = EncodeTime(Token, InpRecNum);
    else if (Type == FtDate)
        EncodeDate(Token, pFieldData->date, InpRecNum);
    else if (Type == FtRadio)
        pFieldData->word = EncodeNumber(Token);
    else
        DefaultData(pFld, pFieldData);
}
