// bookwrite.cpp -- the new appointment book: the book's own records but
// its data records and tables, every item as a data record with its note,
// the day chains and the multi-occurrence chain, the info structure, the
// single-occurrence table and the viewpoint table, as the application
// keeps them.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "book/book.h"
#include "ics/bookitem.h"
#include "values/cells.h"
#include "gdb/fatal.h"
#include "import/import.h"
#include "values/sheetvalue.h"

static const uint8_t NewRecStatus = 2;
static const uint8_t GarbageStatus = 1;    // a record the engine left behind
static const size_t MaxItemSize = 0xFFFF - RecHdrSize;
static const AdbDate TableEnd = {1990, 1, 1};
// The largest calendar read: far more than a book's 8191 items take.
static const size_t MaxCalendarSize = size_t(64) << 20;

// Bytes of a to-do the calendar does not carry, for one with none from
// the book: no check-off date, then a zero.
static const uint8_t ToDoRest[4] = {NoDateByte, NoDateByte, NoDateByte, 0x00};

static void PutAdbDate(uint8_t *p, const AdbDate &Date)
{
    p[0] = static_cast<uint8_t>(Date.Year - 1900);
    p[1] = static_cast<uint8_t>(Date.Month - 1);
    p[2] = static_cast<uint8_t>(Date.Day - 1);
}

// A data record of the book as the new book holds it.
struct BookRec {
    std::vector<uint8_t> Rec;    // header included
    AdbItem Item;                // decoded, for the chains
};

static std::vector<uint8_t> EncodeRepeat(const AdbRepeat &Rpt)
{
    std::vector<uint8_t> Block(RptHeadSize);
    Block[RptFreqOff] = Rpt.Freq;
    Block[RptDaysOff] = Rpt.Days;
    Block[RptWeeksOff] = Rpt.Weeks;
    PutLeWord(Block.data() + RptMonthsOff, Rpt.Months);
    PutAdbDate(Block.data() + RptStartOff, Rpt.RangeStart);
    PutAdbDate(Block.data() + RptEndOff, Rpt.RangeEnd);
    Block[RptExceptCntOff] = static_cast<uint8_t>(Rpt.Exceptions.size());
    for (const AdbException &Except : Rpt.Exceptions) {
        uint8_t Entry[RptExceptSize];
        PutAdbDate(Entry, Except.Date);
        Entry[3] = Except.Flag;
        Block.insert(Block.end(), Entry, Entry + RptExceptSize);
    }
    return Block;
}

// The item's repeat block as the record holds it; none when it does not
// repeat.
static std::vector<uint8_t> GetRepeatBlock(const BookItem &Book)
{
    if (Book.HasRawRepeat)
        return Book.RawRepeat;
    if (Book.Item.Repeats)
        return EncodeRepeat(Book.Item.Repeat);
    return {};
}

// A stub's block: its spawner's up to the count of deleted occurrences,
// a count of 0, and the links to the stubs before and after it and to
// its spawner.
static std::vector<uint8_t> MakeStubBlock(const BookItem &Spawner, const BookItem &Stub)
{
    std::vector<uint8_t> Block = GetRepeatBlock(Spawner);
    Block.resize(RptHeadSize + StubLinksSize);
    Block[RptExceptCntOff] = 0;
    PutLeWord(Block.data() + RptHeadSize, Stub.PrevStub);
    PutLeWord(Block.data() + RptHeadSize + 2, Stub.NextStub);
    PutLeWord(Block.data() + RptHeadSize + 4, Stub.SpawnerNbr);
    return Block;
}

