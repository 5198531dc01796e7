// bookrow.cpp -- an appointment book's items as rows of a sheet: the
// columns of the CSV export and one item's values for them.
#include <string>

#include "book/book.h"
#include "book/adbsteps.h"
#include "values/datetext.h"
#include "values/values.h"

const char *const AdbColumns[AdbColumnCnt] = {
    "Kind", "Description", "Category", "Location", "Start Date", "Start Time", "End Date",
    "End Time", "Leadtime", "Alarm", "Week View", "Month View", "Priority", "Due Date",
    "Completed", "Completion Date", "Carry Forward", "Repeat", "Note"};

const int AdbColumnKinds[AdbColumnCnt] = {
    KindText, KindText, KindText, KindText, KindDate, KindTime, KindDate,
    KindTime, KindNumber, KindBool, KindBool, KindBool, KindText, KindDate,
    KindBool, KindDate, KindBool, KindText, KindText};

static std::string CsvDate(const AdbDate &Date)
{
    std::string Text;
    if (IsDate(Date))
        AppendIsoDate(&Text, Date.Year, Date.Month, Date.Day);
    return Text;
}

static std::string CsvTime(int Minutes)
{
    std::string Text;
    if (Minutes >= 0)
        AppendClockTime(&Text, Minutes);
    return Text;
}

// T or F where the kind has the flag, else empty.
static const char *CsvFlag(bool Has, bool Flag)
{
    return !Has ? "" : Flag ? "T" : "F";
}

// The rule in iCalendar's form, or the stored form when its meaning is not
// known, then the occurrences left out.
static std::string CsvRepeat(const AdbItem &Item, const AdbSettings &Book)
{
    if (!Item.Repeats)
        return "";
    if (Item.IsStub && Item.Repeat.Spawner < 0)
        return "checked-off occurrence";
    if (Item.IsStub)
        return "checked-off occurrence of record " + std::to_string(Item.Repeat.Spawner);
    std::string Rule, Form;
    if (!FormatRepeatRule(Item, Book.SundayFirst, &Rule, &Form))
        Rule = Form;
    for (size_t i = 0; i < Item.Repeat.Exceptions.size(); i++)
        Rule += (i == 0 ? " except " : ", ") + CsvDate(Item.Repeat.Exceptions[i].Date);
    return Rule;
}

void GetAdbRow(const AdbItem &Item, const AdbSettings &Book, AdbRow *pRow)
{
    bool Appt = Item.Kind == KindAppointment;
    bool ToDo = Item.Kind == KindToDo;
    AdbRow &Row = *pRow;
    size_t k = 0;
    Row[k++] = Appt ? "Appointment" : ToDo ? "ToDo" : "Event";
    Row[k++] = Item.Description;
    Row[k++] = Item.Category;
    Row[k++] = Item.Location;
    Row[k++] = CsvDate(Item.Start);
    Row[k++] = CsvTime(Item.StartTime);
    Row[k++] = CsvDate(Item.End);
    Row[k++] = CsvTime(Item.EndTime);
    Row[k++] = Appt ? std::to_string(Item.LeadTime) : "";
    Row[k++] = CsvFlag(Appt, Item.Alarm);
    Row[k++] = CsvFlag(!ToDo, Item.WeekView);
    Row[k++] = CsvFlag(!ToDo, Item.MonthView);
    Row[k++] = Item.Priority;
    Row[k++] = CsvDate(Item.Due);
    Row[k++] = CsvFlag(ToDo, Item.CheckedOff);
    Row[k++] = CsvDate(Item.CheckedOn);
    Row[k++] = CsvFlag(ToDo, Item.CarryForward);
    Row[k++] = CsvRepeat(Item, Book);
    Row[k++] = Item.Note;
}

