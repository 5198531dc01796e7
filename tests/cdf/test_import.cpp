// test_import.cpp -- lxport with three file names, run as a process: the
// new database file byte for byte, standard error, and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "lxtest.h"
#include "gdb/gdb.h"

namespace {

const std::vector<std::string> ImportArgs = {"src.gdb", "in.cdf", "out.gdb"};

bool FileExists(const std::string &Path)
{
    return access(Path.c_str(), F_OK) == 0;
}

struct ImportResult {
    RunResult Run;
    Bytes New;               // out.gdb as the run left it; empty when not made
};

// Runs lxport in a scratch folder holding Source as src.gdb and Cdf as
// in.cdf.  Whatever the run does, the source must come out unchanged and
// no other file be left than a complete out.gdb.
ImportResult RunImport(const Bytes &Source, const std::string &Cdf,
                       const std::vector<std::string> &Args = ImportArgs)
{
    ScratchDir Dir;
    WriteFile(Dir / "src.gdb", Source);
    WriteFile(Dir / "in.cdf", Cdf);
    ImportResult r;
    r.Run = RunLxportProcess(Dir, Args);
    EXPECT_EQ(ReadBytes(Dir / "src.gdb"), Source) << "the source database changed";
    std::vector<std::string> Left = {"in.cdf", "src.gdb"};
    if (r.Run.Status == 0)
        Left.insert(Left.begin() + 1, "out.gdb");
    EXPECT_EQ(ListDir(Dir.Path), Left);
    if (FileExists(Dir / "out.gdb"))
        r.New = ReadBytes(Dir / "out.gdb");
    return r;
}

// The export of a database, as lxport writes it given only its name.
RunResult ExportDb(const Bytes &Db)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", Db);
    return RunLxportProcess(Dir, {"db.gdb"});
}

// Field definitions numbered 0, 1, ... in the order given.
std::vector<Bytes> FieldDefs(const std::vector<FieldSpec> &FieldList)
{
    std::vector<Bytes> Defs;
    for (size_t i = 0; i < FieldList.size(); i++)
        Defs.push_back(MakeFieldDef(static_cast<int16_t>(i), FieldList[i]));
    return Defs;
}

// A table row's name, for the test's name.
template <typename Case> std::string NameOf(const ::testing::TestParamInfo<Case> &i)
{
    return i.param.pName;
}

// An exported line of texts, each between double quotes.
std::string QuotedLine(const std::vector<std::string> &Texts)
{
    std::string Line;
    for (size_t i = 0; i < Texts.size(); i++)
        Line += (i ? ",\"" : "\"") + Texts[i] + "\"";
    return Line + "\n";
}

// ---------------------------------------------------------------------
// An address list: Name (string) at 0, Cat (category) at 2, Since (date)
// at 4, At (time) at 7; FixedSize 10.

const size_t AddrFixedSize = 10;

std::vector<Bytes> AddrFields()
{
    return FieldDefs({{FtString, 0, FlagRelative, 0, "Name"},
                      {FtCategory, 2, FlagRelative, 0, "Cat"},
                      {FtDate, 4, 0, 0, "Since"},
                      {FtTime, 7, 0, 0, "At"}});
}

struct DateBytes {
    uint8_t Year, Month, Day;
};
const DateBytes NoDate = {0xFF, 0xFF, 0xFF};

Bytes AddrRec(int16_t Number, const std::string &Name, const std::string &Cat, DateBytes Since,
              uint16_t At)
{
    DataImage Data = NewData(AddrFixedSize);
    PutText(&Data, 0, Name);
    PutText(&Data, 2, Cat);
    PutDate(&Data, 4, Since.Year, Since.Month, Since.Day);
    PutWord(&Data, 7, At);
    return MakeDataRec(Number, Data);
}

// Laid out as the palmtop writes a file: the category list ahead of the
// field definitions, data records numbered 0 and 2 (so three data-record
// entries), a note, and a viewpoint table as the last record before the
// lookup table.
std::vector<Bytes> AddrBody()
{
    return Join(AddrFields(), {AddrRec(0, "Brown", "Home", {90, 0, 0}, 60),
                               MakeNoteRec(0, "call back"),
                               AddrRec(2, "Green", "", NoDate, 0x8000),
                               MakeRecord(10, 0, {1, 2, 3, 4})});
}

const Bytes AddrCat = MakeCategoryRec("Home;Work");

Bytes AddrSource()
{
    return BuildGdb(Join({AddrCat}, AddrBody()));
}

const std::string AddrCdf = "\"Smith\",\"Work\",\"03/15/95\",\"09:30\"\r\n"
                            "Jones,work;Travel,,\r\n";

// What importing AddrCdf into AddrSource writes.
Bytes AddrImported()
{
    return NewFileOf(Join(AddrBody(), {AddrRec(3, "Smith", "Work", {95, 2, 14}, 570),
                                       AddrRec(4, "Jones", "work;Travel", NoDate, 0x8000),
                                       MakeCategoryRec("Home;Work;Travel")}),
                     NumRecordsOf(AddrSource()) + 2);
}

TEST(ImportFile, HoldsTheSourceRecordsTheNewRecordsAndTheMergedCategoriesLast)
{
    ImportResult r = RunImport(AddrSource(), AddrCdf);
    EXPECT_EQ(r.Run.Status, 0);
    EXPECT_EQ(r.Run.Out, "");
    EXPECT_EQ(r.Run.Err, "");
    EXPECT_EQ(r.New, AddrImported());
}

TEST(ImportFile, OpensAgainAndExportsTheImportedRecordsAfterTheSourceOnes)
{
    RunResult Before = ExportDb(AddrSource());
    RunResult After = ExportDb(RunImport(AddrSource(), AddrCdf).New);
    EXPECT_EQ(After.Status, 0);
    EXPECT_EQ(After.Err, "");
    EXPECT_EQ(After.Out, Before.Out + QuotedLine({"Smith", "Work", "03/15/95", "09:30"})
                             + QuotedLine({"Jones", "work;Travel", "", ""}));
}

TEST(ImportFile, ExportInTheSameRunLeavesTheNewFileAsWithout)
{
    ImportResult r = RunImport(AddrSource(), AddrCdf, {"src.gdb/x", "in.cdf", "out.gdb"});
    EXPECT_EQ(r.Run.Status, 0);
    EXPECT_EQ(r.Run.Out, ExportDb(AddrSource()).Out);
    EXPECT_EQ(r.New, AddrImported());
}

// ---------------------------------------------------------------------
// What is copied from the source, with an input that adds no record.

struct CopyCase {
    const char *pName;
    std::vector<Bytes> Source;
    GdbOptions Opts;
    std::string Cdf;
    std::vector<Bytes> Expected;   // the records after the header
};

void PrintTo(const CopyCase &c, std::ostream *os)
{
    *os << c.pName;
}

GdbOptions WithNumRecords(int NumRecords)
{
    GdbOptions Opts;
    Opts.NumRecords = NumRecords;
    return Opts;
}

GdbOptions NoLookupTable()
{
    GdbOptions Opts;
    Opts.WithLookup = false;
    return Opts;
}

