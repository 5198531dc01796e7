// Unit tests of the pieces of spreadsheet CSV: code page 850 and UTF-8,
// the row writer and heading names, and the record reader.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

#include "csv/csvwrite.h"
#include "values/values.h"
#include "csv/csvread.h"
#include "text/cp850.h"
#include "gdb/fatal.h"

namespace {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE *)>;

// A temporary file holding Bytes, at its start; removed when closed.
FilePtr OpenBytes(const std::string &Bytes)
{
    FilePtr f(tmpfile(), fclose);
    if (!f)
        ADD_FAILURE() << "no temporary file";
    else if (fwrite(Bytes.data(), 1, Bytes.size(), f.get()) != Bytes.size())
        ADD_FAILURE() << "temporary file not written";
    else
        rewind(f.get());
    return f;
}

// Everything from f's start.
std::string ReadBack(FILE *f)
{
    rewind(f);
    std::string Bytes;
    char Buf[4096];
    size_t Got;
    while ((Got = fread(Buf, 1, sizeof Buf, f)) > 0)
        Bytes.append(Buf, Got);
    return Bytes;
}

// A table row's name, for the test's name.
template <typename Case> std::string NameOf(const ::testing::TestParamInfo<Case> &i)
{
    return i.param.pName;
}

std::string AllBytes()
{
    std::string Bytes;
    for (int b = 0; b < 256; b++)
        Bytes.push_back(static_cast<char>(b));
    return Bytes;
}

// ---- code page 850 and UTF-8

TEST(Cp850, EveryByteComesBackFromItsCharacter)
{
    std::string Utf8;
    AppendUtf8FromCp850(&Utf8, AllBytes().data(), 256);
    std::string Back;
    size_t BadOff = 0;
    uint32_t BadChar = 0;
    ASSERT_TRUE(Cp850FromUtf8(Utf8, &Back, &BadOff, &BadChar)) << BadOff << " " << BadChar;
    EXPECT_TRUE(Back == AllBytes());
}

// The characters are those of Python's codec; skipped without python3.
TEST(Cp850, CharactersAreThoseOfPythonsCodec)
{
    FilePtr Py(popen("python3 -c \"import sys; sys.stdout.buffer.write("
                     "bytes(range(256)).decode('cp850').encode('utf-8'))\" 2>/dev/null",
                     "r"),
               pclose);
    ASSERT_TRUE(Py);
    std::string Want = ReadBack(Py.get());
    if (pclose(Py.release()) != 0)
        GTEST_SKIP() << "python3 not found";
    std::string Utf8;
    AppendUtf8FromCp850(&Utf8, AllBytes().data(), 256);
    EXPECT_TRUE(Utf8 == Want);
}

TEST(Cp850, AppendsToWhatIsThere)
{
    std::string Utf8 = "x";
    AppendUtf8FromCp850(&Utf8, "\x81\xFE" "a", 3);
    EXPECT_EQ(Utf8, "x\u00fc\u25a0a");
}

// A high byte at each place in and after the blocks the ASCII runs are
// measured in, with the run of ASCII after it.
TEST(Cp850, HighByteAnywhereInARun)
{
    for (size_t At = 0; At < 70; At++) {
        std::string Text(80, 'a');
        Text[At] = '\x80';
        std::string Utf8;
        AppendUtf8FromCp850(&Utf8, Text.data(), Text.size());
        EXPECT_EQ(Utf8, std::string(At, 'a') + "\u00c7" + std::string(79 - At, 'a')) << At;
    }
}

struct ToCp850Case {
    const char *pName;
    std::string Utf8;
    bool Ok;
    std::string Cp850;      // when Ok
    size_t BadOff;          // when not
    uint32_t BadChar;
};

void PrintTo(const ToCp850Case &c, std::ostream *os)
{
    *os << c.pName;
}

class ToCp850 : public ::testing::TestWithParam<ToCp850Case> {};

