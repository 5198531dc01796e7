// run.cpp -- lxport's command line and run sequence.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "adb/adbexport.h"
#include "adbin/adbin.h"
#include "export/csvwrite.h"
#include "export/export.h"
#include "gdb/fatal.h"
#include "gdb/gdb.h"
#include "import/import.h"
#include "memreserve.h"
#include "run.h"
#ifdef LXPORT_XLSX
#include "xlsx/xlsx.h"
#endif

static const char Version[] = LXPORT_VERSION;

// What the command line asks for.
struct LxportOpts {
    int16_t UnixOpt = 0;     // the command line is of the Unix form
    int16_t StructOpt = 0;   // S: show the structure report
    int16_t NotesOpt = 0;    // N: list notes after each data line
    int16_t ExportOpt = 0;   // X: export the data records
    int16_t ImportOpt = 0;   // three file names: import
    int16_t CsvOpt = 0;      // spreadsheet CSV instead of the comma-delimited form
    int16_t IcsOpt = 0;      // an appointment book as iCalendar
    int16_t XlsxOpt = 0;     // a workbook instead of the comma-delimited form
    int16_t Encoding = -1;   // TextEncoding of the texts; -1: as the form has it (CSV: UTF-8)
    char Separator = 0;      // CSV: between values; 0: comma, or on import as the heading shows
    int16_t ReplaceOpt = 0;  // the import's records replace the source's
    int16_t StrictOpt = 0;   // a calendar's import: what a book cannot hold refuses it
    const char *pZone = nullptr;       // a calendar's import: the wall clock; null: the host's
    const char *pDbName = nullptr;
    const char *pInName = nullptr;     // the import's comma-delimited input
    const char *pOutName = nullptr;    // the import's new database
};

static void Usage()
{
    printf("Usage: LXPORT <in-GDB> [in-CDF out-GDB]\n\n");
    printf("Version %s: Imports and exports comma-delimited ASCII files to and\n", Version);
    printf("from existing HP 100LX database (*.?DB) files.  If one file name is\n");
    printf("given then LXPORT can display its structure or export its contents. If\n");
    printf("three files are given then LXPORT will combine the comma-delimited\n");
    printf("data in the second with the GDB-formatted data in the first and\n");
    printf("create the third in GDB format. The new database is not valid until\n");
    printf("opened by the 100LX database application which rebuilds the file's\n");
    printf("internal index.  The import and export formats are the same allowing\n");
    printf("round trips. Notes can not be imported - yet. The double-quotes\n");
    printf("surrounding fields are optional.  Options can be added to any\n");
    printf("argument after a slash ('/').  Valid option letters are:\n\n");
    printf("       opt:           Meaning:\n");
    printf("       ----  ----------------------------------\n");
    printf("        S     show structure of database\n");
    printf("        N     list contents of notes (implies X)\n");
    printf("        X     export data records, comma delimited\n");
    printf("              (default when only in-GDB provided)\n\n");
}

