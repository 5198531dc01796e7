// gdbgen.cpp -- writes the databases and texts that the benchmarks run on:
//
//   gdbgen COUNT NAME [LONGEST]
//
// writes, in the current folder, for COUNT data records:
//   NAME.gdb        a database with every field type, its lookup table last;
//                   every other record has a note, and every 46th record and
//                   its note are as long as a record can be (65 535 bytes),
//                   the others of everyday length
//   NAME-scan.gdb   the same records without a lookup table
//   NAME-after.gdb  the same records, each note just after its record
//   NAME-first.gdb  the same records, all the notes first, then the data
//                   records (as a file whose notes were edited later holds
//                   them)
//   NAME-apart.gdb  the same records, the data records first, then the
//                   notes in reverse order: each note far from its record
//   NAME-base.gdb   the same field definitions, categories and notes, but no
//                   data records: what NAME.cdf is imported into
//   NAME-pw.gdb, NAME-pw-scan.gdb, NAME-pw-base.gdb
//                   those three with the password "bench"
//   NAME.cdf        what "lxport NAME.gdb/x" writes
//   NAME-notes.cdf  what "lxport NAME.gdb/n" writes, memosplit's input
// 5 440 records fill the format nearly to its limits: 8 182 of the 8 191
// lookup entries, and a file just under 16 MB.  With LONGEST, the longest
// notes are cut to that many bytes (a workbook's cell holds 32 767
// characters).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gdbbuild.h"

