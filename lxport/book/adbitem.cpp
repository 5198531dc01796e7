// adbitem.cpp -- decoding an appointment book's data record, its dates,
// and fetching its note.
#include "book/adbitem.h"
#include "book/adbsteps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gdb/fatal.h"
#include "values/datetext.h"

// Turns the raw bytes of one data record into an AdbItem, ending the run on damage, and converts
// dates to and from day numbers. DecodeAdbItem checks lengths first, then decodes texts and start
// date, then the part belonging to the item's kind, and last the repeat block; later steps use
// fields set by earlier ones. ReadItemRecord skips numbers that hold no item, ReadAdbItem adds the
// note, and CheckAdbItems runs the same decoding over the whole book without keeping anything.
// Optional dates are AdbDate values whose Year stays 0.
AdbDate DecodeAdbDate(const uint8_t *p)
{
    AdbDate Date;
    if (p[0] == NoDateByte || !IsCalendarDay(1900 + p[0], p[1] + 1, p[2] + 1))
        return Date;
    // Month and day are stored from 0: bytes 95, 1, 28 give 1995-02-29, which is refused above,
    // while 96, 1, 28 give 1996-02-29.
    Date.Year = 1900 + p[0];
    Date.Month = p[1] + 1;
    Date.Day = p[2] + 1;
    return Date;
}

bool IsDate(const AdbDate &Date)
{
    return Date.Year != 0;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
static int32_t DayNumber(const AdbDate &Date)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end, where it shifts no later month.
    int y = Date.Year - (Date.Month <= 2);
    int Era = (y >= 0 ? y : y - 399) / 400;
    int YearOfEra = y - Era * 400;
    int MonthFromMarch = Date.Month > 2 ? Date.Month - 3 : Date.Month + 9;
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for March, 31
    // for April, 61 for May.
    int DayOfYear = (153 * MonthFromMarch + 2) / 5 + Date.Day - 1;
    int DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    // 719468 is the day count from 0000-03-01 to 1970-01-01. For 1970-01-01 itself: era 4, year
    // 369 of the era, day 306 of the year, so 584388 + 135080 - 719468 = 0.
    return Era * 146097 + DayOfEra - 719468;
}

// The inverse of DayNumber, for negative day numbers too.
static AdbDate DateOfDayNumber(int32_t n)
{
    n += 719468;
    int32_t Era = (n >= 0 ? n : n - 146096) / 146097;
    int32_t DayOfEra = n - Era * 146097;
    // The three corrections take out leap days before dividing by 365. Day 1460 of an era is the
    // 29 February that ends year 3: 1459 / 365 gives 3, where 1460 / 365 would give 4.
    int32_t YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
    int32_t DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
    int32_t MonthFromMarch = (5 * DayOfYear + 2) / 153;
    AdbDate Date;
    Date.Day = static_cast<int>(DayOfYear - (153 * MonthFromMarch + 2) / 5 + 1);
    Date.Month = static_cast<int>(MonthFromMarch < 10 ? MonthFromMarch + 3 : MonthFromMarch - 9);
    // Needs Date.Month set first: January and February go back to the following calendar year.
    Date.Year = static_cast<int>(YearOfEra + Era * 400 + (Date.Month <= 2));
    return Date;
}

// Date must be a real date; a Year of 0 is not caught here and would give a meaningless day.
AdbDate AddDays(const AdbDate &Date, int32_t DayCnt)
{
    return DateOfDayNumber(DayNumber(Date) + DayCnt);
}

int32_t DaysBetween(const AdbDate &A, const AdbDate &B)
{
    return DayNumber(A) - DayNumber(B);
}

[[noreturn]] static void FailItem(int Nbr, const char *pWhat)
{
    Fatal("Bad appointment record %d: %s", Nbr, pWhat);
}

// The zero-ended text at Off of the item's Cnt bytes at p.
static std::string GetItemText(const uint8_t *p, size_t Cnt, size_t Off, int Nbr,
                               const char *pWhat)
{
    // Offsets count from the start of the fixed part. One below ItemFixedSize would read binary
    // fields as text, and one equal to Cnt leaves no room even for an empty text's zero byte.
    if (Off < ItemFixedSize || Off >= Cnt)
        Fatal("Bad appointment record %d: %s offset %u outside the record", Nbr, pWhat,
              unsigned(Off));
    const void *pZero = memchr(p + Off, 0, Cnt - Off);
    if (!pZero)
        Fatal("Bad appointment record %d: %s runs past the record's end", Nbr, pWhat);
    return std::string(reinterpret_cast<const char *>(p + Off),
                       static_cast<size_t>(static_cast<const uint8_t *>(pZero) - (p + Off)));
}

