// The value codec in process: every field type's stored bytes as the text
// of each form, that text read back into the same stored value, and the
// texts each form refuses.  The comma-delimited text is code page 850,
// the spreadsheet CSV text UTF-8, as the two exports write them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gdb/fatal.h"
#include "text/cp850.h"
#include "values/sheetvalue.h"
#include "values/values.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct ValueCase {
    const char *pName;
    int8_t Type;
    int16_t Reserved;        // a flag's mask, a radio button's value
    Bytes Stored;            // the field's bytes; a text type's: the text
    std::string Cdf;         // the comma-delimited text
    std::string Csv;         // the spreadsheet CSV text
    bool CdfComesBack;       // the comma-delimited text reads back as Stored
    bool CsvComesBack;       // the CSV text reads back as Stored
};

void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.pName;
}

// The data field of a case, at the start of the fixed area; a text type
// is reached through its slot there.
FieldDef FieldOf(const ValueCase &c)
{
    FieldDef Fld = {};
    Fld.FieldType = c.Type;
    Fld.Reserved = c.Reserved;
    Fld.Flags = IsTextType(c.Type) ? FlagRelative : 0;
    const char Name[] = "Field";
    std::copy(Name, Name + sizeof Name, Fld.Name);
    return Fld;
}

// The fixed area that holds the case's value: a text after its slot,
// with its zero.
Bytes FixedOf(const ValueCase &c)
{
    if (!IsTextType(c.Type))
        return c.Stored;
    Bytes Fixed = {2, 0};
    Fixed.insert(Fixed.end(), c.Stored.begin(), c.Stored.end());
    Fixed.push_back(0);
    return Fixed;
}

// A database that holds only the case's field: a radio value's CSV text
// is read against the buttons it finds there.
Gdb DbOf(const FieldDef &Fld)
{
    Gdb Db;
    Db.Fld = {Fld};
    Db.DataFlds = {&Db.Fld[0]};
    Db.FldCnt = Db.DataFldCnt = 1;
    return Db;
}

uint16_t WordOf(const Bytes &b)
{
    return static_cast<uint16_t>(b.at(0) | b.at(1) << 8);
}

// True when Data holds the value Stored stands for.
void ExpectHeld(const ValueCase &c, const FieldData &Data)
{
    switch (c.Type) {
    case FtByteBool: case FtWordBool: {
        uint16_t w = c.Type == FtByteBool ? c.Stored.at(0) : WordOf(c.Stored);
        EXPECT_EQ(Data.boolean, (w & uint16_t(c.Reserved)) ? 1 : 0);
        break;
    }
    case FtTime: case FtRadio: case FtNote:
        EXPECT_EQ(Data.word, WordOf(c.Stored));
        break;
    case FtDate:
        EXPECT_EQ(Bytes(Data.date, Data.date + 3), c.Stored);
        break;
    default:
        if (IsTextType(c.Type)) {
            EXPECT_EQ(Data.Str, std::string(c.Stored.begin(), c.Stored.end()));
        }
        break;
    }
}

class ValueCodec : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueCodec, GivesEachFormsTextAndReadsItBack)
{
    const ValueCase &c = GetParam();
    FieldDef Fld = FieldOf(c);
    Gdb Db = DbOf(Fld);
    Bytes Fixed = FixedOf(c);
    FieldBytes At = LocateField(Fixed.data(), Fixed.size(), &Db.Fld[0]);

    std::string Cdf, Csv, Utf8;
    AppendValueText(At, &Db.Fld[0], CdfForm, &Cdf);
    AppendValueText(At, &Db.Fld[0], CsvForm, &Csv);
    AppendUtf8FromCp850(&Utf8, Csv.data(), Csv.size());
    EXPECT_EQ(Cdf, c.Cdf);
    EXPECT_EQ(Utf8, c.Csv);

