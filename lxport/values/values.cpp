// values.cpp -- the value codec.  Each field type's stored value becomes
// text on the way out, and text becomes the stored value on the way in,
// one type beside the other.
#include <cstring>

#include "gdb/fatal.h"
#include "values/values.h"
#include "values/datetext.h"
#include "text/cp850.h"
#include "text/shown.h"

FieldBytes LocateField(const uint8_t *pFixed, size_t FixedCnt, const FieldDef *pFld)
{
    size_t TrueOffset = static_cast<uint16_t>(pFld->DataOffset);
    if (pFld->Flags & FlagRelative)
        TrueOffset = TrueOffset + 2 <= FixedCnt ? GetLeWord(pFixed + TrueOffset) : FixedCnt;
    return {pFixed, FixedCnt, TrueOffset};
}

// The bytes from the field's position to the record's end; none when the
// position lies past it.
static size_t GetLeft(const FieldBytes &Bytes)
{
    return Bytes.TrueOffset < Bytes.FixedCnt ? Bytes.FixedCnt - Bytes.TrueOffset : 0;
}

static const uint8_t *GetFieldPtr(const FieldBytes &Bytes)
{
    return Bytes.pFixed + (GetLeft(Bytes) ? Bytes.TrueOffset : 0);
}

std::string GetHeadingName(const std::string &Name)
{
    std::string Heading;
    for (size_t i = 0; i < Name.size(); i++) {
        if (Name[i] != '&')
            Heading.push_back(Name[i]);
        else if (i + 1 < Name.size() && Name[i + 1] == '&')
            Heading.push_back(Name[++i]);
    }
    return Heading;
}

bool IsRadioOfColumn(const FieldDef *pRadio, const FieldDef *pColumn)
{
    return pRadio->FieldType == FtRadio && pColumn->FieldType == FtRadio
           && pRadio->DataOffset == pColumn->DataOffset;
}

const FieldDef *GetHeadingField(const Gdb *pDb, const FieldDef *pFld)
{
    size_t i = static_cast<size_t>(pFld - pDb->Fld.data());
    if (pFld->FieldType == FtRadio && i > 0 && pDb->Fld[i - 1].FieldType == FtGroup)
        return &pDb->Fld[i - 1];
    return pFld;
}

std::string GetColumnName(const Gdb *pDb, const FieldDef *pFld)
{
    return GetHeadingName(GetFieldName(GetHeadingField(pDb, pFld)));
}

bool IsQuotedValue(const FieldDef *pFld, int Form)
{
    if (Form == CsvForm)
        return true;
    switch (pFld->FieldType) {
    case FtMultiline: case FtUser: case FtGroup: case FtStatic: case FtList:
        return false;
    default:
        return pFld->FieldType >= 0 && pFld->FieldType < FldTypeCnt;
    }
}

// Texts: the bytes up to the text's zero or the record's end.
static size_t GetTextLen(const FieldBytes &Bytes)
{
    size_t Left = GetLeft(Bytes);
    if (Left == 0)
        return 0;
    const void *pZero = memchr(GetFieldPtr(Bytes), 0, Left);
    return pZero ? size_t(static_cast<const uint8_t *>(pZero) - GetFieldPtr(Bytes)) : Left;
}

// Booleans: a bytebool at the record's last byte has no high byte to read.
static void ShowBoolean(const FieldBytes &Bytes, const FieldDef *pFld, std::string *pText)
{
    size_t Left = GetLeft(Bytes);
    size_t Need = pFld->FieldType == FtByteBool ? 1 : 2;
    if (Left < Need)
        return;
    const uint8_t *p = GetFieldPtr(Bytes);
    uint16_t w = Left >= 2 ? GetLeWord(p) : p[0];
    pText->push_back((w & uint16_t(pFld->Reserved)) ? 'T' : 'F');
}