TEST_P(ToCp850, ConvertsOrNamesTheFirstFault)
{
    const ToCp850Case &c = GetParam();
    std::string Out;
    size_t BadOff = 12345;
    uint32_t BadChar = 12345;
    ASSERT_EQ(Cp850FromUtf8(c.Utf8, &Out, &BadOff, &BadChar), c.Ok);
    if (c.Ok) {
        EXPECT_EQ(Out, c.Cp850);
    } else {
        EXPECT_EQ(BadOff, c.BadOff);
        EXPECT_EQ(BadChar, c.BadChar);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ToCp850, ::testing::Values(
    ToCp850Case{"Empty", "", true, "", 0, 0},
    ToCp850Case{"Letters", "Gr\u00fc\u00dfe \u00c5se \u00bd", true, "Gr\x81\xE1" "e \x8Fse \xAB", 0, 0},
    ToCp850Case{"BoxAndShy", "\u2500\u25a0\u00ad\u00a0\u0131", true, "\xC4\xFE\xF0\xFF\xD5", 0, 0},
    ToCp850Case{"ControlCodes", std::string("\0\x1A\x7F\r\n", 5), true, std::string("\0\x1A\x7F\r\n", 5), 0, 0},
    ToCp850Case{"EuroAfterLetters", "M\u00fcller \u20ac!", false, "", 8, 0x20AC},
    ToCp850Case{"LatinLetterNotHeld", "\u0141", false, "", 0, 0x141},
    ToCp850Case{"FourByteChar", "a\U0001F600", false, "", 1, 0x1F600},
    ToCp850Case{"StrayContinuation", "ab\x80", false, "", 2, NotUtf8Char},
    ToCp850Case{"CutAtEnd", "\xC3", false, "", 0, NotUtf8Char},
    ToCp850Case{"CutThreeByte", "x\xE2\x82", false, "", 1, NotUtf8Char},
    ToCp850Case{"ContinuationMissing", "\xC3(", false, "", 0, NotUtf8Char},
    ToCp850Case{"OverlongTwo", "\xC0\xAF", false, "", 0, NotUtf8Char},
    ToCp850Case{"OverlongTwoC1", "\xC1\xBF", false, "", 0, NotUtf8Char},
    ToCp850Case{"OverlongThree", "\xE0\x80\xAF", false, "", 0, NotUtf8Char},
    ToCp850Case{"OverlongThreeHighest", "\xE0\x9F\xBF", false, "", 0, NotUtf8Char},
    ToCp850Case{"OverlongFour", "\xF0\x80\x80\xAF", false, "", 0, NotUtf8Char},
    ToCp850Case{"SurrogateHigh", "\xED\xA0\x80", false, "", 0, NotUtf8Char},
    ToCp850Case{"SurrogateLow", "\xED\xBF\xBF", false, "", 0, NotUtf8Char},
    ToCp850Case{"PastLastChar", "\xF4\x90\x80\x80", false, "", 0, NotUtf8Char},
    ToCp850Case{"LeadF5", "\xF5\x80\x80\x80", false, "", 0, NotUtf8Char},
    ToCp850Case{"ByteFF", "\xFF", false, "", 0, NotUtf8Char}),
    NameOf<ToCp850Case>);

// ---- the row writer and heading names

struct RowCase {
    const char *pName;
    std::vector<std::string> Values;
    std::string Row;
    int Encoding = EncCp850;
};

void PrintTo(const RowCase &c, std::ostream *os)
{
    *os << c.pName;
}

// Values as one row through the writer.
void WriteCsvRow(FILE *f, const std::vector<std::string> &Values, int Encoding = EncCp850)
{
    CsvWriter Csv;
    Csv.pOut = f;
    Csv.Form.Encoding = Encoding;
    for (const std::string &Value : Values)
        WriteCsvCell(&Csv, Value);
    EndCsvRow(&Csv);
}

std::string A(size_t n)
{
    return std::string(n, 'a');
}

using namespace std::string_literals;

class CsvRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(CsvRow, IsWrittenQuoted)
{
    FilePtr f(tmpfile(), fclose);
    ASSERT_TRUE(f);
    WriteCsvRow(f.get(), GetParam().Values, GetParam().Encoding);
    ASSERT_FALSE(ferror(f.get()));
    EXPECT_EQ(ReadBack(f.get()), GetParam().Row);
}

INSTANTIATE_TEST_SUITE_P(Values, CsvRow, ::testing::Values(
    RowCase{"Plain", {"Smith", "555-0101"}, "\"Smith\",\"555-0101\"\n"},
    RowCase{"CommaInside", {"Smith, John"}, "\"Smith, John\"\n"},
    RowCase{"QuoteDoubled", {"12\" LP record"}, "\"12\"\" LP record\"\n"},
    RowCase{"OnlyQuotes", {"\"\""}, "\"\"\"\"\"\"\n"},
    RowCase{"Empty", {"", "", ""}, "\"\",\"\",\"\"\n"},
    RowCase{"CrLfIsHostLineEnd", {"one\r\ntwo\r\n"}, "\"one\ntwo\n\"\n"},
    RowCase{"LoneCrAndLf", {"a\rb\nc"}, "\"a\nb\nc\"\n"},
    RowCase{"CrCrLf", {"a\r\r\nb"}, "\"a\n\nb\"\n"},
    RowCase{"QuoteEndsShortValue", {std::string(30, 'a') + "\""},
            "\"" + std::string(30, 'a') + "\"\"\"\n"},
    RowCase{"QuoteEndsLongerValue", {std::string(31, 'a') + "\""},
            "\"" + std::string(31, 'a') + "\"\"\"\n"},
    RowCase{"CrLfInLongerValue", {std::string(31, 'a') + "\r\nb"},
            "\"" + std::string(31, 'a') + "\nb\"\n"},
    RowCase{"EveryOtherByteAsIs", {std::string("\x1A\t\x81;\0x", 6)}, std::string("\"\x1A\t\x81;\0x\"\n", 9)},
    // Values are tested sixteen and sixty-four bytes at a time: stops on
    // either side of those edges, and bytes that are tested as stops but
    // go out as they are.
    RowCase{"QuotesAtSixteenEdges", {A(15) + "\"\"" + A(46) + "\"\"" + A(10)},
            "\"" + A(15) + "\"\"\"\"" + A(46) + "\"\"\"\"" + A(10) + "\"\n"},
    RowCase{"CrLfAcrossSixteenEdge", {A(15) + "\r\n" + A(40)}, "\"" + A(15) + "\n" + A(40) + "\"\n"},
    RowCase{"CrEndsLongValue", {A(63) + "\r"}, "\"" + A(63) + "\n\"\n"},
    RowCase{"ControlCodesInLongValue", {A(20) + "\t" + A(20) + "\0\x0B\x0C\x0E"s + A(30)},
            "\"" + A(20) + "\t" + A(20) + "\0\x0B\x0C\x0E"s + A(30) + "\"\n"},
    RowCase{"HighBytesAroundCrLf", {A(14) + "\x81\r\n\x82" + A(40)},
            "\"" + A(14) + "\u00fc\n\u00e9" + A(40) + "\"\n", EncUtf8},
    RowCase{"HighBytesAtEdges", {A(15) + "\xB0" + A(47) + "\xB0\xFF"},
            "\"" + A(15) + "\u2591" + A(47) + "\u2591\u00a0\"\n", EncUtf8},
    RowCase{"Cp850AsStored", {A(30) + "\x81\x9A\xFF\"" + A(40)},
            "\"" + A(30) + "\x81\x9A\xFF\"\"" + A(40) + "\"\n"},
    RowCase{"Cp1252InLongValue", {A(30) + "\x81\xE1\x9E" + A(40)},
            "\"" + A(30) + "\xFC\xDF\xD7" + A(40) + "\"\n", EncCp1252},
    RowCase{"Latin1InLongValue", {A(30) + "\x81\xE1\x9E" + A(40)},
            "\"" + A(30) + "\xFC\xDF\xD7" + A(40) + "\"\n", EncLatin1}),
    NameOf<RowCase>);

// A row that fails at a character its encoding lacks keeps what was
// handed over before: the first 64 KiB of a long value, then the message.
TEST(CsvValue, FaultAfterAHandOverKeepsWhatWentOut)
{
    FilePtr f(tmpfile(), fclose);
    ASSERT_TRUE(f);
    CsvWriter Csv;
    Csv.pOut = f.get();
    Csv.Form.Encoding = EncCp1252;
    std::string Msg;
    try {
        WriteCsvRow(f.get(), {"x"}, EncCp1252);
        WriteCsvCell(&Csv, A(100 * 1024) + "\xB0");
    } catch (const FatalExit &Exit) {
        Msg = Exit.Msg;
    }
    EXPECT_EQ(Msg, "character U+2591 in the heading has no code in cp1252; "
                   "--encoding=utf-8 writes every character");
    EXPECT_TRUE(ReadBack(f.get()) == "\"x\"\n\"" + A(64 * 1024));
}

TEST(CsvValue, TakesItsBytesByCount)
{
    FilePtr f(tmpfile(), fclose);
    ASSERT_TRUE(f);
    CsvWriter Csv;
    Csv.pOut = f.get();
    WriteCsvCell(&Csv, "ab\"cd", 3);
    EndCsvRow(&Csv);
    EXPECT_EQ(ReadBack(f.get()), "\"ab\"\"\"\n");
}

// A value far longer than the writer's pieces and hand-overs, with quotes,
// CR LF and two-octet letters on either side of every boundary, comes out
// as one value, converted to UTF-8.
TEST(CsvValue, LongValueGoesOutWhole)
{
    std::string Value, Want = "\"x\",\"";
    for (size_t i = 0; i < 300 * 1024; i++) {
        size_t Cut = i % 16384;
        char c = Cut == 0 ? '"' : Cut == 1 ? '\r' : Cut == 2 ? '\n' : Cut % 2 ? '\x81' : 'a';
        Value.push_back(c);
        Want += c == '"' ? "\"\"" : c == '\r' ? "\n" : c == '\n' ? "" : c == 'a' ? "a" : "\u00fc";
    }
    Want += "\"\n";
    FilePtr f(tmpfile(), fclose);
    ASSERT_TRUE(f);
    WriteCsvRow(f.get(), {"x", Value}, EncUtf8);
    EXPECT_TRUE(ReadBack(f.get()) == Want);
}

TEST(HeadingName, DropsHotKeyMarks)
{
    EXPECT_EQ(GetHeadingName("&Titel"), "Titel");
    EXPECT_EQ(GetHeadingName("Start &Date "), "Start Date ");
    EXPECT_EQ(GetHeadingName("Cate&gory"), "Category");
    EXPECT_EQ(GetHeadingName("R&&D"), "R&D");
    EXPECT_EQ(GetHeadingName("&&&x&"), "&x");
    EXPECT_EQ(GetHeadingName("Name"), "Name");
    EXPECT_EQ(GetHeadingName(""), "");
}

// ---- the record reader

// One record as the reader gives it.
struct Rec {
    size_t LineNum;
    std::vector<std::string> Values;
    bool operator==(const Rec &r) const { return LineNum == r.LineNum && Values == r.Values; }
};

void PrintTo(const Rec &r, std::ostream *os)
{
    *os << "line " << r.LineNum << ":";
    for (const std::string &v : r.Values)
        *os << " " << ::testing::PrintToString(v);
}

// Reads every record of f until the end or a fault; returns the last
// result of ReadCsvRecord.
int ReadRecordsFrom(FILE *f, size_t LimitCnt, std::vector<Rec> *pRecs, CsvFault *pFault,
                    char Sep = ',')
{
    CsvInput In;
    StartCsvInput(&In, f);
    SetCsvSeparator(&In, Sep);
    std::vector<std::string_view> Values;
    for (;;) {
        Rec r = {0, {}};
        int Got = ReadCsvRecord(&In, LimitCnt, &Values, &r.LineNum, pFault);
        if (Got != 1)
            return Got;
        r.Values.assign(Values.begin(), Values.end());
        pRecs->push_back(r);
    }
}

int ReadRecords(const std::string &Input, size_t LimitCnt, std::vector<Rec> *pRecs,
                CsvFault *pFault, char Sep = ',')
{
    FilePtr f = OpenBytes(Input);
    return f ? ReadRecordsFrom(f.get(), LimitCnt, pRecs, pFault, Sep) : -2;
}

// Text as UTF-16 with its byte-order mark, in either byte order: each
// byte the unit of that number.
std::string Utf16(const std::string &Text, bool Le)
{
    std::string Out = Le ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : Text) {
        Out += Le ? std::string(1, c) : std::string(1, '\0');
        Out += Le ? std::string(1, '\0') : std::string(1, c);
    }
    return Out;
}