// Gives each stub its links and its spawner's repeat, and each spawner
// its last stub, once every item has its record number (Numbers[i] the
// number of item i).
static void LinkStubs(std::vector<BookItem> *pItems, const std::vector<int32_t> &Numbers)
{
    std::vector<int> Last(pItems->size(), -1);
    for (size_t i = 0; i < pItems->size(); i++) {
        BookItem &Stub = (*pItems)[i];
        if (Stub.SpawnerIdx < 0)
            continue;
        BookItem &Spawner = (*pItems)[size_t(Stub.SpawnerIdx)];
        int Prev = Last[size_t(Stub.SpawnerIdx)];
        Stub.SpawnerNbr = static_cast<uint16_t>(Numbers[size_t(Stub.SpawnerIdx)]);
        if (Prev >= 0) {
            Stub.PrevStub = static_cast<uint16_t>(Numbers[size_t(Prev)]);
            (*pItems)[size_t(Prev)].NextStub = static_cast<uint16_t>(Numbers[i]);
        }
        Spawner.FirstStub = static_cast<uint16_t>(Numbers[i]);
        Last[size_t(Stub.SpawnerIdx)] = int(i);
    }
    for (BookItem &Stub : *pItems)
        if (Stub.SpawnerIdx >= 0) {
            const BookItem &Spawner = (*pItems)[size_t(Stub.SpawnerIdx)];
            Stub.Item.RepeatType = Spawner.Item.RepeatType;
            Stub.Item.Repeats = true;
            Stub.HasRawRepeat = true;
            Stub.RawRepeat = MakeStubBlock(Spawner, Stub);
        }
}

// Bytes 18 to 25 of a to-do.  pBase, the same item's record in the book
// when there is one, gives what the calendar does not carry: the
// leftovers behind an unchecked to-do's empty check-off date, and the
// unused last byte.
static void PutToDoPart(const BookItem &Book, const uint8_t *pBase, uint8_t *p)
{
    const AdbItem &Item = Book.Item;
    for (size_t i = 0; i < 2; i++)
        p[ItemPriorityOff + i] = i < Item.Priority.size() ? uint8_t(Item.Priority[i]) : 0;
    PutLeWord(p + ItemDueOff, Item.DueN);
    memcpy(p + ItemCheckOffOff, pBase ? pBase + ItemCheckOffOff : ToDoRest, sizeof ToDoRest);
    if (Item.Repeats && !Item.IsStub)
        PutLeWord(p + ItemCheckOffOff, Book.FirstStub);
    else if (Item.CheckedOff && IsDate(Item.CheckedOn))
        PutAdbDate(p + ItemCheckOffOff, Item.CheckedOn);
    else
        p[ItemCheckOffOff] = NoDateByte;
}

static void PutAppointmentPart(const AdbItem &Item, const uint8_t *pBase, uint8_t *p)
{
    PutLeWord(p + ItemDayCntOff, Item.DayCnt);
    if (Item.Kind == KindEvent) {
        PutLeWord(p + ItemStartTimeOff, 0xFFFF);
        PutLeWord(p + ItemEndTimeOff, 0xFFFF);
        // An event has no alarm; what its lead-time word holds stays.
        PutLeWord(p + ItemLeadTimeOff, pBase ? GetLeWord(pBase + ItemLeadTimeOff) : 0);
        return;
    }
    PutLeWord(p + ItemStartTimeOff, static_cast<uint16_t>(Item.StartTime));
    PutLeWord(p + ItemEndTimeOff, static_cast<uint16_t>(Item.EndTime));
    PutLeWord(p + ItemLeadTimeOff, Item.LeadTime);
}

static uint8_t GetItemFlags(const AdbItem &Item)
{
    if (Item.Kind == KindToDo)
        return static_cast<uint8_t>(ItemToDo | (Item.CheckedOff ? ItemCheckedOff : 0)
                                    | (Item.CarryForward ? ItemCarryForward : 0)
                                    | (Item.IsStub ? ItemStub : 0));
    uint8_t Flags = Item.Kind == KindEvent ? ItemEvent : ItemAppointment;
    if (Item.Kind == KindAppointment && Item.Alarm)
        Flags |= ItemAlarm;
    return static_cast<uint8_t>(Flags | (Item.WeekView ? ItemWeekView : 0)
                                | (Item.MonthView ? ItemMonthView : 0));
}