// AddrBody with a lookup table record after the field definitions, as a
// stale table left behind would stand.
std::vector<Bytes> BodyWithStaleTable()
{
    std::vector<Bytes> Body = AddrBody();
    Body.insert(Body.begin() + 4, MakeRecord(LookupRec, 0, Bytes(16, 0)));
    return Body;
}

class ImportCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(ImportCopy, TakesEveryRecordUpToTheLookupTableAndMovesTheCategoryRecordLast)
{
    const CopyCase &c = GetParam();
    Bytes Source = BuildGdb(c.Source, c.Opts);
    ImportResult r = RunImport(Source, c.Cdf);
    EXPECT_EQ(r.Run.Status, 0);
    EXPECT_EQ(r.Run.Err, "");
    EXPECT_EQ(r.New, NewFileOf(c.Expected, NumRecordsOf(Source)));
}

INSTANTIATE_TEST_SUITE_P(Sources, ImportCopy, ::testing::Values(
    CopyCase{"EmptyInput", Join({AddrCat}, AddrBody()), {}, "", Join(AddrBody(), {AddrCat})},
    CopyCase{"BlankFirstLine", Join({AddrCat}, AddrBody()), {}, "   \nSmith\n",
             Join(AddrBody(), {AddrCat})},
    CopyCase{"NumRecordsBelowTheRecordCount", Join({AddrCat}, AddrBody()), WithNumRecords(3), "",
             Join(AddrBody(), {AddrCat})},
    CopyCase{"NumRecords0", AddrBody(), WithNumRecords(0), "", AddrBody()},
    CopyCase{"NoLookupTableUpToTheEnd", Join({AddrCat}, AddrBody()), NoLookupTable(), "",
             Join(AddrBody(), {AddrCat})},
    CopyCase{"TwoCategoryRecordsTheLast",
             Join({MakeCategoryRec("Old")}, Join(AddrBody(), {AddrCat})), {}, "",
             Join(AddrBody(), {AddrCat})},
    CopyCase{"NoCategoryRecord", AddrBody(), {}, "", AddrBody()},
    CopyCase{"ALookupTableRecordBeforeTheTableIsSteppedOver", Join({AddrCat}, BodyWithStaleTable()),
             {}, "", Join(AddrBody(), {AddrCat})},
    CopyCase{"NoLookupTableAnyLookupTableRecordIsSteppedOver",
             Join({AddrCat}, BodyWithStaleTable()), NoLookupTable(), "",
             Join(AddrBody(), {AddrCat})}),
    NameOf<CopyCase>);

// The reader of a file without a table steps over the header's whole
// Length; so does the copy, and the new file has the plain header.
TEST(ImportCopy, AHeaderRecordLongerThanItsFieldsGivesThePlainHeader)
{
    Bytes Src = WithoutLookup(BuildGdb(Join({AddrCat}, AddrBody())));
    Src.insert(Src.begin() + FirstRecAt, 6, 0);
    Src[HdrAt + RecLengthOff] = DbHeaderSize + 6;
    ImportResult r = RunImport(Src, AddrCdf);
    EXPECT_EQ(r.Run.Status, 0);
    EXPECT_EQ(r.Run.Err, "");
    EXPECT_EQ(r.New, AddrImported());
    EXPECT_EQ(ExportDb(r.New).Status, 0);
}

// The palmtop writes a field definition as long as its name needs: a
// source whose last record is one, with nothing to import, gives a file
// that ends with it, and that opens again.
TEST(ImportCopy, ASourceEndingInAShortFieldDefinitionGivesAFileThatOpensAgain)
{
    const Bytes Def = MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "A"});
    ASSERT_LT(Def.size(), FieldDefSize);
    const Bytes Src = BuildGdb({Def});
    ImportResult r = RunImport(Src, "");
    EXPECT_EQ(r.Run.Status, 0);
    EXPECT_EQ(r.New, NewFileOf({Def}, NumRecordsOf(Src)));
    ScratchDir Dir;
    WriteFile(Dir / "src.gdb", Src);
    WriteFile(Dir / "new.gdb", r.New);
    RunResult Before = RunLxportProcess(Dir, {"src.gdb/s/n"});
    RunResult After = RunLxportProcess(Dir, {"new.gdb/s/n"});
    EXPECT_EQ(After.Status, 0);
    EXPECT_EQ(After.Err, "");
    EXPECT_NE(Before.Out, "");
    EXPECT_EQ(After.Out, Before.Out);
}

// The copy takes the records in file order, which the new file's scan
// reads; a field definition that the source's table leaves out (its entry
// of Size 0) would come back in the new file.  Such a file is not written.
TEST(ImportCopy, AFileThatWouldNotOpenAgainIsNotWritten)
{
    Bytes Src = BuildGdb({MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "A"}),
                          MakeFieldDef(1, {FtDate, 250, 0, 0, "Far"})});
    size_t Entry = LookupEntryAt(Src, size_t(TypeFirstOf(Src, FieldDefRec)) + 1) + LuSizeOff;
    Src.at(Entry) = 0;
    Src.at(Entry + 1) = 0;
    ASSERT_EQ(ExportDb(Src).Status, 0);
    ImportResult r = RunImport(Src, "a\n");
    EXPECT_EQ(r.Run.Status, 255);
    EXPECT_EQ(r.Run.Err, FatalText("new database would not open: too many fixed fields"));
    // The Unix form names the output, not the file the check read.
    r = RunImport(Src, "a\n", {"--", "src.gdb", "in.cdf", "out.gdb"});
    EXPECT_EQ(r.Run.Status, 1);
    EXPECT_EQ(r.Run.Err, "lxport: out.gdb: new database would not open: too many fixed fields\n");
}

// A source record whose Length runs past the end of the file ends the
// copy, whether the record is copied or, with --replace, left out.
TEST(ImportCopy, ARecordCutByTheEndOfTheFileEndsTheCopy)
{
    Bytes Src = BuildGdb(Join(AddrFields(), {AddrRec(0, "Brown", "Home", {90, 0, 0}, 60)}));
    size_t Length = FirstRecAt;
    for (const Bytes &Def : AddrFields())
        Length += Def.size();
    Src.at(Length + RecLengthOff) = 0xF0;
    Src.at(Length + RecLengthOff + 1) = 0xFF;
    const struct {
        std::vector<std::string> Args;
        std::string Input;
        int Status;
        std::string Err;
    } Cases[] = {
        {ImportArgs, "\"Green\"\n", 255, FatalText("Read record failed")},
        {{"--csv", "--replace", "src.gdb", "in.cdf", "out.gdb"}, "Name\nGreen\n", 1,
         "lxport: src.gdb: Read record failed\n"},
    };
    for (const auto &c : Cases) {
        SCOPED_TRACE(c.Args[0]);
        ImportResult r = RunImport(Src, c.Input, c.Args);
        EXPECT_EQ(r.Run.Status, c.Status);
        EXPECT_EQ(r.Run.Err, c.Err);
    }
}