const size_t RecordLimit = 65535;

// The read-ahead holds 64 KiB: these put a line end or a doubled quote
// across its edge.
const std::string Fill(65535, 'a');

struct ReadCase {
    const char *pName;
    std::string Input;
    std::vector<Rec> Recs;
    char Sep = ',';
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.pName;
}

// Two megabytes of records, each with a doubled quote and a CR LF in a
// quoted value: the bytes of a record move to the front of the read-ahead
// buffer while it is read, wherever it stands when the buffer is full.
ReadCase GetManyRecordsCase()
{
    ReadCase c{"ManyRecordsMoveInTheBuffer", "", {}};
    for (size_t k = 0; k < 2600; k++) {
        std::string a(300 + k % 97, 'a'), b(200 + k % 89, 'b'), d(k % 50, 'd');
        c.Input += "\"" + a + "\"\"" + b + "\r\n" + d + "\",x" + std::to_string(k) + "\n";
        c.Recs.push_back({2 * k + 1, {a + "\"" + b + "\n" + d, "x" + std::to_string(k)}});
    }
    return c;
}

// One record longer than the read-ahead buffer, which grows for it, with
// doubled quotes and CR LF all through it.
ReadCase GetLongRecordCase()
{
    ReadCase c{"RecordLongerThanTheBuffer", "", {}};
    std::string Raw, Value;
    size_t Lines = 1;
    for (size_t k = 0; k < 20000; k++) {
        std::string Piece(k % 61, char('a' + k % 26));
        Raw += Piece + (k % 3 ? "\"\"" : "\r\n");
        Value += Piece + (k % 3 ? "\"" : "\n");
        if (k % 3 == 0)
            Lines++;
    }
    c.Input = "first,\"" + Raw + "\",last\nnext\n";
    c.Recs = {{1, {"first", Value, "last"}}, {Lines + 1, {"next"}}};
    return c;
}

class CsvRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CsvRead, GivesEachRecordAndItsLine)
{
    std::vector<Rec> Recs;
    CsvFault Fault = {};
    EXPECT_EQ(ReadRecords(GetParam().Input, 1 << 20, &Recs, &Fault, GetParam().Sep), 0)
        << GetCsvFaultText(Fault.Kind) << " at " << Fault.LineNum << ":" << Fault.ColNum;
    EXPECT_EQ(Recs, GetParam().Recs);
}

INSTANTIATE_TEST_SUITE_P(Rfc4180, CsvRead, ::testing::Values(
    ReadCase{"Plain", "a,b,c\n", {{1, {"a", "b", "c"}}}},
    ReadCase{"NoLastLineEnd", "a,b\nc", {{1, {"a", "b"}}, {2, {"c"}}}},
    ReadCase{"CrLf", "a,b\r\nc\r\n", {{1, {"a", "b"}}, {2, {"c"}}}},
    ReadCase{"QuotedComma", "\"a,b\",c\n", {{1, {"a,b", "c"}}}},
    ReadCase{"DoubledQuote", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{1, {"say \"hi\"", "\""}}}},
    ReadCase{"EmptyValues", ",,\n\"\",\"\"\n,\n", {{1, {"", "", ""}}, {2, {"", ""}}, {3, {"", ""}}}},
    ReadCase{"EmptyQuotedIsARecord", "\"\"\n", {{1, {""}}}},
    ReadCase{"TrailingCommaAtEnd", "a,", {{1, {"a", ""}}}},
    ReadCase{"SpacesKept", "  a , b \n", {{1, {"  a ", " b "}}}},
    ReadCase{"QuotedLineBreaks", "x\n\"1\n2\r\n3\",y\nz\n", {{1, {"x"}}, {2, {"1\n2\n3", "y"}}, {5, {"z"}}}},
    ReadCase{"QuotedLoneCr", "\"a\rb\"\n", {{1, {"a\nb"}}}},
    ReadCase{"LoneCrEndsLines", "a\rb,c\r\"d\re\",f\r\rg", {{1, {"a"}}, {2, {"b", "c"}}, {3, {"d\ne", "f"}}, {6, {"g"}}}},
    ReadCase{"LoneCrAfterQuote", "\"ab\"\rc\n", {{1, {"ab"}}, {2, {"c"}}}},
    ReadCase{"QuoteInPlainValue", "ab\"c,d\"\" \"x\"\n", {{1, {"ab\"c", "d\"\" \"x\""}}}},
    ReadCase{"QuoteEndsPlainValue", "a\"\nb\"", {{1, {"a\""}}, {2, {"b\""}}}},
    ReadCase{"Semicolons", "a;\"b;c\";d,e\n", {{1, {"a", "b;c", "d,e"}}}, ';'},
    ReadCase{"Tabs", "a\t\"b\tc\"\t\td e\r\n", {{1, {"a", "b\tc", "", "d e"}}}, '\t'},
    ReadCase{"Utf16Le", Utf16("a,\"b\r\nc\"\r\nd\r\n", true), {{1, {"a", "b\nc"}}, {3, {"d"}}}},
    ReadCase{"Utf16Be", Utf16("a,b\n", false), {{1, {"a", "b"}}}},
    ReadCase{"Utf16Characters", "\xFF\xFE" "a\0\xFC\0\xAC\x20\x3D\xD8\x00\xDE\n\0"s,
             {{1, {"a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"}}}},
    ReadCase{"Utf16AcrossReadAhead", Utf16(Fill + "\xE4" + Fill + "\n" + Fill, true),
             {{1, {Fill + "\xC3\xA4" + Fill}}, {2, {Fill}}}},
    ReadCase{"Utf16MarkOnly", "\xFE\xFF", {}},
    ReadCase{"BlankLines", "\n\na\n\n\r\nb\n\n\n", {{3, {"a"}}, {6, {"b"}}}},
    ReadCase{"OnlyBlankLines", "\n\r\n\n", {}},
    ReadCase{"EmptyInput", "", {}},
    ReadCase{"Bom", "\xEF\xBB\xBF\"a\",b\n", {{1, {"a", "b"}}}},
    ReadCase{"OnlyBom", "\xEF\xBB\xBF", {}},
    ReadCase{"BomLaterIsData", "a\n\xEF\xBB\xBF" "b\n", {{1, {"a"}}, {2, {"\xEF\xBB\xBF" "b"}}}},
    ReadCase{"CtrlZIsData", "a\x1A,b\n\x1A\n", {{1, {"a\x1A", "b"}}, {2, {"\x1A"}}}},
    ReadCase{"HighBytes", "\"\x81\xE1\",\xFF\n", {{1, {"\x81\xE1", "\xFF"}}}},
    ReadCase{"PlainAcrossReadAhead", Fill + "bc\n", {{1, {Fill + "bc"}}}},
    ReadCase{"QuotedAcrossReadAhead", "\"" + Fill + "bc\"\n", {{1, {Fill + "bc"}}}},
    ReadCase{"CrLfAcrossReadAhead", Fill + "\r\nb\r\n", {{1, {Fill}}, {2, {"b"}}}},
    ReadCase{"BlankAcrossReadAhead", Fill + "\n\r\n\r\nb", {{1, {Fill}}, {4, {"b"}}}},
    ReadCase{"QuoteAcrossReadAhead", "\"" + Fill.substr(1) + "\"\"b\"\n", {{1, {Fill.substr(1) + "\"b"}}}},
    ReadCase{"ClosingQuoteAtReadAhead", "\"" + Fill.substr(2) + "\",b\n", {{1, {Fill.substr(2), "b"}}}},
    GetManyRecordsCase(), GetLongRecordCase()),
    NameOf<ReadCase>);

