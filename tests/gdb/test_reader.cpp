// End-to-end: opening a database, and every message a damaged or unusual
// file can reach on the way.
#include <gtest/gtest.h>

#include "lxtest.h"

namespace {

// Stores w low byte first, the order the format uses. The at() calls throw when an offset lies
// past the image, so a wrongly computed offset fails the test instead of writing outside the
// vector.
void Put16(Bytes *pFile, size_t Off, uint16_t w)
{
    pFile->at(Off) = static_cast<uint8_t>(w);
    pFile->at(Off + 1) = static_cast<uint8_t>(w >> 8);
}

// The low word goes first, so 0x80000000 is stored as 00 00 00 80.
void Put32(Bytes *pFile, size_t Off, uint32_t v)
{
    Put16(pFile, Off, static_cast<uint16_t>(v));
    Put16(pFile, Off + 2, static_cast<uint16_t>(v >> 16));
}

// The field's offset counts from the header record, so HdrAt is added to get a place in the file.
// A value of 0 there means that the file has no lookup table.
const size_t LookupSeekAt = HdrAt + HdrLookupSeekOff;

// File is taken by value, here and in the helpers below, so the shared images such as Good stay
// intact. Size must not exceed the file's size: resize would then append zeros instead of cutting.
Bytes Truncated(Bytes File, size_t Size)
{
    File.resize(Size);
    return File;
}

Bytes WithByte(Bytes File, size_t Off, uint8_t b)
{
    File.at(Off) = b;
    return File;
}

Bytes WithWord(Bytes File, size_t Off, uint16_t w)
{
    Put16(&File, Off, w);
    return File;
}

Bytes WithLookupSeek(Bytes File, uint32_t Seek)
{
    Put32(&File, LookupSeekAt, Seek);
    return File;
}

// With WithLookup false the reader has no table to go by and must scan the records one after the
// other, so the same records can be put through either way of opening.
Bytes DbOf(const std::vector<Bytes> &Records, bool WithLookup = true)
{
    GdbOptions Opts;
    Opts.WithLookup = WithLookup;
    return BuildGdb(Records, Opts);
}

// FlagRelative is needed: a string field without it is refused, as the FixedString case below
// shows.
const Bytes NameFld = MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"});

// The record has number 0 and a fixed part of 3 bytes, with the text belonging to the field at
// offset 0, where NameFld expects it.
Bytes OneRec(const std::string &Name)
{
    DataImage Data = NewData(3);
    PutText(&Data, 0, Name);
    return MakeDataRec(0, Data);
}

// Err is the bare message, which the test passes through FatalText. The case's name becomes part
// of the test's name, so it must be unique in its list and hold only letters, digits and
// underscores.
struct BadCase {
    const char *pName;
    Bytes File;
    std::string Err;
};

// GoogleTest finds this overload by the argument's type and shows the case's name where it would
// otherwise dump the raw bytes of the struct.
void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.pName;
}

class BadFile : public ::testing::TestWithParam<BadCase> {};

// Standard output must stay empty: even the cases that damage only the data record's entry have to
// fail before a line is exported.
TEST_P(BadFile, EndsWithItsMessage)
{
    ScratchDir Dir;
    WriteFile(Dir / "bad.gdb", GetParam().File);
    RunResult r = RunLxportProcess(Dir, {"bad.gdb"});
    EXPECT_EQ(r.Status, 255);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, FatalText(GetParam().Err));
}

const Bytes Good = NameDb({"Alpha"});
const Bytes GoodScan = NameDb({"Alpha"}, false);
// Constants of one source file are initialized from top to bottom, so this one and EntryAt must
// stay below Good, whose bytes they read.
const size_t LuAt = LookupSeekOf(Good);
// The lookup entries of Good: header, field definition, data record.
const size_t EntryAt = LookupEntryAt(Good, 0);

