// icszone.cpp -- the time zones a calendar's times name: the rules of
// its own zones, which libical expands year by year, and the names that
// libical would look up as files of the system's zone folder.
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "ics/icsrule.h"
#include "gdb/fatal.h"
#include "text/shown.h"

// libical expands a zone's rules from the start of each of its parts up
// to the year of the time it converts and some years after.
static const int ZoneExpandedYears = 5;
// What libical may take while one item is read, but for its zones'
// changes: the system's zones it loads (some 50 KB each), the
// recurrence iterator, its temporary buffers.
static const size_t BaseItemRoom = size_t(32) << 20;
// What libical keeps for each change of a zone, with the room to grow
// its list.
static const size_t ZoneChangeCost = 96;
// The system's zones a calendar may name: libical keeps each it loads.
static const size_t MaxSystemZones = 64;

static int CountList(const short *pList, size_t Size)
{
    size_t n = 0;
    while (n < Size && pList[n] != ICAL_RECURRENCE_ARRAY_MAX)
        n++;
    return int(n);
}

// How often a yearly zone rule may change in a year: once for a day rule
// of one month (a weekday in a week of it, or a day), up to 7 times for
// days of the month, 5 for a weekday of every week; -1 for a rule of any
// other form, which libical might expand without end.
static int GetChangesPerYear(const icalrecurrencetype &Rule)
{
    int DayCnt = CountList(Rule.by_day, ICAL_BY_DAY_SIZE);
    int MonthDayCnt = CountList(Rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    if (Rule.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX
        || Rule.by_minute[0] != ICAL_RECURRENCE_ARRAY_MAX
        || Rule.by_hour[0] != ICAL_RECURRENCE_ARRAY_MAX
        || Rule.by_year_day[0] != ICAL_RECURRENCE_ARRAY_MAX
        || Rule.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX
        || Rule.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX || Rule.rscale
        || CountList(Rule.by_month, ICAL_BY_MONTH_SIZE) > 1 || DayCnt > 1 || MonthDayCnt > 7)
        return -1;
    if (MonthDayCnt > 0)
        return MonthDayCnt;
    if (DayCnt == 1 && icalrecurrencetype_day_position(Rule.by_day[0]) == 0)
        return 5;
    return 1;
}

// The changes libical makes of one part of a zone (STANDARD, DAYLIGHT):
// one for each RDATE, and the occurrences of each RRULE up to the last
// year a time is turned in.  A rule of another form ends the run.
static long CountZoneChanges(icalcomponent *pPart)
{
    long Cnt = icalcomponent_count_properties(pPart, ICAL_RDATE_PROPERTY);
    icalproperty *pStart = icalcomponent_get_first_property(pPart, ICAL_DTSTART_PROPERTY);
    // The value as written: its TZID matters not.
    int FromYear = pStart ? icalvalue_get_datetime(icalproperty_get_value(pStart)).year : 0;
    long YearCnt = LastZonedYear + ZoneExpandedYears - (FromYear > 0 ? FromYear : 0) + 1;
    for (icalproperty *pRule = icalcomponent_get_first_property(pPart, ICAL_RRULE_PROPERTY);
         pRule; pRule = icalcomponent_get_next_property(pPart, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype Rule = icalproperty_get_rrule(pRule);
        if (Rule.freq != ICAL_YEARLY_RECURRENCE)
            FatalAbout(AboutInput, "damaged calendar: a time zone repeats a rule other than "
                                   "yearly");
        int PerYear = GetChangesPerYear(Rule);
        if (PerYear < 0)
            FatalAbout(AboutInput, "damaged calendar: a time zone's yearly rule changes on "
                                   "more than one day rule of one month");
        if (YearCnt > 0)
            Cnt += YearCnt * PerYear;
    }
    return Cnt;
}

void SpendSteps(IcsShared *pShared, long Cnt, const std::string *pUid)
{
    pShared->StepsLeft -= Cnt;
    if (pShared->StepsLeft >= 0)
        return;
    if (!pUid)
        FatalAbout(AboutInput, "not an iCalendar calendar a book can take: its time zones "
                               "change more than %ld times", MaxCalendarSteps);
    FatalAbout(AboutInput, "item %s: not an iCalendar calendar a book can take: its repeats "
                           "and time zones take more than %ld steps to count",
               GetShownText(*pUid).c_str(), MaxCalendarSteps);
}

// The longest zone name looked up: the system's are far shorter.
static const size_t MaxZoneNameLen = 255;

// The name of a zone of the system, which libical reads from the file of
// that name in the system's zone folder, or of the name after a prefix
// of its own (the part after a slash): none of its parts is "." or "..",
// so that every such file is in that folder; none is a device or a pipe
// that would keep the run waiting, and one is a regular file.
static bool IsSystemZoneName(const char *pName)
{
    if (strcmp(pName, "UTC") == 0)
        return true;
    const char *pFolder = icaltzutil_get_zone_directory();
    size_t NameLen = strlen(pName);
    if (!pFolder || NameLen == 0 || NameLen > MaxZoneNameLen)
        return false;
    bool Found = false;
    for (const char *p = pName; *p;) {
        size_t Len = strcspn(p, "/");
        if ((Len == 1 && p[0] == '.') || (Len == 2 && p[0] == '.' && p[1] == '.'))
            return false;
        p += Len;
        if (*p)
            p++;
    }
    for (const char *pFrom = pName; pFrom;) {
        std::string Path = std::string(pFolder) + "/" + pFrom;
        struct stat St;
        if (stat(Path.c_str(), &St) == 0) {
            if (!S_ISREG(St.st_mode))
                return false;
            Found = true;
        }
        pFrom = strchr(pFrom, '/');
        if (pFrom)
            pFrom++;
    }
    return Found;
}

// A zone that libical finds for a TZID of a property of pComp: one of
// its own or of a component it is in, as libical looks for one first.
static bool IsZoneInReach(icalcomponent *pComp, const char *pTzid)
{
    for (icalcomponent *p = pComp; p; p = icalcomponent_get_parent(p))
        if (icalcomponent_get_timezone(p, pTzid))
            return true;
    return false;
}

static bool IsSystemZone(IcsShared *pShared, const char *pTzid)
{
    auto Known = pShared->SystemZones.find(pTzid);
    if (Known != pShared->SystemZones.end())
        return Known->second;
    bool IsZone = IsSystemZoneName(pTzid);
    if (IsZone && pShared->SystemZones.size() >= MaxSystemZones)
        FatalAbout(AboutInput, "not an iCalendar calendar a book can take: it names more than "
                               "%zu time zones of the system", MaxSystemZones);
    pShared->SystemZones.emplace(pTzid, IsZone);
    return IsZone;
}

// A TZID that names no zone libical can read safely is taken from its
// property, so that libical does not look for it, and kept for the
// warning about it.
static void ScreenZoneNames(icalcomponent *pComp, IcsShared *pShared)
{
    for (icalproperty *p = icalcomponent_get_first_property(pComp, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(pComp, ICAL_ANY_PROPERTY)) {
        icalparameter *pParam = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        const char *pTzid = pParam ? icalparameter_get_tzid(pParam) : nullptr;
        if (!pTzid || !*pTzid || IsZoneInReach(pComp, pTzid) || IsSystemZone(pShared, pTzid))
            continue;
        pShared->UnknownZones[p] = pTzid;
        RequireIcalRoom(BaseItemRoom);
        icalparameter_set_tzid(pParam, "");
    }
}

void CheckZones(icalcomponent *pCal, IcsShared *pShared)
{
    VisitComponents(pCal, [&](icalcomponent *pComp) {
        ScreenZoneNames(pComp, pShared);
        return true;
    });
    long ChangeCnt = 0;
    VisitComponents(pCal, [&](icalcomponent *pComp) {
        if (icalcomponent_isa(pComp) == ICAL_VTIMEZONE_COMPONENT)
            for (icalcomponent *pPart = icalcomponent_get_first_component(pComp, ICAL_ANY_COMPONENT);
                 pPart; pPart = icalcomponent_get_next_component(pComp, ICAL_ANY_COMPONENT))
                ChangeCnt += CountZoneChanges(pPart);
        return true;
    });
    SpendSteps(pShared, ChangeCnt, nullptr);
    pShared->ItemRoom =
        BaseItemRoom + size_t(MaxCalendarSteps - pShared->StepsLeft) * ZoneChangeCost;
}

bool IsKnownIcsZone(const char *pZone)
{
    if (!pZone)
        return true;
    if (!IsSystemZoneName(pZone))
        return false;
    RequireIcalRoom(BaseItemRoom);
    return icaltimezone_get_builtin_timezone(pZone) != nullptr;
}
