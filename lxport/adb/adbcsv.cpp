// adbcsv.cpp -- an appointment book as spreadsheet CSV: a heading row,
// then one line per data record, in the forms of the CSV export: every
// value in double quotes, dates yyyy-mm-dd, times hh:mm, T and F.
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "adb/adbexport.h"
#include "adb/adbitem.h"
#include "export/csvwrite.h"
#include "gdb/fatal.h"
#include "values/cp850.h"
#include "values/values.h"

static const char *const Heading[] = {
    "Kind", "Description", "Location", "Start Date", "Start Time", "End Date", "End Time",
    "Leadtime", "Alarm", "Priority", "Due Date", "Completed", "Completion Date", "Repeat",
    "Note"};

// How a workbook types each column's cells.
static const int HeadingKinds[] = {
    KindText, KindText, KindText, KindDate, KindTime, KindDate, KindTime,
    KindNumber, KindBool, KindText, KindDate, KindBool, KindDate, KindText,
    KindText};
static_assert(std::size(HeadingKinds) == std::size(Heading), "a kind for every heading");

// A text as stored, or in UTF-8 with Utf8Opt; the row writer turns its
// line breaks into line ends.
static std::string CsvText(const std::string &Text, bool Utf8Opt)
{
    if (!Utf8Opt)
        return Text;
    std::string Out;
    AppendUtf8FromCp850(&Out, Text.data(), Text.size());
    return Out;
}

static std::string CsvDate(const AdbDate &Date)
{
    if (!IsDate(Date))
        return "";
    char Buf[16];
    snprintf(Buf, sizeof Buf, "%04d-%02d-%02d", Date.Year, Date.Month, Date.Day);
    return Buf;
}

static std::string CsvTime(int Minutes)
{
    if (Minutes < 0)
        return "";
    char Buf[16];
    snprintf(Buf, sizeof Buf, "%02d:%02d", Minutes / 60, Minutes % 60);
    return Buf;
}

// The rule in iCalendar's form, or the stored form when its meaning is not
// known, then the occurrences left out.
static std::string CsvRepeat(const AdbItem &Item)
{
    if (!Item.Repeats)
        return "";
    if (Item.IsStub && Item.Repeat.Spawner < 0)
        return "checked-off occurrence";
    if (Item.IsStub)
        return "checked-off occurrence of record " + std::to_string(Item.Repeat.Spawner);
    std::string Rule, Form;
    if (!FormatRepeatRule(Item, &Rule, &Form))
        Rule = Form;
    for (size_t i = 0; i < Item.Repeat.Exceptions.size(); i++)
        Rule += (i == 0 ? " except " : ", ") + CsvDate(Item.Repeat.Exceptions[i].Date);
    return Rule;
}

static std::vector<std::string> CsvRow(const AdbItem &Item, bool Utf8Opt)
{
    bool Appt = Item.Kind == KindAppointment;
    bool ToDo = Item.Kind == KindToDo;
    const char *pKind = Appt ? "Appointment" : ToDo ? "ToDo" : "Event";
    const std::string Values[] = {
        pKind,
        CsvText(Item.Description, Utf8Opt),
        CsvText(Item.Location, Utf8Opt),
        CsvDate(Item.Start),
        CsvTime(Item.StartTime),
        CsvDate(Item.End),
        CsvTime(Item.EndTime),
        Appt ? std::to_string(Item.LeadTime) : "",
        Appt ? (Item.Alarm ? "T" : "F") : "",
        CsvText(Item.Priority, Utf8Opt),
        CsvDate(Item.Due),
        ToDo ? (Item.CheckedOff ? "T" : "F") : "",
        CsvDate(Item.CheckedOn),
        CsvRepeat(Item),
        CsvText(Item.Note, Utf8Opt),
    };
    static_assert(std::size(Values) == std::size(Heading), "a value for every heading");
    return std::vector<std::string>(std::begin(Values), std::end(Values));
}

void ExportAdbCsv(Gdb *pDb, bool Utf8Opt, FILE *pOut)
{
    std::vector<AdbItem> Items = ReadAdbItems(pDb);
    WriteCsvRow(pOut, std::vector<std::string>(std::begin(Heading), std::end(Heading)));
    for (const AdbItem &Item : Items) {
        WriteCsvRow(pOut, CsvRow(Item, Utf8Opt));
        if (ferror(pOut))
            FatalSys(AboutNone, errno, "error writing standard output");
    }
}

void GetAdbCsvTable(Gdb *pDb, AdbCsvTable *pTable)
{
    std::vector<AdbItem> Items = ReadAdbItems(pDb);
    pTable->Heading.assign(std::begin(Heading), std::end(Heading));
    pTable->Kinds.assign(std::begin(HeadingKinds), std::end(HeadingKinds));
    pTable->Rows.clear();
    for (const AdbItem &Item : Items)
        pTable->Rows.push_back(CsvRow(Item, true));
}