// The data record of one item, without its chain links; NoteNbr is its
// note's number or 0xFFFF.  A record too long for its 16-bit length ends
// the run naming the item.
static std::vector<uint8_t> EncodeItem(const BookItem &Book, int16_t Number, uint16_t NoteNbr,
                                       const uint8_t *pBase)
{
    const AdbItem &Item = Book.Item;
    std::vector<uint8_t> Rec(RecHdrSize + ItemFixedSize, 0);
    auto AddText = [&](const std::string &Text) {
        size_t At = Rec.size() - RecHdrSize;
        Rec.insert(Rec.end(), Text.begin(), Text.end());
        Rec.push_back(0);
        return At;
    };
    AddText(Item.Description);
    size_t CategoryAt = AddText(Item.Category);
    size_t LocationAt = AddText(Item.Location);
    size_t RepeatAt = Rec.size() - RecHdrSize;
    std::vector<uint8_t> Block = GetRepeatBlock(Book);
    Rec.insert(Rec.end(), Block.begin(), Block.end());
    size_t ItemSize = Rec.size() - RecHdrSize;
    if (ItemSize > MaxItemSize)
        FatalAbout(AboutInput, "item %s: %zu bytes, too long for an appointment record",
                   GetShownText(Book.Uid).c_str(), ItemSize);
    Rec[RecTypeOff] = DataRec;
    Rec[RecStatusOff] = NewRecStatus;
    PutLeWord(Rec.data() + RecLengthOff, static_cast<uint16_t>(Rec.size()));
    PutLeWord(Rec.data() + RecNumberOff, static_cast<uint16_t>(Number));
    uint8_t *p = Rec.data() + RecHdrSize;
    PutLeWord(p + ItemLengthOff, static_cast<uint16_t>(ItemSize));
    PutLeWord(p + ItemCategoryOff, static_cast<uint16_t>(CategoryAt));
    PutLeWord(p + ItemLocationOff, static_cast<uint16_t>(LocationAt));
    PutLeWord(p + ItemRepeatOff, static_cast<uint16_t>(RepeatAt));
    PutLeWord(p + ItemNoteOff, NoteNbr);
    p[ItemFlagsOff] = GetItemFlags(Item);
    PutAdbDate(p + ItemStartDateOff, Item.Start);
    if (Item.Kind == KindToDo)
        PutToDoPart(Book, pBase, p);
    else
        PutAppointmentPart(Item, pBase, p);
    p[ItemRepeatTypeOff] = Item.RepeatType;
    return Rec;
}

static std::vector<uint8_t> MakeRec(int16_t Type, int16_t Number, const std::vector<uint8_t> &Body)
{
    std::vector<uint8_t> Rec(RecHdrSize + Body.size());
    Rec[RecTypeOff] = static_cast<uint8_t>(Type);
    Rec[RecStatusOff] = NewRecStatus;
    PutLeWord(Rec.data() + RecLengthOff, static_cast<uint16_t>(Rec.size()));
    PutLeWord(Rec.data() + RecNumberOff, static_cast<uint16_t>(Number));
    if (!Body.empty())
        memcpy(Rec.data() + RecHdrSize, Body.data(), Body.size());
    return Rec;
}

// Repeating items, to-dos that carry forward until checked off, and
// appointments and events of more than one day are multi-occurrence
// items, in one chain; every other item is filed in the chain of its day.
static bool IsMultiOccurrence(const AdbItem &Item)
{
    if (Item.Repeats && !Item.IsStub)
        return true;
    if (Item.Kind == KindToDo)
        return Item.CarryForward && !Item.CheckedOff;
    return Item.DayCnt > 0;
}

// A checked-off to-do is filed under the day it was checked off.
static AdbDate GetChainDay(const AdbItem &Item)
{
    if (Item.Kind == KindToDo && Item.CheckedOff && IsDate(Item.CheckedOn))
        return Item.CheckedOn;
    return Item.Start;
}

