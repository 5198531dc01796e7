// icsout.cpp -- an appointment book as one iCalendar object: content
// lines folded at 75 octets and ended with CR LF, texts in UTF-8.
#include <cstdio>
#include <string>
#include <vector>

#include "book/adbsteps.h"
#include "ics/ics.h"
#include "text/cp850.h"
#include "values/datetext.h"

static const size_t FoldOctets = 75;

// The calendar's stream, what every component shares, and the buffers of
// one content line, which ExportIcs owns.  Each line goes out as it is
// made.
struct IcsOut {
    FILE *pOut;
    std::string UidBase;
    std::string Stamp;
    bool SundayFirst;
    const MsgReport *pReport;
    std::string Line;
    std::string Folded;
};

// Writes Line folded: every piece but the last holds at most 75 octets
// and ends before a UTF-8 continuation byte; each following piece starts
// with a space, which counts.
static void WriteContentLine(IcsOut *pIcs)
{
    const std::string &Line = pIcs->Line;
    std::string &Folded = pIcs->Folded;
    Folded.clear();
    size_t At = 0;
    size_t Room = FoldOctets;
    while (Line.size() - At > Room) {
        size_t Cut = At + Room;
        while ((static_cast<uint8_t>(Line[Cut]) & 0xC0) == 0x80)
            Cut--;
        Folded.append(Line, At, Cut - At);
        Folded += "\r\n ";
        At = Cut;
        Room = FoldOctets - 1;
    }
    Folded.append(Line, At, std::string::npos);
    Folded += "\r\n";
    fwrite(Folded.data(), 1, Folded.size(), pIcs->pOut);
}

static void AddProp(IcsOut *pIcs, const char *pName, const std::string &Value)
{
    pIcs->Line = pName;
    pIcs->Line += ':';
    pIcs->Line += Value;
    WriteContentLine(pIcs);
}

static bool IsPlainTextByte(char c)
{
    return (static_cast<uint8_t>(c) >= 0x20 && c != 0x7F && c != '\\' && c != ';' && c != ',')
           || c == '\t';
}

// A TEXT value from code page 850: backslash, semicolon and comma
// escaped, each line break (CR LF, LF or a lone CR) as \n; other control
// characters, which TEXT cannot hold, are left out.  Runs of plain bytes
// are converted whole.
static std::string IcsText(const std::string &Text)
{
    std::string Out;
    for (size_t i = 0; i < Text.size(); i++) {
        size_t Run = i;
        while (Run < Text.size() && IsPlainTextByte(Text[Run]))
            Run++;
        if (Run > i) {
            AppendUtf8FromCp850(&Out, Text.data() + i, Run - i);
            i = Run - 1;
            continue;
        }
        char c = Text[i];
        if (c == '\\' || c == ';' || c == ',') {
            Out += '\\';
            Out += c;
        } else if (c == '\r' || c == '\n') {
            Out += "\\n";
            if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
                i++;
        }
    }
    return Out;
}

static void AddTextProp(IcsOut *pIcs, const char *pName, const std::string &Text)
{
    if (!Text.empty())
        AddProp(pIcs, pName, IcsText(Text));
}

// CATEGORIES, a list: the names of the category text, which semicolons
// part as in a database's category list; empty names are passed over.
static void AddCategories(IcsOut *pIcs, const std::string &Text)
{
    std::string List;
    size_t Start = 0;
    while (Start <= Text.size()) {
        size_t End = Text.find(';', Start);
        if (End == std::string::npos)
            End = Text.size();
        std::string Name = IcsText(Text.substr(Start, End - Start));
        if (!Name.empty())
            List += (List.empty() ? "" : ",") + Name;
        Start = End + 1;
    }
    if (!List.empty())
        AddProp(pIcs, "CATEGORIES", List);
}

static std::string IcsDate(const AdbDate &Date)
{
    std::string Text;
    AppendBasicDate(&Text, Date.Year, Date.Month, Date.Day);
    return Text;
}

static std::string IcsDateTime(const AdbDate &Date, int Minutes)
{
    std::string Text = IcsDate(Date) + 'T';
    AppendBasicTime(&Text, Minutes);
    return Text;
}

static const char *IcsBool(bool b)
{
    return b ? "TRUE" : "FALSE";
}

const char IcsUidPrefix[] = "hp100lx-";

// The digits after the prefix, or after the last '-' of the form that
// named the file too, with no more digits than a record number has.
int GetUidRecordNumber(const std::string &Uid)
{
    size_t PrefixLen = sizeof IcsUidPrefix - 1;
    if (Uid.compare(0, PrefixLen, IcsUidPrefix) != 0)
        return -1;
    size_t From = Uid.rfind('-') + 1;
    if (From < PrefixLen || From == Uid.size() || Uid.size() - From > 5)
        return -1;
    long Nbr = 0;
    for (size_t i = From; i < Uid.size(); i++) {
        if (Uid[i] < '0' || Uid[i] > '9')
            return -1;
        Nbr = Nbr * 10 + (Uid[i] - '0');
    }
    return Nbr <= INT16_MAX ? int(Nbr) : -1;
}

