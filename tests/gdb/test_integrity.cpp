// test_integrity.cpp -- end-to-end: the import writes no record that the
// export refuses, its copy takes the records the lookup table names, and
// a lookup table that disagrees with the records is named as damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lxtest.h"

namespace {

// Runs an import in Dir of src.gdb holding Src and in.txt holding Input
// into out.gdb, with Args first.
RunResult RunImportOf(const ScratchDir &Dir, const Bytes &Src, const std::string &Input,
                      std::vector<std::string> Args)
{
    WriteFile(Dir / "src.gdb", Src);
    WriteFile(Dir / "in.txt", Input);
    Args.insert(Args.end(), {"src.gdb", "in.txt", "out.gdb"});
    return RunLxportProcess(Dir, Args);
}

template <typename Case> std::string NameOf(const ::testing::TestParamInfo<Case> &i)
{
    return i.param.pName;
}

// ---------------------------------------------------------------------
// Two note fields, Note and Extra after it.  The export lists a record's
// note only from its last note field: a note in Note meets Extra after it.

std::vector<Bytes> NotesBody()
{
    return Join(TwoNoteFields(), {NotedRec(0, "Old", 0xFFFF, 0), MakeNoteRec(0, "old note")});
}

struct NotesCase {
    const char *pName;
    std::vector<std::string> Args;   // src.gdb, in.txt and out.gdb follow
    std::string Input;
    int Status;
    std::string Err;
    std::vector<Bytes> Added;        // after the source's records, when written
};

void PrintTo(const NotesCase &c, std::ostream *os)
{
    *os << c.pName;
}

class ImportNotes : public ::testing::TestWithParam<NotesCase> {};

// A refused record leaves no file; a written one is the file expected,
// and its export with notes succeeds.
TEST_P(ImportNotes, ARecordTheExportWouldRefuseIsNotWritten)
{
    const NotesCase &c = GetParam();
    const Bytes Src = BuildGdb(NotesBody());
    ScratchDir Dir;
    RunResult r = RunImportOf(Dir, Src, c.Input, c.Args);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, c.Err);
    if (c.Status != 0) {
        EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"in.txt", "src.gdb"}));
        return;
    }
    std::vector<Bytes> Records = NotesBody();
    Records.insert(Records.end(), c.Added.begin(), c.Added.end());
    EXPECT_EQ(ReadBytes(Dir / "out.gdb"), NewFileOf(Records, NumRecordsOf(Src) + int(c.Added.size())));
    RunResult Again = RunLxportProcess(Dir, {"out.gdb/n"});
    EXPECT_EQ(Again.Status, 0);
    EXPECT_EQ(Again.Err, "");
}

const std::string NotesHeading = "Name,Note,Extra\n";

INSTANTIATE_TEST_SUITE_P(Forms, ImportNotes, ::testing::Values(
    NotesCase{"CsvNoteInTheLastNoteField", {"--csv"}, NotesHeading + "New,,hi\n", 0, "",
              {MakeNoteRec(1, "hi"), NotedRec(1, "New", 0xFFFF, 1)}},
    NotesCase{"CsvNotesInBoth", {"--csv"}, NotesHeading + "New,a,b\n", 1,
              "lxport: in.txt:2: Note: a record holds one note, in its last note field \"Extra\"\n", {}},
    NotesCase{"CsvNoteInTheFirstNoteFieldOnly", {"--csv"}, NotesHeading + "A,,x\nB,y,\n", 1,
              "lxport: in.txt:3: Note: a record holds one note, in its last note field \"Extra\"\n", {}},
    NotesCase{"CsvRefusalsAmongOtherFaults", {"--csv"}, NotesHeading + "A,a,b\nB,c,d,e\n\"C\nc\",f,g\n", 1,
              "lxport: in.txt:2: Note: a record holds one note, in its last note field \"Extra\"\n"
              "lxport: in.txt:3: column 4: more values than the heading has columns (3)\n"
              "lxport: in.txt:3: Note: a record holds one note, in its last note field \"Extra\"\n"
              "lxport: in.txt:4: Note: a record holds one note, in its last note field \"Extra\"\n", {}},
    NotesCase{"CsvReplaceNotesInBoth", {"--csv", "--replace"},
              "Extra,Note,Name\n\"a\nb\",\"c\",New\n", 1,
              "lxport: in.txt:2: Note: a record holds one note, in its last note field \"Extra\"\n", {}},
    // The comma-delimited form imports no note: both fields get none.
    NotesCase{"OldFormTakesNoNote", {}, "\"New\",\"a\",\"b\"\n", 0, "",
              {NotedRec(1, "New", 0xFFFF, 0xFFFF)}},
    NotesCase{"UnixFormTakesNoNote", {"--"}, "\"New\",\"a\",\"b\"\n", 0, "",
              {NotedRec(1, "New", 0xFFFF, 0xFFFF)}}),
    NameOf<NotesCase>);