TEST(ImportCopy, RecordOfAnIllegalTypeEndsTheCopy)
{
    ImportResult r = RunImport(BuildGdb(Join(AddrFields(), {MakeRecord(40, 0, {1})})), "");
    EXPECT_EQ(r.Run.Status, 255);
    EXPECT_EQ(r.Run.Err, FatalText("illegal record type"));
}

// ---------------------------------------------------------------------
// Lines and columns, seen through the export of the new file: three
// string fields, so every line comes back as three quoted texts.

std::vector<Bytes> ThreeStrings()
{
    return FieldDefs({{FtString, 0, FlagRelative, 0, "A"},
                      {FtString, 2, FlagRelative, 0, "B"},
                      {FtString, 4, FlagRelative, 0, "C"}});
}

struct LinesCase {
    const char *pName;
    std::string Cdf;
    std::string Exported;
};

void PrintTo(const LinesCase &c, std::ostream *os)
{
    *os << c.pName;
}

class ImportLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ImportLines, SplitQuotedAndPlainTextsAndEndLinesTheDosWay)
{
    const LinesCase &c = GetParam();
    ImportResult r = RunImport(BuildGdb(ThreeStrings()), c.Cdf);
    EXPECT_EQ(r.Run.Status, 0);
    EXPECT_EQ(r.Run.Err, "");
    EXPECT_EQ(ExportDb(r.New).Out, c.Exported);
}

// "a,b,c," and this text make a line of 65 535 bytes.
const std::string LongestText(0xFFFF - 6, 'x');
const std::string Ab = QuotedLine({"a", "b", ""});
const std::string AbCd = Ab + QuotedLine({"c", "d", ""});

INSTANTIATE_TEST_SUITE_P(Lines, ImportLines, ::testing::Values(
    LinesCase{"QuotedTextHoldsAComma", "\"Smith, John\",\"03/15/95\"\n",
              QuotedLine({"Smith, John", "03/15/95", ""})},
    LinesCase{"SpacesBeforeTheNextQuoteAreSkipped", "\"Smith, John\",  \"03/15/95\"\n",
              QuotedLine({"Smith, John", "03/15/95", ""})},
    LinesCase{"PlainTextsKeepTheirSpaces", "abc, def\n", QuotedLine({"abc", " def", ""})},
    LinesCase{"AQuoteInsideAPlainText", "abc, \"def\"\n", QuotedLine({"abc", " \"def\"", ""})},
    LinesCase{"TextAfterAClosingQuoteIsIgnored", "\"abc\"xyz,2\n", QuotedLine({"abc", "2", ""})},
    LinesCase{"EmptyColumns", "a,,c\n\"\",b\n",
              QuotedLine({"a", "", "c"}) + QuotedLine({"", "b", ""})},
    LinesCase{"TrailingSpacesGoAtTheLineEndOnly", "abc   ,x   \n",
              QuotedLine({"abc   ", "x", ""})},
    LinesCase{"ATabAtTheEndAndALoneCarriageReturnStay", "a,b\t\nc\rd\n",
              QuotedLine({"a", "b\t", ""}) + QuotedLine({"c\rd", "", ""})},
    LinesCase{"SurplusColumnsAreDropped", "a,b,c,d,\"e,f\"\n", QuotedLine({"a", "b", "c"})},
    LinesCase{"LineFeeds", "a,b\nc,d\n", AbCd},
    LinesCase{"CarriageReturnAndLineFeed", "a,b\r\nc,d\r\n", AbCd},
    LinesCase{"LastLineWithoutALineFeed", "a,b\nc,d", AbCd},
    LinesCase{"CtrlZEndsTheFile", "a,b\r\nc,d\r\n\x1a" "e,f\r\n", AbCd},
    LinesCase{"CtrlZEndsALastLine", "a,b\nc,d\x1a", AbCd},
    LinesCase{"ABlankLineEndsTheImport", "a,b\nc,d\n  \ne,f\n", AbCd},
    LinesCase{"AnEmptyFirstLineImportsNothing", "\na,b\n", ""},
    LinesCase{"ALineOf65535BytesIsOneLine", "a,b,c," + LongestText + "\r\nc,d\n",
              QuotedLine({"a", "b", "c"}) + QuotedLine({"c", "d", ""})}),
    NameOf<LinesCase>);

struct RefusedCase {
    const char *pName;
    std::string Cdf;
    std::string Err;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.pName;
}

class ImportLinesRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ImportLinesRefused, MalformedLinesEndTheProgramNamingTheLine)
{
    const RefusedCase &c = GetParam();
    ImportResult r = RunImport(BuildGdb(ThreeStrings()), c.Cdf);
    EXPECT_EQ(r.Run.Status, 255);
    EXPECT_EQ(r.Run.Err, FatalText(c.Err));
}

INSTANTIATE_TEST_SUITE_P(Lines, ImportLinesRefused, ::testing::Values(
    RefusedCase{"NoClosingQuote", "a\nb\n\"abc\n", "missing closing quote in line 3"},
    RefusedCase{"NoCommaAfterAClosingQuote", "\"abc\"xyz\n",
                "missing comma between fields in line 1"},
    RefusedCase{"ADoubledQuoteIsNoQuote", "\"ab\"\"cd\"\n",
                "missing comma between fields in line 1"},
    // Dropping what follows the first quote would lose part of the text.
    RefusedCase{"ADoubledQuoteBeforeAComma", "\"say \"\"hi\"\"\",2\n",
                "missing comma between fields in line 1"},
    RefusedCase{"AQuotedStretchBeforeAComma", "\"abc\" \"def\",2\n",
                "missing comma between fields in line 1"},
    RefusedCase{"ASurplusColumnIsStillSplit", "a,b,c,\"d\n", "missing closing quote in line 1"},
    RefusedCase{"ANulByte", std::string("a,b\nab\0cd,e\n", 13), "NUL byte in line 2"},
    RefusedCase{"ANulByteAfterTheLastColumn", std::string("a,b,c,\0\n", 9),
                "NUL byte in line 1"},
    RefusedCase{"AFileSavedAsUtf16", std::string("\xff\xfe" "a\0,\0b\0\n\0", 10),
                "NUL byte in line 1"},
    RefusedCase{"ALineLongerThanARecord", "a,b,c," + std::string(0xFFFF - 5, 'x') + "\n",
                "new record too long"}),
    NameOf<RefusedCase>);

// ---------------------------------------------------------------------
// Values: one field at position 0; a first line "" gives record 0 its
// defaults, and the text under test on line 2 becomes record 1.

Bytes FixedWord(uint16_t w)
{
    DataImage Data = NewData(3);
    PutWord(&Data, 0, w);
    return Data.Fixed;
}

Bytes FixedDate(uint8_t Year, uint8_t Month, uint8_t Day)
{
    DataImage Data = NewData(4);
    PutDate(&Data, 0, Year, Month, Day);
    return Data.Fixed;
}

Bytes FixedText(const std::string &Text)
{
    DataImage Data = NewData(3);
    PutText(&Data, 0, Text);
    return Data.Fixed;
}