// Lengths count the 6-byte record header, so 5, 4, 3 and 0 are all bad. Types and numbers are
// signed: type byte 200 is reported as -56, and number 0xFFFF is -1. Entry offsets count from the
// start of the file, so an entry with offset 0 makes the reader take the signature's first byte,
// 104, for a record type. Damage to record headers in the scan cases needs GoodScan, since a scan
// finds each record by the length of the one before.
INSTANTIATE_TEST_SUITE_P(Messages, BadFile, ::testing::Values(
    BadCase{"EmptyFile", {}, "Read signature failed"},
    BadCase{"OnlySignature", Truncated(Good, FileIdSize), "Read record failed"},
    BadCase{"SignatureLowerCase", WithByte(Good, 2, 'd'), "Signature mismatch"},
    BadCase{"SignatureNoZero", WithByte(Good, 3, 'x'), "Signature mismatch"},
    BadCase{"HeaderType3", WithByte(Good, HdrAt, 3), "Expected record type 0, got 3"},
    BadCase{"HeaderType200", WithByte(Good, HdrAt, 200), "Expected record type 0, got -56"},
    BadCase{"LookupSeekAtFieldDef", WithLookupSeek(Good, FirstRecAt), "Expected record type 31, got 6"},
    BadCase{"LookupSeekAtEnd", WithLookupSeek(Good, uint32_t(Good.size())), "Seek to lookup failed"},
    BadCase{"LookupSeekNegative", WithLookupSeek(Good, 0x80000000u), "Seek to lookup failed"},
    BadCase{"LookupRecordCut", Truncated(Good, LuAt + 10), "Read record failed"},
    BadCase{"LookupHeaderCut", Truncated(Good, LuAt + 3), "Read record failed"},
    BadCase{"LookupLengthBelow6", WithWord(Good, LuAt + RecLengthOff, 5), "Bad record length 5"},
    BadCase{"TypeFirstCut", Truncated(Good, Good.size() - 1), "Read typefirst failed"},
    BadCase{"ScanBodyCut", Truncated(GoodScan, GoodScan.size() - 2), "Read record failed"},
    BadCase{"ScanLengthBelow6", WithWord(GoodScan, FirstRecAt + RecLengthOff, 3), "Bad record length 3"},
    BadCase{"ScanHeaderLengthZero", WithWord(GoodScan, HdrAt + RecLengthOff, 0), "Bad record length 0"},
    BadCase{"ScanType32", WithByte(GoodScan, FirstRecAt, 32), "illegal record type"},
    BadCase{"ScanNegativeNumber", WithWord(GoodScan, FirstRecAt + RecNumberOff, 0xFFFF), "illegal record number"},
    BadCase{"ScanNumberPastTable", WithWord(GoodScan, FirstRecAt + RecNumberOff, 8190),
            "too many records for lookup table"},
    BadCase{"NoFieldDefinitions", DbOf({OneRec("Alpha")}), "No field definitions found"},
    BadCase{"OnlyDeletedFieldDefinition", DbOf({MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}, 1)}),
            "No field definitions found"},
    BadCase{"FieldDefEntryAtSignature", WithWord(Good, LookupEntryAt(Good, 1) + LuOffsetOff, 0x0000),
            "Expected record type 6, got 104"},
    BadCase{"FieldDefCutShort", Truncated(DbOf({NameFld}, false), FirstRecAt + 10), "Read record failed"},
    BadCase{"DataOffset200", DbOf({MakeFieldDef(0, {FtGroup, 200, 0, 0, "Box"})}), "too many fixed fields"},
    BadCase{"DataOffsetNegative", DbOf({MakeFieldDef(0, {FtTime, -1, 0, 0, "At"})}), "too many fixed fields"},
    BadCase{"FixedString", DbOf({MakeFieldDef(0, {FtString, 0, 0, 0, "Name"})}), "fixed string field"},
    BadCase{"Password", DbOf({MakeRecord(PasswordRec, 0, {1, 2, 3, 4}), NameFld}), "database is password protected"},
    BadCase{"DataEntryAtFieldDef", WithWord(Good, LookupEntryAt(Good, 2) + LuOffsetOff, FirstRecAt),
            "Expected record type 11, got 6"},
    BadCase{"DataEntrySizeBelow6", WithWord(Good, LookupEntryAt(Good, 2) + LuSizeOff, 4), "Bad record length 4"}),
    [](const ::testing::TestParamInfo<BadCase> &i) { return std::string(i.param.pName); });

struct OkCase {
    const char *pName;
    Bytes File;
    std::string Out;
};

void PrintTo(const OkCase &c, std::ostream *os)
{
    *os << c.pName;
}

class OddFile : public ::testing::TestWithParam<OkCase> {};

