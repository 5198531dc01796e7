// adbcsv.cpp -- an appointment book as spreadsheet CSV: a heading row,
// then one line per data record, in the forms of the CSV export: every
// value in double quotes, dates yyyy-mm-dd, times hh:mm, T and F.
#include <cstdio>
#include <cstring>
#include <string>

#include "adb/adbsteps.h"
#include "export/csvwrite.h"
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

// The heading and a row per item to pOut; with pOut null, to no stream,
// which checks every item and every text's encoding.
static void WriteAdbCsv(Gdb *pDb, const CsvFormat &Form, const AdbSettings &Book, FILE *pOut,
                        const MsgReport *pReport)
{
    CsvWriter Csv;
    Csv.pOut = pOut;
    Csv.Form = Form;
    for (const char *pName : AdbColumns)
        WriteCsvCell(&Csv, pName, strlen(pName));
    EndCsvRow(&Csv);
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    AdbItem Item;
    AdbRow Row;
    for (int n = 0; n < RecCnt; n++) {
        if (!ReadAdbItem(pDb, n, &Item))
            continue;
        if (pOut)
            WarnUndatedExcepts(Item, pReport);
        GetAdbRow(Item, Book, &Row);
        for (const std::string &Value : Row)
            WriteCsvCell(&Csv, Value);
        EndCsvRow(&Csv);
    }
}

// As the calendar: the whole export is made once to no stream, so that a
// damaged record or a character the encoding lacks ends the run before
// anything is written; then it is made again and written as it is made.
void ExportAdbCsv(Gdb *pDb, const CsvFormat &Form, FILE *pOut, const MsgReport *pReport)
{
    AdbSettings Book = ReadAdbSettings(pDb);
    WriteAdbCsv(pDb, Form, Book, nullptr, pReport);
    WriteAdbCsv(pDb, Form, Book, pOut, pReport);
}