struct ValueCase {
    const char *pName;
    const char *Text;
    FieldSpec Fld;
    Bytes Fixed;             // the data part of record 1, when accepted
    std::string Err;         // the message, when refused
};

void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << FldTypes[c.Fld.FieldType] << " \"" << c.Text << "\"";
}

class ImportValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ImportValues, EachTypeTakesItsFormsAndRefusesTheRest)
{
    const ValueCase &c = GetParam();
    std::vector<Bytes> Fields = FieldDefs({c.Fld});
    ImportResult r = RunImport(BuildGdb(Fields), "\"\"\n\"" + std::string(c.Text) + "\"\n");
    if (c.Err.empty()) {
        EXPECT_EQ(r.Run.Status, 0);
        EXPECT_EQ(r.Run.Err, "");
        ASSERT_GE(r.New.size(), c.Fixed.size() + RecHdrSize);
        EXPECT_EQ(Bytes(r.New.end() - long(c.Fixed.size() + RecHdrSize), r.New.end()),
                  MakeRecord(DataRec, 1, c.Fixed));
    } else {
        EXPECT_EQ(r.Run.Status, 255);
        EXPECT_EQ(r.Run.Err, FatalText(c.Err));
    }
}

const FieldSpec Time = {FtTime, 0, 0, 0, "T"};
const FieldSpec Date = {FtDate, 0, 0, 0, "D"};
const FieldSpec Flag = {FtByteBool, 0, 0, 0x01, "F"};
const FieldSpec WordFlag = {FtWordBool, 0, 0, int16_t(0x8000), "W"};
const FieldSpec Radio = {FtRadio, 0, 0, 1, "R"};
const FieldSpec Note = {FtNote, 0, 0, 0, "N"};
const FieldSpec Multiline = {FtMultiline, 0, FlagRelative, 0, "M"};
const FieldSpec Group = {FtGroup, 0, 0, 0, "G"};

INSTANTIATE_TEST_SUITE_P(Types, ImportValues, ::testing::Values(
    ValueCase{"TimeAfterNoon", "12:30", Time, FixedWord(750), ""},
    ValueCase{"TimeMidnight", "00:00", Time, FixedWord(0), ""},
    ValueCase{"TimeLastMinute", "23:59", Time, FixedWord(1439), ""},
    ValueCase{"TimeEmpty", "", Time, FixedWord(0x8000), ""},
    ValueCase{"TimeHour24", "24:00", Time, {}, "invalid time 24:00 in record 2"},
    ValueCase{"TimeMinute60", "12:60", Time, {}, "invalid time 12:60 in record 2"},
    ValueCase{"TimeOneDigitHour", "9:30", Time, {}, "invalid time 9:30 in record 2"},
    ValueCase{"TimeWithADot", "09.30", Time, {}, "invalid time 09.30 in record 2"},
    ValueCase{"TimeAfterASpace", " 09:30", Time, {}, "invalid time  09:30 in record 2"},
    ValueCase{"TimeWithControlBytes", "09:3\x1b", Time, {}, "invalid time 09:3\\x1b in record 2"},
    ValueCase{"DateWithControlBytes", "1\r\x1b[2J\x81", Date, {}, "invalid date 1\\r\\x1b[2J\x81 in record 2"},
    ValueCase{"DateWithSlashes", "03/15/95", Date, FixedDate(95, 2, 14), ""},
    ValueCase{"DateWithDots", "15.03.95", Date, FixedDate(95, 2, 14), ""},
    ValueCase{"DateFebruary31", "02/31/95", Date, FixedDate(95, 1, 30), ""},
    ValueCase{"DateLastOf99", "12/31/99", Date, FixedDate(99, 11, 30), ""},
    ValueCase{"DateFirstOf00", "01.01.00", Date, FixedDate(0, 0, 0), ""},
    ValueCase{"DateEmpty", "", Date, FixedDate(0xFF, 0xFF, 0xFF), ""},
    ValueCase{"DateMonth13", "13/01/95", Date, {}, "invalid date 13/01/95 in record 2"},
    ValueCase{"DateDay32", "01/32/95", Date, {}, "invalid date 01/32/95 in record 2"},
    ValueCase{"DateWithDotsMonth13", "01.13.95", Date, {}, "invalid date 01.13.95 in record 2"},
    ValueCase{"DateMonth0", "00/15/95", Date, {}, "invalid date 00/15/95 in record 2"},
    ValueCase{"DateDay0", "03/00/95", Date, {}, "invalid date 03/00/95 in record 2"},
    ValueCase{"DateWithDotsDay0", "00.03.95", Date, {}, "invalid date 00.03.95 in record 2"},
    ValueCase{"DateMixedSeparators", "03.15/95", Date, {}, "invalid date 03.15/95 in record 2"},
    ValueCase{"DateOneDigitMonth", "3/15/95", Date, {}, "invalid date 3/15/95 in record 2"},
    ValueCase{"DateFourDigitYear", "03/15/1995", Date, {}, "invalid date 03/15/1995 in record 2"},
    ValueCase{"DateWithDashes", "03-15-95", Date, {}, "invalid date 03-15-95 in record 2"},
    ValueCase{"ByteBoolT", "T", Flag, {0x01, 0}, ""},
    ValueCase{"ByteBoolYes", "yes", Flag, {0x01, 0}, ""},
    ValueCase{"ByteBoolLowerT", "t", Flag, {0x01, 0}, ""},
    ValueCase{"ByteBoolF", "F", Flag, {0x00, 0}, ""},
    ValueCase{"ByteBoolDigit1", "1", Flag, {0x00, 0}, ""},
    ValueCase{"ByteBoolSpaceThenT", " T", Flag, {0x00, 0}, ""},
    ValueCase{"WordBoolY", "Y", WordFlag, {0x00, 0x80, 0}, ""},
    ValueCase{"Radio3", "3", Radio, FixedWord(3), ""},
    ValueCase{"RadioLetter", "x", Radio, FixedWord(0), ""},
    ValueCase{"RadioMinus1", "-1", Radio, FixedWord(0xFFFF), ""},
    ValueCase{"RadioBlanksSignAndMore", " \t+12 and more", Radio, FixedWord(12), ""},
    ValueCase{"RadioPast16Bits", "65539", Radio, FixedWord(3), ""},
    ValueCase{"RadioEmpty", "", Radio, FixedWord(0), ""},
    ValueCase{"NoteText", "see me", Note, FixedWord(0xFFFF), ""},
    ValueCase{"MultilineSpace", " ", Multiline, FixedText(" "), ""},
    ValueCase{"MultilineCrlfMark", "<CRLF>", Multiline, FixedText("<CRLF>"), ""},
    ValueCase{"GroupText", "abc", Group, {0}, ""}),
    NameOf<ValueCase>);

TEST(ImportValues, LeftmostFaultyColumnDecides)
{
    std::vector<Bytes> Fields = FieldDefs({Time, {FtDate, 2, 0, 0, "D"}});
    ImportResult r = RunImport(BuildGdb(Fields), "\"25:00\",\"13/13/13\"\n");
    EXPECT_EQ(r.Run.Err, FatalText("invalid time 25:00 in record 1"));
}

