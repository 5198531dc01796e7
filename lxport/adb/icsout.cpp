// icsout.cpp -- an appointment book as one iCalendar object: content
// lines folded at 75 octets and ended with CR LF, texts in UTF-8.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "adb/adbexport.h"
#include "adb/adbitem.h"
#include "gdb/fatal.h"
#include "values/cp850.h"

static const size_t FoldOctets = 75;

// Appends Line folded: every piece but the last holds at most 75 octets
// and ends before a UTF-8 continuation byte; each following piece starts
// with a space, which counts.
static void AppendContentLine(std::string *pCal, const std::string &Line)
{
    size_t At = 0;
    size_t Room = FoldOctets;
    while (Line.size() - At > Room) {
        size_t Cut = At + Room;
        while ((static_cast<uint8_t>(Line[Cut]) & 0xC0) == 0x80)
            Cut--;
        pCal->append(Line, At, Cut - At);
        *pCal += "\r\n ";
        At = Cut;
        Room = FoldOctets - 1;
    }
    pCal->append(Line, At, std::string::npos);
    *pCal += "\r\n";
}

static void AddProp(std::string *pCal, const char *pName, const std::string &Value)
{
    AppendContentLine(pCal, std::string(pName) + ":" + Value);
}

// A TEXT value from code page 850: backslash, semicolon and comma
// escaped, each line break (CR LF, LF or a lone CR) as \n; other control
// characters, which TEXT cannot hold, are left out.
static std::string IcsText(const std::string &Text)
{
    std::string Out;
    for (size_t i = 0; i < Text.size(); i++) {
        char c = Text[i];
        if (c == '\\' || c == ';' || c == ',') {
            Out += '\\';
            Out += c;
        } else if (c == '\r' || c == '\n') {
            Out += "\\n";
            if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
                i++;
        } else if ((static_cast<uint8_t>(c) >= 0x20 && c != 0x7F) || c == '\t') {
            AppendUtf8FromCp850(&Out, &c, 1);
        }
    }
    return Out;
}

static void AddTextProp(std::string *pCal, const char *pName, const std::string &Text)
{
    if (!Text.empty())
        AddProp(pCal, pName, IcsText(Text));
}

static std::string IcsDate(const AdbDate &Date)
{
    char Buf[16];
    snprintf(Buf, sizeof Buf, "%04d%02d%02d", Date.Year, Date.Month, Date.Day);
    return Buf;
}

static std::string IcsDateTime(const AdbDate &Date, int Minutes)
{
    char Buf[16];
    snprintf(Buf, sizeof Buf, "T%02d%02d00", Minutes / 60, Minutes % 60);
    return IcsDate(Date) + Buf;
}

static const char *IcsBool(bool b)
{
    return b ? "TRUE" : "FALSE";
}

std::string MakeUidBase(const char *pFileName)
{
    std::string Name(pFileName);
    size_t Slash = Name.rfind('/');
    if (Slash != std::string::npos)
        Name.erase(0, Slash + 1);
    std::string Base = "hp100lx-";
    for (char c : Name) {
        uint8_t b = static_cast<uint8_t>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')
            || b == '.' || b == '_' || b == '-') {
            Base += c;
        } else {
            char Buf[4];
            snprintf(Buf, sizeof Buf, "%%%02X", b);
            Base += Buf;
        }
    }
    return Base + "-";
}

// No record carries a revision time: DTSTAMP is the last day the book was
// open (its info structure's Today), else the day of the header's last
// reconcile, at midnight UTC, so that two exports of one file agree.  An
// info structure of another type or cut short is passed over.
static std::string GetDtStamp(Gdb *pDb)
{
    std::vector<uint8_t> Rec;
    AdbDate Day;
    if (TypeEntryCnt(pDb, AdbInfoRec) > 0 && GetRecord(pDb, &Rec, AdbInfoRec, 0, FetchAnyType)
        && Rec[RecTypeOff] == AdbInfoRec && Rec.size() >= RecHdrSize + InfoTodayOff + 3)
        Day = DecodeAdbDate(Rec.data() + RecHdrSize + InfoTodayOff);
    if (!IsDate(Day))
        Day = DecodeAdbDate(pDb->Hdr + HdrLastReconcileOff);
    if (!IsDate(Day))
        Day = AdbDate{1990, 1, 1};
    return IcsDate(Day) + "T000000Z";
}

// RRULE and an EXDATE per listed occurrence; none of them for a stub.
static void AddRepeat(std::string *pCal, const AdbItem &Item)
{
    if (!Item.Repeats || Item.IsStub)
        return;
    std::string Rule, Form;
    if (FormatRepeatRule(Item, &Rule, &Form))
        AddProp(pCal, "RRULE", Rule);
    else
        fprintf(stderr, "Warning: appointment record %d: %s exported without its RRULE.\n",
                int(Item.RecNbr), Form.c_str());
    // Whatever its flag says, no occurrence listed here is a live one.
    for (const AdbException &Except : Item.Repeat.Exceptions)
        if (Item.StartTime >= 0)
            AddProp(pCal, "EXDATE", IcsDateTime(Except.Date, Item.StartTime));
        else
            AddProp(pCal, "EXDATE;VALUE=DATE", IcsDate(Except.Date));
}

static void AddTexts(std::string *pCal, const AdbItem &Item)
{
    AddTextProp(pCal, "SUMMARY", Item.Description);
    AddTextProp(pCal, "LOCATION", Item.Location);
    if (Item.HasNote)
        AddProp(pCal, "DESCRIPTION", IcsText(Item.Note));
    AddTextProp(pCal, "CATEGORIES", Item.Category);
}