    if (c.CdfComesBack) {
        SCOPED_TRACE("comma-delimited");
        FieldData Data;
        EncodeData(Cdf.c_str(), &Db.Fld[0], &Data);
        ExpectHeld(c, Data);
    }
    if (c.CsvComesBack) {
        SCOPED_TRACE("spreadsheet CSV");
        FieldData Data;
        std::string Msg;
        EXPECT_EQ(ParseSheetValue(&Db, &Db.Fld[0], Utf8, &Data, &Msg), SheetValueOk) << Msg;
        ExpectHeld(c, Data);
    }
}

const Bytes NoDate = {0xFF, 0xFF, 0xFF};

INSTANTIATE_TEST_SUITE_P(EveryType, ValueCodec, ::testing::Values(
    ValueCase{"ByteBoolSet", FtByteBool, 0x04, {0x04}, "T", "T", true, true},
    ValueCase{"ByteBoolOtherBitsOnly", FtByteBool, 0x04, {0xFB}, "F", "F", true, true},
    ValueCase{"WordBoolHighByte", FtWordBool, 0x0100, {0x00, 0x01}, "T", "T", true, true},
    ValueCase{"WordBoolClear", FtWordBool, 0x0100, {0xFF, 0xFE}, "F", "F", true, true},
    // A flag byte at the record's end: a word flag has no high byte to read.
    ValueCase{"WordBoolCutShort", FtWordBool, 0x0001, {0x01}, "", "", false, false},
    ValueCase{"String", FtString, 0, {'C', 'a', 'f', 0x82}, "Caf\x82", "Caf\xC3\xA9", true, true},
    ValueCase{"EmptyString", FtString, 0, {}, "", "", true, true},
    ValueCase{"Phone", FtPhone, 0, {'5', '5', '-', '1'}, "55-1", "55-1", true, true},
    ValueCase{"Number", FtNumber, 0, {'-', '1', '2'}, "-12", "-12", true, true},
    ValueCase{"Currency", FtCurrency, 0, {'$', '3'}, "$3", "$3", true, true},
    ValueCase{"Category", FtCategory, 0, {'W', ';', 'H'}, "W;H", "W;H", true, true},
    ValueCase{"Combo", FtCombo, 0, {'a', 0xE1}, "a\xE1", "a\xC3\x9F", true, true},
    // The comma-delimited form has a marker for these, CSV the text.
    ValueCase{"Multiline", FtMultiline, 0, {'a', '\r', '\n', 'b'}, "<CRLF>", "a\r\nb", false, true},
    ValueCase{"User", FtUser, 0, {'u'}, "<USER>", "u", false, true},
    ValueCase{"Time", FtTime, 0, {0x3A, 0x02}, "09:30", "09:30", true, true},
    ValueCase{"Midnight", FtTime, 0, {0x00, 0x00}, "00:00", "00:00", true, true},
    ValueCase{"NoTime", FtTime, 0, {0x00, 0x80}, "", "", true, true},
    ValueCase{"TimePastTheDayReadsAsNone", FtTime, 0, {0xA0, 0x05}, "", "", false, false},
    ValueCase{"Date", FtDate, 0, {95, 2, 14}, "03/15/95", "1995-03-15", true, true},
    ValueCase{"DateOf1900", FtDate, 0, {0, 0, 0}, "01/01/00", "1900-01-01", true, true},
    // Years from 2000 have a year byte of 100 and more: three digits,
    // which the comma-delimited form does not read back.
    ValueCase{"DateOf2024", FtDate, 0, {124, 11, 30}, "12/31/124", "2024-12-31", false, true},
    ValueCase{"NoDate", FtDate, 0, NoDate, "", "", true, true},
    ValueCase{"DateOfMonth13ReadsAsNone", FtDate, 0, {95, 12, 0}, "", "", false, false},
    ValueCase{"Radio", FtRadio, 3, {0x03, 0x00}, "3", "3", true, true},
    ValueCase{"RadioNone", FtRadio, 3, {0x00, 0x00}, "0", "0", true, true},
    ValueCase{"RadioNegative", FtRadio, -2, {0xFE, 0xFF}, "-2", "-2", true, true},
    // A note's text is the caller's: the field gives and takes none.
    ValueCase{"NoteNone", FtNote, 0, {0xFF, 0xFF}, "", "", true, true},
    ValueCase{"Group", FtGroup, 0, {}, "<UNKNOWN 11>", "", false, true},
    ValueCase{"Static", FtStatic, 0, {}, "<UNKNOWN 12>", "", false, true},
    ValueCase{"List", FtList, 0, {}, "<UNKNOWN 14>", "", false, true},
    ValueCase{"UnknownType", 17, 0, {}, "<UNKNOWN 17>", "", false, false}),
    [](const ::testing::TestParamInfo<ValueCase> &i) { return std::string(i.param.pName); });