// ---------------------------------------------------------------------
// Categories: one category field; each text on a line of its own.

struct MergeCase {
    const char *pName;
    Bytes Cat;                        // the source's category record, or none
    std::vector<std::string> Texts;
    Bytes Merged;                     // the category record at the end, or none
    std::string Err;
};

void PrintTo(const MergeCase &c, std::ostream *os)
{
    *os << c.pName;
}

// A category record whose text has no zero byte within its Length.
Bytes UnendedCategoryRec(const std::string &List)
{
    return MakeRecord(CategoryRec, 0, Bytes(List.begin(), List.end()));
}

// A category record of Length bytes whose text is List, zero bytes after.
Bytes PaddedCategoryRec(const std::string &List, size_t Length)
{
    Bytes Body(List.begin(), List.end());
    Body.resize(Length - RecHdrSize, 0);
    return MakeRecord(CategoryRec, 0, Body);
}

class ImportCategories : public ::testing::TestWithParam<MergeCase> {};

TEST_P(ImportCategories, NewNamesJoinTheListWithinItsLimits)
{
    const MergeCase &c = GetParam();
    const std::vector<Bytes> Fields = FieldDefs({{FtCategory, 0, FlagRelative, 0, "Cat"}});
    std::vector<Bytes> Source = Fields, Expected = Fields;
    if (!c.Cat.empty())
        Source.push_back(c.Cat);
    std::string Cdf;
    for (size_t i = 0; i < c.Texts.size(); i++) {
        Cdf += "\"" + c.Texts[i] + "\"\n";
        DataImage Data = NewData(3);
        PutText(&Data, 0, c.Texts[i]);
        Expected.push_back(MakeDataRec(int16_t(i), Data));
    }
    if (!c.Merged.empty())
        Expected.push_back(c.Merged);
    Bytes Src = BuildGdb(Source);
    ImportResult r = RunImport(Src, Cdf);
    EXPECT_EQ(r.Run.Status, 0);
    EXPECT_EQ(r.Run.Err, c.Err);
    EXPECT_EQ(r.New, NewFileOf(Expected, NumRecordsOf(Src) + int(c.Texts.size())));
}

const std::string Long129(129, 'a'), Long128(128, 'a');
const std::string List250(250, 'x'), List260(260, 'x');

INSTANTIATE_TEST_SUITE_P(Merge, ImportCategories, ::testing::Values(
    MergeCase{"ListedNameInOtherCase", MakeCategoryRec("Work;Home"), {"home"},
              MakeCategoryRec("Work;Home"), ""},
    MergeCase{"ListedNamesAsTheyStand", MakeCategoryRec("Work;Home"), {"Home;Work"},
              MakeCategoryRec("Work;Home"), ""},
    MergeCase{"ANameAddedIsListedAsItStands", MakeCategoryRec("Work"), {"Red;Red", "Red;Work"},
              MakeCategoryRec("Work;Red"), ""},
    MergeCase{"NewNameAppended", MakeCategoryRec("Work;Home"), {"Travel;work"},
              MakeCategoryRec("Work;Home;Travel"), ""},
    MergeCase{"FirstNameOfAnEmptyList", MakeCategoryRec(""), {"Red"}, MakeCategoryRec("Red"), ""},
    MergeCase{"ANameTwiceInOneText", MakeCategoryRec(""), {"Red;red"}, MakeCategoryRec("Red"),
              ""},
    MergeCase{"ANameAddedIsKnownLater", MakeCategoryRec(""), {"Red", "RED"},
              MakeCategoryRec("Red"), ""},
    MergeCase{"EmptyNamesAreSkipped", MakeCategoryRec("Work"), {";;Blue;;", ";;;"},
              MakeCategoryRec("Work;Blue"), ""},
    MergeCase{"ASpaceBelongsToTheName", MakeCategoryRec("Work"), {" Work"},
              MakeCategoryRec("Work; Work"), ""},
    MergeCase{"NamesMatchWhole", MakeCategoryRec("Workshop;Home"), {"Work;shop;Hom"},
              MakeCategoryRec("Workshop;Home;Work;shop;Hom"), ""},
    MergeCase{"ATextOf128Characters", MakeCategoryRec(""), {Long128}, MakeCategoryRec(Long128),
              ""},
    MergeCase{"ATextOf129Characters", MakeCategoryRec("Work"), {Long129},
              MakeCategoryRec("Work"), "Warning: category too long: " + Long129 + " ignored.\n"},
    MergeCase{"TheListWouldPass256", MakeCategoryRec(List250), {"Holiday;Tax"},
              MakeCategoryRec(List250 + ";Tax"),
              "Warning: too many new categories, Holiday ignored.\n"},
    MergeCase{"TheListReaches256", MakeCategoryRec(List250), {"Tax12"},
              MakeCategoryRec(List250 + ";Tax12"), ""},
    MergeCase{"AListAlreadyPast256", MakeCategoryRec(List260 + ";Travel"), {"TRAVEL;Home"},
              MakeCategoryRec(List260 + ";Travel"),
              "Warning: too many new categories, Home ignored.\n"},
    MergeCase{"AListWithoutItsZeroByteUnchanged", UnendedCategoryRec("Work"), {"work"},
              UnendedCategoryRec("Work"), ""},
    MergeCase{"AListWithoutItsZeroByteGetsOne", UnendedCategoryRec("Work"), {"Home"},
              MakeCategoryRec("Work;Home"), ""},
    MergeCase{"ARecordThatLengthCannotDescribeGrown", PaddedCategoryRec("Work", 65531),
              {"Home", "Hom"}, PaddedCategoryRec("Work;Hom", 65535),
              "Warning: too many new categories, Home ignored.\n"},
    MergeCase{"NoCategoryRecordNoneIsMade", {}, {"Red"}, {}, ""}),
    NameOf<MergeCase>);

// The merge's warnings in each form: the Unix form names the input and
// the line where the record starts, and the import goes on.
struct MergeWarningCase {
    const char *pName;
    std::vector<std::string> Args;   // before the three names
    std::string Input;
    std::string Err;
};

void PrintTo(const MergeWarningCase &c, std::ostream *os)
{
    *os << c.pName;
}

class ImportMergeWarning : public ::testing::TestWithParam<MergeWarningCase> {};

