// End-to-end: small files whose rows or items repeat one long note,
// exported under a limit of 64 MB of address space.  Each row and item
// is written as it is made and the shared note fetched for each use, so
// the run needs the memory of one record and one note, however long the
// output, and the output holds every repetition.
#include <gtest/gtest.h>

#include "adbbuild.h"
#include "lxtest.h"

namespace {

const size_t Limit = size_t(64) << 20;
const size_t NoteLength = 60000;
const int RepeatCnt = 1100;        // notes of 66 MB in all: more than the limit

class Amplified : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string Why;
        if (!CanLimitAddressSpace(&Why))
            GTEST_SKIP() << Why;
    }

    // lxport Args in Dir under the limit, its output in Dir/out.
    std::string RunLimited(const ScratchDir &Dir, const std::vector<std::string> &Args)
    {
        std::vector<std::string> Argv = {LXPORT_BIN};
        Argv.insert(Argv.end(), Args.begin(), Args.end());
        RunExtras Extras;
        Extras.AddressSpace = Limit;
        RunResult r = RunProgram(Argv, Dir.Path, Dir / "out", Extras);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        return ReadFile(Dir / "out");
    }
};

// One data record whose note fields all name one long note: a row of
// 66 MB of letters, and one of 52 MB where every byte is a quote that the
// CSV form doubles.
struct SharedNoteRow {
    const char *pName;
    int FieldCnt;
    size_t NoteLength;
    char Fill;
};

const SharedNoteRow SharedNoteRows[] = {
    {"Letters", RepeatCnt, NoteLength, 'x'},
    {"Quotes", 400, 65000, '"'},
};

// The database of one such record.
Bytes SharedNoteDb(const SharedNoteRow &Row)
{
    std::vector<Bytes> Records;
    for (int i = 0; i < Row.FieldCnt; i++)
        Records.push_back(MakeFieldDef(int16_t(i), {FtNote, 0, 0, 0, "Note"}));
    Records.push_back(MakeNoteRec(0, std::string(Row.NoteLength, Row.Fill)));
    DataImage Data = NewData(2);
    PutWord(&Data, 0, 0);
    Records.push_back(MakeDataRec(0, Data));
    return BuildGdb(Records);
}

TEST_F(Amplified, DatabaseRowOfOneNoteInEveryField)
{
    for (const SharedNoteRow &Row : SharedNoteRows) {
        SCOPED_TRACE(Row.pName);
        ScratchDir Dir;
        WriteFile(Dir / "notes.gdb", SharedNoteDb(Row));
        size_t Doubled = Row.Fill == '"' ? 2 : 1;
        std::string Cell = "\"" + std::string(Row.NoteLength * Doubled, Row.Fill) + "\"";
        std::string Want;
        for (int i = 0; i < Row.FieldCnt; i++)
            Want += i == 0 ? "\"Note\"" : ",\"Note\"";
        Want += "\n";
        for (int i = 0; i < Row.FieldCnt; i++)
            Want += (i == 0 ? "" : ",") + Cell;
        Want += "\n";
        std::string Out = RunLimited(Dir, {"--csv", "notes.gdb"});
        EXPECT_EQ(Out.size(), Want.size());
        EXPECT_TRUE(Out == Want);
    }
}

// The record of letters as vCards: the first note field gives NOTE, each
// other one an X-HP100LX-FIELD of the whole note, 66 MB in all.
TEST_F(Amplified, DatabaseRowAsAContactOfOneNoteInEveryField)
{
    ScratchDir Dir;
    WriteFile(Dir / "notes.gdb", SharedNoteDb(SharedNoteRows[0]));
    RunExtras Extras;
    Extras.AddressSpace = Limit;
    RunResult r = RunProgram({LXPORT_BIN, "--vcf", "notes.gdb"}, Dir.Path, Dir / "out", Extras);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err.rfind("lxport: notes.gdb: warning: fields that no standard property holds", 0),
              0u);
    std::string Out = ReadFile(Dir / "out");
    size_t Copies = 0, Xs = 0;
    for (size_t At = 0; (At = Out.find("\r\nX-HP100LX-FIELD;NAME=\"Note\":", At)) != std::string::npos;
         At++)
        Copies++;
    for (size_t i = Out.find("\r\nNOTE:"); i < Out.size(); i++)
        Xs += Out[i] == 'x';
    EXPECT_EQ(Copies, size_t(RepeatCnt - 1));
    EXPECT_EQ(Xs, NoteLength * RepeatCnt);
}

// 1 100 appointments that all name one note of 60 000 bytes.
Bytes SharedNoteBook(int ItemCnt)
{
    std::vector<Bytes> Records = {MakeNoteRec(0, std::string(NoteLength, 'x'))};
    for (int i = 0; i < ItemCnt; i++) {
        ApptImage Appt = Appointment("Nine", AdbDay(1993, 7, 5), 540, 600, 5);
        Appt.Note = 0;
        Records.push_back(MakeApptRec(int16_t(i), Appt));
    }
    return BuildAdb(Records);
}

// The book's output is that of one item repeated: each item's part of it
// is the one item's, but for its number in the UID.
TEST_F(Amplified, BookItemsSharingOneNote)
{
    ScratchDir One;
    WriteFile(One / "BOOK.ADB", SharedNoteBook(1));
    RunResult Ics = RunLxportProcess(One, {"--ics", "BOOK.ADB"});
    RunResult Csv = RunLxportProcess(One, {"--csv", "BOOK.ADB"});
    ASSERT_EQ(Ics.Status, 0);
    ASSERT_EQ(Csv.Status, 0);
    size_t ItemAt = Ics.Out.find("BEGIN:VEVENT");
    size_t TailAt = Ics.Out.rfind("END:VCALENDAR");
    std::string Item = Ics.Out.substr(ItemAt, TailAt - ItemAt);
    std::string WantIcs = Ics.Out.substr(0, ItemAt);
    for (int i = 0; i < RepeatCnt; i++) {
        std::string Numbered = Item;
        size_t UidAt = Numbered.find("UID:hp100lx-0\r\n");
        ASSERT_NE(UidAt, std::string::npos);
        Numbered.replace(UidAt, 13, "UID:hp100lx-" + std::to_string(i));
        WantIcs += Numbered;
    }
    WantIcs += Ics.Out.substr(TailAt);
    size_t RowAt = Csv.Out.find('\n') + 1;
    std::string WantCsv = Csv.Out.substr(0, RowAt);
    for (int i = 0; i < RepeatCnt; i++)
        WantCsv += Csv.Out.substr(RowAt);

    ScratchDir Dir;
    WriteFile(Dir / "BOOK.ADB", SharedNoteBook(RepeatCnt));
    std::string Out = RunLimited(Dir, {"--ics", "BOOK.ADB"});
    EXPECT_EQ(Out.size(), WantIcs.size());
    EXPECT_TRUE(Out == WantIcs);
    Out = RunLimited(Dir, {"--csv", "BOOK.ADB"});
    EXPECT_EQ(Out.size(), WantCsv.size());
    EXPECT_TRUE(Out == WantCsv);
}

}  // namespace