// FF FF FF: a date the application left unset.
static bool IsUnsetDate(const uint8_t *p)
{
    // All three bytes must match. DecodeAdbDate looks at the year byte alone, so FF 00 00 is not
    // unset here and GetItemDate reports it as damage.
    return p[0] == NoDateByte && p[1] == NoDateByte && p[2] == NoDateByte;
}

// A date the record must hold: no year or no such day is damage.
static AdbDate GetItemDate(const uint8_t *p, int Nbr, const char *pWhat)
{
    AdbDate Date = DecodeAdbDate(p);
    if (!IsDate(Date))
        Fatal("Bad appointment record %d: %s %02X %02X %02X is no date", Nbr, pWhat, p[0], p[1],
              p[2]);
    return Date;
}

static int GetItemTime(const uint8_t *p, int Nbr, const char *pWhat)
{
    uint16_t w = GetLeWord(p);
    if (w >= MinutesPerDay)
        Fatal("Bad appointment record %d: %s %u past the day's end", Nbr, pWhat, unsigned(w));
    return w;
}

static AdbKind GetItemKind(uint8_t Flags, int Nbr)
{
    // Exactly one kind bit must be set. Flags 0x86 leave 0x80, an appointment; 0x90 leaves two
    // bits and 0x06 none, and both are refused.
    switch (Flags & (ItemToDo | ItemEvent | ItemAppointment)) {
    case ItemToDo:
        return KindToDo;
    case ItemEvent:
        return KindEvent;
    case ItemAppointment:
        return KindAppointment;
    default:
        Fatal("Bad appointment record %d: flags 0x%02X name no single kind", Nbr, Flags);
    }
}

// The repeat block [p, p + Cnt).  A stub's block holds no list of
// occurrences; it ends in its links, the last of them its spawner.
static void GetRepeatBlock(const uint8_t *p, size_t Cnt, AdbItem *pItem)
{
    int Nbr = pItem->Number;
    if (Cnt < RptHeadSize)
        FailItem(Nbr, "repeat block cut short");
    AdbRepeat *pRpt = &pItem->Repeat;
    pRpt->Freq = p[RptFreqOff];
    pRpt->Days = p[RptDaysOff];
    pRpt->Weeks = p[RptWeeksOff];
    pRpt->Months = GetLeWord(p + RptMonthsOff);
    pRpt->RangeStart = GetItemDate(p + RptStartOff, Nbr, "repeat range start");
    if (!IsUnsetDate(p + RptEndOff))
        pRpt->RangeEnd = GetItemDate(p + RptEndOff, Nbr, "repeat range end");
    if (pItem->IsStub) {
        // The spawner is the block's last word. It is read only from 18 bytes up, since in a
        // shorter block that word could overlap the head; such a stub gets -1.
        uint16_t Spawner =
            Cnt >= RptHeadSize + StubLinksSize ? GetLeWord(p + Cnt - 2) : NoRecordWord;
        pRpt->Spawner = Spawner == NoRecordWord ? -1 : Spawner;
        pRpt->Stored.assign(p, p + RptHeadSize);
        return;
    }
    size_t ExceptCnt = p[RptExceptCntOff];
    // Must come before the copy and the loop, which trust the count. A 20-byte block has room for
    // (20 - 12) / 4 = 2 occurrences.
    if (ExceptCnt > (Cnt - RptHeadSize) / RptExceptSize)
        Fatal("Bad appointment record %d: %u deleted occurrences run past the record's end", Nbr,
              unsigned(ExceptCnt));
    pRpt->Stored.assign(p, p + RptHeadSize + ExceptCnt * RptExceptSize);
    for (size_t i = 0; i < ExceptCnt; i++) {
        const uint8_t *pExcept = p + RptHeadSize + i * RptExceptSize;
        if (IsUnsetDate(pExcept)) {
            // Places count dated entries too: unset, dated, unset is listed as 1 and 3.
            pRpt->UndatedExcepts.push_back(int(i) + 1);
            continue;
        }
        AdbException Except;
        Except.Date = GetItemDate(pExcept, Nbr, "deleted occurrence");
        Except.Flag = pExcept[3];
        pRpt->Exceptions.push_back(Except);
    }
}