TEST_P(ImportMergeWarning, NamesTheRecordInTheUnixForm)
{
    const MergeWarningCase &c = GetParam();
    std::vector<std::string> Args = c.Args;
    Args.insert(Args.end(), {"src.gdb", "in.cdf", "out.gdb"});
    Bytes Src = BuildGdb(Join(FieldDefs({{FtCategory, 0, FlagRelative, 0, "Cat"}}),
                              {MakeCategoryRec(List250)}));
    ImportResult r = RunImport(Src, c.Input, Args);
    EXPECT_EQ(r.Run.Status, 0);
    EXPECT_EQ(r.Run.Out, "");
    EXPECT_EQ(r.Run.Err, c.Err);
    EXPECT_FALSE(r.New.empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, ImportMergeWarning, ::testing::Values(
    MergeWarningCase{"OldForm", {}, "\"Tax\"\n\"" + Long129 + "\"\n\"Holiday\"\n",
                     "Warning: category too long: " + Long129 + " ignored.\n"
                     "Warning: too many new categories, Holiday ignored.\n"},
    MergeWarningCase{"UnixForm", {"--"}, "\"Tax\"\n\"" + Long129 + "\"\n\"Holiday\"\n",
                     "lxport: in.cdf:2: warning: category too long: " + Long129 + " ignored\n"
                     "lxport: in.cdf:3: warning: too many new categories, Holiday ignored\n"},
    // A record over two lines is named by its first.
    MergeWarningCase{"Csv", {"--csv"}, "Cat\n\"Ta\nx\"\nHoliday\n",
                     "lxport: in.cdf:4: warning: too many new categories, Holiday ignored\n"},
    MergeWarningCase{"CsvLongText", {"--csv"}, "Cat\n" + Long129 + "\n",
                     "lxport: in.cdf:2: warning: category too long: " + Long129 + " ignored\n"}),
    NameOf<MergeWarningCase>);

// ---------------------------------------------------------------------
// Record layout: the data parts of the records that lines give.

struct LayoutCase {
    const char *pName;
    std::vector<FieldSpec> FieldList;
    std::string Cdf;
    std::vector<Bytes> Fixed;        // the data part of each new record
};

void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.pName;
}

class ImportLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ImportLayout, FixedAreaThenTextsInColumnOrder)
{
    const LayoutCase &c = GetParam();
    std::vector<Bytes> Fields = FieldDefs(c.FieldList), Expected = Fields;
    for (size_t i = 0; i < c.Fixed.size(); i++)
        Expected.push_back(MakeRecord(DataRec, int16_t(i), c.Fixed[i]));
    Bytes Src = BuildGdb(Fields);
    ImportResult r = RunImport(Src, c.Cdf);
    EXPECT_EQ(r.Run.Status, 0);
    EXPECT_EQ(r.Run.Err, "");
    EXPECT_EQ(r.New, NewFileOf(Expected, NumRecordsOf(Src) + int(c.Fixed.size())));
}

// Texts put in the order given, into a fixed area of FixedSize bytes.
Bytes FixedTexts(size_t FixedSize, const std::vector<std::pair<size_t, std::string>> &SlotTexts)
{
    DataImage Data = NewData(FixedSize);
    for (const auto &Slot : SlotTexts)
        PutText(&Data, Slot.first, Slot.second);
    return Data.Fixed;
}

// A string at 0, wordbools at 2 to 196, a bytebool at 198 and a date at
// 199: FixedSize 203, more than a record starts with room for.
std::vector<FieldSpec> WideSpecs()
{
    std::vector<FieldSpec> FieldList = {{FtString, 0, FlagRelative, 0, "S"}};
    for (int16_t Off = 2; Off <= 196; Off += 2)
        FieldList.push_back({FtWordBool, Off, 0, 1, "W"});
    FieldList.push_back({FtByteBool, 198, 0, 1, "B"});
    FieldList.push_back({FtDate, 199, 0, 0, "D"});
    return FieldList;
}

Bytes WideFixed()
{
    DataImage Data = NewData(203);
    PutDate(&Data, 199, 0xFF, 0xFF, 0xFF);
    PutText(&Data, 0, "abc");
    return Data.Fixed;
}

const FieldSpec S0 = {FtString, 0, FlagRelative, 0, "S0"};
const FieldSpec S2 = {FtString, 2, FlagRelative, 0, "S2"};
const FieldSpec S4 = {FtString, 4, FlagRelative, 0, "S4"};

// Two texts and eight wordbools: FixedSize 21.
std::vector<FieldSpec> TwoTextsEightFlags()
{
    std::vector<FieldSpec> FieldList = {S0, S2};
    for (int16_t Off = 4; Off < 20; Off += 2)
        FieldList.push_back({FtWordBool, Off, 0, 1, "W"});
    return FieldList;
}

const std::string A150(150, 'a'), B50(50, 'b');
// The text of a record of 65 535 bytes with one text field.
const std::string LongestRecText(0xFFFF - RecHdrSize - 3 - 1, 'x');

INSTANTIATE_TEST_SUITE_P(Records, ImportLayout, ::testing::Values(
    LayoutCase{"EmptyTextsShareTheByteBeforeTheTexts", {S0, S2, S4}, ",abc,\n",
               {FixedTexts(7, {{0, ""}, {2, "abc"}, {4, ""}})}},
    LayoutCase{"TextsInColumnOrderNotPositionOrder", {S2, S0}, "first,second\n",
               {FixedTexts(5, {{2, "first"}, {0, "second"}})}},
    LayoutCase{"GroupStaticAndListFieldsStoreNothing",
               {{FtGroup, 0, 0, 0, "G"}, {FtStatic, 0, 0, 0, "S"}, {FtList, 0, 0, 0, "L"}},
               "a,b,c\n", {{0}}},
    LayoutCase{"GrowthPast200Bytes", TwoTextsEightFlags(), A150 + "," + B50 + "\n",
               {FixedTexts(21, {{0, A150}, {2, B50}})}},
    LayoutCase{"AFixedAreaOver200Bytes", WideSpecs(), "abc\n", {WideFixed()}},
    LayoutCase{"TheLongestRecord", {S0}, LongestRecText + "\n",
               {FixedTexts(3, {{0, LongestRecText}})}},
    LayoutCase{"ByteboolsShareAByte",
               {{FtByteBool, 0, 0, 0x01, "A"}, {FtByteBool, 0, 0, 0x04, "B"}},
               "T,F\nT,T\nF,T\n", {{0x01, 0, 0}, {0x05, 0, 0}, {0x04, 0, 0}}},
    LayoutCase{"WordboolsShareAWord",
               {{FtWordBool, 0, 0, 0x0100, "A"}, {FtWordBool, 0, 0, 0x0001, "B"}},
               "T,F\nT,T\nF,T\n",
               {{0x00, 0x01, 0, 0, 0}, {0x01, 0x01, 0, 0, 0}, {0x01, 0x00, 0, 0, 0}}},
    LayoutCase{"EveryFixedTypeInItsSlot",
               {{FtTime, 0, 0, 0, "T"}, {FtDate, 2, 0, 0, "D"}, {FtRadio, 5, 0, 1, "R"},
                {FtNote, 7, 0, 0, "N"}},
               "12:30,03/15/95,2,x\n", {{0xEE, 0x02, 95, 2, 14, 0x02, 0x00, 0xFF, 0xFF, 0}}}),
    NameOf<LayoutCase>);

struct UnwritableCase {
    const char *pName;
    std::vector<FieldSpec> FieldList;
    std::string Cdf;
    std::string Err;
};

void PrintTo(const UnwritableCase &c, std::ostream *os)
{
    *os << c.pName;
}