// A text that is no value of its field.  The comma-delimited form ends
// the run with a fault of the record being read, which names it after
// the message; CSV gives the message for the caller to place.
struct FaultCase {
    const char *pName;
    int8_t Type;
    int Form;
    std::string Text;
    std::string Msg;
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.pName;
}

class ValueFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ValueFaults, NameTheTextAndLeaveThePlaceToTheCaller)
{
    const FaultCase &c = GetParam();
    FieldDef Fld = FieldOf({c.pName, c.Type, 0, {}, "", "", false, false});
    Gdb Db = DbOf(Fld);
    FieldData Data;
    if (c.Form == CsvForm) {
        std::string Msg;
        EXPECT_NE(ParseSheetValue(&Db, &Db.Fld[0], c.Text, &Data, &Msg), SheetValueOk);
        EXPECT_EQ(Msg, c.Msg);
        return;
    }
    try {
        EncodeData(c.Text.c_str(), &Db.Fld[0], &Data);
        ADD_FAILURE() << "no fault";
    } catch (const FatalExit &Exit) {
        EXPECT_EQ(Exit.Msg, c.Msg);
        EXPECT_EQ(Exit.About, AboutInput);
        EXPECT_EQ(Exit.Tail, TailRecord);
        EXPECT_EQ(Exit.Line, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(BothForms, ValueFaults, ::testing::Values(
    FaultCase{"CdfHour24", FtTime, CdfForm, "24:00", "invalid time 24:00"},
    FaultCase{"CdfTimeOfFourCharacters", FtTime, CdfForm, "9:30", "invalid time 9:30"},
    FaultCase{"CdfTimeWithAnEscape", FtTime, CdfForm, "09:3\x1b", "invalid time 09:3\\x1b"},
    FaultCase{"CdfMonth13", FtDate, CdfForm, "13/01/95", "invalid date 13/01/95"},
    FaultCase{"CdfDotsMonth13", FtDate, CdfForm, "01.13.95", "invalid date 01.13.95"},
    FaultCase{"CdfYearOfThreeDigits", FtDate, CdfForm, "12/31/124", "invalid date 12/31/124"},
    FaultCase{"CdfCsvDate", FtDate, CdfForm, "1995-03-15", "invalid date 1995-03-15"},
    FaultCase{"CsvHour24", FtTime, CsvForm, "24:00", "invalid time 24:00"},
    FaultCase{"CsvNoSuchDay", FtDate, CsvForm, "2001-02-31", "invalid date 2001-02-31"},
    FaultCase{"CsvNotUtf8", FtString, CsvForm, "ab\xFC",
              "bytes that are not UTF-8 (0xFC at byte 3 of the value)"},
    FaultCase{"CsvNoCodeInCp850", FtCategory, CsvForm, "\xE2\x82\xAC",
              "character U+20AC (\"\xE2\x82\xAC\") has no code in code page 850"}),
    [](const ::testing::TestParamInfo<FaultCase> &i) { return std::string(i.param.pName); });

} // namespace