// No record carries a revision time: DTSTAMP is the last day the book was
// open (its info structure's Today), else the day of the header's last
// reconcile, at midnight UTC, so that two exports of one file agree.
static std::string GetDtStamp(Gdb *pDb, const AdbSettings &Book)
{
    AdbDate Day = Book.Today;
    if (!IsDate(Day))
        Day = DecodeAdbDate(pDb->Hdr + HdrLastReconcileOff);
    if (!IsDate(Day))
        Day = AdbDate{1990, 1, 1};
    return IcsDate(Day) + "T000000Z";
}

static std::string GetHex(const std::vector<uint8_t> &Bytes)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string Hex;
    for (uint8_t b : Bytes) {
        Hex += Digits[b >> 4];
        Hex += Digits[b & 0x0F];
    }
    return Hex;
}

// Every listed occurrence with its flag byte, as yyyymmdd=hh, in the
// block's order.
static std::string GetExceptList(const AdbRepeat &Rpt)
{
    std::string List;
    for (const AdbException &Except : Rpt.Exceptions) {
        char Buf[8];
        snprintf(Buf, sizeof Buf, "=%02X", Except.Flag);
        List += (List.empty() ? "" : ",") + IcsDate(Except.Date) + Buf;
    }
    return List;
}

// RRULE and an EXDATE per listed occurrence, or, for a repeat without a
// rule, its type and block whole; the listed occurrences with their flags
// either way.  A stub has none of them.
static void AddRepeat(IcsOut *pIcs, const AdbItem &Item)
{
    if (!Item.Repeats || Item.IsStub)
        return;
    const AdbRepeat &Rpt = Item.Repeat;
    std::string Rule, Form;
    if (FormatRepeatRule(Item, pIcs->SundayFirst, &Rule, &Form)) {
        AddProp(pIcs, "RRULE", Rule);
        // Whatever its flag says, no occurrence listed here is a live one.
        for (const AdbException &Except : Rpt.Exceptions)
            if (Item.StartTime >= 0)
                AddProp(pIcs, "EXDATE", IcsDateTime(Except.Date, Item.StartTime));
            else
                AddProp(pIcs, "EXDATE;VALUE=DATE", IcsDate(Except.Date));
    } else {
        Warn(pIcs->pReport, AboutDb, "%s record %d: %s kept in X-HP100LX-REPEAT, without an RRULE",
             GetKindName(Item.Kind), int(Item.RecNbr), Form.c_str());
        AddProp(pIcs, "X-HP100LX-REPEAT",
                std::to_string(Item.RepeatType) + "," + GetHex(Rpt.Stored));
    }
    if (!Rpt.Exceptions.empty())
        AddProp(pIcs, "X-HP100LX-EXDATE", GetExceptList(Rpt));
}

static void AddTexts(IcsOut *pIcs, const AdbItem &Item)
{
    AddTextProp(pIcs, "SUMMARY", Item.Description);
    AddTextProp(pIcs, "LOCATION", Item.Location);
    if (Item.HasNote)
        AddProp(pIcs, "DESCRIPTION", IcsText(Item.Note));
    AddCategories(pIcs, Item.Category);
}

// DTEND is left out when it would not be later than DTSTART; an end
// before the start on one day is kept as it is stored, with a warning.
static void AddAppointment(IcsOut *pIcs, const AdbItem &Item)
{
    AddProp(pIcs, "DTSTART", IcsDateTime(Item.Start, Item.StartTime));
    if (int32_t(Item.DayCnt) * MinutesPerDay + Item.EndTime > Item.StartTime) {
        AddProp(pIcs, "DTEND", IcsDateTime(Item.End, Item.EndTime));
    } else if (Item.EndTime < Item.StartTime) {
        std::string End;
        AppendClockTime(&End, Item.EndTime);
        Warn(pIcs->pReport, AboutDb, "%s record %d: ends at %s, before it starts: kept in X-HP100LX-END",
             GetKindName(Item.Kind), int(Item.RecNbr), End.c_str());
        AddProp(pIcs, "X-HP100LX-END", End);
    }
    AddRepeat(pIcs, Item);
    AddTexts(pIcs, Item);
    AddProp(pIcs, "X-HP100LX-WEEK-VIEW", IcsBool(Item.WeekView));
    AddProp(pIcs, "X-HP100LX-MONTH-VIEW", IcsBool(Item.MonthView));
    if (!Item.Alarm) {
        AddProp(pIcs, "X-HP100LX-LEADTIME", std::to_string(Item.LeadTime));
        return;
    }
    AddProp(pIcs, "BEGIN", "VALARM");
    AddProp(pIcs, "ACTION", "DISPLAY");
    AddProp(pIcs, "DESCRIPTION", IcsText(Item.Description));
    AddProp(pIcs, "TRIGGER", "-PT" + std::to_string(Item.LeadTime) + "M");
    AddProp(pIcs, "END", "VALARM");
}