// Standard error is checked too: these files must open without even a warning.
TEST_P(OddFile, OpensAndExports)
{
    ScratchDir Dir;
    WriteFile(Dir / "odd.gdb", GetParam().File);
    RunResult r = RunLxportProcess(Dir, {"odd.gdb"});
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, GetParam().Out);
}

// In a file without a lookup table the bytes of Tail are what the scan meets after the last
// record.
Bytes Appended(Bytes File, const Bytes &Tail)
{
    File.insert(File.end(), Tail.begin(), Tail.end());
    return File;
}

// The three bytes of ScanEndsInRecordHeader are fewer than a 6-byte header, so the scan takes them
// for the file's end. A last argument of 1 marks a record as deleted: the password record that
// stops a run in the Password case is ignored here. The last case sets the 2-byte typefirst word
// of type 12, 24 bytes into that table, to 7, which must not change the export.
INSTANTIATE_TEST_SUITE_P(Accepted, OddFile, ::testing::Values(
    OkCase{"ScanEndsInRecordHeader", Appended(GoodScan, {DataRec, 2, 9}), "\"Alpha\"\n"},
    OkCase{"ScanOfEmptyBodyRecord", Appended(GoodScan, MakeRecord(20, 0, {})), "\"Alpha\"\n"},
    OkCase{"ScanSkipsLookupRecords", Appended(GoodScan, MakeRecord(LookupRec, 0, {})), "\"Alpha\"\n"},
    // The palmtop keeps a deleted definition's slot with Size 0 and a
    // scan leaves gaps for missing numbers; live definitions after them
    // still load.
    OkCase{"DeletedDefinitionFirst",
           DbOf({MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Old"}, 1),
                 MakeFieldDef(1, {FtString, 0, FlagRelative, 0, "Name"}), OneRec("Alpha")}),
           "\"Alpha\"\n"},
    OkCase{"MissingDefinitionNumber",
           DbOf({MakeFieldDef(1, {FtString, 0, FlagRelative, 0, "Name"}), OneRec("Alpha")}, false),
           "\"Alpha\"\n"},
    OkCase{"DeletedPassword",
           DbOf({MakeRecord(PasswordRec, 0, {1, 2, 3, 4}, 1), NameFld, OneRec("Alpha")}), "\"Alpha\"\n"},
    OkCase{"EntryPastTableIsNoRecord", WithWord(Good, TypeFirstAt(Good) + 2 * (DataRec + 1), 7), "\"Alpha\"\n"}),
    [](const ::testing::TestParamInfo<OkCase> &i) { return std::string(i.param.pName); });

// A result and nothing on standard error, or one fatal message.
bool EndedCleanly(const RunResult &r)
{
    if (r.Status == 0)
        return r.Err.empty();
    // rfind with position 0 tests for a prefix only. The first newline must also be the last
    // character, so a second line fails. A run ended by a signal has status 128 plus the signal's
    // number and fails as well.
    return r.Status == 255 && r.Err.rfind("Fatal error: ", 0) == 0
           && r.Err.find('\n') == r.Err.size() - 1;
}

// A result and nothing on standard error, or the message of a file that
// ends too soon: a read came short, or the lookup table lies past the end.
// A scan that meets a cut header takes it for the file's end, so a file
// without a table, cut before its first whole record header, has no field
// definitions.
bool EndedShort(const RunResult &r, bool CutBeforeFirstHeader)
{
    if (r.Status == 0)
        return r.Err.empty();
    // For such a cut this one message is required, and the short-read messages below would not do.
    if (CutBeforeFirstHeader)
        return r.Status == 255 && r.Err == FatalText("No field definitions found");
    // The whole text is compared, so extra output after a known message fails too.
    for (const char *pMsg : {"Read signature failed", "Read record failed", "Read typefirst failed",
                             "Seek to lookup failed"})
        if (r.Err == FatalText(pMsg))
            return r.Status == 255;
    return false;
}