// The order of a day chain: events, appointments by start time, to-dos;
// items alike by record number.
static bool ComesFirstInDay(const AdbItem &A, const AdbItem &B)
{
    int32_t Days = DaysBetween(GetChainDay(A), GetChainDay(B));
    if (Days != 0)
        return Days < 0;
    auto Rank = [](const AdbItem &Item) {
        return Item.Kind == KindEvent ? 0 : Item.Kind == KindAppointment ? 1 : 2;
    };
    if (Rank(A) != Rank(B))
        return Rank(A) < Rank(B);
    if (A.Kind == KindAppointment && A.StartTime != B.StartTime)
        return A.StartTime < B.StartTime;
    return A.Number < B.Number;
}

static void Link(std::vector<BookRec> *pRecs, const std::vector<size_t> &Chain)
{
    for (size_t k = 0; k < Chain.size(); k++) {
        uint8_t *p = (*pRecs)[Chain[k]].Rec.data() + RecHdrSize;
        uint16_t Prev = k == 0 ? NoRecordWord : uint16_t((*pRecs)[Chain[k - 1]].Item.Number);
        uint16_t Next =
            k + 1 == Chain.size() ? NoRecordWord : uint16_t((*pRecs)[Chain[k + 1]].Item.Number);
        PutLeWord(p + ItemPrevOff, Prev);
        PutLeWord(p + ItemNextOff, Next);
    }
}

// The tables that the chains give: the head of the multi-occurrence
// chain and the first record of each day.
struct BookTables {
    uint16_t FirstRptRecNo = NoRecordWord;
    std::vector<uint8_t> SglTable;     // type 14 #1's bytes
    uint16_t SglDayCnt = 0;
    std::vector<uint8_t> ViewptTable;  // type 10 #0's bytes
};

// Links every data record, which come in number order, into its chain.
static BookTables LinkChains(std::vector<BookRec> *pRecs)
{
    BookTables Tables;
    std::vector<size_t> Multi, Single;
    for (size_t i = 0; i < pRecs->size(); i++) {
        const BookRec &Rec = (*pRecs)[i];
        uint8_t Nbr[2];
        PutLeWord(Nbr, static_cast<uint16_t>(Rec.Item.Number));
        Tables.ViewptTable.insert(Tables.ViewptTable.end(), Nbr, Nbr + 2);
        (IsMultiOccurrence(Rec.Item) ? Multi : Single).push_back(i);
    }
    Link(pRecs, Multi);
    if (!Multi.empty())
        Tables.FirstRptRecNo = static_cast<uint16_t>((*pRecs)[Multi[0]].Item.Number);
    std::stable_sort(Single.begin(), Single.end(), [&](size_t a, size_t b) {
        return ComesFirstInDay((*pRecs)[a].Item, (*pRecs)[b].Item);
    });
    for (size_t At = 0; At < Single.size();) {
        AdbDate Day = GetChainDay((*pRecs)[Single[At]].Item);
        size_t End = At;
        while (End < Single.size() && DaysBetween(GetChainDay((*pRecs)[Single[End]].Item), Day) == 0)
            End++;
        Link(pRecs, std::vector<size_t>(Single.begin() + long(At), Single.begin() + long(End)));
        uint8_t Entry[SglEntrySize];
        PutAdbDate(Entry, Day);
        PutLeWord(Entry + 3, static_cast<uint16_t>((*pRecs)[Single[At]].Item.Number));
        Tables.SglTable.insert(Tables.SglTable.end(), Entry, Entry + SglEntrySize);
        Tables.SglDayCnt++;
        At = End;
    }
    uint8_t EndEntry[SglEntrySize];
    PutAdbDate(EndEntry, TableEnd);
    PutLeWord(EndEntry + 3, NoRecordWord);
    Tables.SglTable.insert(Tables.SglTable.end(), EndEntry, EndEntry + SglEntrySize);
    return Tables;
}

// Type 14 #0, whole; a book without it, or with one cut short, is
// refused: its settings are what the new book keeps.
static std::vector<uint8_t> GetInfoRec(Gdb *pDb)
{
    std::vector<uint8_t> Rec;
    if (TypeEntryCnt(pDb, AdbInfoRec) == 0 || !GetRecord(pDb, &Rec, AdbInfoRec, 0)
        || Rec.size() < RecHdrSize + InfoSize)
        Fatal("the appointment book has no info structure (record type 14 #0) to keep");
    return Rec;
}

