// icsrule.h -- what the calendar reader's parts share: the calendar as
// libical's tree (icsparse.cpp), its time zones (icszone.cpp), the item
// being read, wall-clock times, and the repeat of an item (icsrule.cpp).
// Needs libical.
#ifndef ICSRULE_H
#define ICSRULE_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <libical/ical.h>

#include "ics/bookitem.h"

using IcalHandle = std::unique_ptr<icalcomponent, void (*)(icalcomponent *)>;

// The calendar Text as libical's tree: the root libical gives, an
// XROOT holding them when the text holds more than one.  libical cannot
// live through a failed allocation and keeps the whole calendar, so each
// line goes to its parser only once the memory it may take is known to
// be there; what it could not read it marks with X-LIC-ERROR.  A
// calendar nested deeper than a book needs, one that would take libical
// more memory or time than any calendar needs, or one that ends a
// component it never began, ends the run; so does a lack of memory.
IcalHandle ParseCalendar(const std::string &Text);

// The blanks and tabs at either end of SUMMARY, LOCATION, DESCRIPTION and
// X-HP100LX-PRIORITY as ParseCalendar gives them to libical, which would drop them: U+E000
// and U+E001 (a calendar's own come back as a blank and a tab).
constexpr char TextBlank[] = "\xEE\x80\x80";
constexpr char TextTab[] = "\xEE\x80\x81";
// An escaped comma of a CATEGORIES name, as ParseCalendar gives it to
// libical: U+E002.
constexpr char TextComma[] = "\xEE\x80\x82";

// Ends the run with "Out of memory" unless Size bytes could be had now:
// asked before libical is given work that takes at most that much.
void RequireIcalRoom(size_t Size);

// Visits pRoot and every component under it, each before those under
// it, without recursion; VisitOne returns whether to go on under the
// component it was given.  VisitOne may walk the components under the
// one it is given, not those above it.
template <typename Visit> void VisitComponents(icalcomponent *pRoot, Visit VisitOne)
{
    if (!VisitOne(pRoot))
        return;
    std::vector<icalcomponent *> Open = {pRoot};   // whose components are being visited
    icalcomponent *pSub = icalcomponent_get_first_component(pRoot, ICAL_ANY_COMPONENT);
    while (!Open.empty()) {
        if (!pSub) {
            Open.pop_back();
            if (!Open.empty())
                pSub = icalcomponent_get_next_component(Open.back(), ICAL_ANY_COMPONENT);
        } else if (VisitOne(pSub)) {
            Open.push_back(pSub);
            pSub = icalcomponent_get_first_component(pSub, ICAL_ANY_COMPONENT);
        } else {
            pSub = icalcomponent_get_next_component(Open.back(), ICAL_ANY_COMPONENT);
        }
    }
}

// The steps of libical's expansion of repeats (the date of an RRULE's
// COUNTth occurrence, where no arithmetic finds it) and of zone rules
// that one calendar may take; each takes a few microseconds.
constexpr long MaxCalendarSteps = 500000;

// A zoned time is turned into the wall clock only within these years,
// outside of which no date a book holds can come of it, so that libical
// expands no zone's rules past them.
constexpr int FirstZonedYear = 1800;
constexpr int LastZonedYear = 2400;

// What the items of a calendar share while they are read: the steps
// libical may still take, the memory libical may take while one item is
// read, the TZIDs that name no zone (which the properties then no longer
// carry), and the zone names looked up among the system's.
struct IcsShared {
    long StepsLeft = MaxCalendarSteps;
    size_t ItemRoom = 0;
    std::map<const icalproperty *, std::string> UnknownZones;
    std::map<std::string, bool> SystemZones;
};

// Checks the time zones of pCal and of every component under it (their
// rules must be yearly, on one day rule of at most one month), charges
// what expanding them takes to *pShared, and takes from every property
// a TZID that names neither one of them nor a zone of the system,
// keeping it in pShared->UnknownZones.
void CheckZones(icalcomponent *pCal, IcsShared *pShared);

// The item being read and what it is read with.
struct IcsItemCtx {
    icalcomponent *pComp = nullptr;
    std::string Uid;                     // as the calendar gives it, for messages
    const BookDefaults *pDefaults = nullptr;
    const IcsImportOpts *pOpts = nullptr;
    icaltimezone *pZone = nullptr;       // the wall clock asked for; null: the host's
    IcsShared *pShared = nullptr;
};

// Takes Cnt of the calendar's steps; past the last, the run ends with a
// message about the item named Uid (none: the calendar's zones).
void SpendSteps(IcsShared *pShared, long Cnt, const std::string *pUid);

struct WallTime {
    AdbDate Date;
    int Minutes = -1;        // -1: a date alone
};

WallTime GetWallTime(const IcsItemCtx &Ctx, icaltimetype t);

// The value of the item's X- property pName (any case), in *pValue;
// false when it has none.
bool GetXProp(icalcomponent *pComp, const char *pName, std::string *pValue);

// The item's repeat: X-HP100LX-REPEAT's block whole, else its RRULE,
// EXDATEs (or X-HP100LX-EXDATE's entries) and range.  Start is its
// DTSTART as the calendar gives it; what the book cannot hold is named.
void ReadRepeat(const IcsItemCtx &Ctx, icaltimetype Start, BookItem *pBook);

#endif
