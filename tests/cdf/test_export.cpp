// End-to-end: every value form of the export, and the notes listing.
#include <gtest/gtest.h>

#include "lxtest.h"

namespace {

// Fixed area: 0 B4, 1 W, 3 S slot, 5 T, 7 D, 10 R, 12 N, 14 M slot,
// 16 U slot, 18 RT slot (a Relative time); G and X store nothing.
const size_t FixedSize = 21;
// Expected lines have one column for each definition, in this order. B4 and W take their masks
// from the Reserved word (0x04 and 0x8000), and X has the bare type number 20, which its column
// reports as unknown.
const std::vector<Bytes> EveryType = {
    MakeFieldDef(0, {FtByteBool, 0, 0, 0x04, "B4"}),
    MakeFieldDef(1, {FtWordBool, 1, 0, int16_t(0x8000), "W"}),
    MakeFieldDef(2, {FtString, 3, FlagRelative, 0, "S"}),
    MakeFieldDef(3, {FtTime, 5, 0, 0, "T"}),
    MakeFieldDef(4, {FtDate, 7, 0, 0, "D"}),
    MakeFieldDef(5, {FtRadio, 10, 0, 1, "R"}),
    MakeFieldDef(6, {FtNote, 12, 0, 0, "N"}),
    MakeFieldDef(7, {FtMultiline, 14, FlagRelative, 0, "M"}),
    MakeFieldDef(8, {FtUser, 16, FlagRelative, 0, "U"}),
    MakeFieldDef(9, {FtGroup, 18, 0, 0, "G"}),
    MakeFieldDef(10, {20, 18, 0, 0, "X"}),
    MakeFieldDef(11, {FtTime, 18, FlagRelative, 0, "RT"}),
};

// The raw stored forms: T counts minutes from midnight, Year counts from 1900, and Month and Day
// start at 0, so 95, 2, 14 is exported as 03/15/95.
struct Values {
    uint8_t B4;
    uint16_t W;
    std::string S;
    uint16_t T;
    uint8_t Year, Month, Day;
    uint16_t R;
};

// Only the fields in Values vary. The rest is fixed so that Tail can be the same for all cases,
// and RT, reading T's word through its slot, repeats T's column.
Bytes EveryTypeRec(int16_t Number, const Values &v)
{
    DataImage Data = NewData(FixedSize);
    PutByte(&Data, 0, v.B4);
    PutWord(&Data, 1, v.W);
    PutText(&Data, 3, v.S);
    PutWord(&Data, 5, v.T);
    PutDate(&Data, 7, v.Year, v.Month, v.Day);
    PutWord(&Data, 10, v.R);
    PutWord(&Data, 12, 0xFFFF);
    // This text and the next never show in the output: a multiline field exports the mark <CRLF>
    // and a user field <USER>, whatever they hold.
    PutText(&Data, 14, "two\r\nlines");
    PutText(&Data, 16, "user");
    PutWord(&Data, 18, 5);        // the Relative time reads the word at 5
    return MakeDataRec(Number, Data);
}

struct ValueCase {
    const char *pName;
    Values In;
    std::string Line;
};

// Lets googletest name a failing case; without it the struct would be printed as raw bytes.
void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.pName;
}

class ValueForm : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueForm, IsWrittenAsStored)
{
    std::vector<Bytes> Records = EveryType;
    Records.push_back(EveryTypeRec(0, GetParam().In));
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", BuildGdb(Records));
    RunResult r = RunLxportProcess(Dir, {"db.gdb"});
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, GetParam().Line + "\n");
}

// The columns from N to X, which are alike in each case; it begins and ends with a comma because R
// stands before it and RT after it.
const char *const Tail = ",\"\",<CRLF>,<USER>,<UNKNOWN 11>,<UNKNOWN 20>,";

