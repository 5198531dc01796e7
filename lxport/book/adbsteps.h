// adbsteps.h -- what the files of adb/ share that no layer above calls:
// the name of an item's kind and its repeat as an RRULE.
#ifndef ADBSTEPS_H
#define ADBSTEPS_H

#include <string>

#include "book/book.h"
#include "book/adbitem.h"

// "appointment", "event" or "to-do", for messages.
const char *GetKindName(AdbKind Kind);

// The repeat of Item as an RRULE value; false, with the form named in
// *pForm, when its meaning is not known.  A weekly rule's WKST is the
// book's week start.  Item must repeat.
bool FormatRepeatRule(const AdbItem &Item, bool SundayFirst, std::string *pRule,
                      std::string *pForm);

#endif