// A DATE-valued DTEND is the day after the last.
static void AddEvent(IcsOut *pIcs, const AdbItem &Item)
{
    AddProp(pIcs, "DTSTART;VALUE=DATE", IcsDate(Item.Start));
    AddProp(pIcs, "DTEND;VALUE=DATE", IcsDate(AddDays(Item.End, 1)));
    AddRepeat(pIcs, Item);
    AddTexts(pIcs, Item);
    AddProp(pIcs, "X-HP100LX-WEEK-VIEW", IcsBool(Item.WeekView));
    AddProp(pIcs, "X-HP100LX-MONTH-VIEW", IcsBool(Item.MonthView));
}

// "1" to "9" and "A1" to "C3" (A1 = 1 ... C3 = 9); 0 for any other.
static int MapPriority(const std::string &Raw)
{
    if (Raw.size() == 1 && Raw[0] >= '1' && Raw[0] <= '9')
        return Raw[0] - '0';
    if (Raw.size() == 2 && Raw[0] >= 'A' && Raw[0] <= 'C' && Raw[1] >= '1' && Raw[1] <= '3')
        return (Raw[0] - 'A') * 3 + (Raw[1] - '0');
    return 0;
}

// Every to-do starts on its start day.  DUE, which must be later than
// DTSTART, is there when the due day is; X-HP100LX-DUE-DAYS keeps the
// stored count whatever it is.  A repeating to-do starts on its
// origination date, which the palmtop moves past each occurrence checked
// off; those occurrences are stub records, each written as a completed
// to-do of its own, related to its spawner.
static void AddToDo(IcsOut *pIcs, const AdbItem &Item)
{
    AddProp(pIcs, "DTSTART;VALUE=DATE", IcsDate(Item.Start));
    if (Item.DueN > 1)
        AddProp(pIcs, "DUE;VALUE=DATE", IcsDate(Item.Due));
    AddRepeat(pIcs, Item);
    AddTexts(pIcs, Item);
    int Priority = MapPriority(Item.Priority);
    if (Priority != 0)
        AddProp(pIcs, "PRIORITY", std::to_string(Priority));
    if (!Item.Priority.empty() && !(Item.Priority.size() == 1 && Priority != 0))
        AddProp(pIcs, "X-HP100LX-PRIORITY", IcsText(Item.Priority));
    AddProp(pIcs, "STATUS", Item.CheckedOff ? "COMPLETED" : "NEEDS-ACTION");
    // COMPLETED must be UTC and the book holds a local date: noon UTC
    // keeps that date from UTC-12 to UTC+11.
    if (Item.CheckedOff && IsDate(Item.CheckedOn))
        AddProp(pIcs, "COMPLETED", IcsDate(Item.CheckedOn) + "T120000Z");
    if (Item.IsStub && Item.Repeat.Spawner >= 0)
        AddProp(pIcs, "RELATED-TO", pIcs->UidBase + std::to_string(Item.Repeat.Spawner));
    AddProp(pIcs, "X-HP100LX-CARRY-FORWARD", IcsBool(Item.CarryForward));
    AddProp(pIcs, "X-HP100LX-DUE-DAYS", std::to_string(Item.DueN));
}

static void AddItem(IcsOut *pIcs, const AdbItem &Item)
{
    const char *pComp = Item.Kind == KindToDo ? "VTODO" : "VEVENT";
    AddProp(pIcs, "BEGIN", pComp);
    AddProp(pIcs, "UID", pIcs->UidBase + std::to_string(Item.RecNbr));
    AddProp(pIcs, "DTSTAMP", pIcs->Stamp);
    WarnUndatedExcepts(Item, pIcs->pReport);
    if (Item.Kind == KindAppointment)
        AddAppointment(pIcs, Item);
    else if (Item.Kind == KindEvent)
        AddEvent(pIcs, Item);
    else
        AddToDo(pIcs, Item);
    AddProp(pIcs, "END", pComp);
}

// Every item is checked before the first line goes out; then each is read
// again, with its note, and written as it is read.
void ExportIcs(Gdb *pDb, FILE *pOut, const MsgReport *pReport)
{
    CheckAdbItems(pDb);
    AdbSettings Book = ReadAdbSettings(pDb);
    IcsOut Ics = {pOut, IcsUidPrefix, GetDtStamp(pDb, Book), Book.SundayFirst, pReport,
                  {}, {}};
    AddProp(&Ics, "BEGIN", "VCALENDAR");
    AddProp(&Ics, "VERSION", "2.0");
    AddProp(&Ics, "PRODID", "-//lxport//HP 100LX appointment book//EN");
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    AdbItem Item;
    for (int n = 0; n < RecCnt; n++) {
        if (!ReadAdbItem(pDb, n, &Item))
            continue;
        AddItem(&Ics, Item);
        CheckOutput(pOut);
    }
    AddProp(&Ics, "END", "VCALENDAR");
    CheckOutput(pOut);
}