// The cases sit on the edges of each form. 0x0C has bit 0x04 and gives T, 0x03 lacks it and gives
// F; 0x7FFF is all but W's mask. 1439 is 23:59, while 1440 and 0x8000 are no time. Month 12, day
// 31 and year 0xFF empty the date, yet day 29 of month 1 comes out as 02/30, unchecked against the
// calendar. Radio 0xFFFF is read as signed, -1.
INSTANTIATE_TEST_SUITE_P(Types, ValueForm, ::testing::Values(
    ValueCase{"TextWithCommaAndQuote", {0x04, 0x8000, "Smith, \"J\"", 0, 95, 2, 14, 0xFFFF},
              std::string("\"T\",\"T\",\"Smith, \"J\"\",\"00:00\",\"03/15/95\",\"-1\"") + Tail + "\"00:00\""},
    ValueCase{"EmptyTextLastMinute", {0x0C, 0x7FFF, "", 1439, 5, 0, 0, 3},
              std::string("\"T\",\"F\",\"\",\"23:59\",\"01/01/05\",\"3\"") + Tail + "\"23:59\""},
    ValueCase{"NoTime1440YearHundred", {0x03, 0, "x", 1440, 100, 11, 30, 0},
              std::string("\"F\",\"F\",\"x\",\"\",\"12/31/100\",\"0\"") + Tail + "\"\""},
    ValueCase{"NoTime8000Month12", {0, 0, "x", 0x8000, 95, 12, 0, 0},
              std::string("\"F\",\"F\",\"x\",\"\",\"\",\"0\"") + Tail + "\"\""},
    ValueCase{"February30AsStored", {0, 0, "x", 0, 95, 1, 29, 0},
              std::string("\"F\",\"F\",\"x\",\"00:00\",\"02/30/95\",\"0\"") + Tail + "\"00:00\""},
    ValueCase{"Day31", {0, 0, "x", 0, 95, 0, 31, 0},
              std::string("\"F\",\"F\",\"x\",\"00:00\",\"\",\"0\"") + Tail + "\"00:00\""},
    ValueCase{"NoYear", {0, 0, "x", 0, 0xFF, 0, 0, 0},
              std::string("\"F\",\"F\",\"x\",\"00:00\",\"\",\"0\"") + Tail + "\"00:00\""}),
    [](const ::testing::TestParamInfo<ValueCase> &i) { return std::string(i.param.pName); });

TEST(Export, RecordsWithoutEntriesAreLeftOut)
{
    std::vector<Bytes> Records = EveryType;
    Records.push_back(EveryTypeRec(0, {0, 0, "zero", 0, 95, 0, 0, 0}));
    // Number 2 leaves number 1 without a record; the export must give two lines, not an empty one
    // between them.
    Records.push_back(EveryTypeRec(2, {0, 0, "two", 0, 95, 0, 0, 0}));
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", BuildGdb(Records));
    RunResult r = RunLxportProcess(Dir, {"db.gdb"});
    std::string Rest = std::string("\"00:00\",\"01/01/95\",\"0\"") + Tail + "\"00:00\"\n";
    EXPECT_EQ(r.Out, "\"F\",\"F\",\"zero\"," + Rest + "\"F\",\"F\",\"two\"," + Rest);
}

// Values whose bytes lie past the end of the record read are empty;
// a text without its zero ends with the record.
TEST(Export, ValuesOutsideTheRecordAreEmpty)
{
    std::vector<Bytes> Records = EveryType;
    // Five data bytes: B4 is 0x04 and W 0x8000, both true. The slot of S holds 30, beyond the
    // record, and T onwards is missing altogether.
    Records.push_back(MakeRecord(DataRec, 0, {0x04, 0x00, 0x80, 30, 0}));
    DataImage Open = NewData(FixedSize);
    // M, U and RT get offsets far outside the record. The first two still show their marks, as
    // they do not depend on the text; RT comes out empty.
    PutWord(&Open, 14, 0x1234);
    PutWord(&Open, 16, 0x1234);
    PutWord(&Open, 18, 0x1234);
    // S points just past the fixed area, at the two letters appended without a zero byte, so the
    // text is cut off by the record's end and reads "ab".
    PutWord(&Open, 3, FixedSize);
    Open.Fixed.push_back('a');
    Open.Fixed.push_back('b');
    Records.push_back(MakeDataRec(1, Open));
    // One byte is enough for B4 but not for the word at 1, so only the first column has a value.
    // The record after it has no data at all.
    Records.push_back(MakeRecord(DataRec, 2, {0x04}));
    Records.push_back(MakeRecord(DataRec, 3, {}));
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", BuildGdb(Records));
    RunResult r = RunLxportProcess(Dir, {"db.gdb"});
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out,
              std::string("\"T\",\"T\",\"\",\"\",\"\",\"\"") + Tail + "\"\"\n"
              "\"F\",\"F\",\"ab\",\"00:00\",\"01/01/00\",\"0\",\"\",<CRLF>,<USER>,<UNKNOWN 11>,<UNKNOWN 20>,\"\"\n"
              "\"T\",\"\",\"\",\"\",\"\",\"\"" + Tail + "\"\"\n"
              "\"\",\"\",\"\",\"\",\"\",\"\"" + Tail + "\"\"\n");
}