static BookDefaults GetBookDefaults(const std::vector<uint8_t> &InfoRec)
{
    const uint8_t *p = InfoRec.data() + RecHdrSize;
    uint16_t Settings = GetLeWord(p + InfoSettingsOff);
    BookDefaults Defaults;
    Defaults.ApptMonthView = (Settings & SetApptMonthView) != 0;
    Defaults.ApptWeekView = (Settings & SetApptWeekView) != 0;
    Defaults.EventMonthView = (Settings & SetEventMonthView) != 0;
    Defaults.EventWeekView = (Settings & SetEventWeekView) != 0;
    Defaults.CarryForward = (Settings & SetCarryForward) != 0;
    Defaults.WeekStartsSunday = (Settings & SetSundayFirst) != 0;
    Defaults.LeadTime = GetLeWord(p + InfoLeadTimeOff);
    Defaults.Today = DecodeAdbDate(p + InfoTodayOff);
    return Defaults;
}

// The book's own records by their number, null where none is.
static std::vector<const BookRec *> IndexOwnRecords(const std::vector<BookRec> &Own)
{
    std::vector<const BookRec *> ByNbr;
    for (const BookRec &Rec : Own) {
        size_t Nbr = static_cast<size_t>(Rec.Item.Number);
        if (Nbr >= ByNbr.size())
            AllocOrFatal("Out of memory", [&] { ByNbr.resize(Nbr + 1); });
        ByNbr[Nbr] = &Rec;
    }
    return ByNbr;
}

// The record of the book that the item's UID names, when lxport wrote
// the item from a book and the record is of the same kind, or null.
// OwnByNbr is IndexOwnRecords's.
static const BookRec *FindNamedRecord(const std::vector<const BookRec *> &OwnByNbr,
                                      const BookItem &Book)
{
    int Nbr = GetUidRecordNumber(Book.Uid);
    const BookRec *pRec = Nbr >= 0 && size_t(Nbr) < OwnByNbr.size() ? OwnByNbr[size_t(Nbr)]
                                                                     : nullptr;
    if (!pRec || pRec->Item.Kind != Book.Item.Kind)
        return nullptr;
    return pRec;
}

// The book's own items, every one decoded; with ReplaceOpt they are read
// only for what the calendar's items take from them.  A record whose
// Status is 1, in its header or its lookup entry, is garbage the engine
// left and no item: the new book leaves it out.
static std::vector<BookRec> ReadOwnRecords(Gdb *pDb)
{
    std::vector<BookRec> Own;
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    for (int n = 0; n < RecCnt; n++) {
        BookRec Rec;
        int16_t Nbr = static_cast<int16_t>(n);
        LookupEntry Entry = GetLookupEntry(pDb, TypeEntryIndex(pDb, DataRec, Nbr));
        if ((Entry.Flags & LuStatusOne) || !GetRecord(pDb, &Rec.Rec, DataRec, Nbr)
            || Rec.Rec[RecStatusOff] == GarbageStatus)
            continue;
        Rec.Item = DecodeAdbItem(Rec.Rec);
        Rec.Item.Number = Nbr;
        AllocOrFatal("Out of memory", [&] { Own.push_back(std::move(Rec)); });
    }
    return Own;
}

static void WriteRec(GdbOut *pOut, const std::vector<uint8_t> &Rec)
{
    WriteNewRecord(pOut, Rec.data(), Rec.size(), "Write of new database record failed");
}

// What the structure report (-s) reads of a book: its field
// definitions and its category list, which end the run where damaged.
static void CheckBookStructure(Gdb *pDb)
{
    GetFields(pDb, true);
    std::vector<std::string> Names;
    GetCategoryNames(pDb, &Names);
}

