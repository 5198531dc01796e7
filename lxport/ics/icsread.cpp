// icsread.cpp -- the items of an iCalendar calendar, parsed by libical
// (unfolding, escaping, parameters, time zones), in the book's terms.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>
#include <ctime>
#include <memory>

#include <libical/ical.h>

#include "ics/bookitem.h"
#include "ics/icsrule.h"
#include "gdb/fatal.h"
#include "text/cp850.h"
#include "text/shown.h"

// What the application's card buffers hold, taken to include the NUL;
// a note holds what a note record of the database format holds.
static const size_t MaxDescription = 51;
static const size_t MaxLocation = 19;
static const size_t MaxNote = 32767;
static const int MaxLeadTime = 1439;
// The application's consecutive days after the first of an item.
static const int32_t MaxDayCnt = 98;
static const int FirstYear = 1900, LastYear = 2154;
static const AdbDate LastBookDay = {LastYear, 12, 31};

// libical gives null for a text it does not have.
static const char *NonNull(const char *pText)
{
    return pText ? pText : "";
}

// The name of a component's kind; libical knows none for a component of
// a name of its own.
static const char *GetComponentName(icalcomponent *pComp)
{
    const char *pName = icalcomponent_kind_to_string(icalcomponent_isa(pComp));
    return pName ? pName : "component of another name";
}

// The calendar's texts in a message go to a terminal: their control
// bytes are shown escaped.
void ReportDropped(const IcsImportOpts &Opts, const std::string &Uid, const std::string &What)
{
    std::string ShownUid = GetShownText(Uid), ShownWhat = GetShownText(What);
    if (Opts.StrictOpt)
        FatalAbout(AboutInput, "item %s: %s cannot be kept in an appointment book (--strict)",
                   ShownUid.c_str(), ShownWhat.c_str());
    Warn(Opts.pReport, AboutInput, "item %s: %s left out", ShownUid.c_str(), ShownWhat.c_str());
}

void ReportChanged(const IcsImportOpts &Opts, const std::string &Uid, const std::string &What)
{
    std::string ShownUid = GetShownText(Uid), ShownWhat = GetShownText(What);
    if (Opts.StrictOpt)
        FatalAbout(AboutInput, "item %s: %s (--strict)", ShownUid.c_str(), ShownWhat.c_str());
    Warn(Opts.pReport, AboutInput, "item %s: %s", ShownUid.c_str(), ShownWhat.c_str());
}

// The text of a property of the item as code page 850: a character that
// code page 850 lacks becomes its closest form, else '?', and the item's
// warning names them; bytes that are not UTF-8 end the run.
static std::string GetCp850(const IcsItemCtx &Ctx, const char *pProp, const char *pUtf8)
{
    std::string Utf8 = pUtf8 ? pUtf8 : "";
    for (const char *pMark : {TextBlank, TextTab})
        for (size_t At = Utf8.find(pMark); At != std::string::npos; At = Utf8.find(pMark, At))
            Utf8.replace(At, 3, pMark == TextBlank ? " " : "\t");
    std::string Text;
    size_t BadOff;
    uint32_t BadChar;
    if (Cp850FromUtf8(Utf8, &Text, &BadOff, &BadChar))
        return Text;
    Text.clear();
    std::string Replaced;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(Utf8.data());
    for (size_t At = 0; At < Utf8.size();) {
        uint32_t c;
        size_t Len = DecodeUtf8Char(p + At, Utf8.size() - At, &c);
        if (Len == 0)
            FatalAbout(AboutInput,
                       "item %s: %s: bytes that are not UTF-8 (0x%02X at byte %zu of the value)",
                       GetShownText(Ctx.Uid).c_str(), pProp, unsigned(p[At]), At + 1);
        std::string One = Utf8.substr(At, Len), Byte;
        if (Cp850FromUtf8(One, &Byte, &BadOff, &BadChar)) {
            Text += Byte;
        } else {
            std::string Form = GetClosestCp850(c);
            Text += Form.empty() ? "?" : Form;
            if (Replaced.find(One) == std::string::npos) {
                char Code[16];
                snprintf(Code, sizeof Code, "U+%04X", unsigned(c));
                Replaced += std::string(Replaced.empty() ? "" : ", ") + Code + " \"" + One
                            + "\" as " + (Form.empty() ? "?" : Form);
            }
        }
        At += Len;
    }
    ReportChanged(*Ctx.pOpts, Ctx.Uid,
                  std::string(pProp) + ": characters that code page 850 has not: " + Replaced);
    return Text;
}

// A book's texts hold no control characters, which an export would send
// to a terminal as they are; a note keeps its tabs and line breaks, any
// other text its tabs.  Those of pProp's value are left out, and named.
static void DropControls(const IcsItemCtx &Ctx, const char *pProp, bool IsNote,
                         std::string *pText)
{
    size_t Kept = 0;
    for (char c : *pText) {
        uint8_t b = static_cast<uint8_t>(c);
        bool Control = (b < 0x20 && c != '\t' && !(IsNote && (c == '\r' || c == '\n')))
                       || b == 0x7F;
        if (!Control)
            (*pText)[Kept++] = c;
    }
    if (Kept == pText->size())
        return;
    pText->resize(Kept);
    ReportDropped(*Ctx.pOpts, Ctx.Uid, std::string("the control characters of ") + pProp);
}