TEST(Export, NoDataFieldsGiveEmptyLines)
{
    // A field with FlagNoData gets no column, so each record is a bare line end, or just the "D "
    // prefix in the listing with /n.
    std::vector<Bytes> Records = {MakeFieldDef(0, {FtGroup, 0, FlagNoData, 0, "G"}),
                                  MakeRecord(DataRec, 0, {0}), MakeRecord(DataRec, 1, {0})};
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", BuildGdb(Records));
    EXPECT_EQ(RunLxportProcess(Dir, {"db.gdb"}).Out, "\n\n");
    EXPECT_EQ(RunLxportProcess(Dir, {"db.gdb/n"}).Out, "D \nD \n");
}

Bytes NotesDb()
{
    // Notes 0, 1, 2 and 4 exist, which leaves number 3 an entry without a record. The cards refer
    // to them through Extra, the second note field, with Note empty; 0xFFFB is -5 as a signed
    // word.
    return BuildGdb({
        MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
        MakeFieldDef(1, {FtNote, 2, 0, 0, "Note"}),
        MakeFieldDef(2, {FtNote, 4, 0, 0, "Extra"}),
        MakeNoteRec(0, "a\r\nb\r\n"),
        MakeNoteRec(1, "x\ny\rz"),
        MakeNoteRec(2, ""),
        MakeNoteRec(4, "100% %s %d"),
        NotedRec(0, "a", 0xFFFF, 0),       // after an empty note field
        NotedRec(1, "b", 0xFFFF, 0xFFFF),
        NotedRec(2, "c", 0xFFFF, 1),
        NotedRec(3, "d", 0xFFFF, 2),
        NotedRec(4, "e", 0xFFFF, 3),       // entry of Size 0
        NotedRec(5, "f", 0xFFFF, 7),       // past the notes
        NotedRec(6, "g", 0xFFFF, 0xFFFB),  // negative
        NotedRec(7, "h", 0xFFFF, 4),
    });
}

TEST(Notes, FollowTheirDataLines)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", NotesDb());
    RunResult r = RunLxportProcess(Dir, {"db.gdb/n"});
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Status, 0);
    // A line feed ends a note line and carriage returns are dropped, so "x\ny\rz" lists as x and
    // yz. The line end closing note 0 opens one more, empty line, and the empty note 2 still gives
    // one N line. Bad references give the data line alone, and the percent signs come through as
    // plain text.
    EXPECT_EQ(r.Out,
              "D \"a\",\"\",\"\"\nN a\nN b\nN \n"
              "D \"b\",\"\",\"\"\n"
              "D \"c\",\"\",\"\"\nN x\nN yz\n"
              "D \"d\",\"\",\"\"\nN \n"
              "D \"e\",\"\",\"\"\n"
              "D \"f\",\"\",\"\"\n"
              "D \"g\",\"\",\"\"\n"
              "D \"h\",\"\",\"\"\nN 100% %s %d\n");
}

TEST(Notes, AreNotListedWithoutN)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", NotesDb());
    RunResult r = RunLxportProcess(Dir, {"db.gdb/x"});
    EXPECT_EQ(r.Out, "\"a\",\"\",\"\"\n\"b\",\"\",\"\"\n\"c\",\"\",\"\"\n\"d\",\"\",\"\"\n"
                     "\"e\",\"\",\"\"\n\"f\",\"\",\"\"\n\"g\",\"\",\"\"\n\"h\",\"\",\"\"\n");
}

TEST(Notes, TwoInOneRecordAreFatalEvenWithoutN)
{
    ScratchDir Dir;
    // The record "bad" has a note in the first field and 0xFFFF in the second. Meeting another
    // note field after a real note is enough to fail, even though that field is empty; "ok", with
    // both empty, passes.
    WriteFile(Dir / "db.gdb", BuildGdb({
        MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
        MakeFieldDef(1, {FtNote, 2, 0, 0, "Note"}),
        MakeFieldDef(2, {FtNote, 4, 0, 0, "Extra"}),
        MakeNoteRec(0, "n"),
        NotedRec(0, "ok", 0xFFFF, 0xFFFF),
        NotedRec(1, "bad", 0, 0xFFFF)}));
    RunResult r = RunLxportProcess(Dir, {"db.gdb"});
    EXPECT_EQ(r.Status, 255);
    // The failure comes while the line is being written, so the columns before Extra are already
    // out and no line end follows.
    EXPECT_EQ(r.Out, "\"ok\",\"\",\"\"\n\"bad\",\"\",");
    EXPECT_EQ(r.Err, FatalText("record contains more that one note"));
}