struct BadCase {
    const char *pName;
    std::string Input;
    size_t LimitCnt;
    CsvFaultKind Kind;
    size_t LineNum, ColNum, ValueNum;
};

void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.pName;
}

class CsvBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(CsvBad, IsRefusedWhereItIs)
{
    const BadCase &c = GetParam();
    std::vector<Rec> Recs;
    CsvFault Fault = {};
    ASSERT_EQ(ReadRecords(c.Input, c.LimitCnt, &Recs, &Fault), -1);
    EXPECT_EQ(GetCsvFaultText(Fault.Kind), std::string(GetCsvFaultText(c.Kind)));
    EXPECT_EQ(Fault.LineNum, c.LineNum);
    EXPECT_EQ(Fault.ColNum, c.ColNum);
    EXPECT_EQ(Fault.ValueNum, c.ValueNum);
}

INSTANTIATE_TEST_SUITE_P(Malformed, CsvBad, ::testing::Values(
    BadCase{"TextAfterQuote", "\"ab\"c\n", RecordLimit, CsvTextAfterQuote, 1, 5, 1},
    BadCase{"SpaceAfterQuote", "\"ab\" ,c\n", RecordLimit, CsvTextAfterQuote, 1, 5, 1},
    BadCase{"TextAfterQuoteOnLaterLine", "\"a\nb\"c\n", RecordLimit, CsvTextAfterQuote, 2, 3, 1},
    BadCase{"UnclosedAtEnd", "a,\"bc\nd\n", RecordLimit, CsvUnclosedQuote, 1, 3, 2},
    BadCase{"UnclosedAfterDoubled", "\"\"\"", RecordLimit, CsvUnclosedQuote, 1, 1, 1},
    BadCase{"NulPlain", std::string("a\0b\n", 4), RecordLimit, CsvNulByte, 1, 2, 1},
    BadCase{"NulQuoted", std::string("\"a\nb\0\"\n", 7), RecordLimit, CsvNulByte, 2, 2, 1},
    BadCase{"NulAfterQuote", std::string("\"a\"\0\n", 5), RecordLimit, CsvNulByte, 1, 4, 1},
    BadCase{"NulStartsRecord", std::string("a\n\0", 3), RecordLimit, CsvNulByte, 2, 1, 1},
    BadCase{"PlainPastLimit", "x\n123456789\n", 8, CsvRecordTooLong, 2, 9, 1},
    BadCase{"CommaPastLimit", "12345678,\n", 8, CsvRecordTooLong, 1, 9, 1},
    BadCase{"CommasCount", "1234,567,\n", 8, CsvRecordTooLong, 1, 9, 2},
    BadCase{"DoubledQuoteCountsOne", "\"ab\"\"cdefgh\"\n", 8, CsvRecordTooLong, 1, 11, 1},
    BadCase{"LineBreakCountsOne", "\"a\r\nbcdefgh\"\n", 8, CsvRecordTooLong, 2, 7, 1},
    BadCase{"QuoteAtLimit", "\"abcdefgh\"\"\"\n", 8, CsvRecordTooLong, 1, 10, 1},
    BadCase{"Utf16LoneHighSurrogate", "\xFF\xFE" "a\0\n\0b\0\x3D\xD8" "c\0"s, RecordLimit, CsvNotUtf16, 2, 2, 1},
    BadCase{"Utf16LoneLowSurrogate", "\xFE\xFF\0a\xDE\x00"s, RecordLimit, CsvNotUtf16, 1, 2, 1},
    BadCase{"Utf16OddByte", "\xFF\xFE" "a\0b"s, RecordLimit, CsvNotUtf16, 1, 2, 1},
    BadCase{"Utf16HighAtEnd", "\xFF\xFE" "a\0\x3D\xD8"s, RecordLimit, CsvNotUtf16, 1, 2, 1},
    BadCase{"Utf16Nul", "\xFF\xFE" "a\0\0\0"s, RecordLimit, CsvNulByte, 1, 2, 1}),
    NameOf<BadCase>);