static void GetAppointmentPart(const uint8_t *p, AdbItem *pItem)
{
    int Nbr = pItem->Number;
    pItem->DayCnt = GetLeWord(p + ItemDayCntOff);
    pItem->End = AddDays(pItem->Start, pItem->DayCnt);
    pItem->WeekView = (pItem->Flags & ItemWeekView) != 0;
    pItem->MonthView = (pItem->Flags & ItemMonthView) != 0;
    // An event's time fields are neither read nor checked, so StartTime and EndTime stay -1.
    if (pItem->Kind == KindEvent)
        return;
    pItem->StartTime = GetItemTime(p + ItemStartTimeOff, Nbr, "start time");
    pItem->EndTime = GetItemTime(p + ItemEndTimeOff, Nbr, "end time");
    pItem->LeadTime = GetLeWord(p + ItemLeadTimeOff);
    pItem->Alarm = (pItem->Flags & ItemAlarm) != 0;
}

// An unchecked to-do leaves leftovers in bytes 23 to 25: only a checked-off
// one has a check-off date, and a year byte of 0xFF means none.
static void GetToDoPart(const uint8_t *p, AdbItem *pItem)
{
    const char *pPriority = reinterpret_cast<const char *>(p + ItemPriorityOff);
    // A two-character priority has no zero byte after it; the due word follows directly, so the
    // length is capped at 2.
    pItem->Priority.assign(pPriority, strnlen(pPriority, 2));
    pItem->DueN = GetLeWord(p + ItemDueOff);
    // DueN counts the start day as 1: with a start of 10 May, 1 is due on 10 May and 3 on 12 May.
    // With 0, Due stays without a date.
    if (pItem->DueN != 0)
        pItem->Due = AddDays(pItem->Start, pItem->DueN - 1);
    pItem->CheckedOff = (pItem->Flags & ItemCheckedOff) != 0;
    pItem->CarryForward = (pItem->Flags & ItemCarryForward) != 0;
    pItem->IsStub = (pItem->Flags & ItemStub) != 0;
    if (pItem->CheckedOff && p[ItemCheckOffOff] != NoDateByte)
        pItem->CheckedOn = GetItemDate(p + ItemCheckOffOff, pItem->Number, "check-off date");
}

AdbItem DecodeAdbItem(const std::vector<uint8_t> &Rec)
{
    AdbItem Item;
    // Read before any check so that every message can name the record; -1 stands for a header cut
    // short.
    Item.Number = Rec.size() >= RecHdrSize ? GetLeShort(Rec.data() + RecNumberOff) : -1;
    int Nbr = Item.Number;
    if (Rec.size() < RecHdrSize + ItemFixedSize)
        Fatal("Bad appointment record %d: %u bytes, too short for an appointment", Nbr,
              unsigned(Rec.size()));
    const uint8_t *p = Rec.data() + RecHdrSize;
    size_t Cnt = GetLeWord(p + ItemLengthOff);
    // From here on Cnt, not the record's size, bounds the texts and the repeat block. The lower
    // limit keeps the reads of fixed fields inside the item.
    if (Cnt > Rec.size() - RecHdrSize || Cnt < ItemFixedSize)
        Fatal("Bad appointment record %d: item length %u does not fit the record's %u bytes", Nbr,
              unsigned(Cnt), unsigned(Rec.size() - RecHdrSize));
    Item.Flags = p[ItemFlagsOff];
    Item.Kind = GetItemKind(Item.Flags, Nbr);
    Item.Description = GetItemText(p, Cnt, ItemFixedSize, Nbr, "description");
    Item.Category = GetItemText(p, Cnt, GetLeWord(p + ItemCategoryOff), Nbr, "category");
    Item.Location = GetItemText(p, Cnt, GetLeWord(p + ItemLocationOff), Nbr, "location");
    uint16_t NoteWord = GetLeWord(p + ItemNoteOff);
    Item.NoteNbr = NoteWord == NoRecordWord ? -1 : NoteWord;
    // Must precede the kind's part, which computes End or Due from Start.
    Item.Start = GetItemDate(p + ItemStartDateOff, Nbr, "start date");
    if (Item.Kind == KindToDo)
        GetToDoPart(p, &Item);
    else
        GetAppointmentPart(p, &Item);
    Item.RepeatType = p[ItemRepeatTypeOff];
    size_t RptAt = GetLeWord(p + ItemRepeatOff);
    // An offset equal to Cnt means no block. The offset is checked even when the item does not
    // repeat.
    if (RptAt > Cnt || (RptAt < ItemFixedSize && RptAt != Cnt))
        Fatal("Bad appointment record %d: repeat block offset %u outside the record", Nbr,
              unsigned(RptAt));
    if (Item.RepeatType != RptNone) {
        if (RptAt == Cnt)
            FailItem(Nbr, "repeats, but has no repeat block");
        // Relies on IsStub, which GetToDoPart has already set, to choose between links and a list
        // of occurrences.
        GetRepeatBlock(p + RptAt, Cnt - RptAt, &Item);
        Item.Repeats = true;
    }
    return Item;
}

