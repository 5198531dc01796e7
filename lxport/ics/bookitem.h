// bookitem.h -- the items of a calendar as the book will hold them, and
// what the book gives them when the calendar is silent.  Shared by the
// calendar reader (icsread.cpp, which needs libical) and the book writer.
#ifndef BOOKITEM_H
#define BOOKITEM_H

#include <cstdint>
#include <string>
#include <vector>

#include "book/adbitem.h"
#include "ics/ics.h"

// One item of the calendar: its values in the book's terms, texts in
// code page 850.  Item.Repeat holds the repeat when Item.Repeats; a block
// restored whole from X-HP100LX-REPEAT is in RawRepeat instead.
struct BookItem {
    std::string Uid;         // as the calendar gives it, for messages
    AdbItem Item;
    bool HasRawRepeat = false;
    std::vector<uint8_t> RawRepeat;
    std::string RelatedTo;   // a to-do's RELATED-TO: the UID of its repeating to-do
    // A checked-off occurrence of a repeating to-do (Item.IsStub): the
    // spawner's item and record number and its neighbours among that
    // spawner's stubs.  For a spawner, FirstStub is its last stub.
    int SpawnerIdx = -1;
    uint16_t SpawnerNbr = NoRecordWord, PrevStub = NoRecordWord, NextStub = NoRecordWord;
    uint16_t FirstStub = NoRecordWord;
};

// The book's settings an item takes when the calendar does not say
// (type 14 #0).
struct BookDefaults {
    bool ApptMonthView = true;
    bool ApptWeekView = true;
    bool EventMonthView = true;
    bool EventWeekView = true;
    bool CarryForward = false;
    bool WeekStartsSunday = false;
    uint16_t LeadTime = 5;
    AdbDate Today;           // a to-do without a date starts on it
};

// Reads every VEVENT and VTODO of the calendar Text.  What an item holds
// that a book cannot is named on standard error per item, or with
// StrictOpt ends the run.  A calendar that is damaged, or an item without
// a start, ends the run.
std::vector<BookItem> ReadIcsItems(const std::string &Text, const BookDefaults &Defaults,
                                   const IcsImportOpts &Opts);

// Reports that a book cannot hold What of the item named Uid: a warning,
// or, with StrictOpt, the end of the run.
void ReportDropped(const IcsImportOpts &Opts, const std::string &Uid, const std::string &What);

// Reports that the book holds the item named Uid otherwise than the
// calendar means it, as What says: a warning, or, with StrictOpt, the
// end of the run.
void ReportChanged(const IcsImportOpts &Opts, const std::string &Uid, const std::string &What);

#endif