class ImportUnwritable : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(ImportUnwritable, RecordsThatCannotBeWrittenEndTheProgram)
{
    const UnwritableCase &c = GetParam();
    ImportResult r = RunImport(BuildGdb(FieldDefs(c.FieldList)), c.Cdf);
    EXPECT_EQ(r.Run.Status, 255);
    EXPECT_EQ(r.Run.Err, FatalText(c.Err));
}

INSTANTIATE_TEST_SUITE_P(Records, ImportUnwritable, ::testing::Values(
    UnwritableCase{"ARelativeTimeField", {{FtTime, 0, FlagRelative, 0, "T"}}, "12:00\n",
                   "relative non-string"},
    UnwritableCase{"ADateOverTheSharedEmptyText", {{FtDate, 1, 0, 0, "D"}}, "\"\"\n",
                   "field outside fixed area"},
    UnwritableCase{"ADatePastTheRecordBuffer", {{FtDate, 199, 0, 0, "D"}}, "\"\"\n",
                   "field outside fixed area"},
    UnwritableCase{"ATextOneByteTooLong", {{FtString, 0, FlagRelative, 0, "S"}},
                   std::string(0xFFFF - RecHdrSize - 3, 'x') + "\n", "new record too long"}),
    NameOf<UnwritableCase>);

// ---------------------------------------------------------------------
// The new file must stay within what a lookup table can describe when it
// is opened again.

const FieldSpec OneString = {FtString, 0, FlagRelative, 0, "S"};

// Opened again, the file needs entries for the header, the field
// definition, data records 0 to 8185 and the table itself: 8 189.  Two
// more data records fill the table's 8 191 entries; a third is refused
// before it is written.
TEST(ImportLimits, NoMoreRecordsThanTheReopenedLookupTableHolds)
{
    std::vector<Bytes> Fields = FieldDefs({OneString});
    Bytes Last = MakeDataRec(8185, NewData(3));
    Bytes Src = BuildGdb(Join(Fields, {Last}));
    DataImage A = NewData(3), B = NewData(3);
    PutText(&A, 0, "a");
    PutText(&B, 0, "b");
    std::vector<Bytes> Written = Join(Fields, {Last, MakeDataRec(8186, A), MakeDataRec(8187, B)});

    ImportResult Fits = RunImport(Src, "a\nb\n");
    EXPECT_EQ(Fits.Run.Status, 0);
    EXPECT_EQ(Fits.New, NewFileOf(Written, NumRecordsOf(Src) + 2));
    RunResult Reopened = ExportDb(Fits.New);
    EXPECT_EQ(Reopened.Status, 0);
    EXPECT_EQ(Reopened.Out, QuotedLine({""}) + QuotedLine({"a"}) + QuotedLine({"b"}));

    ImportResult Full = RunImport(Src, "a\nb\nc\n");
    EXPECT_EQ(Full.Run.Status, 255);
    EXPECT_EQ(Full.Run.Err, FatalText("new database too large for lookup table in record 3"));
    EXPECT_EQ(Full.New, Bytes());
}

// New records are numbered after the source's data-record entries; a
// type-first table whose count of them is negative would number them
// 0xFFFF on, which no reopened table can describe.
TEST(ImportLimits, RecordNumbersPastTheTableAreRefused)
{
    Bytes Src = BuildGdb(FieldDefs({OneString}));
    size_t TfAt = TypeFirstAt(Src);
    Src[TfAt + 2 * DataRec] = static_cast<uint8_t>(Src[TfAt + 2 * (DataRec + 1)] + 1);
    ImportResult r = RunImport(Src, "a\nb\n");
    EXPECT_EQ(r.Run.Status, 255);
    EXPECT_EQ(r.Run.Err, FatalText("new database too large for lookup table in record 1"));
    EXPECT_EQ(r.New, Bytes());
}

// Records of 65 010 bytes: as many as start below 16 MB are written, and
// one more is refused.
TEST(ImportLimits, NoRecordStartsWhereALookupEntryCannotPoint)
{
    const size_t TextSize = 65000, RecSize = RecHdrSize + 3 + TextSize + 1;
    Bytes Src = BuildGdb(FieldDefs({OneString}));
    size_t Start = FirstRecAt + MakeFieldDef(0, OneString).size();
    size_t Fitting = (MaxRecordSeek - Start + RecSize - 1) / RecSize;
    std::string Cdf;
    for (size_t i = 0; i < Fitting; i++)
        Cdf += std::string(TextSize, 'x') + "\n";
    ImportResult Fits = RunImport(Src, Cdf);
    EXPECT_EQ(Fits.Run.Status, 0);
    EXPECT_EQ(Fits.New.size(), Start + Fitting * RecSize);
    ImportResult r = RunImport(Src, Cdf + std::string(TextSize, 'x') + "\n");
    EXPECT_EQ(r.Run.Status, 255);
    EXPECT_EQ(r.Run.Err, FatalText("new database too large for lookup table in record " + std::to_string(Fitting + 1)));
    EXPECT_EQ(r.New, Bytes());
}

// ---------------------------------------------------------------------
// The output must not be one of the inputs: replacing it would lose it.

struct OutputCase {
    const char *pName;
    const char *OutArg;
    const char *LinkTo;          // out.gdb is made a link to this
    bool Hard;
};

void PrintTo(const OutputCase &c, std::ostream *os)
{
    *os << c.pName;
}

class ImportOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ImportOutput, AnInputUnderAnyNameIsRefusedBeforeAnythingIsWritten)
{
    const OutputCase &c = GetParam();
    const Bytes Src = AddrSource();
    ScratchDir Dir;
    WriteFile(Dir / "src.gdb", Src);
    WriteFile(Dir / "in.cdf", AddrCdf);
    if (c.LinkTo) {
        std::string Target = c.Hard ? Dir / c.LinkTo : c.LinkTo;
        ASSERT_EQ(c.Hard ? link(Target.c_str(), (Dir / "out.gdb").c_str())
                         : symlink(Target.c_str(), (Dir / "out.gdb").c_str()), 0);
    }
    std::vector<std::string> Before = ListDir(Dir.Path);
    RunResult r = RunProgram({LXPORT_BIN, "src.gdb", "in.cdf", c.OutArg}, Dir.Path);
    EXPECT_EQ(r.Status, 255);
    EXPECT_EQ(r.Err, FatalText(std::string("output file ") + c.OutArg + " is also an input file"));
    EXPECT_EQ(ReadBytes(Dir / "src.gdb"), Src);
    EXPECT_EQ(ReadFile(Dir / "in.cdf"), AddrCdf);
    EXPECT_EQ(ListDir(Dir.Path), Before);
}

INSTANTIATE_TEST_SUITE_P(Names, ImportOutput, ::testing::Values(
    OutputCase{"TheSourcesOwnName", "src.gdb", nullptr, false},
    OutputCase{"TheInputsOwnName", "in.cdf", nullptr, false},
    OutputCase{"AHardLinkToTheSource", "out.gdb", "src.gdb", true},
    OutputCase{"ASymbolicLinkToTheInput", "out.gdb", "in.cdf", false}),
    NameOf<OutputCase>);

// ---------------------------------------------------------------------
// A damaged source may be refused, never crash the import.

