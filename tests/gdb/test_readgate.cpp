// The reader's gate holds a few 64 KB blocks of the file and reads on
// rather than seeks, and a note away from them is read beside them.
// End-to-end, records fetched in any file order, across and beyond its
// blocks, come out as they do in file order; in this process, the bytes
// the gate reads for an export stay within twice the file wherever the
// notes lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "adbbuild.h"
#include "book/book.h"
#include "cdf/cdf.h"
#include "csv/csv.h"
#include "gdb/gdb.h"
#include "ics/ics.h"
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

// Head, then each entry's record with its note before or after it.
std::vector<Bytes> Interleave(std::vector<Bytes> Head, const std::vector<Entry> &Entries,
                              bool NoteFirst)
{
    for (const Entry &e : Entries) {
        if (NoteFirst)
            Head.push_back(e.Note);
        Head.push_back(e.Data);
        if (!NoteFirst)
            Head.push_back(e.Note);
    }
    return Head;
}

// Head, then every note (in number order, or backward) before or after
// all the records.
std::vector<Bytes> Separate(std::vector<Bytes> Head, const std::vector<Entry> &Entries,
                            bool NotesFirst, bool Backward)
{
    std::vector<Bytes> Notes, Datas;
    for (const Entry &e : Entries) {
        Notes.push_back(e.Note);
        Datas.push_back(e.Data);
    }
    if (Backward)
        std::reverse(Notes.begin(), Notes.end());
    const std::vector<Bytes> &Front = NotesFirst ? Notes : Datas;
    const std::vector<Bytes> &Back = NotesFirst ? Datas : Notes;
    Head.insert(Head.end(), Front.begin(), Front.end());
    Head.insert(Head.end(), Back.begin(), Back.end());
    return Head;
}

// The field definitions, then the records and notes in the order given:
// entry Order[k], its note before it where NoteFirst holds.
Bytes BuildInOrder(const std::vector<Entry> &Entries, const std::vector<int> &Order,
                   bool NoteFirst)
{
    std::vector<Entry> Ordered;
    for (int i : Order)
        Ordered.push_back(Entries[size_t(i)]);
    return BuildGdb(Interleave({NameFld, NoteFld}, Ordered, NoteFirst));
}

