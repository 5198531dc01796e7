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

static const char *const Heading[] = {
    "Kind", "Description", "Location", "Start Date", "Start Time", "End Date", "End Time",
    "Leadtime", "Alarm", "Priority", "Due Date", "Completed", "Completion Date", "Repeat",
    "Note"};

// A text in the form's encoding; the row writer turns its line breaks
// into line ends.  RecNum names the row in a message.
static std::string CsvText(const std::string &Text, const CsvFormat &Form, int RecNum)
{
    std::string Out;
    AppendCsvEncoded(Form, RecNum, Text.data(), Text.size(), &Out);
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

static std::vector<std::string> CsvRow(const AdbItem &Item, const CsvFormat &Form, int RecNum)
{
    bool Appt = Item.Kind == KindAppointment;
    bool ToDo = Item.Kind == KindToDo;
    const char *pKind = Appt ? "Appointment" : ToDo ? "ToDo" : "Event";
    const std::string Values[] = {
        pKind,
        CsvText(Item.Description, Form, RecNum),
        CsvText(Item.Location, Form, RecNum),
        CsvDate(Item.Start),
        CsvTime(Item.StartTime),
        CsvDate(Item.End),
        CsvTime(Item.EndTime),
        Appt ? std::to_string(Item.LeadTime) : "",
        Appt ? (Item.Alarm ? "T" : "F") : "",
        CsvText(Item.Priority, Form, RecNum),
        CsvDate(Item.Due),
        ToDo ? (Item.CheckedOff ? "T" : "F") : "",
        CsvDate(Item.CheckedOn),
        CsvRepeat(Item),
        CsvText(Item.Note, Form, RecNum),
    };
    static_assert(std::size(Values) == std::size(Heading), "a value for every heading");
    return std::vector<std::string>(std::begin(Values), std::end(Values));
}

void ExportAdbCsv(Gdb *pDb, const CsvFormat &Form, FILE *pOut)
{
    std::vector<AdbItem> Items = ReadAdbItems(pDb);
    // Every text is encoded before anything is written.
    std::vector<std::vector<std::string>> Rows;
    for (const AdbItem &Item : Items)
        Rows.push_back(CsvRow(Item, Form, int(Rows.size()) + 1));
    WriteCsvRow(pOut, std::vector<std::string>(std::begin(Heading), std::end(Heading)), Form.Sep);
    for (const std::vector<std::string> &Row : Rows) {
        WriteCsvRow(pOut, Row, Form.Sep);
        if (ferror(pOut))
            FatalSys(AboutNone, errno, "error writing standard output");
    }
}
