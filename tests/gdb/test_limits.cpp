// End-to-end: the largest database the format can describe, about 16 MB
// in 8 190 records, and one record or one byte past its limits.
#include <gtest/gtest.h>

#include "lxtest.h"

namespace {

const Bytes NameFld = MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"});
const size_t FirstDataAt = FirstRecAt + FldNameOff + sizeof "Name";  // after the header and NameFld

// The text of data record i, padded to TextLen characters.
std::string BigText(int i, size_t TextLen)
{
    std::string Text = std::to_string(i);
    Text.resize(TextLen, '.');
    return Text;
}

// A database of NameFld and DataCnt data records of RecLength bytes each.
Bytes BigDb(int DataCnt, size_t RecLength, bool WithLookup)
{
    std::vector<Bytes> Records = {NameFld};
    for (int i = 0; i < DataCnt; i++) {
        DataImage Data = NewData(3);
        PutText(&Data, 0, BigText(i, RecLength - RecHdrSize - 3 - 1));
        Records.push_back(MakeDataRec(static_cast<int16_t>(i), Data));
    }
    GdbOptions Opts;
    Opts.WithLookup = WithLookup;
    return BuildGdb(Records, Opts);
}

// The header, the field definition and 8 188 data records are the 8 190
// records a lookup table can index besides its own entry; at 2 049 bytes
// each the last one starts just below 16 MB (24-bit offsets).
const int MaxDataCnt = 8188;
const size_t MaxRecLength = 2049;

TEST(Limits, LargestDatabaseOpensAndExports)
{
    static_assert(FirstDataAt + (MaxDataCnt - 1) * MaxRecLength < MaxRecordSeek, "last record");
    static_assert(FirstDataAt + MaxDataCnt * MaxRecLength > MaxRecordSeek - MaxRecLength, "16 MB");
    std::string Want;
    for (int i = 0; i < MaxDataCnt; i++)
        Want += "\"" + BigText(i, MaxRecLength - 10) + "\"\n";
    for (bool WithLookup : {true, false}) {
        SCOPED_TRACE(WithLookup ? "lookup table" : "scan");
        ScratchDir Dir;
        WriteFile(Dir / "big.gdb", BigDb(MaxDataCnt, MaxRecLength, WithLookup));
        RunResult r = RunLxportProcess(Dir, {"big.gdb"}, Dir / "out.cdf");
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        EXPECT_TRUE(ReadFile(Dir / "out.cdf") == Want);
    }
}

// An import into the largest database but one record gives the largest
// database, which opens again; a second record has no room.
TEST(Limits, ImportFillsTheLargestDatabase)
{
    const std::string Line = BigText(MaxDataCnt - 1, MaxRecLength - 10) + "\n";
    ScratchDir Dir;
    WriteFile(Dir / "big.gdb", BigDb(MaxDataCnt - 1, MaxRecLength, true));
    WriteFile(Dir / "in.cdf", Line);
    RunResult r = RunLxportProcess(Dir, {"big.gdb", "in.cdf", "out.gdb"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    RunResult Again = RunLxportProcess(Dir, {"out.gdb"}, Dir / "out.cdf");
    EXPECT_EQ(Again.Status, 0);
    EXPECT_EQ(Again.Err, "");
    std::string Want;
    for (int i = 0; i < MaxDataCnt; i++)
        Want += "\"" + BigText(i, MaxRecLength - 10) + "\"\n";
    EXPECT_TRUE(ReadFile(Dir / "out.cdf") == Want);

    WriteFile(Dir / "in.cdf", Line + Line);
    r = RunLxportProcess(Dir, {"big.gdb", "in.cdf", "out.gdb"});
    EXPECT_EQ(r.Status, 255);
    EXPECT_EQ(r.Err, FatalText("new database too large for lookup table in record 2"));
}

TEST(Limits, OneRecordPastTheTableIsRefused)
{
    ScratchDir Dir;
    WriteFile(Dir / "big.gdb", BigDb(MaxDataCnt + 1, 12, false));
    RunResult r = RunLxportProcess(Dir, {"big.gdb"});
    EXPECT_EQ(r.Status, 255);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, FatalText("too many records for lookup table"));
}

// NameFld, records of type 20 that fill the file up to Offset, and a data
// record there; no lookup table, so the scan meets every record.
Bytes DbWithDataAt(size_t Offset)
{
    std::vector<Bytes> Records = {NameFld};
    size_t Gap = Offset - FirstDataAt;
    size_t FillCnt = (Gap + 65534) / 65535;
    for (size_t i = 0; i < FillCnt; i++) {
        size_t Size = Gap / (FillCnt - i);
        Records.push_back(MakeRecord(20, static_cast<int16_t>(i), Bytes(Size - RecHdrSize, 0)));
        Gap -= Size;
    }
    DataImage Data = NewData(3);
    PutText(&Data, 0, "Alpha");
    Records.push_back(MakeDataRec(0, Data));
    GdbOptions Opts;
    Opts.WithLookup = false;
    return BuildGdb(Records, Opts);
}

TEST(Limits, RecordsStartBelowSixteenMegabytes)
{
    struct {
        size_t Offset;
        int Status;
        std::string Out, Err;
    } const Cases[] = {
        {MaxRecordSeek - 1, 0, "\"Alpha\"\n", ""},
        {MaxRecordSeek, 255, "", FatalText("record offset too large for lookup table")},
    };
    for (const auto &c : Cases) {
        SCOPED_TRACE(c.Offset);
        ScratchDir Dir;
        Bytes File = DbWithDataAt(c.Offset);
        ASSERT_EQ(File[c.Offset + RecTypeOff], DataRec);
        WriteFile(Dir / "big.gdb", File);
        RunResult r = RunLxportProcess(Dir, {"big.gdb"});
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Out, c.Out);
        EXPECT_EQ(r.Err, c.Err);
    }
}

} // namespace