// The heading row decides the separator: a comma anywhere outside quotes
// on its first line, else the first semicolon or tab.
TEST(CsvSeparator, IsGuessedFromTheFirstLine)
{
    const struct {
        std::string Input;
        char Sep;
    } Cases[] = {
        {"Name,Phone\n", ','},
        {"Name;Phone\n", ';'},
        {"Name\tPhone\r\n", '\t'},
        {"Name;Ph\tone,x\n", ','},
        {"Name\tA;B\n", '\t'},
        {"\"A,B\";C\n", ';'},
        {"\"A\n,B\";C\n", ';'},
        {"Name\na;b\n", ','},
        {"Name\ra;b", ','},
        {"", ','},
        {"\xEF\xBB\xBFName;Phone\n", ';'},
        {Utf16("Name\tPhone\r\n", true), '\t'},
    };
    for (const auto &c : Cases) {
        FilePtr f = OpenBytes(c.Input);
        ASSERT_TRUE(f);
        CsvInput In;
        StartCsvInput(&In, f.get());
        EXPECT_EQ(GuessCsvSeparator(&In), c.Sep) << ::testing::PrintToString(c.Input);
    }
}

// What ends a run is looked for many bytes at a time: a closing or
// doubled quote, a line break, a separator, and a tab or other control
// byte that ends nothing, at every place of two blocks of those, are each
// read as they should be.
TEST(CsvRead, EveryPlaceOfABlockIsLookedAt)
{
    std::string Input;
    std::vector<Rec> Want;
    for (size_t At = 0, Line = 1; At < 131; At++, Line += 3) {
        std::string a(At, 'a'), b(130 - At, 'b');
        Input += "\"" + a + "\t\"\"\r\n" + b + "\"," + a + "\x0B" + b + "\n" + a + "," + b + "\r\n";
        Want.push_back({Line, {a + "\t\"\n" + b, a + "\x0B" + b}});
        Want.push_back({Line + 2, {a, b}});
    }
    std::vector<Rec> Recs;
    CsvFault Fault = {};
    EXPECT_EQ(ReadRecords(Input, 1 << 20, &Recs, &Fault), 0);
    EXPECT_EQ(Recs, Want);
}

