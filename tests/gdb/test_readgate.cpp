// End-to-end: the reader's gate holds a few 64 KB blocks of the file and
// reads on rather than seeks; records fetched in any file order, across
// and beyond its blocks, come out as they do in file order.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lxtest.h"

namespace {

const Bytes NameFld = MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"});
const Bytes NoteFld = MakeFieldDef(1, {FtNote, 2, 0, 0, "Note"});

Bytes OneRec(const std::string &Name)
{
    DataImage Data = NewData(4);
    PutText(&Data, 0, Name);
    PutWord(&Data, 2, 0xFFFF);
    return MakeDataRec(0, Data);
}

// Record Nbr's text, of Len bytes, tells which record and where it ends.
std::string TextOf(char Mark, int Nbr, size_t Len)
{
    std::string Text = std::string(1, Mark) + std::to_string(Nbr) + ":";
    while (Text.size() < Len)
        Text.push_back(static_cast<char>('a' + Text.size() % 26));
    Text.back() = '$';
    return Text;
}

struct Entry {
    Bytes Data;
    Bytes Note;
};

// Records of sizes from a few bytes to the most a record can hold, each
// with a note; some of both fill a block on their own.
std::vector<Entry> MakeEntries()
{
    const size_t Sizes[] = {10, 65000, 300, 40000, 65000, 5, 70, 20000, 65000, 65000, 900, 33000};
    std::vector<Entry> Entries;
    const size_t SizeCnt = sizeof Sizes / sizeof Sizes[0];
    for (size_t i = 0; i < SizeCnt; i++) {
        DataImage Data = NewData(4);
        int Nbr = int(i);
        PutText(&Data, 0, TextOf('D', Nbr, Sizes[i]));
        PutWord(&Data, 2, static_cast<uint16_t>(i));
        size_t NoteLen = Sizes[(i + 5) % SizeCnt] + 20;
        Entries.push_back({MakeDataRec(static_cast<int16_t>(i), Data),
                           MakeNoteRec(static_cast<int16_t>(i), TextOf('N', Nbr, NoteLen))});
    }
    return Entries;
}

// The field definitions, then the records and notes in the order given:
// entry Order[k], its note before it where NoteFirst holds.
Bytes BuildInOrder(const std::vector<Entry> &Entries, const std::vector<int> &Order,
                   bool NoteFirst)
{
    std::vector<Bytes> Recs = {NameFld, NoteFld};
    for (int i : Order) {
        if (NoteFirst)
            Recs.push_back(Entries[size_t(i)].Note);
        Recs.push_back(Entries[size_t(i)].Data);
        if (!NoteFirst)
            Recs.push_back(Entries[size_t(i)].Note);
    }
    return BuildGdb(Recs);
}

// Every record and note stored away from the others: the notes all first
// in reverse order, the records after them.
Bytes BuildApart(const std::vector<Entry> &Entries)
{
    std::vector<Bytes> Recs = {NameFld, NoteFld};
    for (size_t i = Entries.size(); i-- > 0;)
        Recs.push_back(Entries[i].Note);
    for (const Entry &e : Entries)
        Recs.push_back(e.Data);
    return BuildGdb(Recs);
}

struct Layout {
    const char *pName;
    Bytes File;
};

std::vector<Layout> MakeLayouts()
{
    std::vector<Entry> Entries = MakeEntries();
    std::vector<int> Forward(Entries.size());
    for (size_t i = 0; i < Forward.size(); i++)
        Forward[i] = int(i);
    std::vector<int> Backward(Forward.rbegin(), Forward.rend());
    std::vector<int> Jumps = {7, 2, 11, 0, 5, 9, 1, 10, 3, 8, 4, 6};
    return {{"NotesAfterInFileOrder", BuildInOrder(Entries, Forward, false)},
            {"NotesBeforeBackward", BuildInOrder(Entries, Backward, true)},
            {"NotesAfterBackward", BuildInOrder(Entries, Backward, false)},
            {"NotesBeforeJumping", BuildInOrder(Entries, Jumps, true)},
            {"NotesApart", BuildApart(Entries)},
            // The reader scans the file for its table, block by block.
            {"NoLookupTable", WithoutLookup(BuildInOrder(Entries, Jumps, true))}};
}

TEST(ReadGate, EveryFileOrderExportsAsFileOrderDoes)
{
    std::vector<Layout> Layouts = MakeLayouts();
    ScratchDir Dir;
    // In file order, with each note before its record, the reader never
    // goes back; what it exports there is what every other order must give.
    std::vector<Entry> Entries = MakeEntries();
    std::vector<int> Forward(Entries.size());
    for (size_t i = 0; i < Forward.size(); i++)
        Forward[i] = int(i);
    WriteFile(Dir.Path + "/ref.gdb", BuildInOrder(Entries, Forward, true));
    for (const std::vector<std::string> &Args :
         {std::vector<std::string>{"ref.gdb/n"}, std::vector<std::string>{"--csv", "ref.gdb"}}) {
        RunResult Ref = RunLxportProcess(Dir, Args);
        ASSERT_EQ(Ref.Status, 0) << Ref.Err;
        // Each record's text and each note's, whole and in number order.
        size_t At = 0;
        for (size_t i = 0; i < Entries.size(); i++) {
            std::string Mark = "D" + std::to_string(i) + ":";
            At = Ref.Out.find(Mark, At);
            ASSERT_NE(At, std::string::npos) << Mark;
            ASSERT_NE(Ref.Out.find("N" + std::to_string(i) + ":", At), std::string::npos);
        }
        EXPECT_EQ(size_t(std::count(Ref.Out.begin(), Ref.Out.end(), '$')), 2 * Entries.size());
        for (const Layout &l : Layouts) {
            SCOPED_TRACE(std::string(l.pName) + " " + Args.back());
            std::vector<std::string> LayoutArgs = Args;
            LayoutArgs.back() = Args.back() == "ref.gdb/n" ? "layout.gdb/n" : "layout.gdb";
            WriteFile(Dir.Path + "/layout.gdb", l.File);
            RunResult r = RunLxportProcess(Dir, LayoutArgs);
            EXPECT_EQ(r.Status, 0);
            EXPECT_EQ(r.Err, "");
            EXPECT_TRUE(r.Out == Ref.Out) << "output differs from file order's";
        }
    }
}

// A database read from a pipe still fails at the reader's first seek,
// though the gate holds the bytes it would seek to.
TEST(ReadGate, APipeIsRefusedAtTheFirstSeek)
{
    struct Case {
        const char *pName;
        Bytes File;
        std::string Err;
    } Cases[] = {
        {"NoLookupTable", WithoutLookup(BuildGdb({NameFld, OneRec("A")})),
         "lxport: db.gdb: error seeking past signature\n"},
        {"LookupTable", BuildGdb({NameFld, OneRec("A")}), "lxport: db.gdb: Seek to lookup failed\n"},
    };
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.pName);
        ScratchDir Dir;
        ASSERT_EQ(mkfifo((Dir / "db.gdb").c_str(), 0644), 0);
        RunExtras Extras;
        Extras.During = [&](int) {
            int Fd = open((Dir / "db.gdb").c_str(), O_WRONLY);
            ASSERT_GE(Fd, 0);
            // The reader may stop reading before the end: no SIGPIPE here.
            signal(SIGPIPE, SIG_IGN);
            (void)!write(Fd, c.File.data(), c.File.size());
            close(Fd);
        };
        RunResult r = RunProgram({LXPORT_BIN, "-x", "db.gdb"}, Dir.Path, "", Extras);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, c.Err);
    }
}

}  // namespace