namespace {

// Fixed area: 0 name, 2 phone, 4 number, 6 currency, 8 category,
// 22 multiline, 24 combo and 26 user slots; 10 bytebool, 11 wordbool,
// 13 time, 15 date, 18 radio, 20 note.  Texts from 29 on.
const size_t FixedSize = 29;
const size_t TextSlots[] = {0, 2, 4, 6, 8, 22, 24, 26};
const size_t TextSlotCnt = sizeof TextSlots / sizeof TextSlots[0];
const size_t CategorySlot = 4;       // index in TextSlots
const uint16_t PaidMask = 0x0100;
const uint16_t NoNote = 0xFFFF;
const int MaximalEvery = 46;
const size_t MaxRecordSize = 65535;
const size_t MaxFileSize = size_t(1) << 24;
// The password of the -pw files, and what they add: the password record
// and its lookup entry.
const char BenchPassword[] = "bench";
const size_t PasswordCost = RecHdrSize + 17 + LookupEntrySize;

const std::vector<Bytes> FieldDefs = {
    MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
    MakeFieldDef(1, {FtPhone, 2, FlagRelative, 0, "Phone"}),
    MakeFieldDef(2, {FtNumber, 4, FlagRelative, 0, "Qty"}),
    MakeFieldDef(3, {FtCurrency, 6, FlagRelative, 0, "Price"}),
    MakeFieldDef(4, {FtCategory, 8, FlagRelative, 5, "Category"}),
    MakeFieldDef(5, {FtByteBool, 10, 0, 0x01, "Member"}),
    MakeFieldDef(6, {FtWordBool, 11, 0, int16_t(PaidMask), "Paid"}),
    MakeFieldDef(7, {FtTime, 13, 0, 0, "Call at"}),
    MakeFieldDef(8, {FtDate, 15, 0, 0, "Since"}),
    MakeFieldDef(9, {FtGroup, 0, FlagNoData, 0, "Size"}),
    MakeFieldDef(10, {FtRadio, 18, 0, 1, "Small"}),
    MakeFieldDef(11, {FtRadio, 18, 0, 2, "Medium"}),
    MakeFieldDef(12, {FtRadio, 18, 0, 3, "Large"}),
    MakeFieldDef(13, {FtNote, 20, 0, 0, "Note"}),
    MakeFieldDef(14, {FtMultiline, 22, FlagRelative, 0, "Remarks"}),
    MakeFieldDef(15, {FtCombo, 24, FlagRelative, 0, "Source"}),
    MakeFieldDef(16, {FtUser, 26, FlagRelative, 0, "Custom"}),
    MakeFieldDef(17, {FtStatic, 0, FlagNoData, 0, "Sizes are in inches"}),
    MakeFieldDef(18, {FtList, 0, FlagNoData, 0, "Choices"}),
};

const char *const Categories[] = {"Business", "Personal", "Family", "Suppliers", "Holiday"};
const char *const FirstNames[] = {"John", "Mary", "Peter", "Anna", "Klaus", "Ingrid",
                                  "Pierre", "Sofia", "Ahmed", "Yuki", "Carlos", "Eva"};
const char *const LastNames[] = {"Smith", "Jones", "Miller", "Schmidt", "Dubois", "Rossi",
                                 "Tanaka", "Garcia", "Novak", "Olsen", "Brown", "Weber"};
const char *const Words[] = {"call", "about", "the", "order", "bring", "catalogue", "meeting",
                             "on", "Monday", "invoice", "paid", "late", "send", "samples",
                             "price", "list", "for", "spring", "ask", "discount", "delivery",
                             "address", "changed", "new", "phone", "number", "office", "closed",
                             "until", "March", "lunch", "with", "team", "quote", "approved"};
const char *const Sources[] = {"Fair", "Mail", "Referral", "Phone book", "Web"};

// A small generator of its own, so that every host writes the same files.
uint32_t RandState = 12345;

uint32_t GetRandom(uint32_t Limit)
{
    RandState = RandState * 1103515245u + 12345u;
    return (RandState >> 8) % Limit;
}

template <size_t N>
const char *PickOne(const char *const (&List)[N])
{
    return List[GetRandom(N)];
}

// Words separated by blanks (now and then a comma) to exactly Len
// characters; never a double quote, which an imported text cannot hold.
std::string MakeProse(size_t Len)
{
    std::string Text;
    while (Text.size() < Len) {
        if (!Text.empty())
            Text += GetRandom(8) == 0 ? ", " : " ";
        Text += PickOne(Words);
    }
    Text.resize(Len);
    if (!Text.empty() && Text.back() == ' ')
        Text.back() = '.';
    return Text;
}

std::string MakePhone()
{
    unsigned Area = 200 + GetRandom(800);
    unsigned Exchange = GetRandom(1000);
    unsigned Line = GetRandom(10000);
    char Buf[32];
    snprintf(Buf, sizeof Buf, "(%03u) %03u-%04u", Area, Exchange, Line);
    return Buf;
}

// An everyday note: a few short lines ended by CR LF, the last one not
// always.  A longest note: paragraphs of up to 2 000 characters that fill
// a record to its 65 535 bytes.
std::string MakeNoteText(bool Maximal, size_t Longest)
{
    std::string Text;
    if (!Maximal) {
        int LineCnt = 1 + static_cast<int>(GetRandom(5));
        for (int i = 0; i < LineCnt; i++) {
            Text += MakeProse(10 + GetRandom(60));
            if (i + 1 < LineCnt || GetRandom(2))
                Text += "\r\n";
        }
        return Text;
    }
    const size_t Len = std::min(MaxRecordSize - RecHdrSize, Longest);
    while (Text.size() < Len) {
        Text += MakeProse(60 + GetRandom(1940));
        Text += "\r\n";
    }
    Text.resize(Len);
    return Text;
}

struct Record {
    std::string Texts[TextSlotCnt];   // name, phone, number, currency, category,
                                      // multiline, combo, user
    bool Member;
    bool Paid;
    uint16_t Time;
    uint8_t Year, Month, Day;
    uint16_t Radio;
    uint16_t NoteNum;
};

Record MakeValues(bool Maximal, uint16_t NoteNum)
{
    Record r;
    // One draw per statement: the order of a call's arguments is open.
    r.Texts[0] = PickOne(LastNames);
    r.Texts[0] += GetRandom(3) ? ", " : " ";
    r.Texts[0] += PickOne(FirstNames);
    r.Texts[1] = GetRandom(6) ? MakePhone() : "";
    r.Texts[2] = std::to_string(GetRandom(500));
    r.Texts[3] = std::to_string(GetRandom(2000)) + ".";
    r.Texts[3] += std::to_string(10 + GetRandom(90));
    r.Texts[4] = GetRandom(4) ? PickOne(Categories) : "";
    r.Texts[5] = MakeProse(GetRandom(120));
    r.Texts[6] = PickOne(Sources);
    r.Texts[7] = GetRandom(2) ? MakeProse(5 + GetRandom(20)) : "";
    if (Maximal) {
        // Every text but the category shares what a 65 535-byte record
        // leaves, each with its zero byte.
        size_t Room = MaxRecordSize - RecHdrSize - FixedSize - (r.Texts[4].size() + 1);
        size_t Share = Room / (TextSlotCnt - 1);
        for (size_t i = 0; i < TextSlotCnt; i++) {
            if (i == CategorySlot)
                continue;
            size_t Len = i + 1 == TextSlotCnt ? Room : Share;
            r.Texts[i] = MakeProse(Len - 1);
            Room -= Len;
        }
    }
    r.Member = GetRandom(2);
    r.Paid = GetRandom(2);
    r.Time = GetRandom(5) ? static_cast<uint16_t>(GetRandom(1440)) : 0x8000;
    r.Year = static_cast<uint8_t>(GetRandom(100));
    r.Month = static_cast<uint8_t>(GetRandom(12));
    r.Day = static_cast<uint8_t>(GetRandom(28));
    if (GetRandom(6) == 0)
        r.Year = r.Month = r.Day = 0xFF;
    r.Radio = static_cast<uint16_t>(1 + GetRandom(3));
    r.NoteNum = NoteNum;
    return r;
}

Bytes EncodeRecord(int16_t Number, const Record &r)
{
    DataImage Data = NewData(FixedSize);
    for (size_t i = 0; i < TextSlotCnt; i++)
        PutText(&Data, TextSlots[i], r.Texts[i]);
    PutByte(&Data, 10, r.Member ? 0x01 : 0x00);
    PutWord(&Data, 11, r.Paid ? PaidMask : 0);
    PutWord(&Data, 13, r.Time);
    PutDate(&Data, 15, r.Year, r.Month, r.Day);
    PutWord(&Data, 18, r.Radio);
    PutWord(&Data, 20, r.NoteNum);
    return MakeDataRec(Number, Data);
}

std::string QuoteText(const std::string &Text)
{
    return "\"" + Text + "\"";
}

// The record's line as the export writes it, without its line end.
std::string FormatLine(const Record &r)
{
    char Buf[32];
    std::string Line;
    for (size_t i = 0; i < 5; i++)
        Line += QuoteText(r.Texts[i]) + ",";
    Line += r.Member ? "\"T\"," : "\"F\",";
    Line += r.Paid ? "\"T\"," : "\"F\",";
    if (r.Time >= 1440)
        Line += "\"\",";
    else {
        snprintf(Buf, sizeof Buf, "\"%02d:%02d\",", r.Time / 60, r.Time % 60);
        Line += Buf;
    }
    if (r.Year == 0xFF)
        Line += "\"\",";
    else {
        snprintf(Buf, sizeof Buf, "\"%02d/%02d/%02d\",", r.Month + 1, r.Day + 1, r.Year);
        Line += Buf;
    }
    Line += QuoteText(std::to_string(r.Radio)) + ",";
    Line += "\"\",<CRLF>," + QuoteText(r.Texts[6]) + ",<USER>";
    return Line;
}

// A note as the notes listing shows it: each of its lines behind "N ".
std::string FormatNote(const std::string &Text)
{
    std::string Out = "N ";
    for (char c : Text) {
        if (c == '\n')
            Out += "\nN ";
        else if (c != '\r')
            Out += c;
    }
    return Out + "\n";
}

size_t CountBytes(const std::vector<Bytes> &Records)
{
    size_t Cnt = 0;
    for (const Bytes &Rec : Records)
        Cnt += Rec.size();
    return Cnt;
}

}  // namespace

