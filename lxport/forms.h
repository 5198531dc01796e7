// forms.h -- the forms whose libraries not every lxport links: the
// workbook and the OpenDocument spreadsheet both ways (minizip with zlib, expat) and a calendar read
// into a book (libical).  Two files give these functions, and the build
// links one: formslib.cpp calls the xlsx and ics layers (lxport-forms,
// the tests, the fuzz targets); formshandover.cpp hands such a command
// line over to lxport-forms (lxport, which so never loads the libraries).
// The run calls the same functions in either.
#ifndef FORMS_H
#define FORMS_H

#include <cstdio>

#include "cmdline.h"
#include "gdb/fatal.h"
#include "gdb/gdb.h"
#include "gdb/gdbout.h"
#include "ics/ics.h"

// Replaces this process by the program that runs the forms when the
// command line read into Opts asks for one of them and this program does
// not have them, before anything is opened; a hand-over that cannot be
// made ends the run, saying why.  Returns when this program runs them.
void HandOverForms(const LxportOpts &Opts, char **argv);

// The zone named pZone is known; true also for null (the host's zone).
bool IsKnownZone(const char *pZone);
// True when this program reads iCalendar (it was built with libical).
bool CanReadIcs();

// The workbook of pDb, named pDbName, to standard output in Form
// (FormXlsx or FormOds): a database's records, or a book's items
// (warnings through *pReport).
void ExportWorkbook(Gdb *pDb, const char *pDbName, bool IsBook, LxportForm Form,
                    const MsgReport *pReport);
// The first sheet of the workbook or OpenDocument spreadsheet pIn, as its
// content shows it to be, into *pNew, as ImportXlsx does.
void ImportWorkbook(Gdb *pDb, FILE *pIn, NewDbFile *pNew, bool ReplaceOpt, MsgReport *pReport);
// The calendar pIn into a new book OutName, as ImportIcs does.
void ImportCalendar(Gdb *pDb, const char *pDbName, FILE *pIn, const char *OutName,
                    const IcsImportOpts &Opts);

#endif