// Only the first character counts: t, T, y or Y is true.
static int16_t EncodeBoolean(const char *Token)
{
    return Token[0] == 't' || Token[0] == 'T' || Token[0] == 'y' || Token[0] == 'Y';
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

// Times: minutes after midnight.
static void ShowTime(const FieldBytes &Bytes, std::string *pText)
{
    uint16_t w = GetLeft(Bytes) >= 2 ? GetLeWord(GetFieldPtr(Bytes)) : MinutesPerDay;
    if (w < MinutesPerDay)
        AppendClockTime(pText, w);
}

// hh:mm, exactly five characters, as minutes after midnight.
static uint16_t EncodeTime(const char *Token)
{
    if (strlen(Token) != 5 || !IsDigitPair(Token) || Token[2] != ':' || !IsDigitPair(Token + 3))
        FatalInRecord("invalid time %s", GetShownBytes(Token).c_str());
    int Hour = GetDigitPair(Token);
    int Min = GetDigitPair(Token + 3);
    if (Hour > 23 || Min > 59)
        FatalInRecord("invalid time %02d:%02d", Hour, Min);
    return static_cast<uint16_t>(Hour * 60 + Min);
}

// Dates: years since 1900, month less one, day less one.  Any month and
// day the form can write show, whether the calendar has the day or not
// (datetext.h says why).
static void ShowDate(const FieldBytes &Bytes, int Form, std::string *pText)
{
    const uint8_t *p = GetFieldPtr(Bytes);
    if (GetLeft(Bytes) < 3 || p[0] == NoDateByte || p[1] > 11 || p[2] > 30)
        return;
    if (Form == CsvForm)
        AppendIsoDate(pText, 1900 + p[0], p[1] + 1, p[2] + 1);
    else
        AppendShortDate(pText, p[1] + 1, p[2] + 1, p[0]);
}

// mm/dd/yy or dd.mm.yy, exactly eight characters.  The year is stored as
// written; month and day are stored less one, so a 00 is refused like any
// other number out of range.
static void EncodeDate(const char *Token, uint8_t *pDate)
{
    char Sep = strlen(Token) == 8 ? Token[2] : 0;
    if ((Sep != '/' && Sep != '.') || Token[5] != Sep
        || !IsDigitPair(Token) || !IsDigitPair(Token + 3) || !IsDigitPair(Token + 6))
        FatalInRecord("invalid date %s", GetShownBytes(Token).c_str());
    int First = GetDigitPair(Token);
    int Second = GetDigitPair(Token + 3);
    int Year = GetDigitPair(Token + 6);
    int Month = Sep == '/' ? First : Second;
    int Day = Sep == '/' ? Second : First;
    if (Month < 1 || Month > 12 || Day < 1 || Day > 31) {
        if (Sep == '/')
            FatalInRecord("invalid date %02d/%02d/%02d", Month, Day, Year);
        FatalInRecord("invalid date %02d.%02d.%02d", Day, Month, Year);
    }
    pDate[0] = static_cast<uint8_t>(Year);
    pDate[1] = static_cast<uint8_t>(Month - 1);
    pDate[2] = static_cast<uint8_t>(Day - 1);
}

// Radio values: the signed number of the chosen button.
static void ShowRadio(const FieldBytes &Bytes, std::string *pText)
{
    if (GetLeft(Bytes) >= 2)
        pText->append(std::to_string(GetLeShort(GetFieldPtr(Bytes))));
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

bool GetNoteNumber(const FieldBytes &Bytes, int16_t *pNoteNum)
{
    if (GetLeft(Bytes) < 2)
        return false;
    *pNoteNum = GetLeShort(GetFieldPtr(Bytes));
    return true;
}

RecordNote FindRecordNote(const Gdb *pDb, const uint8_t *pFixed, size_t FixedCnt)
{
    RecordNote Note;
    for (size_t n = 0; n < pDb->DataFlds.size(); n++) {
        const FieldDef *pFld = pDb->DataFlds[n];
        int16_t Num;
        if (pFld->FieldType != FtNote || !GetNoteNumber(LocateField(pFixed, FixedCnt, pFld), &Num))
            continue;
        if (Note.NoteNum != -1) {
            Note.Second = int(n);
            return Note;
        }
        Note.NoteNum = Num;
        if (Num != -1)
            Note.NamedBy = int(n);
    }
    return Note;
}

// Whether a value of the type shows in Form as its stored text.
static bool IsShownAsStored(int Type, int Form)
{
    switch (Type) {
    case FtString: case FtPhone: case FtNumber:
    case FtCurrency: case FtCategory: case FtCombo:
        return true;
    case FtMultiline: case FtUser:
        return Form == CsvForm;
    default:
        return false;
    }
}

bool FindStoredText(const FieldBytes &Bytes, const FieldDef *pFld, int Form, const char **pp,
                    size_t *pCnt)
{
    if (!IsShownAsStored(pFld->FieldType, Form))
        return false;
    *pCnt = GetTextLen(Bytes);
    *pp = *pCnt > 0 ? reinterpret_cast<const char *>(GetFieldPtr(Bytes)) : "";
    return true;
}

void AppendValueText(const FieldBytes &Bytes, const FieldDef *pFld, int Form, std::string *pText)
{
    if (IsShownAsStored(pFld->FieldType, Form)) {
        size_t Len = GetTextLen(Bytes);
        if (Len > 0)
            pText->append(reinterpret_cast<const char *>(GetFieldPtr(Bytes)), Len);
        return;
    }
    switch (pFld->FieldType) {
    case FtByteBool: case FtWordBool:
        ShowBoolean(Bytes, pFld, pText);
        break;
    case FtTime:
        ShowTime(Bytes, pText);
        break;
    case FtDate:
        ShowDate(Bytes, Form, pText);
        break;
    case FtRadio:
        ShowRadio(Bytes, pText);
        break;
    case FtNote:
        break;
    case FtMultiline: case FtUser:
        pText->append(pFld->FieldType == FtUser ? "<USER>" : "<CRLF>");
        break;
    default:
        // Group, static and list fields hold no value; CSV leaves them empty.
        if (Form != CsvForm)
            pText->append("<UNKNOWN " + std::to_string(pFld->FieldType) + ">");
        break;
    }
}


// A note field, like a group, static or list field, gets what it gets for
// no text, whatever its text says: the caller makes a note of its text.
void EncodeData(const char *Token, const FieldDef *pFld, FieldData *pFieldData)
{
    int Type = pFld->FieldType;
    if (!Token || !Token[0])
        DefaultData(pFld, pFieldData);
    else if (IsTextType(Type))
        AllocOrFatal("Out of memory for string field", [&] { pFieldData->Str = Token; });
    else if (Type == FtByteBool || Type == FtWordBool)
        pFieldData->boolean = EncodeBoolean(Token);
    else if (Type == FtTime)
        pFieldData->word = EncodeTime(Token);
    else if (Type == FtDate)
        EncodeDate(Token, pFieldData->date);
    else if (Type == FtRadio)
        pFieldData->word = EncodeNumber(Token);
    else
        DefaultData(pFld, pFieldData);
}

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
        pFieldData->word = NoRecordWord;
        break;
    default:
        if (IsTextType(pFld->FieldType))
            pFieldData->Str.clear();
        break;
    }
}


int GetValueKind(int FieldType)
{
    switch (FieldType) {
    case FtByteBool: case FtWordBool:
        return KindBool;
    case FtTime:
        return KindTime;
    case FtDate:
        return KindDate;
    case FtRadio:
        return KindNumber;
    default:
        return KindText;
    }
}