// The new file is opened as any book is, its structure read as -s reads
// it and every item decoded, before it takes the output's name.  A book
// with a password opens with the word the source book took.
static void CheckNewBookOpens(const Gdb *pSource, const NewDbFile *pNew, MsgReport *pReport)
{
    pReport->pCheckMsg = "new appointment book would not open: ";
    {
        std::unique_ptr<Gdb, void (*)(Gdb *)> pDb(OpenGdb(pNew->TempPath.c_str()), CloseGdb);
        UnlockGdbLike(pDb.get(), pSource);
        CheckBookStructure(pDb.get());
        CheckAdbItems(pDb.get());
    }
    pReport->pCheckMsg = nullptr;
}

// Reads the whole calendar, at most MaxCalendarSize bytes; standard
// input is read as any file.
static std::string ReadCalendar(FILE *pIn)
{
    std::string Text;
    char Buf[65536];
    size_t Got;
    while ((Got = fread(Buf, 1, sizeof Buf, pIn)) > 0) {
        if (Got > MaxCalendarSize - Text.size())
            FatalAbout(AboutInput, "the calendar is larger than %zu MB, more than lxport reads",
                       MaxCalendarSize >> 20);
        AllocOrFatal("Out of memory reading the calendar", [&] { Text.append(Buf, Got); });
    }
    if (ferror(pIn))
        FatalSys(AboutInput, errno, "Error reading import file");
    return Text;
}

// Counts the item's records into the entries the new file's lookup table
// will have.  The limit is met before anything is written, at the item
// that would pass it.
static void CountItemEntries(int32_t *pEntries, const BookItem &Book, int32_t DataNbr)
{
    *pEntries += 1 + (Book.Item.HasNote ? 1 : 0);
    if (*pEntries > MaxLookupEntries || DataNbr > INT16_MAX)
        FatalAbout(AboutInput,
                   "item %s: the appointment book has no room for more items "
                   "(%d lookup entries at most)",
                   GetShownText(Book.Uid).c_str(), MaxLookupEntries);
}

// The header's count of lookup entries: the book's, less those of the
// records left out, with those of the records written.  DataCnt and
// NoteCnt are the new book's numbers of data records and notes.
static uint16_t CountNewEntries(const Gdb *pDb, bool ReplaceOpt, int32_t DataCnt, int32_t NoteCnt)
{
    int32_t Cnt = GetLeWord(pDb->Hdr + HdrNumRecordsOff) - TypeEntryCnt(pDb, DataRec)
                  - TypeEntryCnt(pDb, AdbInfoRec) - TypeEntryCnt(pDb, AdbViewptTableRec)
                  - (ReplaceOpt ? TypeEntryCnt(pDb, NoteRec) : 0);
    Cnt += DataCnt + 3 + NoteCnt - (ReplaceOpt ? 0 : TypeEntryCnt(pDb, NoteRec));
    return static_cast<uint16_t>(Cnt < 0 ? 0 : Cnt > 0xFFFF ? 0xFFFF : Cnt);
}

// What the new book holds once every record is made: its data records in
// number order, its new notes, and the numbers after the last of each.
struct NewBook {
    std::vector<BookRec> Recs;
    std::vector<std::vector<uint8_t>> Notes;
    int32_t DataNbr = 0;
    int32_t NoteNbr = 0;
};

// The book's record Rec has a note, which the copy of the book keeps, of
// the text Note: an item taking its place takes that note, and leaves no
// note behind that no record names.  A note the item has changed is
// written anew, the old one left in the copy.
static bool HasSameNote(Gdb *pDb, const BookRec &Rec, const std::string &Note)
{
    std::vector<uint8_t> NoteRecord;
    if (Rec.Item.NoteNbr < 0 || Rec.Item.NoteNbr > INT16_MAX
        || !GetRecord(pDb, &NoteRecord, NoteRec, static_cast<int16_t>(Rec.Item.NoteNbr)))
        return false;
    return NoteRecord.size() - RecHdrSize == Note.size()
           && std::equal(Note.begin(), Note.end(), NoteRecord.begin() + RecHdrSize);
}

