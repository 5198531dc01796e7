// icsrule.h -- what the calendar reader's parts share: the item being
// read, wall-clock times, and the repeat of an item (icsrule.cpp).
// Needs libical.
#ifndef ICSRULE_H
#define ICSRULE_H

#include <string>

#include <libical/ical.h>

#include "ics/bookitem.h"

// The item being read and what it is read with.
struct IcsItemCtx {
    icalcomponent *pComp = nullptr;
    std::string Uid;                     // for messages
    const BookDefaults *pDefaults = nullptr;
    const IcsImportOpts *pOpts = nullptr;
    icaltimezone *pZone = nullptr;       // the wall clock asked for; null: the host's
};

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