// Cuts Text to Max characters, naming what goes.
static void LimitText(const IcsItemCtx &Ctx, const char *pProp, size_t Max, std::string *pText)
{
    if (pText->size() <= Max)
        return;
    char Buf[96];
    snprintf(Buf, sizeof Buf, "%s past its first %zu characters", pProp, Max);
    ReportDropped(*Ctx.pOpts, Ctx.Uid, Buf);
    pText->resize(Max);
}

// libical keeps an X- property's value as written; a writer that takes
// it for TEXT escapes its commas and semicolons, which are undone here.
bool GetXProp(icalcomponent *pComp, const char *pName, std::string *pValue)
{
    for (icalproperty *p = icalcomponent_get_first_property(pComp, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(pComp, ICAL_X_PROPERTY)) {
        const char *pXName = icalproperty_get_x_name(p);
        if (!pXName || strcasecmp(pXName, pName) != 0)
            continue;
        const char *pRaw = icalproperty_get_x(p);
        pValue->clear();
        for (const char *q = pRaw ? pRaw : ""; *q; q++) {
            if (*q == '\\' && (q[1] == ',' || q[1] == ';' || q[1] == '\\'))
                q++;
            *pValue += *q;
        }
        return true;
    }
    return false;
}

// An X-HP100LX-* flag: TRUE or FALSE; otherwise Default, and said so.
static bool GetXBool(const IcsItemCtx &Ctx, const char *pName, bool Default)
{
    std::string ValueText;
    const char *pValue = GetXProp(Ctx.pComp, pName, &ValueText) ? ValueText.c_str() : nullptr;
    if (!pValue)
        return Default;
    if (strcasecmp(pValue, "TRUE") == 0)
        return true;
    if (strcasecmp(pValue, "FALSE") == 0)
        return false;
    ReportDropped(*Ctx.pOpts, Ctx.Uid, std::string(pName) + " value \"" + pValue + "\"");
    return Default;
}

// An X-HP100LX-* number from 0 to Max; -1 when absent or not such a number.
static long GetXNumber(const IcsItemCtx &Ctx, const char *pName, long Max)
{
    std::string ValueText;
    const char *pValue = GetXProp(Ctx.pComp, pName, &ValueText) ? ValueText.c_str() : nullptr;
    if (!pValue)
        return -1;
    char *pEnd;
    long n = strtol(pValue, &pEnd, 10);
    if (*pValue < '0' || *pValue > '9' || *pEnd || n > Max) {
        ReportDropped(*Ctx.pOpts, Ctx.Uid, std::string(pName) + " value \"" + pValue + "\"");
        return -1;
    }
    return n;
}

// The wall-clock date and time of t: a floating time or a date as it is,
// a zoned or UTC time in the zone the import is asked for, else the
// host's; one outside the years that zones are followed through as it
// is too.  Seconds are dropped.
WallTime GetWallTime(const IcsItemCtx &Ctx, icaltimetype t)
{
    if (!t.is_date && t.zone && t.year >= FirstZonedYear && t.year <= LastZonedYear) {
        icaltimezone *pFrom = const_cast<icaltimezone *>(t.zone);
        if (Ctx.pZone) {
            t = icaltime_convert_to_zone(t, Ctx.pZone);
        } else {
            time_t Secs = icaltime_as_timet_with_zone(t, pFrom);
            struct tm Local;
            if (localtime_r(&Secs, &Local)) {
                t.year = Local.tm_year + 1900;
                t.month = Local.tm_mon + 1;
                t.day = Local.tm_mday;
                t.hour = Local.tm_hour;
                t.minute = Local.tm_min;
            }
        }
    }
    WallTime Wall;
    Wall.Date = AdbDate{t.year, t.month, t.day};
    Wall.Minutes = t.is_date ? -1 : t.hour * 60 + t.minute;
    return Wall;
}

static bool IsBookYear(const AdbDate &Date)
{
    return Date.Year >= FirstYear && Date.Year <= LastYear;
}

// A time given with a TZID that names no zone the calendar or the system
// knows is read as a wall-clock time, and said so.  The TZID was taken
// from the property when it named no zone libical could read safely.
static void CheckZone(const IcsItemCtx &Ctx, icalproperty *pProp, icaltimetype t)
{
    if (!pProp || t.zone || t.is_date)
        return;
    icalparameter *pTzid = icalproperty_get_first_parameter(pProp, ICAL_TZID_PARAMETER);
    if (!pTzid)
        return;
    auto Unknown = Ctx.pShared->UnknownZones.find(pProp);
    std::string Name = Unknown != Ctx.pShared->UnknownZones.end()
                           ? Unknown->second
                           : NonNull(icalparameter_get_tzid(pTzid));
    ReportDropped(*Ctx.pOpts, Ctx.Uid,
                  "time zone \"" + Name + "\", which names no known zone,");
}

static void AddToList(std::string *pList, const std::string &What)
{
    if (!pList->empty())
        *pList += ", ";
    *pList += What;
}

// libical leaves out a TRIGGER it cannot read, naming its value at the
// end of the X-LIC-ERROR it puts in its place.
static bool IsRefusedTrigger(const char *pText)
{
    return pText && strstr(pText, "TRIGGER property") && strrchr(pText, ':');
}

static bool GetRefusedTrigger(icalcomponent *pAlarm, std::string *pValue)
{
    for (icalproperty *p = icalcomponent_get_first_property(pAlarm, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(pAlarm, ICAL_XLICERROR_PROPERTY)) {
        const char *pText = icalproperty_get_xlicerror(p);
        if (!IsRefusedTrigger(pText))
            continue;
        const char *pValue0 = strrchr(pText, ':') + 1;
        while (*pValue0 == ' ')
            pValue0++;
        *pValue = pValue0;
        return true;
    }
    return false;
}

// A duration before the start written as "-P" and a count of weeks,
// days, hours, minutes or seconds that libical does not take (such as
// -P300S), in whole minutes; -1 otherwise.
static long ReadLeadByHand(const std::string &Text)
{
    const char *p = Text.c_str();
    if (strncmp(p, "-P", 2) != 0)
        return -1;
    p += 2;
    long long Secs = 0;
    bool Any = false;
    while (*p) {
        if (*p == 'T') {
            p++;
            continue;
        }
        if (*p < '0' || *p > '9')
            return -1;
        long long n = 0;
        for (; *p >= '0' && *p <= '9'; p++)
            if ((n = n * 10 + (*p - '0')) > 100000000)
                return -1;
        long Unit = *p == 'W' ? 604800 : *p == 'D' ? 86400 : *p == 'H' ? 3600
                    : *p == 'M' ? 60 : *p == 'S' ? 1 : 0;
        if (!Unit)
            return -1;
        Secs += n * Unit;
        Any = true;
        p++;
    }
    if (!Any || Secs % 60 != 0 || Secs / 60 > MaxLeadTime)
        return -1;
    return long(Secs / 60);
}

// The first VALARM's trigger as a lead time before the start; the others
// are named, and so is what of the first the book cannot hold.
static void ReadAlarm(const IcsItemCtx &Ctx, icaltimetype Start, AdbItem *pItem)
{
    int Cnt = icalcomponent_count_components(Ctx.pComp, ICAL_VALARM_COMPONENT);
    if (Cnt == 0)
        return;
    if (pItem->Kind != KindAppointment) {
        ReportDropped(*Ctx.pOpts, Ctx.Uid,
                      pItem->Kind == KindEvent ? "VALARM (an event has no alarm)"
                                               : "VALARM (a to-do has no alarm)");
        return;
    }
    if (Cnt > 1)
        ReportDropped(*Ctx.pOpts, Ctx.Uid,
                      std::to_string(Cnt - 1) + (Cnt == 2 ? " VALARM after the first"
                                                          : " VALARMs after the first"));
    icalcomponent *pAlarm = icalcomponent_get_first_component(Ctx.pComp, ICAL_VALARM_COMPONENT);
    icalproperty *pTrigger = icalcomponent_get_first_property(pAlarm, ICAL_TRIGGER_PROPERTY);
    std::string Changes;   // what of the alarm the book holds otherwise, named once
    icalproperty *pAction = icalcomponent_get_first_property(pAlarm, ICAL_ACTION_PROPERTY);
    if (pAction && icalproperty_get_action(pAction) != ICAL_ACTION_DISPLAY)
        AddToList(&Changes, std::string("ACTION:") + NonNull(icalproperty_get_value_as_string(pAction)));
    if (icalcomponent_get_first_property(pAlarm, ICAL_REPEAT_PROPERTY))
        AddToList(&Changes, "REPEAT");
    if (icalcomponent_get_first_property(pAlarm, ICAL_DURATION_PROPERTY))
        AddToList(&Changes, "DURATION");
    long Lead = -1;
    std::string ByHand;
    if (!pTrigger && GetRefusedTrigger(pAlarm, &ByHand)) {
        Lead = ReadLeadByHand(ByHand);
        if (Lead >= 0)
            AddToList(&Changes, "TRIGGER " + ByHand + ", which libical refuses, read as "
                                    + std::to_string(Lead) + " minutes before the start");
    }
    if (pTrigger) {
        icaltriggertype Trigger = icalproperty_get_trigger(pTrigger);
        icalparameter *pRelated =
            icalproperty_get_first_parameter(pTrigger, ICAL_RELATED_PARAMETER);
        bool FromEnd = pRelated && icalparameter_get_related(pRelated) == ICAL_RELATED_END;
        if (!icaltime_is_null_time(Trigger.time)) {
            // An alarm at a time of its own (in UTC) says a lead time only
            // for a start that is not floating.
            time_t At = icaltime_as_timet_with_zone(Trigger.time, icaltimezone_get_utc_timezone());
            if (Start.zone && Start.year >= FirstZonedYear && Start.year <= LastZonedYear) {
                time_t From =
                    icaltime_as_timet_with_zone(Start, const_cast<icaltimezone *>(Start.zone));
                if (From >= At && (From - At) % 60 == 0)
                    Lead = long(From - At) / 60;
            }
        } else if (!FromEnd) {
            int Secs = icaldurationtype_as_int(Trigger.duration);
            if (Secs <= 0 && Secs % 60 == 0)
                Lead = -Secs / 60;
        }
    }
    if (Lead < 0 || Lead > MaxLeadTime) {
        std::string What = "VALARM (its TRIGGER";
        if (!ByHand.empty())
            What += " " + ByHand;
        What += " is no lead time of 0 to 1439 minutes before the start)";
        ReportDropped(*Ctx.pOpts, Ctx.Uid, What);
        return;
    }
    if (!Changes.empty())
        ReportChanged(*Ctx.pOpts, Ctx.Uid,
                      "its VALARM is kept as the book's alarm, without what it cannot hold: "
                          + Changes);
    pItem->Alarm = true;
    pItem->LeadTime = static_cast<uint16_t>(Lead);
}

// Stored with CR LF line ends: LF, CR LF and a CR alone become CR LF.
static std::string StoreLineBreaks(const std::string &Text)
{
    std::string Out;
    for (size_t i = 0; i < Text.size(); i++) {
        if (Text[i] == '\n' && (i == 0 || Text[i - 1] != '\r'))
            Out += '\r';
        Out += Text[i];
        if (Text[i] == '\r' && (i + 1 == Text.size() || Text[i + 1] != '\n'))
            Out += '\n';
    }
    return Out;
}

static void ReadTexts(const IcsItemCtx &Ctx, AdbItem *pItem)
{
    icalcomponent *pComp = Ctx.pComp;
    pItem->Description = GetCp850(Ctx, "SUMMARY", icalcomponent_get_summary(pComp));
    DropControls(Ctx, "SUMMARY", false, &pItem->Description);
    LimitText(Ctx, "SUMMARY", MaxDescription, &pItem->Description);
    if (pItem->Kind != KindToDo) {
        pItem->Location = GetCp850(Ctx, "LOCATION", icalcomponent_get_location(pComp));
        DropControls(Ctx, "LOCATION", false, &pItem->Location);
        LimitText(Ctx, "LOCATION", MaxLocation, &pItem->Location);
    } else if (icalcomponent_get_first_property(pComp, ICAL_LOCATION_PROPERTY)) {
        ReportDropped(*Ctx.pOpts, Ctx.Uid, "LOCATION (a to-do has none)");
    }
    if (icalcomponent_get_first_property(pComp, ICAL_DESCRIPTION_PROPERTY)) {
        pItem->HasNote = true;
        pItem->Note =
            StoreLineBreaks(GetCp850(Ctx, "DESCRIPTION", icalcomponent_get_description(pComp)));
        DropControls(Ctx, "DESCRIPTION", true, &pItem->Note);
        LimitText(Ctx, "DESCRIPTION", MaxNote, &pItem->Note);
    }
    // The book keeps categories as one text, its names parted by ';'.
    std::string Categories;
    for (icalproperty *p = icalcomponent_get_first_property(pComp, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(pComp, ICAL_CATEGORIES_PROPERTY)) {
        // Commas part the names; a name's own came as TextComma.
        std::string Utf8 = NonNull(icalproperty_get_categories(p));
        for (char &c : Utf8)
            if (c == ',')
                c = ';';
        for (size_t At = Utf8.find(TextComma); At != std::string::npos;
             At = Utf8.find(TextComma, At))
            Utf8.replace(At, 3, ",");
        std::string Names = GetCp850(Ctx, "CATEGORIES", Utf8.c_str());
        DropControls(Ctx, "CATEGORIES", false, &Names);
        if (!Categories.empty() && !Names.empty())
            Categories += ';';
        Categories += Names;
    }
    pItem->Category = Categories;
}

static bool ReadAppointment(const IcsItemCtx &Ctx, icaltimetype Start, AdbItem *pItem)
{
    const BookDefaults &Defaults = *Ctx.pDefaults;
    WallTime From = GetWallTime(Ctx, Start);
    pItem->Start = From.Date;
    // libical gives a DTEND of its own to an item without DTEND and
    // DURATION: its start.
    icaltimetype End = icalcomponent_get_dtend(Ctx.pComp);
    CheckZone(Ctx, icalcomponent_get_first_property(Ctx.pComp, ICAL_DTEND_PROPERTY), End);
    int32_t DayCnt = 0;
    bool HasEnd = !icaltime_is_null_time(End)
                  && (icalcomponent_get_first_property(Ctx.pComp, ICAL_DTEND_PROPERTY)
                      || icalcomponent_get_first_property(Ctx.pComp, ICAL_DURATION_PROPERTY));
    WallTime To;
    if (HasEnd) {
        To = GetWallTime(Ctx, End);
        DayCnt = DaysBetween(To.Date, From.Date);
    }
    if (Start.is_date) {
        pItem->Kind = KindEvent;
        pItem->WeekView = GetXBool(Ctx, "X-HP100LX-WEEK-VIEW", Defaults.EventWeekView);
        pItem->MonthView = GetXBool(Ctx, "X-HP100LX-MONTH-VIEW", Defaults.EventMonthView);
        // A DATE-valued end is the day after the last.
        DayCnt = HasEnd ? DayCnt - 1 : 0;
    } else {
        pItem->Kind = KindAppointment;
        pItem->WeekView = GetXBool(Ctx, "X-HP100LX-WEEK-VIEW", Defaults.ApptWeekView);
        pItem->MonthView = GetXBool(Ctx, "X-HP100LX-MONTH-VIEW", Defaults.ApptMonthView);
        pItem->StartTime = From.Minutes;
        pItem->EndTime = From.Minutes;
        if (HasEnd && To.Minutes >= 0 && (DayCnt > 0 || (DayCnt == 0 && To.Minutes >= From.Minutes)))
            pItem->EndTime = To.Minutes;
        else if (HasEnd)
            DayCnt = -1;
        std::string EndText;
    const char *pEnd = GetXProp(Ctx.pComp, "X-HP100LX-END", &EndText) ? EndText.c_str() : nullptr;
        unsigned Hour, Minute;
        char Rest;
        if (pEnd && !HasEnd) {
            if (sscanf(pEnd, "%2u:%2u%c", &Hour, &Minute, &Rest) == 2 && Hour < 24 && Minute < 60)
                pItem->EndTime = int(Hour * 60 + Minute);
            else
                ReportDropped(*Ctx.pOpts, Ctx.Uid,
                              std::string("X-HP100LX-END value \"") + pEnd + "\"");
        }
        long Lead = GetXNumber(Ctx, "X-HP100LX-LEADTIME", MaxLeadTime);
        pItem->LeadTime = static_cast<uint16_t>(Lead >= 0 ? Lead : Defaults.LeadTime);
    }
    if (DayCnt < 0) {
        ReportDropped(*Ctx.pOpts, Ctx.Uid, "DTEND (not after DTSTART)");
        DayCnt = 0;
    } else if (DayCnt > MaxDayCnt) {
        ReportChanged(*Ctx.pOpts, Ctx.Uid,
                      "it ends " + std::to_string(DayCnt) + " days after the day it starts; a "
                      "book holds at most " + std::to_string(MaxDayCnt) + ", and it is cut to that");
        DayCnt = MaxDayCnt;
    }
    pItem->DayCnt = static_cast<uint16_t>(DayCnt);
    pItem->End = AddDays(pItem->Start, DayCnt);
    ReadAlarm(Ctx, Start, pItem);
    return true;
}

// "1" to "9" from PRIORITY, unless X-HP100LX-PRIORITY gives the stored
// text itself.
static void ReadPriority(const IcsItemCtx &Ctx, AdbItem *pItem)
{
    std::string RawText;
    const char *pRaw =
        GetXProp(Ctx.pComp, "X-HP100LX-PRIORITY", &RawText) ? RawText.c_str() : nullptr;
    if (pRaw) {
        pItem->Priority = GetCp850(Ctx, "X-HP100LX-PRIORITY", pRaw);
        DropControls(Ctx, "X-HP100LX-PRIORITY", false, &pItem->Priority);
        LimitText(Ctx, "X-HP100LX-PRIORITY", 2, &pItem->Priority);
        return;
    }
    if (!icalcomponent_get_first_property(Ctx.pComp, ICAL_PRIORITY_PROPERTY))
        return;
    int Priority = icalproperty_get_priority(
        icalcomponent_get_first_property(Ctx.pComp, ICAL_PRIORITY_PROPERTY));
    if (Priority >= 1 && Priority <= 9)
        pItem->Priority = std::string(1, char('0' + Priority));
}

// A to-do without a day of its own starts on the host's today, said so.
static AdbDate GetHostToday(const IcsItemCtx &Ctx)
{
    time_t Now = time(nullptr);
    struct tm Local;
    AdbDate Today = Ctx.pDefaults->Today;
    if (localtime_r(&Now, &Local))
        Today = AdbDate{Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday};
    char Buf[96];
    snprintf(Buf, sizeof Buf, "it has neither DTSTART nor DUE: it starts today, %04d-%02d-%02d",
             Today.Year, Today.Month, Today.Day);
    ReportChanged(*Ctx.pOpts, Ctx.Uid, Buf);
    return Today;
}

static bool ReadToDo(const IcsItemCtx &Ctx, icaltimetype Start, AdbItem *pItem)
{
    pItem->Kind = KindToDo;
    icaltimetype Due = icalcomponent_get_due(Ctx.pComp);
    CheckZone(Ctx, icalcomponent_get_first_property(Ctx.pComp, ICAL_DUE_PROPERTY), Due);
    bool HasDue = !icaltime_is_null_time(Due);
    if (!icaltime_is_null_time(Start))
        pItem->Start = GetWallTime(Ctx, Start).Date;
    else if (HasDue)
        pItem->Start = GetWallTime(Ctx, Due).Date;
    else
        pItem->Start = GetHostToday(Ctx);
    // The due day of X-HP100LX-DUE-DAYS must be one a book's dates hold.
    long DueDays = GetXNumber(Ctx, "X-HP100LX-DUE-DAYS", 0xFFFF);
    if (DueDays > 0 && IsBookYear(pItem->Start)
        && DaysBetween(LastBookDay, pItem->Start) < DueDays - 1) {
        ReportDropped(*Ctx.pOpts, Ctx.Uid,
                      "X-HP100LX-DUE-DAYS value \"" + std::to_string(DueDays)
                          + "\" (a due day past " + std::to_string(LastYear) + ")");
        DueDays = -1;
    }
    if (DueDays >= 0) {
        pItem->DueN = static_cast<uint16_t>(DueDays);
    } else if (HasDue) {
        AdbDate DueDay = GetWallTime(Ctx, Due).Date;
        int32_t N = DaysBetween(DueDay, pItem->Start) + 1;
        if (N >= 1 && N <= 0xFFFF && DueDay.Year <= LastYear)
            pItem->DueN = static_cast<uint16_t>(N);
        else
            ReportDropped(*Ctx.pOpts, Ctx.Uid,
                          N < 1 ? "DUE (before DTSTART)" : "DUE (a due day a book cannot hold)");
    }
    if (pItem->DueN != 0)
        pItem->Due = AddDays(pItem->Start, pItem->DueN - 1);
    ReadPriority(Ctx, pItem);
    icalproperty *pStatus = icalcomponent_get_first_property(Ctx.pComp, ICAL_STATUS_PROPERTY);
    icalproperty *pCompleted = icalcomponent_get_first_property(Ctx.pComp, ICAL_COMPLETED_PROPERTY);
    pItem->CheckedOff = pStatus ? icalproperty_get_status(pStatus) == ICAL_STATUS_COMPLETED
                                : pCompleted != nullptr;
    if (pItem->CheckedOff && pCompleted)
        pItem->CheckedOn = GetWallTime(Ctx, icalproperty_get_completed(pCompleted)).Date;
    pItem->CarryForward = GetXBool(Ctx, "X-HP100LX-CARRY-FORWARD", Ctx.pDefaults->CarryForward);
    ReadAlarm(Ctx, Start, pItem);
    return true;
}

// A checked-off to-do related to a repeating one is one of its
// occurrences; any other relation the book cannot hold.
static void ReadRelation(const IcsItemCtx &Ctx, BookItem *pBook)
{
    icalproperty *pRel = icalcomponent_get_first_property(Ctx.pComp, ICAL_RELATEDTO_PROPERTY);
    if (!pRel)
        return;
    if (pBook->Item.Kind == KindToDo && pBook->Item.CheckedOff && !pBook->Item.Repeats
        && !icalcomponent_get_next_property(Ctx.pComp, ICAL_RELATEDTO_PROPERTY))
        pBook->RelatedTo = NonNull(icalproperty_get_relatedto(pRel));
    else
        ReportDropped(*Ctx.pOpts, Ctx.Uid, "RELATED-TO");
}

static bool AreBookDates(const AdbItem &Item)
{
    if (!IsBookYear(Item.Start) || (IsDate(Item.End) && !IsBookYear(Item.End)))
        return false;
    if (IsDate(Item.CheckedOn) && !IsBookYear(Item.CheckedOn))
        return false;
    return true;
}

// What libical could not read it leaves out, marked by X-LIC-ERROR: of an
// item, it is named as left out; of the calendar itself or of another
// component, such as a time zone, it ends the run.  The items under
// pComp are passed over without pCtx, which names the item pComp is.
static void ReportParseErrors(icalcomponent *pComp, const IcsItemCtx *pCtx)
{
    VisitComponents(pComp, [&](icalcomponent *pSub) {
        icalcomponent_kind Kind = icalcomponent_isa(pSub);
        if (!pCtx && pSub != pComp && (Kind == ICAL_VEVENT_COMPONENT || Kind == ICAL_VTODO_COMPONENT))
            return false;
        for (icalproperty *p = icalcomponent_get_first_property(pSub, ICAL_XLICERROR_PROPERTY); p;
             p = icalcomponent_get_next_property(pSub, ICAL_XLICERROR_PROPERTY)) {
            const char *pText = icalproperty_get_xlicerror(p);
            std::string Text = pText ? pText : "";
            if (pCtx && Kind == ICAL_VALARM_COMPONENT && IsRefusedTrigger(pText))
                continue;
            if (!pCtx)
                FatalAbout(AboutInput, "damaged calendar: %s", GetShownText(Text).c_str());
            ReportDropped(*pCtx->pOpts, pCtx->Uid, "what libical cannot read (" + Text + ")");
        }
        return true;
    });
}

// The properties a book holds of a VEVENT or VTODO, or that say only
// when and by which program the item was written; of a VTODO also these.
static const icalproperty_kind HeldProps[] = {
    ICAL_UID_PROPERTY, ICAL_DTSTAMP_PROPERTY, ICAL_CREATED_PROPERTY,
    ICAL_LASTMODIFIED_PROPERTY, ICAL_SEQUENCE_PROPERTY, ICAL_TRANSP_PROPERTY,
    ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_DURATION_PROPERTY, ICAL_SUMMARY_PROPERTY,
    ICAL_LOCATION_PROPERTY, ICAL_DESCRIPTION_PROPERTY, ICAL_CATEGORIES_PROPERTY,
    ICAL_RRULE_PROPERTY, ICAL_EXDATE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_STATUS_PROPERTY,
    ICAL_RELATEDTO_PROPERTY, ICAL_RECURRENCEID_PROPERTY, ICAL_XLICERROR_PROPERTY};
static const icalproperty_kind ToDoProps[] = {ICAL_DUE_PROPERTY, ICAL_PRIORITY_PROPERTY,
                                              ICAL_COMPLETED_PROPERTY};

static bool IsHeldProp(icalproperty *p, bool IsToDo)
{
    icalproperty_kind Kind = icalproperty_isa(p);
    for (icalproperty_kind Held : HeldProps)
        if (Kind == Held)
            return true;
    for (icalproperty_kind Held : ToDoProps)
        if (IsToDo && Kind == Held)
            return true;
    if (Kind != ICAL_X_PROPERTY)
        return false;
    const char *pName = icalproperty_get_x_name(p);
    return pName && strncasecmp(pName, "X-HP100LX-", 10) == 0;
}

// Names, once for the item, every property a book does not hold and
// every parameter of the others but a time's TZID and VALUE; a to-do's
// STATUS of IN-PROCESS and an appointment's other than CONFIRMED too.
static void ReportUnheld(const IcsItemCtx &Ctx, bool IsToDo)
{
    std::string Unheld;
    for (icalproperty *p = icalcomponent_get_first_property(Ctx.pComp, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(Ctx.pComp, ICAL_ANY_PROPERTY)) {
        const char *pName = NonNull(icalproperty_get_property_name(p));
        if (!IsHeldProp(p, IsToDo)) {
            if (Unheld.find(pName) == std::string::npos)
                AddToList(&Unheld, pName);
            continue;
        }
        if (icalproperty_isa(p) == ICAL_XLICERROR_PROPERTY)
            continue;
        for (icalparameter *q = icalproperty_get_first_parameter(p, ICAL_ANY_PARAMETER); q;
             q = icalproperty_get_next_parameter(p, ICAL_ANY_PARAMETER)) {
            icalparameter_kind Kind = icalparameter_isa(q);
            if (Kind == ICAL_TZID_PARAMETER || Kind == ICAL_VALUE_PARAMETER)
                continue;
            const char *pParam = Kind == ICAL_X_PARAMETER ? icalparameter_get_xname(q)
                                                          : icalparameter_kind_to_string(Kind);
            AddToList(&Unheld, std::string(pName) + ";" + NonNull(pParam));
        }
        if (icalproperty_isa(p) == ICAL_STATUS_PROPERTY) {
            icalproperty_status Status = icalproperty_get_status(p);
            if (IsToDo ? Status == ICAL_STATUS_INPROCESS
                       : Status != ICAL_STATUS_CONFIRMED && Status != ICAL_STATUS_CANCELLED)
                AddToList(&Unheld, std::string("STATUS:")
                                       + NonNull(icalproperty_get_value_as_string(p)));
        }
    }
    if (!Unheld.empty())
        ReportDropped(*Ctx.pOpts, Ctx.Uid, Unheld);
}

// One VEVENT or VTODO; false when the item is left out whole.
static bool ReadItem(const IcsItemCtx &Ctx, BookItem *pBook)
{
    icalcomponent *pComp = Ctx.pComp;
    bool IsToDo = icalcomponent_isa(pComp) == ICAL_VTODO_COMPONENT;
    ReportParseErrors(pComp, &Ctx);
    if (icalcomponent_get_first_property(pComp, ICAL_RECURRENCEID_PROPERTY)) {
        ReportDropped(*Ctx.pOpts, Ctx.Uid, "the whole item (it changes one occurrence of a repeat)");
        return false;
    }
    icalproperty *pStatus = icalcomponent_get_first_property(pComp, ICAL_STATUS_PROPERTY);
    if (pStatus && icalproperty_get_status(pStatus) == ICAL_STATUS_CANCELLED) {
        ReportDropped(*Ctx.pOpts, Ctx.Uid, "the whole item (STATUS:CANCELLED)");
        return false;
    }
    ReportUnheld(Ctx, IsToDo);
    icaltimetype Start = icalcomponent_get_dtstart(pComp);
    CheckZone(Ctx, icalcomponent_get_first_property(pComp, ICAL_DTSTART_PROPERTY), Start);
    if (!IsToDo && icaltime_is_null_time(Start))
        FatalAbout(AboutInput, "item %s: a VEVENT without DTSTART", GetShownText(Ctx.Uid).c_str());
    AdbItem *pItem = &pBook->Item;
    if (IsToDo)
        ReadToDo(Ctx, Start, pItem);
    else
        ReadAppointment(Ctx, Start, pItem);
    if (!AreBookDates(*pItem)) {
        ReportDropped(*Ctx.pOpts, Ctx.Uid, "the whole item (a book holds the years 1900 to 2154)");
        return false;
    }
    ReadTexts(Ctx, pItem);
    ReadRepeat(Ctx, Start, pBook);
    ReadRelation(Ctx, pBook);
    return true;
}

// Each to-do related to a repeating to-do of the calendar becomes one of
// its checked-off occurrences; a relation to anything else is named.
static void FindSpawners(std::vector<BookItem> *pItems, const IcsImportOpts &Opts)
{
    std::map<std::string, size_t> Repeating;
    for (size_t i = 0; i < pItems->size(); i++) {
        const BookItem &Book = (*pItems)[i];
        if (Book.Item.Kind == KindToDo && Book.Item.Repeats)
            Repeating.emplace(Book.Uid, i);
    }
    for (BookItem &Book : *pItems) {
        if (Book.RelatedTo.empty())
            continue;
        auto Found = Repeating.find(Book.RelatedTo);
        if (Found == Repeating.end()) {
            ReportDropped(Opts, Book.Uid, "RELATED-TO (no repeating to-do of that UID)");
            continue;
        }
        Book.SpawnerIdx = int(Found->second);
        Book.Item.IsStub = true;
    }
}

// *pPlace counts the components read, for those without a UID.  libical
// is given the room it may take for each item before it reads it.
static void ReadCalendarItems(icalcomponent *pCal, const BookDefaults &Defaults,
                              const IcsImportOpts &Opts, icaltimezone *pZone, IcsShared *pShared,
                              std::vector<BookItem> *pItems, size_t *pPlace)
{
    for (icalcomponent *pComp = icalcomponent_get_first_component(pCal, ICAL_ANY_COMPONENT); pComp;
         pComp = icalcomponent_get_next_component(pCal, ICAL_ANY_COMPONENT)) {
        icalcomponent_kind Kind = icalcomponent_isa(pComp);
        IcsItemCtx Ctx;
        Ctx.pComp = pComp;
        Ctx.pDefaults = &Defaults;
        Ctx.pOpts = &Opts;
        Ctx.pZone = pZone;
        Ctx.pShared = pShared;
        if (Kind == ICAL_VTIMEZONE_COMPONENT)
            continue;
        const char *pUid = icalcomponent_get_uid(pComp);
        ++*pPlace;
        Ctx.Uid = pUid ? pUid : "#" + std::to_string(*pPlace) + " (without UID)";
        if (Kind != ICAL_VEVENT_COMPONENT && Kind != ICAL_VTODO_COMPONENT) {
            ReportDropped(Opts, Ctx.Uid,
                          std::string("the whole ") + GetComponentName(pComp));
            continue;
        }
        BookItem Book;
        Book.Uid = Ctx.Uid;
        RequireIcalRoom(pShared->ItemRoom);
        if (ReadItem(Ctx, &Book))
            AllocOrFatal("Out of memory", [&] { pItems->push_back(std::move(Book)); });
    }
}

// libical takes a calendar cut short in its last line as whole: the
// last line must end the calendar.
static bool EndsCalendar(const std::string &Text)
{
    size_t End = Text.find_last_not_of(" \t\r\n");
    static const char Last[] = "END:VCALENDAR";
    size_t Len = sizeof Last - 1;
    if (End == std::string::npos || End + 1 < Len)
        return false;
    size_t From = End + 1 - Len;
    return strncasecmp(Text.c_str() + From, Last, Len) == 0
           && (From == 0 || Text[From - 1] == '\n');
}

// Reads each VCALENDAR of Root, once its zones are checked.
static void ReadCalendars(icalcomponent *pRoot, const BookDefaults &Defaults,
                          const IcsImportOpts &Opts, std::vector<BookItem> *pItems)
{
    IcsShared Shared;
    RequireIcalRoom(size_t(32) << 20);
    icaltimezone *pZone = Opts.pZone ? icaltimezone_get_builtin_timezone(Opts.pZone) : nullptr;
    size_t Place = 0;
    icalcomponent_kind Kind = icalcomponent_isa(pRoot);
    if (Kind == ICAL_VCALENDAR_COMPONENT) {
        CheckZones(pRoot, &Shared);
        ReadCalendarItems(pRoot, Defaults, Opts, pZone, &Shared, pItems, &Place);
    } else if (Kind == ICAL_XROOT_COMPONENT) {
        for (icalcomponent *pCal = icalcomponent_get_first_component(pRoot, ICAL_VCALENDAR_COMPONENT);
             pCal; pCal = icalcomponent_get_next_component(pRoot, ICAL_VCALENDAR_COMPONENT)) {
            CheckZones(pCal, &Shared);
            ReadCalendarItems(pCal, Defaults, Opts, pZone, &Shared, pItems, &Place);
        }
    } else {
        FatalAbout(AboutInput, "not an iCalendar calendar: it begins with %s, not VCALENDAR",
                   GetComponentName(pRoot));
    }
}

std::vector<BookItem> ReadIcsItems(const std::string &Text, const BookDefaults &Defaults,
                                   const IcsImportOpts &Opts)
{
    if (Text.find('\0') != std::string::npos)
        FatalAbout(AboutInput, "not an iCalendar calendar: it holds a NUL byte");
    if (!EndsCalendar(Text))
        FatalAbout(AboutInput, "not an iCalendar calendar, or one cut short: no whole VCALENDAR");
    IcalHandle Root = ParseCalendar(Text);
    if (!Root)
        FatalAbout(AboutInput, "not an iCalendar calendar, or one cut short: no whole VCALENDAR");
    ReportParseErrors(Root.get(), nullptr);
    std::vector<BookItem> Items;
    ReadCalendars(Root.get(), Defaults, Opts, &Items);
    FindSpawners(&Items, Opts);
    return Items;
}