// Every prefix of a valid file ends with a short-read message or, where
// it still holds whole records, with a result: never with a crash, nor
// with a message about something else.
TEST(DamagedFile, EveryPrefixEndsWithAShortRead)
{
    ScratchDir Dir;
    for (const Bytes &Whole : {Good, GoodScan}) {
        bool Scan = LookupSeekOf(Whole) == 0;
        for (size_t n = 0; n < Whole.size(); n++) {
            WriteFile(Dir / "cut.gdb", Truncated(Whole, n));
            RunResult r = RunLxportProcess(Dir, {"cut.gdb/s/n"});
            // The header record is whole here, but only 0 to 5 bytes of the first record's header
            // are left. One byte more and the scan sees a record whose body is cut, which is a
            // short read.
            bool CutBeforeFirstHeader = Scan && n >= FirstRecAt && n < FirstRecAt + RecHdrSize;
            ASSERT_TRUE(EndedShort(r, CutBeforeFirstHeader))
                << "cut at " << n << ": " << r.Status << " " << r.Err;
        }
    }
}

TEST(DamagedFile, EveryByteChangedEndsCleanly)
{
    ScratchDir Dir;
    Bytes Sample = ReadBytes(std::string(EXAMPLES_DIR) + "/sample.gdb");
    for (size_t i = 0; i < Sample.size(); i++) {
        // The third value flips the top bit, so 0x06 becomes 0x86. One of the three can equal the
        // byte already there or leave the file valid, which is why a normal result is accepted as
        // well.
        for (uint8_t b : {uint8_t(0x00), uint8_t(0xFF), uint8_t(Sample[i] ^ 0x80)}) {
            WriteFile(Dir / "bad.gdb", WithByte(Sample, i, b));
            RunResult r = RunLxportProcess(Dir, {"bad.gdb/s/n"});
            ASSERT_TRUE(EndedCleanly(r)) << "byte " << i << " = " << int(b) << ": " << r.Status << " "
                                         << r.Err;
        }
    }
}

TEST(Scan, RecordPastSixteenMegabytesIsRefused)
{
    // 258 records of 65 535 bytes carry the last past 16 777 216; it is
    // refused by its place alone, before its body (cut short here) is read.
    std::vector<Bytes> Records = {NameFld};
    // 256 of these records take 16 776 960 bytes, just 256 short of the limit, and 257 take 16 842
    // 495, so the 258th starts past it.
    for (int i = 0; i < 258; i++)
        Records.push_back(MakeRecord(20, static_cast<int16_t>(i), Bytes(65535 - RecHdrSize, 0)));
    ScratchDir Dir;
    const size_t LastAt = FirstRecAt + NameFld.size() + 257 * 65535;
    // Only the last record's 6 header bytes are kept. A reader that went on to its body would end
    // with "Read record failed" instead, so the message checked below proves the order of the two
    // checks.
    WriteFile(Dir / "big.gdb", Truncated(DbOf(Records, false), LastAt + RecHdrSize));
    RunResult r = RunLxportProcess(Dir, {"big.gdb"});
    EXPECT_EQ(r.Status, 255);
    EXPECT_EQ(r.Err, FatalText("record offset too large for lookup table"));
}

TEST(Categories, EntryBelowSixBytesIsABadLength)
{
    ScratchDir Dir;
    Bytes File = DbOf({MakeCategoryRec("Home"), NameFld});
    // The category record keeps its own correct length and only the size in its lookup entry is
    // wrong, so the 3 in the message can come only from the entry.
    Put16(&File, LookupEntryAt(File, 1) + LuSizeOff, 3);    // the category entry
    WriteFile(Dir / "db.gdb", File);
    RunResult r = RunLxportProcess(Dir, {"db.gdb/s"});
    EXPECT_EQ(r.Status, 255);
    EXPECT_EQ(r.Err, FatalText("Bad record length 3"));
}

TEST(Scan, GivesTheSameExportAsTheLookupTable)
{
    ScratchDir Dir;
    Bytes Sample = ReadBytes(std::string(EXAMPLES_DIR) + "/sample.gdb");
    WriteFile(Dir / "table.gdb", Sample);
    // The same records with LookupSeek 0 and the table cut off.
    Bytes Scan = WithoutLookup(Sample);
    WriteFile(Dir / "scan.gdb", Scan);
    RunResult Table = RunLxportProcess(Dir, {"table.gdb/s/n"});
    RunResult Scanned = RunLxportProcess(Dir, {"scan.gdb/s/n"});
    // Both runs must succeed before their output is compared, because two failed runs with empty
    // output would match as well.
    EXPECT_EQ(Table.Status, 0);
    EXPECT_EQ(Scanned.Status, 0);
    EXPECT_EQ(Scanned.Out, Table.Out);
}

} // namespace