// True when the argument names an existing file or folder, or its text
// before the last slash names an existing folder: it is a path, and its
// slashes are no option letters.
static bool IsPathArg(const char *pArg)
{
    struct stat St;
    if (stat(pArg, &St) == 0)
        return true;
    const char *pSlash = strrchr(pArg, '/');
    if (!pSlash || pSlash == pArg)
        return false;
    std::string Folder(pArg, size_t(pSlash - pArg));
    return stat(Folder.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// Takes the option letters out of one argument, from its last slash to
// its first: each slash becomes the argument's end.  A path keeps its
// slashes.
static void ScanOptions(char *pArg, LxportOpts *pOpts, int16_t *pNoOptLetters)
{
    if (IsPathArg(pArg))
        return;
    char *pSlash;
    while ((pSlash = strrchr(pArg, '/')) != nullptr) {
        char Letter = pSlash[1];
        if (Letter >= 'A' && Letter <= 'Z')
            Letter = static_cast<char>(Letter - 'A' + 'a');
        if (Letter == 'n')
            pOpts->NotesOpt = 1;
        else if (Letter == 's')
            pOpts->StructOpt = 1;
        else if (Letter == 'x')
            pOpts->ExportOpt = 1;
        else {
            Usage();
            Fatal("Unknown option letter");
        }
        *pNoOptLetters = 0;
        *pSlash = 0;
    }
}

// The Unix form applies when an argument starts with a dash, a lone "-"
// too: the old form has no name for standard input.
static bool IsUnixForm(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        if (argv[i][0] == '-')
            return true;
    return false;
}

static void ShowUnixUsage(FILE *f)
{
    fprintf(f, "Usage: lxport [-s] [-x] [-n] [--] DATABASE\n");
    fprintf(f, "       lxport [-s] [-x] [-n] [--] DATABASE INPUT OUTPUT\n");
    fprintf(f, "       lxport --ics [--replace] [--strict] [--timezone=ZONE] [--] BOOK CALENDAR "
               "OUTPUT\n");
}

// A wrong command line in the Unix form: what is wrong, the usage and
// where to read more, on standard error.  Returns the status, 2.
static int FailUsage(const char *pWhat, const char *pArg = nullptr)
{
    if (pArg)
        fprintf(stderr, "lxport: %s: %s\n", pWhat, pArg);
    else
        fprintf(stderr, "lxport: %s\n", pWhat);
    ShowUnixUsage(stderr);
    fputs("Try 'lxport --help' for more information.\n", stderr);
    return 2;
}

static void ShowHelp()
{
    ShowUnixUsage(stdout);
    fputs("Show the structure of an HP 100LX database file (*.?DB), export its\n"
          "records as comma-delimited text, or import such text into a new database.\n"
          "\n"
          "  -s, --structure  show the field definitions and the categories\n"
          "  -x, --export     export the data records, one comma-delimited line each;\n"
          "                   what lxport does with one name and no option\n"
          "  -n, --notes      export with each record's note as \"N \" lines (implies -x)\n"
          "  --csv            spreadsheet CSV instead, both ways: a heading row, every\n"
          "                   value quoted, notes and line breaks kept, UTF-8 texts;\n"
          "                   of an appointment book (.ADB), its items, export only\n"
          "  --xlsx           a workbook (.xlsx) instead, both ways: one sheet, the\n"
          "                   heading row, cells typed by field; of an appointment\n"
          "                   book, its items, export only\n"
          "  --ics            an appointment book (.ADB) as one iCalendar calendar; with\n"
          "                   three names, the book with the calendar's items (INPUT,\n"
          "                   iCalendar) after its own, or in their place with --replace\n"
          "  --strict         with --ics and three names: refuse a calendar that holds\n"
          "                   what a book cannot, instead of leaving that out\n"
          "  --timezone=ZONE  with --ics and three names: zoned and UTC times become\n"
          "                   times of day in ZONE (such as Europe/Berlin; default: the\n"
          "                   system's zone)\n"
          "  --encoding=utf-8 | --encoding=cp850\n"
          "                   the texts in UTF-8 or as stored in code page 850 (the\n"
          "                   default: UTF-8 with --csv, code page 850 without)\n"
          "  --encoding=cp1252 | --encoding=latin1\n"
          "                   with --csv: the texts in Windows-1252 or ISO-8859-1\n"
          "  --separator=C    with --csv: C between values, both ways (tab: 'tab');\n"
          "                   an import without it takes a comma, or the semicolon\n"
          "                   or tab of a heading row that holds no comma\n"
          "  --replace        the import's records replace those of DATABASE, whose\n"
          "                   structure and categories the new database keeps\n"
          "  -h, --help       show this help and exit\n"
          "  -V, --version    show the version and the licence and exit\n"
          "  --               end of the options: every argument after it is a name\n"
          "\n"
          "With three names, the records of DATABASE and one new record for each line\n"
          "of INPUT (comma-delimited text; - is standard input) are written to the new\n"
          "database OUTPUT.  DATABASE is never changed, and OUTPUT is written whole or\n"
          "not at all.  Every name is a path; name a file that begins with a dash as\n"
          "./-name.\n"
          "\n"
          "The old form of the command line works too when no argument begins with a\n"
          "dash: option letters S, X and N after a slash in any argument, as in\n"
          "'lxport phone.gdb/s /n'.\n"
          "\n"
          "Examples:\n"
          "  lxport -s phone.gdb                  the structure of phone.gdb\n"
          "  lxport phone.gdb > phone.cdf         every record as a comma-delimited line\n"
          "  lxport -n phone.gdb > notes.txt      the records and their notes\n"
          "  lxport phone.gdb new.cdf phone2.gdb  the records of both, into phone2.gdb\n"
          "  lxport --xlsx phone.gdb > phone.xlsx for a spreadsheet, as a workbook\n"
          "  lxport --xlsx --replace phone.gdb phone.xlsx phone2.gdb\n"
          "                                       the edited workbook, back\n"
          "  lxport --csv phone.gdb > phone.csv   for a spreadsheet, as CSV\n"
          "  lxport --csv --replace phone.gdb phone.csv phone2.gdb\n"
          "                                       the edited spreadsheet, back\n"
          "  lxport --ics APPT.ADB > appt.ics     an appointment book for a desktop calendar\n"
          "  lxport --ics --replace APPT.ADB appt.ics NEW.ADB\n"
          "                                       the desktop calendar, back\n"
          "  lxport phone.gdb/s                   the old form of lxport -s phone.gdb\n"
          "\n"
          "Exit status: 0 on success, 1 on an error, 2 on a wrong command line.\n",
          stdout);
}

static void ShowVersion()
{
    printf("lxport %s\n", Version);
    printf("Copyright (c) 2026 the lxport authors; released under the MIT licence.\n");
}

// True when pArg is the long option "--" followed by pName.
static bool IsLongOpt(const char *pArg, const char *pName)
{
    return strcmp(pArg + 2, pName) == 0;
}

// --ics writes one calendar alone on standard output, from one book, or,
// with three names, reads one into a new book.  Returns -1 when the
// options go together, else the usage error's status.
static int CheckIcsOptions(const LxportOpts &Opts)
{
    if (Opts.CsvOpt)
        return FailUsage("--ics and --csv are two forms of the export: choose one");
    if (Opts.StructOpt || Opts.NotesOpt)
        return FailUsage("--ics writes the calendar alone: not with -s or -n");
    if (Opts.Encoding >= 0)
        return FailUsage("--ics writes UTF-8: --encoding does not apply");
    return -1;
}

// --xlsx writes one workbook alone on standard output, or reads one.
// Returns -1 when the options go together, else the usage error's status.
static int CheckXlsxOptions(const LxportOpts &Opts)
{
    if (Opts.CsvOpt || Opts.IcsOpt)
        return FailUsage(Opts.CsvOpt ? "--xlsx and --csv are two forms: choose one"
                                     : "--xlsx and --ics are two forms of the export: choose one");
    if (Opts.StructOpt || Opts.NotesOpt)
        return FailUsage("--xlsx writes or reads the workbook alone: not with -s or -n");
    if (Opts.ImportOpt && Opts.ExportOpt)
        return FailUsage("--xlsx with three names imports: not with -x");
    if (Opts.Encoding >= 0)
        return FailUsage("--xlsx holds UTF-8: --encoding does not apply");
    return -1;
}

// The encoding that --encoding= names, or -1.
static int16_t GetEncodingOpt(const char *pName)
{
    for (int16_t Enc : {EncUtf8, EncCp850, EncCp1252, EncLatin1})
        if (strcmp(pName, GetEncodingName(Enc)) == 0)
            return Enc;
    return -1;
}

// The byte that --separator= names: one character but a double quote, CR,
// LF or NUL, or "tab"; 0 for none.
static char GetSeparatorOpt(const char *pText)
{
    if (strcmp(pText, "tab") == 0)
        return '\t';
    if (strlen(pText) != 1 || strchr("\"\r\n", pText[0]))
        return 0;
    return pText[0];
}

// Reads the Unix form into *pOpts.  Returns -1 when the run goes on, or
// the status to end with: 0 after --help or --version, 2 on a wrong
// command line.
static int ReadUnixCommandLine(int argc, char **argv, LxportOpts *pOpts)
{
    const char *pNames[3];
    int NameCnt = 0;
    bool OptsEnd = false;
    for (int i = 1; i < argc; i++) {
        const char *pArg = argv[i];
        if (OptsEnd || pArg[0] != '-' || pArg[1] == 0) {
            if (NameCnt == 3)
                return FailUsage("too many names", pArg);
            pNames[NameCnt++] = pArg;
        } else if (strcmp(pArg, "--") == 0) {
            OptsEnd = true;
        } else if (pArg[1] == '-') {
            if (IsLongOpt(pArg, "structure"))
                pOpts->StructOpt = 1;
            else if (IsLongOpt(pArg, "export"))
                pOpts->ExportOpt = 1;
            else if (IsLongOpt(pArg, "notes"))
                pOpts->NotesOpt = 1;
            else if (IsLongOpt(pArg, "csv"))
                pOpts->CsvOpt = 1;
            else if (IsLongOpt(pArg, "ics"))
                pOpts->IcsOpt = 1;
            else if (IsLongOpt(pArg, "xlsx"))
                pOpts->XlsxOpt = 1;
            else if (IsLongOpt(pArg, "replace"))
                pOpts->ReplaceOpt = 1;
            else if (IsLongOpt(pArg, "strict"))
                pOpts->StrictOpt = 1;
            else if (strncmp(pArg, "--timezone=", 11) == 0 && pArg[11])
                pOpts->pZone = pArg + 11;
            else if (strncmp(pArg, "--encoding=", 11) == 0) {
                pOpts->Encoding = GetEncodingOpt(pArg + 11);
                if (pOpts->Encoding < 0)
                    return FailUsage("unknown encoding (utf-8, cp850, cp1252 or latin1)", pArg);
            } else if (strncmp(pArg, "--encoding", 10) == 0)
                return FailUsage("unknown encoding (utf-8, cp850, cp1252 or latin1)", pArg);
            else if (strncmp(pArg, "--separator=", 12) == 0) {
                pOpts->Separator = GetSeparatorOpt(pArg + 12);
                if (!pOpts->Separator)
                    return FailUsage("a separator is one character, not a double quote or a line end "
                                     "(tab: --separator=tab)", pArg);
            }
            else if (IsLongOpt(pArg, "help")) {
                ShowHelp();
                return 0;
            } else if (IsLongOpt(pArg, "version")) {
                ShowVersion();
                return 0;
            } else
                return FailUsage("unknown option", pArg);
        } else {
            for (const char *p = pArg + 1; *p; p++) {
                if (*p == 's')
                    pOpts->StructOpt = 1;
                else if (*p == 'x')
                    pOpts->ExportOpt = 1;
                else if (*p == 'n')
                    pOpts->NotesOpt = 1;
                else if (*p == 'h') {
                    ShowHelp();
                    return 0;
                } else if (*p == 'V') {
                    ShowVersion();
                    return 0;
                } else {
                    char Letter[3] = {'-', *p, 0};
                    return FailUsage("unknown option", Letter);
                }
            }
        }
    }
    if (NameCnt == 0)
        return FailUsage("no database named");
    if (NameCnt == 2)
        return FailUsage("one name or three, not two");
    pOpts->pDbName = pNames[0];
    if (strcmp(pOpts->pDbName, "-") == 0)
        return FailUsage("the database must be a file, not standard input");
    if (NameCnt == 3) {
        pOpts->ImportOpt = 1;
        pOpts->pInName = pNames[1];
        pOpts->pOutName = pNames[2];
        if (strcmp(pOpts->pOutName, "-") == 0)
            return FailUsage("the new database must be a file, not standard output");
    } else if (!pOpts->StructOpt && !pOpts->NotesOpt) {
        pOpts->ExportOpt = 1;
    }
    if (pOpts->ReplaceOpt && !pOpts->ImportOpt)
        return FailUsage("--replace is for an import: give three names");
    if (pOpts->XlsxOpt) {
        int Status = CheckXlsxOptions(*pOpts);
        if (Status >= 0)
            return Status;
    }
    if ((pOpts->StrictOpt || pOpts->pZone) && !(pOpts->IcsOpt && pOpts->ImportOpt))
        return FailUsage("--strict and --timezone are for a calendar's import: --ics and "
                         "three names");
    if (!IsKnownZone(pOpts->pZone))
        return FailUsage("unknown time zone", pOpts->pZone);
    if (pOpts->IcsOpt) {
        int Status = CheckIcsOptions(*pOpts);
        if (Status >= 0)
            return Status;
    }
    if (pOpts->NotesOpt || (pOpts->CsvOpt && !pOpts->ImportOpt && !pOpts->StructOpt))
        pOpts->ExportOpt = 1;
    if (pOpts->Separator && !pOpts->CsvOpt)
        return FailUsage("--separator is for --csv");
    if ((pOpts->Encoding == EncCp1252 || pOpts->Encoding == EncLatin1) && !pOpts->CsvOpt)
        return FailUsage("--encoding=cp1252 and latin1 are for --csv");
    return -1;
}

static FILE *OpenOrDie(const char *Name, const char *Mode, int About)
{
    FILE *f = fopen(Name, Mode);
    if (!f)
        FatalSys(About, errno, "Open file failed for %s", Name);
    return f;
}

// The import's input: a file, or standard input for "-", which only the
// Unix form reads.
static FILE *OpenInput(const char *Name)
{
    if (strcmp(Name, "-") == 0)
        return stdin;
    return OpenOrDie(Name, "rb", AboutInput);
}

// The new file takes the output's name once it is complete, so it must be
// neither input under another name nor through a link.
static void CheckOutputName(FILE *InGDB, FILE *InCDF, const char *OutName)
{
    struct stat Out;
    if (stat(OutName, &Out) != 0)
        return;
    for (FILE *f : {InGDB, InCDF}) {
        struct stat In;
        if (fstat(fileno(f), &In) == 0 && In.st_dev == Out.st_dev && In.st_ino == Out.st_ino)
            FatalAbout(AboutOutput, "output file %s is also an input file", OutName);
    }
}

// Standard input stays open for whoever comes after the run.
static void CloseStream(FILE *f)
{
    if (f != stdin)
        fclose(f);
}

// Reads the old form into *pOpts: names and option letters.  Returns -1
// when the run goes on, or 1 after the usage text: no name, or, without
// an option letter, neither one name nor an import, which would do
// nothing.
static int ReadOldCommandLine(int argc, char **argv, LxportOpts *pOpts)
{
    bool IsImport = argc == 4 && argv[2][0] && argv[3][0];
    if (argc < 2) {
        Usage();
        return 1;
    }
    int16_t NoOptLetters = 1;
    for (int i = 1; i < argc; i++)
        ScanOptions(argv[i], pOpts, &NoOptLetters);
    if (NoOptLetters && argc != 2 && !IsImport) {
        Usage();
        return 1;
    }
    if (NoOptLetters && argc == 2)
        pOpts->ExportOpt = 1;
    pOpts->pDbName = argv[1];
    if (argc == 4 && argv[2][0] && argv[3][0]) {
        pOpts->ImportOpt = 1;
        pOpts->pInName = argv[2];
        pOpts->pOutName = argv[3];
    }
    if (pOpts->NotesOpt)
        pOpts->ExportOpt = 1;
    return -1;
}

// The texts' encoding: as given, else UTF-8 for CSV and code page 850
// for the comma-delimited form.
static int GetEncoding(const LxportOpts &Opts)
{
    if (Opts.Encoding >= 0)
        return Opts.Encoding;
    return Opts.CsvOpt ? EncUtf8 : EncCp850;
}

static CsvFormat GetCsvFormat(const LxportOpts &Opts)
{
    CsvFormat Form;
    Form.Encoding = GetEncoding(Opts);
    if (Opts.Separator)
        Form.Sep = Opts.Separator;
    return Form;
}

static ImportOpts GetImportOpts(const LxportOpts &Opts)
{
    ImportOpts Import;
    Import.CsvOpt = Opts.CsvOpt != 0;
    Import.ReplaceOpt = Opts.ReplaceOpt != 0;
    Import.Encoding = GetEncoding(Opts);
    Import.Separator = Opts.Separator;
    if (Opts.UnixOpt && !Opts.CsvOpt && Opts.Encoding < 0)
        Import.pWarnUtf8Name = Opts.pInName;
    return Import;
}

using FileHandle = std::unique_ptr<FILE, void (*)(FILE *)>;

// The workbook form's steps, in a build that has it.
static void ExportWorkbook(Gdb *pDb, const LxportOpts &Opts, bool IsBook)
{
#ifdef LXPORT_XLSX
    if (IsBook)
        ExportAdbXlsx(pDb, Opts.pDbName);
    else
        ExportXlsx(pDb, Opts.pDbName);
#else
    (void)pDb, (void)Opts, (void)IsBook;
    FatalAbout(AboutNone, "--xlsx: this lxport is built without the workbook form");
#endif
}

static void ImportWorkbook(Gdb *pDb, FILE *pIn, NewDbFile *pNew, const LxportOpts &Opts)
{
#ifdef LXPORT_XLSX
    ImportXlsx(pDb, pIn, pNew, Opts.ReplaceOpt != 0);
#else
    (void)pDb, (void)pIn, (void)pNew, (void)Opts;
    FatalAbout(AboutNone, "--xlsx: this lxport is built without the workbook form");
#endif
}

// The import's input is read in blocks of this size.
static const size_t InBufSize = size_t(1) << 16;

// An appointment book in the Unix form: its records have the
// application's own layout, which the adb layer reads; the structure
// report still comes from the field definitions.  Nothing is written
// when the command line asks for what a book cannot give.
static void RunBookSteps(const LxportOpts &Opts, Gdb *pDb)
{
    if (Opts.ImportOpt && !Opts.IcsOpt)
        Fatal("an appointment book is imported into from iCalendar only: use --ics");
    if (Opts.ImportOpt) {
        if (!CanReadIcs())
            FatalAbout(AboutNone, "this lxport was built without libical: it cannot read "
                                  "iCalendar");
        FileHandle In(OpenInput(Opts.pInName), CloseStream);
        CheckOutputName(pDb->f, In.get(), Opts.pOutName);
        IcsImportOpts Import;
        Import.ReplaceOpt = Opts.ReplaceOpt != 0;
        Import.StrictOpt = Opts.StrictOpt != 0;
        Import.pZone = Opts.pZone;
        ImportIcs(pDb, Opts.pDbName, In.get(), Opts.pOutName, Import);
        return;
    }
    if (Opts.ExportOpt && !Opts.CsvOpt && !Opts.IcsOpt && !Opts.XlsxOpt)
        Fatal("an appointment book is exported with --ics or --csv, "
              "not as comma-delimited lines");
    if (Opts.StructOpt) {
        GetFields(pDb, true);
        ShowFieldDefs(pDb, stdout);
        ShowCategories(pDb, stdout);
    }
    if (Opts.IcsOpt)
        ExportIcs(pDb, Opts.pDbName, stdout);
    else if (Opts.XlsxOpt)
        ExportWorkbook(pDb, Opts, true);
    else if (Opts.ExportOpt)
        ExportAdbCsv(pDb, GetCsvFormat(Opts), stdout);
}

// The steps of a run in their order.  The database and the streams are
// closed on every way out, also when Fatal unwinds through here.
static void RunSteps(const LxportOpts &Opts)
{
    std::unique_ptr<Gdb, void (*)(Gdb *)> pDb(OpenGdb(Opts.pDbName), CloseGdb);
    if (Opts.UnixOpt && IsAppointmentBook(pDb.get())) {
        RunBookSteps(Opts, pDb.get());
        return;
    }
    if (Opts.IcsOpt)
        Fatal("not an appointment book: --ics reads only .ADB files (file type '2')");
    GetFields(pDb.get());
    if (Opts.StructOpt) {
        ShowFieldDefs(pDb.get(), stdout);
        ShowCategories(pDb.get(), stdout);
    }
    std::vector<char> InBuf;    // a named input's buffer, which outlasts it
    FileHandle InCDF(nullptr, CloseStream);
    NewDbFile New;
    std::unique_ptr<NewDbFile, void (*)(NewDbFile *)> Pending(nullptr, DiscardNewDb);
    if (Opts.ImportOpt) {
        // Read as bytes: the line reader takes CR LF and Ctrl-Z itself.
        InCDF.reset(OpenInput(Opts.pInName));
        if (InCDF.get() != stdin) {
            AllocOrFatal("Out of memory", [&] { InBuf.resize(InBufSize); });
            setvbuf(InCDF.get(), InBuf.data(), _IOFBF, InBuf.size());
        }
        CheckOutputName(pDb->f, InCDF.get(), Opts.pOutName);
        // Created before the export runs, so that a failure to create it
        // comes before any exported line.
        Pending.reset(&New);
        CreateNewDb(&New, Opts.pOutName);
    }
    if (Opts.ExportOpt && Opts.XlsxOpt)
        ExportWorkbook(pDb.get(), Opts, false);
    else if (Opts.ExportOpt && Opts.CsvOpt)
        OutputCsv(pDb.get(), GetCsvFormat(Opts), stdout);
    else if (Opts.ExportOpt)
        OutputData(pDb.get(), Opts.NotesOpt != 0, GetEncoding(Opts) == EncUtf8, stdout);
    if (Opts.ImportOpt && Opts.XlsxOpt)
        ImportWorkbook(pDb.get(), InCDF.get(), &New, Opts);
    else if (Opts.ImportOpt)
        ImportData(pDb.get(), InCDF.get(), &New, GetImportOpts(Opts));
}

// The old form: "Fatal error: " and the message.  The Unix form: the
// program, the file concerned as the user named it, and the system's
// reason where a system call failed, else the message.
static void ReportFatal(const LxportOpts &Opts, const FatalExit &Exit)
{
    if (!Opts.UnixOpt) {
        fputs("Fatal error: ", stderr);
        fwrite(Exit.Msg.data(), 1, Exit.Msg.size(), stderr);
        fputs("\n", stderr);
        return;
    }
    const char *pName = Exit.About == AboutDb ? Opts.pDbName
                        : Exit.About == AboutInput ? Opts.pInName
                        : Exit.About == AboutOutput ? Opts.pOutName : nullptr;
    // Nothing is allocated here: memory may have run out.
    const char *pText = Exit.SysErr ? strerror(Exit.SysErr) : Exit.Msg.c_str();
    if (pName && Exit.Line)
        fprintf(stderr, "lxport: %s:%zu: %s\n", pName, Exit.Line, pText);
    else if (pName)
        fprintf(stderr, "lxport: %s: %s\n", pName, pText);
    else if (Exit.SysErr)
        fprintf(stderr, "lxport: %s: %s\n", Exit.Msg.c_str(), pText);
    else
        fprintf(stderr, "lxport: %s\n", pText);
    // Further faults of the same input, which a name always goes with.
    for (const LineMsg &More : Exit.More)
        fprintf(stderr, "lxport: %s:%zu: %s\n", pName, More.Line, More.Msg.c_str());
    if (Exit.MoreCnt)
        fprintf(stderr, "lxport: %s: %zu more errors\n", pName, Exit.MoreCnt);
}

static void ReportOutOfMemory(const LxportOpts &Opts)
{
    FatalExit Exit;
    Exit.About = AboutNone;
    Exit.Msg = "Out of memory";
    ReportFatal(Opts, Exit);
}

// Reads the command line into *pOpts and runs it; returns the status.
static int RunCommandLine(int argc, char **argv, LxportOpts *pOpts)
{
    try {
        int Status = pOpts->UnixOpt ? ReadUnixCommandLine(argc, argv, pOpts)
                                    : ReadOldCommandLine(argc, argv, pOpts);
        if (Status < 0)
            RunSteps(*pOpts);
        CheckStdout();
        return Status < 0 ? 0 : Status;
    } catch (const FatalExit &Exit) {
        ReportFatal(*pOpts, Exit);
    } catch (const std::bad_alloc &) {
        ReportOutOfMemory(*pOpts);
    }
    return pOpts->UnixOpt ? 1 : 255;
}

int RunLxport(int argc, char **argv)
{
    LxportOpts Opts;
    Opts.UnixOpt = IsUnixForm(argc, argv);
    if (!HoldMemoryReserve()) {
        ReportOutOfMemory(Opts);
        return Opts.UnixOpt ? 1 : 255;
    }
    int Status = RunCommandLine(argc, argv, &Opts);
    FreeMemoryReserve();
    return Status;
}
