// Unit tests of what the end-to-end tests cannot show well: the 24-bit
// offsets and the lookup table a scan builds.
#include <gtest/gtest.h>

#include "gdb/gdb.h"
#include "gdb/fatal.h"

namespace {

// Checks the lookup table a scan builds, from its three-byte offsets up to the finished record.
// Add packs a six-byte record header for AddToIndex, which gathers entries by type in a 32-slot
// array; BuildIndex then turns the array into the table record and each type's first entry number,
// and Entry finds a slot in the result. Records must be added before BuildIndex, which clears the
// types it has used.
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

// The header holds type, status, then length and number as little-endian words. Offset is no part
// of it and goes to AddToIndex separately.
void Add(TypeIndex *pTypes, uint8_t Type, int16_t Number, uint16_t Length, uint32_t Offset,
         uint8_t Status = 2)
{
    uint8_t Hdr[6] = {Type, Status, 0, 0, 0, 0};
    PutLeWord(Hdr + 2, Length);
    PutLeWord(Hdr + 4, static_cast<uint16_t>(Number));
    AddToIndex(Hdr, Offset, pTypes);
}

const uint8_t *Entry(const std::vector<uint8_t> &LuTab, size_t i)
{
    return LuTab.data() + 6 + 8 * i;
}

// 14 bytes are the six-byte header plus one zeroed entry of eight, so the stored length counts the
// header too.
TEST(BuildIndex, NoRecordsGiveOnlyTheTablesOwnEntry)
{
    TypeIndex Types[32];
    std::vector<uint8_t> LuTab;
    int16_t Tf[32];
    BuildIndex(&LuTab, Tf, Types);
    ASSERT_EQ(LuTab.size(), 14u);
    EXPECT_EQ(LuTab[0], 31);
    EXPECT_EQ(LuTab[1], 2);
    EXPECT_EQ(GetLeWord(LuTab.data() + 2), 14);
    for (int t = 0; t < 32; t++)
        EXPECT_EQ(Tf[t], 0) << t;
    for (size_t i = 6; i < 14; i++)
        EXPECT_EQ(LuTab[i], 0);
}

TEST(BuildIndex, HeaderOnly)
{
    TypeIndex Types[32];
    Add(Types, 0, 0, 25, 4, 0);
    std::vector<uint8_t> LuTab;
    int16_t Tf[32];
    BuildIndex(&LuTab, Tf, Types);
    ASSERT_EQ(LuTab.size(), 22u);
    // Bytes 0 and 1 are the record's length, byte 4 the flags, and bytes 5 to 7 its offset, low
    // byte first.
    const uint8_t Want[8] = {25, 0, 0xFF, 0xFF, 0, 0x04, 0, 0};
    EXPECT_TRUE(std::equal(Want, Want + 8, Entry(LuTab, 0)));
    EXPECT_EQ(Tf[0], 0);
    for (int t = 1; t < 32; t++)
        EXPECT_EQ(Tf[t], 1) << t;
}

TEST(BuildIndex, TypeFirstCountsEachTypesEntries)
{
    TypeIndex Types[32];
    Add(Types, 0, 0, 25, 4);
    for (int16_t n = 0; n < 4; n++)
        Add(Types, 6, n, 20, 100 + n);
    for (int16_t n = 9; n >= 0; n--)        // any order
        Add(Types, 11, n, 10, 70000 + n, n == 3 ? 1 : 2);
    Add(Types, 31, 0, 14, 5000);            // a table met on the way
    std::vector<uint8_t> LuTab;
    int16_t Tf[32];
    BuildIndex(&LuTab, Tf, Types);
    EXPECT_EQ(LuTab.size(), 134u);
    EXPECT_EQ(GetLeWord(LuTab.data() + 2), 134);
    int16_t Want[32];
    // One, four and ten entries put the starts at 0, 1, 5 and 15. A type without records gets the
    // next type's start, so neighbours differ by the count. The type 31 record adds nothing to the
    // table's own entry: 6 + 8 * 16 = 134.
    for (int t = 0; t < 32; t++)
        Want[t] = t == 0 ? 0 : t <= 6 ? 1 : t <= 11 ? 5 : 15;
    EXPECT_TRUE(std::equal(Want, Want + 32, Tf));
    EXPECT_EQ(GetLe24(Entry(LuTab, 5) + 5), 70000u);
    EXPECT_EQ(Entry(LuTab, 5 + 3)[4], 0x80);     // Status 1
    EXPECT_EQ(Entry(LuTab, 5 + 4)[4], 0);
    for (size_t i = 0; i < 8; i++)
        EXPECT_EQ(Entry(LuTab, 15)[i], 0);       // the table's own entry
}

TEST(AddToIndex, GrowsFiftyPastTheNumberThatNeedsIt)
{
    TypeIndex Types[32];
    for (int16_t n = 0; n < 50; n++)
        Add(Types, 11, n, 10, 0);
    EXPECT_EQ(Types[11].MaxRecs, 50);
    Add(Types, 11, 50, 10, 0);
    EXPECT_EQ(Types[11].MaxRecs, 100);

    Add(Types, 9, 0, 10, 0);
    EXPECT_EQ(Types[9].MaxRecs, 50);
    // Number 120 leaves a gap: room becomes 120 + 50 = 170, while TrueSize is the highest number
    // plus one.
    Add(Types, 9, 120, 10, 0);
    EXPECT_EQ(Types[9].MaxRecs, 170);
    EXPECT_EQ(Types[9].TrueSize, 121);
    std::vector<uint8_t> LuTab;
    int16_t Tf[32];
    BuildIndex(&LuTab, Tf, Types);
    EXPECT_EQ(Tf[10] - Tf[9], 121);
    // Numbers never added still take slots, with length zero.
    for (int n = 1; n < 120; n++)
        EXPECT_EQ(GetLeWord(Entry(LuTab, size_t(Tf[9] + n))), 0) << n;
    EXPECT_EQ(Types[9].MaxRecs, 0);
    EXPECT_TRUE(Types[9].Lookup.empty());
}

} // namespace