// Records that the source's table does not name (their entry of Size 0)
// come back in the new file, whose table names the last of each type and
// number in file order: the self-check judges the file by those, with
// the field definitions it holds.
TEST(ImportNotes, TheSelfCheckJudgesTheRecordsTheNewFileNames)
{
    const std::string Refused = FatalText("new database would not open: record contains more that one note");
    const struct {
        const char *pName;
        std::vector<Bytes> Body;
        int HiddenType, HiddenNbr;
        int Status;
        std::string Err;
    } Cases[] = {
        {"ACopiedRecordOfTwoNotes", Join(NotesBody(), {NotedRec(1, "Two", 0, 0)}), DataRec, 1,
         255, Refused},
        // The source reads record 0's note from Note alone; the new file
        // has Extra too, which holds note number 0 as well.
        {"ANoteFieldTheSourceLeavesOut", Join(TwoNoteFields(), {NotedRec(0, "Old", 0, 0),
                                                                MakeNoteRec(0, "old note")}),
         FieldDefRec, 2, 255, Refused},
        {"TheLastCopyOfANumberKeepsTheRule",
         Join(NotesBody(), {NotedRec(1, "Two", 0, 0), NotedRec(1, "One", 0xFFFF, 0xFFFF)}),
         DataRec, 1, 0, ""},
        {"TheLastCopyOfANumberBreaksIt",
         Join(NotesBody(), {NotedRec(1, "One", 0xFFFF, 0xFFFF), NotedRec(1, "Two", 0, 0)}),
         DataRec, 1, 255, Refused},
    };
    for (const auto &c : Cases) {
        SCOPED_TRACE(c.pName);
        Bytes Src = BuildGdb(c.Body);
        size_t Entry = LookupEntryAt(Src, size_t(TypeFirstOf(Src, c.HiddenType) + c.HiddenNbr)) + LuSizeOff;
        Src.at(Entry) = 0;
        Src.at(Entry + 1) = 0;
        ScratchDir Dir;
        WriteFile(Dir / "src.gdb", Src);
        WriteFile(Dir / "in.cdf", "");
        EXPECT_EQ(RunLxportProcess(Dir, {"src.gdb/n"}).Status, 0);
        RunResult r = RunLxportProcess(Dir, {"src.gdb", "in.cdf", "out.gdb"});
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Err, c.Err);
        if (c.Status != 0) {
            EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"in.cdf", "src.gdb"}));
            continue;
        }
        RunResult Again = RunLxportProcess(Dir, {"out.gdb/n"});
        EXPECT_EQ(Again.Status, 0);
        EXPECT_EQ(Again.Err, "");
    }
}

// ---------------------------------------------------------------------
// A field whose bytes overlap a note field's: Name at 0, Memo at 2, At
// (time) at 3.  Whatever the values, writing one changes the other.

const std::vector<Bytes> OverlapFields = {
    MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
    MakeFieldDef(1, {FtNote, 2, 0, 0, "Memo"}),
    MakeFieldDef(2, {FtTime, 3, 0, 0, "At"}),
};

struct OverlapCase {
    const char *pName;
    std::vector<std::string> Args;
    std::string Input;
    int Status;
    std::string Err;
};

void PrintTo(const OverlapCase &c, std::ostream *os)
{
    *os << c.pName;
}

class ImportOverlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(ImportOverlap, IsRefusedAtTheFirstRecord)
{
    const OverlapCase &c = GetParam();
    ScratchDir Dir;
    RunResult r = RunImportOf(Dir, BuildGdb(OverlapFields), c.Input, c.Args);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Err, c.Err);
    std::vector<std::string> Left = {"in.txt", "src.gdb"};
    if (c.Status == 0)
        Left.insert(Left.begin() + 1, "out.gdb");
    EXPECT_EQ(ListDir(Dir.Path), Left);
}

INSTANTIATE_TEST_SUITE_P(Forms, ImportOverlap, ::testing::Values(
    OverlapCase{"OldForm", {}, "\"A\",\"\",\"09:30\"\n", 255,
                FatalText("field \"At\" overlaps the note field \"Memo\" in record 1")},
    OverlapCase{"UnixForm", {"--"}, "\"A\"\n", 1,
                "lxport: in.txt: field \"At\" overlaps the note field \"Memo\" in record 1\n"},
    OverlapCase{"Csv", {"--csv"}, "At,Name\n09:30,A\n", 1,
                "lxport: in.txt:2: At: overlaps the note field \"Memo\"\n"},
    OverlapCase{"CsvWithoutTheColumn", {"--csv", "--replace"}, "Name\n\nA\n", 1,
                "lxport: in.txt:3: field \"At\": overlaps the note field \"Memo\"\n"},
    // No record, nothing refused: the source's records are copied.
    OverlapCase{"NoRecord", {}, "", 0, ""}),
    NameOf<OverlapCase>);