// The record number of each item.  Without ReplaceOpt an item whose UID
// names a record of the book of its kind takes that record's place (a
// sync: the first such item only); every other item takes a number after
// the last, from *pNextNbr on.
static std::vector<int32_t> NumberItems(const std::vector<BookItem> &Items,
                                        const std::vector<const BookRec *> &OwnByNbr,
                                        bool ReplaceOpt, int32_t *pNextNbr)
{
    std::vector<int32_t> Numbers;
    std::vector<bool> Taken(OwnByNbr.size(), false);
    AllocOrFatal("Out of memory", [&] { Numbers.resize(Items.size()); });
    for (size_t i = 0; i < Items.size(); i++) {
        const BookRec *pRec = ReplaceOpt ? nullptr : FindNamedRecord(OwnByNbr, Items[i]);
        size_t Nbr = pRec ? size_t(pRec->Item.Number) : 0;
        if (pRec && !Taken[Nbr]) {
            Taken[Nbr] = true;
            Numbers[i] = int32_t(Nbr);
        } else {
            Numbers[i] = (*pNextNbr)++;
        }
    }
    return Numbers;
}

// Makes a data record and note of each item, numbered by NumberItems
// (after the book's own with ReplaceOpt, which keeps none of them), and
// counts their lookup entries against the limit before anything is
// written.  Entries holds those of the records copied and to come.  An
// item that takes the place of a record of the book takes what the
// calendar does not carry from it; so does one that names it with
// ReplaceOpt.
static void MakeItemRecords(Gdb *pDb, const std::vector<BookRec> &Own,
                            std::vector<BookItem> *pItems, bool ReplaceOpt, int32_t Entries,
                            NewBook *pBook)
{
    if (!ReplaceOpt)
        pBook->Recs = Own;
    pBook->DataNbr = ReplaceOpt ? 0 : TypeEntryCnt(pDb, DataRec);
    pBook->NoteNbr = ReplaceOpt ? 0 : TypeEntryCnt(pDb, NoteRec);
    std::vector<const BookRec *> OwnByNbr = IndexOwnRecords(Own);
    std::vector<int32_t> Numbers = NumberItems(*pItems, OwnByNbr, ReplaceOpt, &pBook->DataNbr);
    std::vector<size_t> PlaceOf(OwnByNbr.size(), 0);   // of a record of the book in Recs
    for (size_t i = 0; !ReplaceOpt && i < Own.size(); i++)
        PlaceOf[size_t(Own[i].Item.Number)] = i;
    LinkStubs(pItems, Numbers);
    for (size_t i = 0; i < pItems->size(); i++) {
        BookItem &Item = (*pItems)[i];
        CountItemEntries(&Entries, Item, Numbers[i]);
        const BookRec *pBase = FindNamedRecord(OwnByNbr, Item);
        bool Synced = !ReplaceOpt && size_t(Numbers[i]) < OwnByNbr.size()
                      && OwnByNbr[size_t(Numbers[i])];
        uint16_t NoteWord = NoRecordWord;
        if (Item.Item.HasNote && Synced && HasSameNote(pDb, *pBase, Item.Item.Note)) {
            NoteWord = static_cast<uint16_t>(pBase->Item.NoteNbr);
        } else if (Item.Item.HasNote) {
            std::vector<uint8_t> Body(Item.Item.Note.begin(), Item.Item.Note.end());
            pBook->Notes.push_back(MakeRec(NoteRec, static_cast<int16_t>(pBook->NoteNbr), Body));
            NoteWord = static_cast<uint16_t>(pBook->NoteNbr++);
        }
        BookRec Rec;
        Rec.Rec = EncodeItem(Item, static_cast<int16_t>(Numbers[i]), NoteWord,
                             pBase ? pBase->Rec.data() + RecHdrSize : nullptr);
        Rec.Item = Item.Item;
        Rec.Item.Number = static_cast<int16_t>(Numbers[i]);
        if (Synced)
            pBook->Recs[PlaceOf[size_t(Numbers[i])]] = std::move(Rec);
        else
            pBook->Recs.push_back(std::move(Rec));
    }
}

