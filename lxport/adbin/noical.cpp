// noical.cpp -- the calendar reader of an lxport built without libical:
// the import of a calendar is refused.
#include "adbin/bookitem.h"
#include "gdb/fatal.h"

bool CanReadIcs()
{
    return false;
}

bool IsKnownZone(const char *)
{
    return true;
}

std::vector<BookItem> ReadIcsItems(const std::string &, const BookDefaults &,
                                   const IcsImportOpts &)
{
    FatalAbout(AboutNone, "this lxport was built without libical: it cannot read iCalendar");
}