int main(int argc, char **argv)
{
    long Count = argc == 3 || argc == 4 ? strtol(argv[1], nullptr, 10) : 0;
    long Longest = argc == 4 ? strtol(argv[3], nullptr, 10) : long(MaxRecordSize);
    if (Count <= 0 || Longest <= 0) {
        fprintf(stderr, "usage: gdbgen COUNT NAME [LONGEST]\n");
        return 1;
    }
    const std::string Name = argv[2];
    std::vector<Bytes> Base = FieldDefs;
    std::string CatList;
    for (const char *pCat : Categories)
        CatList += CatList.empty() ? pCat : std::string(";") + pCat;
    Base.push_back(MakeCategoryRec(CatList));
    std::vector<Bytes> All = Base, After = Base, Datas, NoteRecs;
    std::string Cdf, Notes;
    uint16_t NoteCnt = 0;
    for (long i = 0; i < Count; i++) {
        bool Maximal = i % MaximalEvery == MaximalEvery - 1;
        bool HasNote = i % 2 == 1;
        Record r = MakeValues(Maximal, HasNote ? NoteCnt : NoNote);
        std::string Line = FormatLine(r);
        Cdf += Line + "\n";
        Notes += "D " + Line + "\n";
        // In NAME.gdb a note stands just before the record that it
        // belongs to.
        Bytes Data = EncodeRecord(static_cast<int16_t>(i), r);
        After.push_back(Data);
        if (HasNote) {
            std::string Text = MakeNoteText(Maximal, size_t(Longest));
            Bytes Note = MakeNoteRec(static_cast<int16_t>(NoteCnt++), Text);
            NoteRecs.push_back(Note);
            All.push_back(Note);
            After.push_back(Note);
            Notes += FormatNote(Text);
        }
        All.push_back(Data);
        Datas.push_back(Data);
    }
    std::vector<Bytes> Apart = Base;
    Apart.insert(Apart.end(), Datas.begin(), Datas.end());
    Apart.insert(Apart.end(), NoteRecs.rbegin(), NoteRecs.rend());
    Base.insert(Base.end(), NoteRecs.begin(), NoteRecs.end());
    std::vector<Bytes> First = Base;
    First.insert(First.end(), Datas.begin(), Datas.end());
    // The header, the records, and the table's own entry that a scan adds.
    size_t EntryCnt = 1 + All.size() + 1;
    size_t FileSize =
        FirstRecAt + CountBytes(All) + RecHdrSize + LookupEntrySize * (EntryCnt - 1) + TfSize;
    if (EntryCnt + 1 > size_t(MaxLookupEntries) || FileSize + PasswordCost >= MaxFileSize) {
        fprintf(stderr, "gdbgen: %ld records do not fit one database (%zu entries, %zu bytes)\n",
                Count, EntryCnt, FileSize);
        return 1;
    }
    GdbOptions NoLookup;
    NoLookup.WithLookup = false;
    WriteFile(Name + ".gdb", BuildGdb(All));
    WriteFile(Name + "-scan.gdb", BuildGdb(All, NoLookup));
    WriteFile(Name + "-after.gdb", BuildGdb(After));
    WriteFile(Name + "-first.gdb", BuildGdb(First));
    WriteFile(Name + "-apart.gdb", BuildGdb(Apart));
    WriteFile(Name + "-base.gdb", BuildGdb(Base));
    WriteFile(Name + "-pw.gdb", ProtectGdb(BuildGdb(All), BenchPassword));
    WriteFile(Name + "-pw-scan.gdb", ProtectGdb(BuildGdb(All, NoLookup), BenchPassword));
    WriteFile(Name + "-pw-base.gdb", ProtectGdb(BuildGdb(Base), BenchPassword));
    WriteFile(Name + ".cdf", Cdf);
    WriteFile(Name + "-notes.cdf", Notes);
    printf("%s: %ld data records, %u notes, %zu lookup entries, %zu bytes\n", Name.c_str(),
           Count, unsigned(NoteCnt), EntryCnt, FileSize);
    return 0;
}
