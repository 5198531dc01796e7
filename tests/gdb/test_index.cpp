// Unit tests of what the end-to-end tests cannot show well: the 24-bit
// offsets, the lookup table a scan builds and the one counted while a
// file is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "gdb/index.h"
#include "gdb/fatal.h"
#include "lxtest.h"

namespace {

TEST(Offset24, ReadsAndWritesLeastSignificantByteFirst)
{
    const uint8_t In[3] = {0x10, 0x27, 0x01};
    EXPECT_EQ(GetLe24(In), 75536u);
    uint8_t Out[3];
    PutLe24(Out, 70000);
    EXPECT_EQ(Out[0], 0x70);
    EXPECT_EQ(Out[1], 0x11);
    EXPECT_EQ(Out[2], 0x01);
}

void Add(TypeIndex *pTypes, uint8_t Type, int16_t Number, uint16_t Length, uint32_t Offset,
         uint8_t Status = 2)
{
    uint8_t Hdr[RecHdrSize] = {Type, Status, 0, 0, 0, 0};
    PutLeWord(Hdr + RecLengthOff, Length);
    PutLeWord(Hdr + RecNumberOff, static_cast<uint16_t>(Number));
    AddToIndex(Hdr, Offset, pTypes);
}

const uint8_t *Entry(const std::vector<uint8_t> &LuTab, size_t i)
{
    return LuTab.data() + RecHdrSize + LookupEntrySize * i;
}

TEST(BuildIndex, NoRecordsGiveOnlyTheTablesOwnEntry)
{
    TypeIndex Types[32];
    std::vector<uint8_t> LuTab;
    int16_t Tf[32];
    BuildIndex(&LuTab, Tf, Types);
    ASSERT_EQ(LuTab.size(), RecHdrSize + LookupEntrySize);
    EXPECT_EQ(LuTab[RecTypeOff], LookupRec);
    EXPECT_EQ(LuTab[RecStatusOff], 2);
    EXPECT_EQ(GetLeWord(LuTab.data() + RecLengthOff), LuTab.size());
    for (int t = 0; t < 32; t++)
        EXPECT_EQ(Tf[t], 0) << t;
    for (size_t i = RecHdrSize; i < LuTab.size(); i++)
        EXPECT_EQ(LuTab[i], 0);
}

TEST(BuildIndex, HeaderOnly)
{
    TypeIndex Types[32];
    Add(Types, HeaderRec, 0, DbHeaderSize, FileIdSize, 0);
    std::vector<uint8_t> LuTab;
    int16_t Tf[32];
    BuildIndex(&LuTab, Tf, Types);
    ASSERT_EQ(LuTab.size(), RecHdrSize + 2 * LookupEntrySize);
    const uint8_t Want[8] = {25, 0, 0xFF, 0xFF, 0, 0x04, 0, 0};
    EXPECT_TRUE(std::equal(Want, Want + 8, Entry(LuTab, 0)));
    EXPECT_EQ(Tf[0], 0);
    for (int t = 1; t < 32; t++)
        EXPECT_EQ(Tf[t], 1) << t;
}

TEST(BuildIndex, TypeFirstCountsEachTypesEntries)
{
    TypeIndex Types[32];
    Add(Types, HeaderRec, 0, DbHeaderSize, FileIdSize);
    for (int16_t n = 0; n < 4; n++)
        Add(Types, FieldDefRec, n, 20, 100u + uint32_t(n));
    for (int16_t n = 9; n >= 0; n--)        // any order
        Add(Types, DataRec, n, 10, 70000u + uint32_t(n), n == 3 ? 1 : 2);
    Add(Types, LookupRec, 0, 14, 5000);     // a table met on the way
    std::vector<uint8_t> LuTab;
    int16_t Tf[32];
    BuildIndex(&LuTab, Tf, Types);
    EXPECT_EQ(LuTab.size(), RecHdrSize + 16 * LookupEntrySize);
    EXPECT_EQ(GetLeWord(LuTab.data() + RecLengthOff), LuTab.size());
    int16_t Want[32];
    for (int t = 0; t < 32; t++)
        Want[t] = t == HeaderRec ? 0 : t <= FieldDefRec ? 1 : t <= DataRec ? 5 : 15;
    EXPECT_TRUE(std::equal(Want, Want + 32, Tf));
    EXPECT_EQ(GetLe24(Entry(LuTab, 5) + LuOffsetOff), 70000u);
    EXPECT_EQ(Entry(LuTab, 5 + 3)[LuFlagsOff], 0x80);     // Status 1
    EXPECT_EQ(Entry(LuTab, 5 + 4)[LuFlagsOff], 0);
    for (size_t i = 0; i < LookupEntrySize; i++)
        EXPECT_EQ(Entry(LuTab, 15)[i], 0);       // the table's own entry
}

// Records of a type come in any order and with gaps: each lands at its
// number, however far past those met before, the numbers between stay
// empty entries, and the type's share of the table ends at its highest.
TEST(BuildIndex, EachRecordAtItsNumberAndTheGapsEmpty)
{
    const std::vector<int16_t> Numbers = {3, 0, 49, 50, 51, 120, 7, 1000, 1};
    TypeIndex Types[32];
    Add(Types, DataRec, 2, 10, 100);
    for (int16_t n : Numbers)
        Add(Types, NoteRec, n, uint16_t(20 + n), 5000u + 10u * uint32_t(n), n == 50 ? 1 : 2);
    std::vector<uint8_t> LuTab;
    int16_t Tf[32];
    BuildIndex(&LuTab, Tf, Types);
    ASSERT_EQ(Tf[NoteRec + 1] - Tf[NoteRec], 1001);
    EXPECT_EQ(LuTab.size(), RecHdrSize + size_t(Tf[LookupRec] + 1) * LookupEntrySize);
    for (int n = 0; n <= 1000; n++) {
        const uint8_t *p = Entry(LuTab, size_t(Tf[NoteRec] + n));
        if (std::find(Numbers.begin(), Numbers.end(), n) == Numbers.end()) {
            EXPECT_TRUE(std::all_of(p, p + LookupEntrySize, [](uint8_t b) { return b == 0; })) << n;
            continue;
        }
        EXPECT_EQ(GetLeWord(p + LuSizeOff), 20 + n) << n;
        EXPECT_EQ(GetLe24(p + LuOffsetOff), 5000u + 10u * uint32_t(n)) << n;
        EXPECT_EQ(p[LuFlagsOff], n == 50 ? 0x80 : 0) << n;
    }
    const uint8_t *pData = Entry(LuTab, size_t(Tf[DataRec] + 2));
    EXPECT_EQ(GetLeWord(pData + LuSizeOff), 10);
    EXPECT_EQ(GetLe24(pData + LuOffsetOff), 100u);
}

// The table counted while a file is written stands for the one its scan
// builds: each record of a file without a table is counted in file order,
// as the import counts what it writes, and the file is opened with the
// count and by its scan.  A record counted with a Length other than its
// own, or one the scan refuses, leaves the file to its scan.
struct CountCase {
    const char *pName;
    std::vector<Bytes> Records;
    size_t MiscountedRec;    // counted with one byte more, from 1 (the header); 0: none
    bool Known;
    std::string Err;         // the fault both openings end with; "": none
};

std::string OpenOrFault(const std::string &Path, WrittenTable *pTable, Gdb **ppDb)
{
    try {
        *ppDb = pTable ? OpenWrittenGdb(Path.c_str(), pTable) : OpenGdb(Path.c_str());
    } catch (const FatalExit &Exit) {
        return Exit.Msg;
    }
    return "";
}

TEST(CountWrittenRecord, GivesTheTableTheScanBuilds)
{
    const Bytes Name = MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"});
    const CountCase Cases[] = {
        {"RecordsGapsAndCopies",
         {Name, MakeNoteRec(1, "n"), MakeRecord(DataRec, 2, {3, 0, 0}), MakeCategoryRec("A"),
          MakeRecord(DataRec, 0, {3, 0, 0}), MakeRecord(DataRec, 2, {3, 0, 'x', 0}, 1)},
         0, true, ""},
        {"ALengthOtherThanItsBytes", {Name, MakeRecord(DataRec, 0, {3, 0, 0})}, 3, false, ""},
        {"ANumberTheScanRefuses", {Name, MakeRecord(DataRec, -1, {3, 0, 0})}, 0, false,
         "illegal record number"},
    };
    for (const CountCase &c : Cases) {
        SCOPED_TRACE(c.pName);
        GdbOptions Opts;
        Opts.WithLookup = false;
        const Bytes File = BuildGdb(c.Records, Opts);
        WrittenTable Table;
        size_t RecNum = 1;
        for (size_t Off = FileIdSize; Off < File.size(); RecNum++) {
            size_t Length = GetLeWord(&File[Off] + RecLengthOff);
            CountWrittenRecord(&Table, &File[Off], Length + (RecNum == c.MiscountedRec ? 1 : 0),
                               static_cast<uint32_t>(Off));
            Off += Length;
        }
        EXPECT_EQ(Table.Known, c.Known);
        ScratchDir Dir;
        WriteFile(Dir / "db.gdb", File);
        Gdb *pScanned = nullptr, *pCounted = nullptr;
        EXPECT_EQ(OpenOrFault(Dir / "db.gdb", nullptr, &pScanned), c.Err);
        EXPECT_EQ(OpenOrFault(Dir / "db.gdb", &Table, &pCounted), c.Err);
        std::unique_ptr<Gdb, void (*)(Gdb *)> Scanned(pScanned, CloseGdb), Counted(pCounted, CloseGdb);
        if (!c.Err.empty())
            continue;
        ASSERT_TRUE(Scanned && Counted);
        EXPECT_EQ(Counted->LuTab, Scanned->LuTab);
        EXPECT_TRUE(std::equal(Counted->Tf, Counted->Tf + TfCnt, Scanned->Tf));
    }
}

} // namespace