TEST(ImportDamage, EveryFlippedByteOfTheSourceEndsInAResultOrAMessage)
{
    std::vector<Bytes> Records = Join({MakeCategoryRec("Home")}, AddrFields());
    Records.push_back(AddrRec(0, "Brown", "Home", {90, 0, 0}, 60));
    const Bytes Good = BuildGdb(Records);
    for (size_t i = 0; i < Good.size(); i++) {
        SCOPED_TRACE("byte " + std::to_string(i));
        Bytes Bad = Good;
        Bad[i] ^= 0xFF;
        ImportResult r = RunImport(Bad, AddrCdf);
        EXPECT_TRUE(r.Run.Status == 0 || r.Run.Status == 255) << r.Run.Status;
        EXPECT_TRUE(r.Run.Err.empty() || r.Run.Err.rfind("Fatal error: ", 0) == 0
                    || r.Run.Err.rfind("Warning: ", 0) == 0) << r.Run.Err;
    }
}

// ---------------------------------------------------------------------
// Round trips: a database's own export imported into it.

// The records of a database file after its header, up to its lookup
// table or its end.
std::vector<Bytes> RecordsOf(const Bytes &File)
{
    std::vector<Bytes> Records;
    size_t Pos = FirstRecAt;
    while (File.size() - Pos >= RecHdrSize && File[Pos + RecTypeOff] != LookupRec) {
        size_t Length = GetLeWord(&File[Pos + RecLengthOff]);
        if (Length < RecHdrSize || Length > File.size() - Pos)
            break;
        Records.emplace_back(File.begin() + long(Pos), File.begin() + long(Pos + Length));
        Pos += Length;
    }
    return Records;
}

// Runs lxport Args in Dir with standard output into the file OutName.
void RunInto(const std::string &Dir, const std::vector<std::string> &Args,
             const std::string &OutName)
{
    std::vector<std::string> Argv = {LXPORT_BIN};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    RunResult r = RunProgram(Argv, Dir, Dir + "/" + OutName);
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_EQ(r.Err, "");
}

// Imports the export of Path into it: the new file has the source's header
// but for the count, the lookup position and the hash; every source record
// but the category record and the lookup table, byte for byte and in
// order; a data record per line, numbered after the source's; and the
// category record last.  It exports the source's lines twice, and three
// times once its own export is imported into it.
void CheckOwnExportImported(const std::string &Path, const std::string &Name)
{
    ScratchDir Dir;
    ASSERT_EQ(symlink(Path.c_str(), (Dir / Name).c_str()), 0);
    RunInto(Dir.Path, {Name}, "own.cdf");
    RunInto(Dir.Path, {Name, "own.cdf", "new.gdb"}, "import.out");
    const std::string Lines = ReadFile(Dir / "own.cdf");
    const Bytes Src = ReadBytes(Path), New = ReadBytes(Dir / "new.gdb");
    const int LineCnt = int(std::count(Lines.begin(), Lines.end(), '\n'));

    Bytes Header(Src.begin(), Src.begin() + FirstRecAt);
    PutLeWord(&Header[HdrAt + HdrNumRecordsOff], uint16_t(NumRecordsOf(Src) + LineCnt));
    const size_t SeekAt = HdrAt + HdrLookupSeekOff, HashAt = HdrAt + HdrViewptHashOff;
    std::fill(Header.begin() + SeekAt, Header.begin() + SeekAt + 4, 0);
    std::fill(Header.begin() + HashAt, Header.begin() + HashAt + 2, 0);
    EXPECT_EQ(Bytes(New.begin(), New.begin() + FirstRecAt), Header);

    std::vector<Bytes> Expected, Cats;
    for (const Bytes &Rec : RecordsOf(Src))
        (Rec[RecTypeOff] == CategoryRec ? Cats : Expected).push_back(Rec);
    std::vector<Bytes> Got = RecordsOf(New);
    ASSERT_EQ(Got.size(), Expected.size() + size_t(LineCnt) + Cats.size());
    EXPECT_EQ(std::vector<Bytes>(Got.begin(), Got.begin() + long(Expected.size())), Expected);
    int DataRecNo = TypeFirstOf(Src, DataRec + 1) - TypeFirstOf(Src, DataRec);
    for (int i = 0; i < LineCnt; i++) {
        const Bytes &Rec = Got[Expected.size() + size_t(i)];
        EXPECT_EQ(Rec[RecTypeOff], DataRec);
        EXPECT_EQ(GetLeWord(&Rec[RecNumberOff]), DataRecNo + i);
    }
    if (!Cats.empty()) {
        EXPECT_EQ(Got.back(), Cats.back());
    }
    size_t Total = FirstRecAt;
    for (const Bytes &Rec : Got)
        Total += Rec.size();
    EXPECT_EQ(Total, New.size()) << "bytes after the last record";

    RunInto(Dir.Path, {"new.gdb"}, "new.cdf");
    EXPECT_EQ(ReadFile(Dir / "new.cdf"), Lines + Lines);
    RunInto(Dir.Path, {"new.gdb", "new.cdf", "third.gdb"}, "import.out");
    RunInto(Dir.Path, {"third.gdb"}, "third.cdf");
    EXPECT_EQ(ReadFile(Dir / "third.cdf"), Lines + Lines + Lines + Lines);
}

TEST(ImportRoundTrip, TheSampleTakesItsOwnExport)
{
    CheckOwnExportImported(EXAMPLES_DIR "/sample.gdb", "sample.gdb");
}

bool HaveRealData()
{
    return FileExists(REALDATA_DIR "/TEST.GDB");
}

class ImportRoundTrip : public ::testing::TestWithParam<const char *> {};

TEST_P(ImportRoundTrip, FilesThePalmtopWroteTakeTheirOwnExport)
{
    if (!HaveRealData())
        GTEST_SKIP() << "no " REALDATA_DIR;
    CheckOwnExportImported(std::string(REALDATA_DIR "/") + GetParam(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Palmtop, ImportRoundTrip,
    ::testing::Values("TEST.GDB", "SMS.SDB", "RADIO.GDB", "LEER.NDB"),
    [](const ::testing::TestParamInfo<const char *> &i) {
        std::string Name = i.param;
        std::replace(Name.begin(), Name.end(), '.', '_');
        return Name;
    });

TEST(ImportRoundTrip, TheAppointmentBookIsRefusedBeforeAnythingIsCreated)
{
    if (!HaveRealData())
        GTEST_SKIP() << "no " REALDATA_DIR;
    ScratchDir Dir;
    ASSERT_EQ(symlink(REALDATA_DIR "/APPT.ADB", (Dir / "APPT.ADB").c_str()), 0);
    WriteFile(Dir / "in.cdf", AddrCdf);
    RunResult r = RunProgram({LXPORT_BIN, "APPT.ADB", "in.cdf", "out.gdb"}, Dir.Path);
    EXPECT_EQ(r.Status, 255);
    EXPECT_EQ(r.Err, FatalText("fixed string field"));
    EXPECT_FALSE(FileExists(Dir / "out.gdb"));
}

}  // namespace