TEST(CsvLimit, RecordOfExactlyTheLimitIsRead)
{
    std::vector<Rec> Recs;
    CsvFault Fault = {};
    EXPECT_EQ(ReadRecords("1234,\"6\n\"\"\"\n", 8, &Recs, &Fault), 0);
    EXPECT_EQ(Recs, (std::vector<Rec>{{1, {"1234", "6\n\""}}}));
}

// What the writer writes the reader gives back, every line break as LF:
// every byte but NUL, quotes, commas and line breaks at either end.
TEST(CsvRead, GivesBackWhatTheWriterWrote)
{
    std::string Every = AllBytes().substr(1);
    std::vector<std::string> Row = {Every, "", "\"", ",", "\r\nx\r\n", "\r", "a\r\r\nb"};
    std::vector<std::string> Want = {Every, "", "\"", ",", "\nx\n", "\n", "a\n\nb"};
    for (char &c : Want[0])
        if (c == '\r')
            c = '\n';
    FilePtr f(tmpfile(), fclose);
    ASSERT_TRUE(f);
    WriteCsvRow(f.get(), Row);
    WriteCsvRow(f.get(), Row);
    rewind(f.get());
    std::vector<Rec> Recs;
    CsvFault Fault = {};
    EXPECT_EQ(ReadRecordsFrom(f.get(), RecordLimit, &Recs, &Fault), 0);
    EXPECT_EQ(Recs, (std::vector<Rec>{{1, Want}, {9, Want}}));
}

