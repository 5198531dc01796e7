// formslib.cpp -- the forms of forms.h run here, by the layers that have
// them; a build without a form's library refuses that form.
#include <cstdlib>
#include <cstring>

#include "forms.h"
#ifdef LXPORT_XLSX
#include "ods/ods.h"
#include "xlsx/xlsx.h"
#endif

// lxport hands a command line over with its version in LXPORT_HANDOVER
// (formshandover.cpp); this program runs only for its own.
void HandOverForms(const LxportOpts &, char **)
{
    const char *pFrom = getenv("LXPORT_HANDOVER");
    if (pFrom && strcmp(pFrom, LXPORT_VERSION) != 0)
        FatalAbout(AboutNone, "lxport-forms %s cannot run for lxport %s: install both from one build",
                   LXPORT_VERSION, pFrom);
}

#ifdef LXPORT_XLSX
void ExportWorkbook(Gdb *pDb, const char *pDbName, bool IsBook, LxportForm Form,
                    const MsgReport *pReport)
{
    if (Form == FormOds)
        ExportOds(pDb, pDbName, IsBook, pReport);
    else if (IsBook)
        ExportAdbXlsx(pDb, pDbName, pReport);
    else
        ExportXlsx(pDb, pDbName);
}

void ImportWorkbook(Gdb *pDb, FILE *pIn, NewDbFile *pNew, bool ReplaceOpt, MsgReport *pReport)
{
    ImportSpreadsheet(pDb, pIn, pNew, ReplaceOpt, pReport);
}
#else
void ExportWorkbook(Gdb *, const char *, bool, LxportForm Form, const MsgReport *)
{
    FatalAbout(AboutNone, "%s: this lxport is built without the workbook form",
               Form == FormOds ? "--ods" : "--xlsx");
}

void ImportWorkbook(Gdb *, FILE *, NewDbFile *, bool, MsgReport *)
{
    FatalAbout(AboutNone, "--xlsx: this lxport is built without the workbook form");
}
#endif

#ifdef LXPORT_ICAL
bool CanReadIcs()
{
    return true;
}

bool IsKnownZone(const char *pZone)
{
    return IsKnownIcsZone(pZone);
}

// The book's name plays no part: the UIDs name items, not files.
void ImportCalendar(Gdb *pDb, const char *, FILE *pIn, const char *OutName,
                    const IcsImportOpts &Opts)
{
    ImportIcs(pDb, pIn, OutName, Opts);
}
#else
bool CanReadIcs()
{
    return false;
}

bool IsKnownZone(const char *)
{
    return true;
}

void ImportCalendar(Gdb *, const char *, FILE *, const char *, const IcsImportOpts &)
{
    FatalAbout(AboutNone, "this lxport was built without libical: it cannot read iCalendar");
}
#endif