// DTEND is left out when it would not be later than DTSTART.
static void AddAppointment(std::string *pCal, const AdbItem &Item)
{
    AddProp(pCal, "DTSTART", IcsDateTime(Item.Start, Item.StartTime));
    if (int32_t(Item.DayCnt) * 1440 + Item.EndTime > Item.StartTime)
        AddProp(pCal, "DTEND", IcsDateTime(Item.End, Item.EndTime));
    AddRepeat(pCal, Item);
    AddTexts(pCal, Item);
    AddProp(pCal, "X-HP100LX-WEEK-VIEW", IcsBool(Item.WeekView));
    AddProp(pCal, "X-HP100LX-MONTH-VIEW", IcsBool(Item.MonthView));
    if (!Item.Alarm) {
        AddProp(pCal, "X-HP100LX-LEADTIME", std::to_string(Item.LeadTime));
        return;
    }
    AddProp(pCal, "BEGIN", "VALARM");
    AddProp(pCal, "ACTION", "DISPLAY");
    AddProp(pCal, "DESCRIPTION", IcsText(Item.Description));
    AddProp(pCal, "TRIGGER", "-PT" + std::to_string(Item.LeadTime) + "M");
    AddProp(pCal, "END", "VALARM");
}

// A DATE-valued DTEND is the day after the last.
static void AddEvent(std::string *pCal, const AdbItem &Item)
{
    AddProp(pCal, "DTSTART;VALUE=DATE", IcsDate(Item.Start));
    AddProp(pCal, "DTEND;VALUE=DATE", IcsDate(AddDays(Item.End, 1)));
    AddRepeat(pCal, Item);
    AddTexts(pCal, Item);
    AddProp(pCal, "X-HP100LX-WEEK-VIEW", IcsBool(Item.WeekView));
    AddProp(pCal, "X-HP100LX-MONTH-VIEW", IcsBool(Item.MonthView));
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

// A to-do due on its start day has DUE and no DTSTART, since DUE must be
// later than DTSTART; a repeating one keeps DTSTART, which its rule
// needs, and has no DUE.  A repeating to-do starts on its origination
// date, which the palmtop moves past each occurrence checked off; those
// occurrences are stub records, each written as a completed to-do of its
// own, related to its spawner.
static void AddToDo(std::string *pCal, const AdbItem &Item, const std::string &UidBase)
{
    bool DueOnStart = Item.DueN == 1;
    if (!DueOnStart || Item.Repeats)
        AddProp(pCal, "DTSTART;VALUE=DATE", IcsDate(Item.Start));
    if (Item.DueN > 1 || (DueOnStart && !Item.Repeats))
        AddProp(pCal, "DUE;VALUE=DATE", IcsDate(Item.Due));
    AddRepeat(pCal, Item);
    AddTexts(pCal, Item);
    int Priority = MapPriority(Item.Priority);
    if (Priority != 0)
        AddProp(pCal, "PRIORITY", std::to_string(Priority));
    if (!Item.Priority.empty() && !(Item.Priority.size() == 1 && Priority != 0))
        AddProp(pCal, "X-HP100LX-PRIORITY", IcsText(Item.Priority));
    AddProp(pCal, "STATUS", Item.CheckedOff ? "COMPLETED" : "NEEDS-ACTION");
    // COMPLETED must be UTC and the book holds a local date: noon UTC
    // keeps that date from UTC-12 to UTC+11.
    if (Item.CheckedOff && IsDate(Item.CheckedOn))
        AddProp(pCal, "COMPLETED", IcsDate(Item.CheckedOn) + "T120000Z");
    if (Item.IsStub && Item.Repeat.Spawner >= 0)
        AddProp(pCal, "RELATED-TO", UidBase + std::to_string(Item.Repeat.Spawner));
    AddProp(pCal, "X-HP100LX-CARRY-FORWARD", IcsBool(Item.CarryForward));
}

// The calendar goes out in one piece, once every record is decoded.
static void WriteWhole(const std::string &Cal, FILE *pOut)
{
    if (fwrite(Cal.data(), 1, Cal.size(), pOut) != Cal.size())
        FatalSys(AboutNone, errno, "error writing standard output");
}

void ExportIcs(Gdb *pDb, const char *pFileName, FILE *pOut)
{
    std::vector<AdbItem> Items = ReadAdbItems(pDb);
    std::string UidBase = MakeUidBase(pFileName);
    std::string Stamp = GetDtStamp(pDb);
    std::string Cal;
    AllocOrFatal("Out of memory", [&] {
        AddProp(&Cal, "BEGIN", "VCALENDAR");
        AddProp(&Cal, "VERSION", "2.0");
        AddProp(&Cal, "PRODID", "-//lxport//HP 100LX appointment book//EN");
        for (const AdbItem &Item : Items) {
            const char *pComp = Item.Kind == KindToDo ? "VTODO" : "VEVENT";
            AddProp(&Cal, "BEGIN", pComp);
            AddProp(&Cal, "UID", UidBase + std::to_string(Item.RecNbr));
            AddProp(&Cal, "DTSTAMP", Stamp);
            if (Item.Kind == KindAppointment)
                AddAppointment(&Cal, Item);
            else if (Item.Kind == KindEvent)
                AddEvent(&Cal, Item);
            else
                AddToDo(&Cal, Item, UidBase);
            AddProp(&Cal, "END", pComp);
        }
        AddProp(&Cal, "END", "VCALENDAR");
    });
    WriteWhole(Cal, pOut);
}