bool IsAppointmentBook(const Gdb *pDb)
{
    return pDb->Hdr[HdrFileTypeOff] == AdbFileType;
}

// The text of note NoteNbr as stored; false when no note has that number.
// A note number past the note type's entries would name an entry of
// another type: it names no note.
static bool GetAdbNote(Gdb *pDb, int32_t NoteNbr, std::string *pText)
{
    std::vector<uint8_t> Rec;
    if (NoteNbr > INT16_MAX || !GetNote(pDb, int(NoteNbr), &Rec))
        return false;
    // The note is taken by length, so zero bytes inside it are kept.
    pText->assign(reinterpret_cast<const char *>(Rec.data() + RecHdrSize),
                  Rec.size() - RecHdrSize);
    return true;
}

// The record of item Nbr, decoded without its note; false when the number
// holds no item.
static bool ReadItemRecord(Gdb *pDb, int Nbr, std::vector<uint8_t> *pRec, AdbItem *pItem)
{
    int16_t n = static_cast<int16_t>(Nbr);
    LookupEntry Entry = GetLookupEntry(pDb, TypeEntryIndex(pDb, DataRec, n));
    if ((Entry.Flags & LuStatusOne) || !GetRecord(pDb, pRec, DataRec, n)
        || (*pRec)[RecStatusOff] == 1)
        return false;
    *pItem = DecodeAdbItem(*pRec);
    // Set after decoding, which replaces the whole item; a reused AdbItem therefore carries
    // nothing over from the record before.
    pItem->RecNbr = Nbr;
    return true;
}

bool ReadAdbItem(Gdb *pDb, int Nbr, AdbItem *pItem)
{
    std::vector<uint8_t> Rec;
    if (!ReadItemRecord(pDb, Nbr, &Rec, pItem))
        return false;
    // A note number that names no note is not damage: the item is still returned, with HasNote
    // false.
    pItem->HasNote = GetAdbNote(pDb, pItem->NoteNbr, &pItem->Note);
    return true;
}

// A note is fetched once, however many items name it.  A type-first
// table out of order gives a type no entries.
void CheckAdbItems(Gdb *pDb)
{
    std::vector<uint8_t> Rec;
    std::vector<bool> NoteChecked(size_t(std::max(0, TypeEntryCnt(pDb, NoteRec))), false);
    std::string Note;
    AdbItem Item;
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    for (int n = 0; n < RecCnt; n++) {
        if (!ReadItemRecord(pDb, n, &Rec, &Item))
            continue;
        size_t NoteNbr = size_t(Item.NoteNbr);
        // The sign is tested first, because -1 converted to size_t is a huge number. Numbers past
        // the note type's entries are skipped as naming no note.
        if (Item.NoteNbr < 0 || NoteNbr >= NoteChecked.size() || NoteChecked[NoteNbr])
            continue;
        GetAdbNote(pDb, Item.NoteNbr, &Note);
        NoteChecked[NoteNbr] = true;
    }
}

const char *GetKindName(AdbKind Kind)
{
    return Kind == KindToDo ? "to-do" : Kind == KindEvent ? "event" : "appointment";
}

void WarnUndatedExcepts(const AdbItem &Item, const MsgReport *pReport)
{
    for (int Place : Item.Repeat.UndatedExcepts)
        Warn(pReport, AboutDb, "%s record %d: deleted occurrence %d, dated FF FF FF, left out",
             GetKindName(Item.Kind), int(Item.RecNbr), Place);
}

// An info structure of another type or cut short says nothing.  It is
// read aside: the items read before and after it stay in the gate.
AdbSettings ReadAdbSettings(Gdb *pDb)
{
    AdbSettings Book;
    std::vector<uint8_t> Rec;
    if (TypeEntryCnt(pDb, AdbInfoRec) == 0
        || !GetRecord(pDb, &Rec, AdbInfoRec, 0, FetchAnyType | FetchAside)
        || Rec[RecTypeOff] != AdbInfoRec)
        return Book;
    const uint8_t *p = Rec.data() + RecHdrSize;
    size_t Cnt = Rec.size() - RecHdrSize;
    // Each field needs only its own bytes: a structure of 3 or 4 bytes still gives Today, while
    // the week's start needs 5.
    if (Cnt >= InfoTodayOff + 3)
        Book.Today = DecodeAdbDate(p + InfoTodayOff);
    if (Cnt >= InfoSettingsOff + 2)
        Book.SundayFirst = (GetLeWord(p + InfoSettingsOff) & SetSundayFirst) != 0;
    return Book;
}