// ---------------------------------------------------------------------
// Stale copies: the table names the first copy of field definition 1
// ("Since") and of data record 0 ("Smith"); copies of the same type and
// number lie after them ("Stale", "x").

const std::vector<Bytes> StaleFields = {
    MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
    MakeFieldDef(1, {FtDate, 2, 0, 0, "Since"}),
};

Bytes NameDateRec(int16_t Number, const std::string &Name)
{
    DataImage Data = NewData(6);
    PutText(&Data, 0, Name);
    PutDate(&Data, 2, 95, 2, 14);
    return MakeDataRec(Number, Data);
}

// Points the entry of record Nbr of RecType at Offset.
void PointEntry(Bytes *pGdb, int RecType, int Nbr, size_t Offset)
{
    size_t At = LookupEntryAt(*pGdb, size_t(TypeFirstOf(*pGdb, RecType) + Nbr)) + LuOffsetOff;
    pGdb->at(At) = static_cast<uint8_t>(Offset);
    pGdb->at(At + 1) = static_cast<uint8_t>(Offset >> 8);
    pGdb->at(At + 2) = static_cast<uint8_t>(Offset >> 16);
}

struct StaleCase {
    const char *pName;
    std::vector<std::string> Args;
    std::string Input;
    std::vector<Bytes> Added;
};

void PrintTo(const StaleCase &c, std::ostream *os)
{
    *os << c.pName;
}

class ImportStale : public ::testing::TestWithParam<StaleCase> {};

TEST_P(ImportStale, TheCopyTakesTheCopiesTheTableNames)
{
    const StaleCase &c = GetParam();
    const Bytes StaleDef = MakeFieldDef(1, {FtDate, 2, 0, 0, "Stale"});
    const Bytes Smith = NameDateRec(0, "Smith");
    // The builder's table names the later copies; it is pointed back.
    Bytes Src = BuildGdb({StaleFields[0], StaleFields[1], Smith, StaleDef, NameDateRec(0, "x")});
    size_t SinceAt = FirstRecAt + StaleFields[0].size();
    PointEntry(&Src, FieldDefRec, 1, SinceAt);
    PointEntry(&Src, DataRec, 0, SinceAt + StaleFields[1].size());
    ScratchDir Dir;
    RunResult r = RunImportOf(Dir, Src, c.Input, c.Args);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    std::vector<Bytes> Records = StaleFields;
    if (c.Args.empty())
        Records.push_back(Smith);
    Records.insert(Records.end(), c.Added.begin(), c.Added.end());
    int Replaced = c.Args.empty() ? 0 : 1;
    EXPECT_EQ(ReadBytes(Dir / "out.gdb"), NewFileOf(Records, NumRecordsOf(Src) + 1 - Replaced));
    EXPECT_EQ(RunLxportProcess(Dir, {"out.gdb/s"}).Out, RunLxportProcess(Dir, {"src.gdb/s"}).Out);
}

INSTANTIATE_TEST_SUITE_P(Forms, ImportStale, ::testing::Values(
    StaleCase{"OldForm", {}, "\"Jones\",\"03/15/95\"\n", {NameDateRec(1, "Jones")}},
    StaleCase{"CsvReplace", {"--csv", "--replace"}, "Name,Since\nJones,1995-03-15\n",
              {NameDateRec(0, "Jones")}}),
    NameOf<StaleCase>);

// The table may name the later copy as well: then that one is taken.
TEST(ImportStale, TheLaterCopyWhenTheTableNamesIt)
{
    const Bytes StaleDef = MakeFieldDef(1, {FtDate, 2, 0, 0, "Stale"});
    const Bytes Src = BuildGdb({StaleFields[0], StaleDef, NameDateRec(0, "x"), StaleFields[1],
                                NameDateRec(0, "Smith")});
    ScratchDir Dir;
    RunResult r = RunImportOf(Dir, Src, "", {});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadBytes(Dir / "out.gdb"),
              NewFileOf({StaleFields[0], StaleFields[1], NameDateRec(0, "Smith")}, NumRecordsOf(Src)));
}

// ---------------------------------------------------------------------
// Lookup tables that disagree with the records they name.

