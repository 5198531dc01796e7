// cmdline.h -- lxport's two command lines, the old form and the Unix
// form, read into what the run is to do; their usage and help texts.
#ifndef CMDLINE_H
#define CMDLINE_H

#include <cstddef>

#include "common/progkit.h"
#include "text/charsets.h"

// The form the records take, both ways.
enum LxportForm {
    FormCdf,     // comma-delimited lines, the old form's
    FormCsv,     // spreadsheet CSV
    FormXlsx,    // a workbook
    FormIcs,     // an appointment book as iCalendar
    FormVcf,     // contacts as vCards
    FormOds      // an OpenDocument spreadsheet
};

// What the command line asks for: the form, and what the run does in
// it; the structure report, the export and the notes listing go
// together, and with an import.
struct LxportOpts {
    bool UnixOpt = false;      // the command line is of the Unix form
    LxportForm Form = FormCdf;  // decided once the options are checked
    unsigned FormsGiven = 0;   // the forms the options name, bit 1 << LxportForm
    bool StructOpt = false;    // S: show the structure report
    bool NotesOpt = false;     // N: list notes after each data line
    bool ExportOpt = false;    // X: export the data records
    bool ImportOpt = false;    // three file names: import
    bool EncodingOpt = false;  // --encoding= names Encoding; else as the form has it
    TextEncoding Encoding = EncCp850;
    char Separator = 0;        // CSV: between values; 0: comma, or on import as the heading shows
    bool ReplaceOpt = false;   // the import's records replace the source's
    bool StrictOpt = false;    // a calendar's or vCards' import: what the new file cannot hold refuses it
    const char *pZone = nullptr;       // a calendar's import: the wall clock; null: the host's
    int VcardVersion = 0;      // --vcard-version=: 30 for 3.0, 40 for 4.0; 0: not given (3.0)
    const char *pPassword = nullptr;   // --password=: the database's word; null: none
    const char *pEnvPassword = nullptr;  // LXPORT_PASSWORD as the run found it; null: none
    const char *pDbName = nullptr;
    const char *pInName = nullptr;     // the import's comma-delimited input
    const char *pOutName = nullptr;    // the import's new database
};

// True when the command line is of the Unix form: an argument starts
// with a dash.
bool IsLxportUnixForm(int argc, char **argv);

// Reads the old form into *pOpts: names and option letters.  Returns -1
// when the run goes on, or 1 after the usage text.  An unknown option
// letter is fatal, after the usage text.  Cuts the option letters off
// the arguments.
int ReadOldCommandLine(int argc, char **argv, LxportOpts *pOpts);

// Reads the Unix form's options and names into *pOpts.  Returns -1 when
// the run goes on, or the status to end with: 0 after --help or
// --version, 2 on a wrong command line, reported on standard error.
int ReadUnixCommandLine(int argc, char **argv, LxportOpts *pOpts);
// Checks the options read into *pOpts together, decides the form and
// derives what the options leave to be derived; returns as
// ReadUnixCommandLine does.
int CheckUnixCommandLine(LxportOpts *pOpts);

// The Unix form's options, *pCnt of them: those its help lists.
const ProgOpt *GetLxportOptions(size_t *pCnt);

// A wrong command line in the Unix form: what is wrong ("what: name"
// with pArg), the usage and where to read more, on standard error.
// Returns the status, 2.
int FailLxportUsage(const char *pWhat, const char *pArg = nullptr);

#endif