// A folder opens as a stream on this system, and every read of it fails.
TEST(CsvRead, ReadErrorIsAFault)
{
    FilePtr f(fopen("/", "r"), fclose);
    if (!f)
        GTEST_SKIP() << "a folder does not open as a stream here";
    std::vector<Rec> Recs;
    CsvFault Fault = {};
    ASSERT_EQ(ReadRecordsFrom(f.get(), RecordLimit, &Recs, &Fault), -1);
    EXPECT_EQ(GetCsvFaultText(Fault.Kind), std::string(GetCsvFaultText(CsvReadFailed)));
    EXPECT_EQ(Fault.LineNum, 1u);
}

// A record of 100 MB is refused once it passes the limit, and the reader
// never holds much more than the limit.
struct HugeCase {
    const char *pName;
    std::string Start, Chunk;       // the record: Start, then Chunk again and again
    size_t LineNum, ColNum;         // where it passes 65 535 bytes
};

void PrintTo(const HugeCase &c, std::ostream *os)
{
    *os << c.pName;
}

class CsvHuge : public ::testing::TestWithParam<HugeCase> {};

long GetPeakKb()
{
    struct rusage Usage;
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss;
}

TEST_P(CsvHuge, StopsAtTheLimit)
{
    const HugeCase &c = GetParam();
    FilePtr f(tmpfile(), fclose);
    ASSERT_TRUE(f);
    std::string Block;
    while (Block.size() < (1u << 20))
        Block += c.Chunk;
    fputs(c.Start.c_str(), f.get());
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(fwrite(Block.data(), 1, Block.size(), f.get()), Block.size());
    fputs("\n", f.get());
    rewind(f.get());

    long PeakBefore = GetPeakKb();
    std::vector<Rec> Recs;
    CsvFault Fault = {};
    ASSERT_EQ(ReadRecordsFrom(f.get(), RecordLimit, &Recs, &Fault), -1);
    EXPECT_EQ(GetCsvFaultText(Fault.Kind), std::string(GetCsvFaultText(CsvRecordTooLong)));
    EXPECT_EQ(Fault.LineNum, c.LineNum);
    EXPECT_EQ(Fault.ColNum, c.ColNum);
    EXPECT_LT(GetPeakKb() - PeakBefore, 16 * 1024);
}

INSTANTIATE_TEST_SUITE_P(HundredMegabytes, CsvHuge, ::testing::Values(
    HugeCase{"PlainLetters", "", "abcdefgh", 1, 65536},
    HugeCase{"QuotedLetters", "\"", "abcdefgh", 1, 65537},
    HugeCase{"Commas", "", ",,,,,,,,", 1, 65536},
    HugeCase{"QuotedLineBreaks", "\"", "\r\n", 65536, 1}),
    NameOf<HugeCase>);

} // namespace