// A file of one field definition and Cnt records of type 20, each of its
// header alone, with a table of an entry for each and the header's:
// past 8 191 entries the table's 16-bit Length wraps.
Bytes ManyRecordsDb(int Cnt)
{
    const Bytes Def = TwoNoteFields()[0];
    Bytes Plain = WithoutLookup(BuildGdb({Def}));
    for (int i = 0; i < Cnt; i++) {
        Bytes Rec = MakeRecord(20, static_cast<int16_t>(i), {});
        Plain.insert(Plain.end(), Rec.begin(), Rec.end());
    }
    size_t LookupSeek = Plain.size();
    Bytes Table = MakeRecord(LookupRec, 0, {}, 0);
    auto AddEntry = [&](size_t Size, size_t Offset, uint16_t Filters) {
        Table.insert(Table.end(), {uint8_t(Size), uint8_t(Size >> 8), uint8_t(Filters),
                                   uint8_t(Filters >> 8), 0, uint8_t(Offset), uint8_t(Offset >> 8),
                                   uint8_t(Offset >> 16)});
    };
    AddEntry(DbHeaderSize, HdrAt, 0xFFFF);
    AddEntry(Def.size(), FirstRecAt, 0xFFFE);
    for (int i = 0; i < Cnt; i++)
        AddEntry(RecHdrSize, FirstRecAt + Def.size() + size_t(i) * RecHdrSize, 0xFFFE);
    size_t Length = Table.size();
    Table[RecLengthOff] = static_cast<uint8_t>(Length);
    Table[RecLengthOff + 1] = static_cast<uint8_t>(Length >> 8);
    int16_t Tf[TfCnt];
    for (size_t t = 0; t < TfCnt; t++)
        Tf[t] = static_cast<int16_t>(t == 0 ? 0 : t <= FieldDefRec ? 1 : t <= 20 ? 2 : 2 + Cnt);
    for (int16_t v : Tf)
        Table.insert(Table.end(), {uint8_t(v), uint8_t(v >> 8)});
    Plain.insert(Plain.end(), Table.begin(), Table.end());
    for (int i = 0; i < 4; i++)
        Plain[HdrAt + HdrLookupSeekOff + size_t(i)] = static_cast<uint8_t>(LookupSeek >> (8 * i));
    return Plain;
}

TEST(LookupDamage, AWrappedLengthIsNamedAsSuch)
{
    ScratchDir Dir;
    Bytes Fits = ManyRecordsDb(8000);
    WriteFile(Dir / "fits.gdb", Fits);
    RunResult r = RunLxportProcess(Dir, {"fits.gdb"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    WriteFile(Dir / "wrapped.gdb", ManyRecordsDb(12012));
    r = RunLxportProcess(Dir, {"wrapped.gdb"});
    EXPECT_EQ(r.Status, 255);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err,
              FatalText("lookup table of 12014 entries: its Length, 30582, wrapped past 65535 bytes"));
}

// "database is password protected" only for a password record the table
// names; an entry of that type naming another record is damage.
TEST(LookupDamage, APasswordEntryNamesAPasswordRecord)
{
    const Bytes Password = MakeRecord(PasswordRec, 0, {1, 2, 3, 4});
    struct {
        const char *pName;
        size_t PointTo;          // 0: the password record itself
        std::string Err;
    } const Cases[] = {
        {"Named", 0, FatalText("database is password protected")},
        {"AnotherRecord", FirstRecAt + Password.size(),
         FatalText("lookup entry 1 names record 0 of type 1 at offset 39, where record 0 of type 6 "
                   "stands")},
        {"PastTheEnd", 0x10000,
         FatalText("lookup entry 1 names record 0 of type 1 at offset 65536, past the end of the "
                   "file")},
    };
    for (const auto &c : Cases) {
        SCOPED_TRACE(c.pName);
        Bytes Db = BuildGdb({Password, TwoNoteFields()[0]});
        if (c.PointTo)
            PointEntry(&Db, PasswordRec, 0, c.PointTo);
        ScratchDir Dir;
        WriteFile(Dir / "db.gdb", Db);
        RunResult r = RunLxportProcess(Dir, {"db.gdb"});
        EXPECT_EQ(r.Status, 255);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, c.Err);
    }
}

// ---------------------------------------------------------------------
// The entry limit: the file opened again needs entries for the header,
// the field definition, data records 0 to 8185 and the table itself;
// two more records fit, a third is refused, naming its line.
TEST(ImportLimits, TheEntryLimitNamesTheCsvLine)
{
    const Bytes Src = BuildGdb({TwoNoteFields()[0], MakeDataRec(8185, NewData(3))});
    ScratchDir Dir;
    WriteFile(Dir / "src.gdb", Src);
    WriteFile(Dir / "in.csv", "Name\na\n\"b\nb\"\nc\n");
    RunResult r = RunLxportProcess(Dir, {"--csv", "src.gdb", "in.csv", "out.gdb"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: in.csv:5: new database too large for lookup table\n");
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"in.csv", "src.gdb"}));
}

} // namespace