// Every record and note stored away from the others: the notes all first
// in reverse order, the records after them.
Bytes BuildApart(const std::vector<Entry> &Entries)
{
    return BuildGdb(Separate({NameFld, NoteFld}, Entries, true, true));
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

// Many records of everyday sizes, each with a note of a few bytes to a
// few thousand, and every 25th record and its note as long as a record
// can be.
std::vector<Entry> MakeManyEntries()
{
    std::vector<Entry> Entries;
    uint32_t Rand = 7;
    for (int i = 0; i < 300; i++) {
        Rand = Rand * 1103515245u + 12345u;
        bool Longest = i % 25 == 24;
        DataImage Data = NewData(4);
        PutText(&Data, 0, TextOf('D', i, Longest ? 65000 : 10 + (Rand >> 8) % 400));
        PutWord(&Data, 2, static_cast<uint16_t>(i));
        size_t NoteLen = Longest ? 65000 : 5 + (Rand >> 16) % 3000;
        Entries.push_back({MakeDataRec(static_cast<int16_t>(i), Data),
                           MakeNoteRec(static_cast<int16_t>(i), TextOf('N', i, NoteLen))});
    }
    return Entries;
}

// The same records with their notes in every place: the palmtop's own
// layouts (just before or after the record), all first (as a book that
// the calendar import wrote has them), far after all the records, and
// either of the last backward.
std::vector<std::pair<std::string, std::vector<Bytes>>> PlaceNotes(
    const std::vector<Bytes> &Head, const std::vector<Entry> &Entries)
{
    return {{"Before", Interleave(Head, Entries, true)},
            {"After", Interleave(Head, Entries, false)},
            {"First", Separate(Head, Entries, true, false)},
            {"FirstBackward", Separate(Head, Entries, true, true)},
            {"Last", Separate(Head, Entries, false, false)},
            {"LastBackward", Separate(Head, Entries, false, true)}};
}

// Appointments, each with a note of a few bytes to a few thousand.
std::vector<Entry> MakeBookEntries()
{
    std::vector<Entry> Entries;
    for (int i = 0; i < 300; i++) {
        ApptImage Appt = Appointment("Item " + std::to_string(i), AdbDay(1993, 7, 1 + i % 28),
                                     540, 600, 5);
        Appt.Note = static_cast<uint16_t>(i);
        size_t NoteLen = 5 + size_t(i) * 7919 % 3000;
        Entries.push_back({MakeApptRec(static_cast<int16_t>(i), Appt),
                           MakeNoteRec(static_cast<int16_t>(i), TextOf('N', i, NoteLen))});
    }
    return Entries;
}

enum ExportKind { NotesListing, CsvRows, IcsItems };
const char *const KindNames[] = {"-n", "--csv", "--ics"};

struct ExportRun {
    std::string Out;
    uint64_t ReadCnt;
};

// The database or book of Records, protected by Word: every record of
// type 2 and above scrambled, the book's own field and settings too.
Bytes BuildProtected(bool Book, const std::vector<Bytes> &Records, const std::string &Word)
{
    if (!Book)
        return BuildGdb(ProtectRecords(Records, Word));
    std::vector<Bytes> All = {MakeFieldDef(0, {FtString, 27, 0, 0, "Desc&ription"}),
                              MakeApptInfoRec(AdbDay(1993, 7, 2))};
    All.insert(All.end(), Records.begin(), Records.end());
    GdbOptions Opts;
    Opts.FileType = AdbFileTypeByte;
    return BuildGdb(ProtectRecords(All, Word), Opts);
}

// Exports the file as lxport does, in this process, and counts the bytes
// its read gate took from the file.
ExportRun RunExport(const ScratchDir &Dir, const Bytes &File, ExportKind Kind,
                    const std::string &Word = "")
{
    WriteFile(Dir / "db.gdb", File);
    std::unique_ptr<Gdb, void (*)(Gdb *)> pDb(OpenGdb((Dir / "db.gdb").c_str()), CloseGdb);
    if (!Word.empty())
        UnlockGdb(pDb.get(), Word);
    std::unique_ptr<FILE, int (*)(FILE *)> pOut(fopen((Dir / "out").c_str(), "wb"), fclose);
    EXPECT_TRUE(pOut);
    MsgReport Report;
    if (IsAppointmentBook(pDb.get()) && Kind == IcsItems) {
        ExportIcs(pDb.get(), pOut.get(), &Report);
    } else if (IsAppointmentBook(pDb.get())) {
        ExportAdbCsv(pDb.get(), CsvFormat(), pOut.get(), &Report);
    } else {
        GetFields(pDb.get());
        if (Kind == CsvRows)
            OutputCsv(pDb.get(), CsvFormat(), pOut.get());
        else
            OutputData(pDb.get(), true, false, pOut.get());
    }
    pOut.reset();
    return {ReadFile(Dir / "out"), pDb->ReadCnt};
}

// Wherever the notes lie, each export that reads them reads no more
// than twice the file, and writes what it writes from the palmtop's own
// layout, with a password too, whose records the gate unscrambles on
// every way it reads them.  A file without a lookup table is read once
// more, by the scan that builds one.
TEST(ReadGate, NotesAnywhereReadAtMostTwiceTheFile)
{
    const std::vector<Bytes> DbHead = {NameFld, NoteFld};
    const std::vector<Bytes> BookHead = {};
    struct Set {
        const char *pName;
        std::vector<Bytes> Head;
        std::vector<Entry> Entries;
        bool Book;
        std::vector<ExportKind> Kinds;
    } Sets[] = {
        {"Long", DbHead, MakeEntries(), false, {NotesListing, CsvRows}},
        {"Many", DbHead, MakeManyEntries(), false, {NotesListing, CsvRows}},
        {"Book", BookHead, MakeBookEntries(), true, {IcsItems, CsvRows}},
    };
    ScratchDir Dir;
    for (const Set &Set : Sets) {
        for (ExportKind Kind : Set.Kinds) {
            std::string Want;
            for (const auto &Layout : PlaceNotes(Set.Head, Set.Entries)) {
                for (int Variant = 0; Variant < 3; Variant++) {
                    bool WithLookup = Variant != 1;
                    std::string Word = Variant == 2 ? "Secret" : "";
                    SCOPED_TRACE(std::string(Set.pName) + " " + Layout.first + " "
                                 + KindNames[Kind] + (WithLookup ? "" : " without table")
                                 + (Word.empty() ? "" : " with a password"));
                    Bytes File = Set.Book ? BuildAdb(Layout.second) : BuildGdb(Layout.second);
                    if (!Word.empty())
                        File = BuildProtected(Set.Book, Layout.second, Word);
                    if (!WithLookup)
                        File = WithoutLookup(File);
                    ExportRun Run = RunExport(Dir, File, Kind, Word);
                    if (Want.empty())
                        Want = Run.Out;
                    EXPECT_TRUE(Run.Out == Want) << "output differs from notes before";
                    uint64_t Most = (WithLookup ? 2 : 3) * uint64_t(File.size());
                    EXPECT_LE(Run.ReadCnt, Most) << "of " << File.size() << " bytes";
                }
            }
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