// The lookup entry of note 1 made to lead to the first field definition,
// just after the header: the listing stops there, as for a data entry.
TEST(Notes, AnEntryLeadingToAnotherTypeIsFatalWithN)
{
    Bytes Db = BuildGdb({
        MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
        MakeFieldDef(1, {FtNote, 2, 0, 0, "Note"}),
        MakeFieldDef(2, {FtNote, 4, 0, 0, "Extra"}),
        MakeNoteRec(0, "n"),
        MakeNoteRec(1, "m"),
        NotedRec(0, "ok", 0xFFFF, 0),
        NotedRec(1, "bad", 0xFFFF, 1)});
    // Finds the entry by type and number: the first entry of the note type, plus 1 for note 1,
    // then the offset within that entry.
    size_t Entry = LookupEntryAt(Db, size_t(TypeFirstOf(Db, NoteRec)) + 1) + LuOffsetOff;
    // The file offset in an entry is three bytes, low byte first; FirstRecAt fits in the lowest,
    // so the other two are cleared.
    Db.at(Entry) = FirstRecAt;
    Db.at(Entry + 1) = 0;
    Db.at(Entry + 2) = 0;
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", Db);
    RunResult Listed = RunLxportProcess(Dir, {"db.gdb/n"});
    EXPECT_EQ(Listed.Status, 255);
    // The data line of "bad" is complete, because its note is fetched only afterwards.
    EXPECT_EQ(Listed.Out, "D \"ok\",\"\",\"\"\nN n\nD \"bad\",\"\",\"\"\n");
    EXPECT_EQ(Listed.Err, FatalText("Expected record type 9, got 6"));
    // Without /n the notes are not read, so the same file exports with status 0.
    RunResult Exported = RunLxportProcess(Dir, {"db.gdb"});
    EXPECT_EQ(Exported.Status, 0);
    EXPECT_EQ(Exported.Out, "\"ok\",\"\",\"\"\n\"bad\",\"\",\"\"\n");
}

TEST(Sample, IsWhatItsBuilderWrites)
{
    ScratchDir Dir;
    RunResult r = RunProgram({MKSAMPLE_BIN, Dir / "sample.gdb"});
    // An ASSERT, as without a successful run there is no file worth comparing.
    ASSERT_EQ(r.Status, 0);
    EXPECT_EQ(ReadFile(Dir / "sample.gdb"), ReadFile(std::string(EXAMPLES_DIR) + "/sample.gdb"));
}

TEST(Sample, ShowsItsStructureRecordsAndNotes)
{
    ScratchDir Dir;
    WriteFile(Dir / "sample.gdb", ReadBytes(std::string(EXAMPLES_DIR) + "/sample.gdb"));
    RunResult r = RunLxportProcess(Dir, {"sample.gdb/s/n"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    // The numbers at the left count export columns, not definitions: the group has none, and its
    // two radio buttons share column 6 and the word at 8, where the first card holds 2 for Large.
    // Member and Paid likewise share the byte at 2 under different masks. The second card has no
    // note, so no N line follows it.
    EXPECT_EQ(r.Out,
              "Fld Name                 Type      Off Reserved     Flags\n"
              "  1 Name                 string      0              Relative\n"
              "  2 Member               bytebool    2 Mask=0x0001 \n"
              "  3 Paid                 bytebool    2 Mask=0x0004 \n"
              "  4 Call at              time        3             \n"
              "  5 Since                date        5             \n"
              "\n"
              "    Size                 group\n"
              "  6 Small                radio       8 Value=1    \n"
              "  6 Large                radio       8 Value=2    \n"
              "\n"
              "  7 Category             category   10 CatRec=5     Relative\n"
              "  8 Note                 note       12             \n"
              "\n"
              "Categories:\n"
              "  Business\n"
              "  Personal\n"
              "D \"Smith, John\",\"T\",\"T\",\"09:30\",\"03/15/95\",\"2\",\"Business\",\"\"\n"
              "N Call about the order\n"
              "N Bring the catalogue\n"
              "D \"Jones\",\"T\",\"F\",\"\",\"\",\"1\",\"\",\"\"\n");
}

} // namespace