// The header, written last over the provisional one: the count of lookup
// entries, and no viewpoint hash, since the viewpoint table is new.
static void WriteNewHeader(Gdb *pDb, bool ReplaceOpt, const NewBook &Book, FILE *f)
{
    uint8_t NewHdr[DbHeaderSize];
    MakeNewHeader(pDb, NewHdr);
    PutLeWord(NewHdr + HdrNumRecordsOff,
              CountNewEntries(pDb, ReplaceOpt, Book.DataNbr, Book.NoteNbr));
    PutLeWord(NewHdr + HdrViewptHashOff, 0);
    if (fflush(f) != 0)
        FatalSys(AboutOutput, errno, "Write of new database record failed");
    if (fseek(f, FileIdSize, SEEK_SET) != 0)
        FatalSys(AboutOutput, errno, "Seek failed");
    if (fwrite(NewHdr, DbHeaderSize, 1, f) != 1 || fflush(f) != 0)
        FatalSys(AboutOutput, errno, "Write of new database header failed(2)");
}

void ImportIcs(Gdb *pDb, FILE *pIn, const char *OutName, const IcsImportOpts &Opts)
{
    CheckBookStructure(pDb);
    std::vector<uint8_t> InfoRec = GetInfoRec(pDb);
    std::vector<BookRec> Own = ReadOwnRecords(pDb);
    std::vector<BookItem> Items;
    {
        std::string Text = ReadCalendar(pIn);
        Items = ReadIcsItems(Text, GetBookDefaults(InfoRec), Opts);
    }
    NewDbFile New;
    std::unique_ptr<NewDbFile, void (*)(NewDbFile *)> Pending(&New, DiscardNewDb);
    CreateNewDb(&New, OutName);
    GdbOut Out;
    Out.f = New.f;
    std::vector<uint8_t> CatRec;
    uint32_t LeaveOut = 1u << DataRec | 1u << AdbInfoRec | 1u << AdbViewptTableRec;
    if (Opts.ReplaceOpt)
        LeaveOut |= 1u << NoteRec;
    CopyGDB(pDb, &Out, &CatRec, LeaveOut);
    // The table's own entry and what the copy holds, the data records
    // kept, the three tables and the category record.
    int32_t OwnCnt = Opts.ReplaceOpt ? 0 : TypeEntryCnt(pDb, DataRec);
    int32_t Entries = Out.EntryCnt + 3 + EntriesGained(&Out, DataRec, OwnCnt - 1);
    if (!CatRec.empty())
        Entries += EntriesGained(&Out, CategoryRec, GetLeWord(CatRec.data() + RecNumberOff));
    NewBook Book;
    MakeItemRecords(pDb, Own, &Items, Opts.ReplaceOpt, Entries, &Book);
    BookTables Tables = LinkChains(&Book.Recs);
    uint8_t *pInfo = InfoRec.data() + RecHdrSize;
    PutLeWord(pInfo + InfoFirstRptOff, Tables.FirstRptRecNo);
    PutLeWord(pInfo + InfoSglDayCntOff, Tables.SglDayCnt);

    for (const std::vector<uint8_t> &Note : Book.Notes)
        WriteRec(&Out, Note);
    for (const BookRec &Rec : Book.Recs)
        WriteRec(&Out, Rec.Rec);
    WriteRec(&Out, InfoRec);
    WriteRec(&Out, MakeRec(AdbInfoRec, 1, Tables.SglTable));
    WriteRec(&Out, MakeRec(AdbViewptTableRec, 0, Tables.ViewptTable));
    if (!CatRec.empty())
        WriteNewRecord(&Out, CatRec.data(), CatRec.size(), "Write of new category record failed");
    WriteNewHeader(pDb, Opts.ReplaceOpt, Book, Out.f);
    CheckNewBookOpens(pDb, &New, Opts.pReport);
    CommitNewDb(&New);
}
