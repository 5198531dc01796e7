// cmdline.cpp -- lxport's command lines: the old form with option letters
// after slashes, the Unix form with dashes, and their help.
#include "cmdline.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "forms.h"
#include "gdb/fatal.h"
#include "common/progkit.h"
#include "text/cp850.h"

static const char Version[] = LXPORT_VERSION;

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
static void ScanOptions(char *pArg, LxportOpts *pOpts, bool *pNoOptLetters)
{
    if (IsPathArg(pArg))
        return;
    char *pSlash;
    while ((pSlash = strrchr(pArg, '/')) != nullptr) {
        char Letter = GetLowerLetter(pSlash[1]);
        if (Letter == 'n')
            pOpts->NotesOpt = true;
        else if (Letter == 's')
            pOpts->StructOpt = true;
        else if (Letter == 'x')
            pOpts->ExportOpt = true;
        else {
            Usage();
            Fatal("Unknown option letter");
        }
        *pNoOptLetters = false;
        *pSlash = 0;
    }
}

// A lone "-" too: the old form has no name for standard input.
bool IsLxportUnixForm(int argc, char **argv)
{
    return IsUnixForm(argc, argv, true);
}

static void ShowUnixUsage(FILE *f)
{
    fprintf(f, "Usage: lxport [-s] [-x] [-n] [--] DATABASE\n");
    fprintf(f, "       lxport [-s] [-x] [-n] [--] DATABASE INPUT OUTPUT\n");
    fprintf(f, "       lxport --ics [--replace] [--strict] [--timezone=ZONE] [--] BOOK CALENDAR "
               "OUTPUT\n");
    fprintf(f, "       lxport --vcf [--replace] [--strict] [--] DATABASE VCARDS OUTPUT\n");
}

// FailLxportUsage, as this file calls it.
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

int FailLxportUsage(const char *pWhat, const char *pArg)
{
    return FailUsage(pWhat, pArg);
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
          "                   book, its items, export only; reads an .ods as well\n"
          "  --ods            an OpenDocument spreadsheet (.ods) instead, as --xlsx;\n"
          "                   reads an .xlsx as well\n"
          "  --ics            an appointment book (.ADB) as one iCalendar calendar; with\n"
          "                   three names, the book with the calendar's items (INPUT,\n"
          "                   iCalendar) after its own, or in their place with --replace\n"
          "  --vcf            contacts as vCards (.vcf), both ways: each record of a phone\n"
          "                   book (.PDB) or other database one vCard, for a phone's or a\n"
          "                   mail program's address book; with three names, the database\n"
          "                   with the contacts of INPUT (vCard 2.1, 3.0 or 4.0) after its\n"
          "                   own records, a contact whose UID names one of them in its\n"
          "                   place, or in place of them all with --replace\n"
          "  --vcard-version=3.0 | --vcard-version=4.0\n"
          "                   with --vcf: the version the export writes (default 3.0)\n"
          "  --strict         with --ics or --vcf and three names: refuse an input that\n"
          "                   holds what the new file cannot, instead of leaving that out\n"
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
          "  --password=WORD  the password of DATABASE, which has one (LXPORT_PASSWORD\n"
          "                   in the environment gives it too; on a terminal lxport\n"
          "                   asks); a new database keeps the password\n"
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
          "  lxport --ods phone.gdb > phone.ods  for LibreOffice, as its own format\n"
          "  lxport --ods --replace phone.gdb phone.ods phone2.gdb\n"
          "                                       the edited spreadsheet, back\n"
          "  lxport --csv phone.gdb > phone.csv   for a spreadsheet, as CSV\n"
          "  lxport --csv --replace phone.gdb phone.csv phone2.gdb\n"
          "                                       the edited spreadsheet, back\n"
          "  lxport --ics APPT.ADB > appt.ics     an appointment book for a desktop calendar\n"
          "  lxport --ics --replace APPT.ADB appt.ics NEW.ADB\n"
          "                                       the desktop calendar, back\n"
          "  lxport --vcf PHONE.PDB > contacts.vcf\n"
          "                                       the phone book for an address book\n"
          "  lxport --vcf PHONE.PDB contacts.vcf NEW.PDB\n"
          "                                       the address book's contacts, back\n"
          "  lxport phone.gdb/s                   the old form of lxport -s phone.gdb\n"
          "\n"
          "Exit status: 0 on success, 1 on an error, 2 on a wrong command line.\n",
          stdout);
}

// What an option of the Unix form stands for.
enum LxportOptId {
    OptStructure, OptExport, OptNotes, OptCsv, OptXlsx, OptOds, OptIcs, OptVcf, OptVcardVersion,
    OptStrict, OptTimezone, OptEncoding, OptSeparator, OptReplace, OptHelp, OptVersion,
    OptPassword
};

// The Unix form's options, as the help lists them; a letter stands only
// for an option without a value.
static const ProgOpt LxportOptTable[] = {
    {"structure", 's', false, OptStructure},
    {"export", 'x', false, OptExport},
    {"notes", 'n', false, OptNotes},
    {"csv", 0, false, OptCsv},
    {"xlsx", 0, false, OptXlsx},
    {"ods", 0, false, OptOds},
    {"ics", 0, false, OptIcs},
    {"vcf", 0, false, OptVcf},
    {"vcard-version", 0, true, OptVcardVersion},
    {"strict", 0, false, OptStrict},
    {"timezone", 0, true, OptTimezone},
    {"encoding", 0, true, OptEncoding},
    {"separator", 0, true, OptSeparator},
    {"replace", 0, false, OptReplace},
    {"password", 0, true, OptPassword},
    {"help", 'h', false, OptHelp},
    {"version", 'V', false, OptVersion},
};

const ProgOpt *GetLxportOptions(size_t *pCnt)
{
    *pCnt = std::size(LxportOptTable);
    return LxportOptTable;
}

// Sets *pEnc to the encoding that --encoding= names; false for none.
static bool GetEncodingOpt(const char *pName, TextEncoding *pEnc)
{
    for (TextEncoding Enc : {EncUtf8, EncCp850, EncCp1252, EncLatin1})
        if (strcmp(pName, GetEncodingName(Enc)) == 0) {
            *pEnc = Enc;
            return true;
        }
    return false;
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

static int FailEncoding(const char *pArg)
{
    return FailUsage("unknown encoding (utf-8, cp850, cp1252 or latin1)", pArg);
}

// Takes the option Opt, given as pArg, with its value pValue (null: none)
// into *pOpts.  Returns -1 when the reading goes on, else the status to
// end with: 0 after the help or the version, 2 after a usage error.
static int TakeOption(const ProgOpt &Opt, const char *pArg, const char *pValue,
                      LxportOpts *pOpts)
{
    switch (static_cast<LxportOptId>(Opt.Id)) {
    case OptStructure:
        pOpts->StructOpt = true;
        break;
    case OptExport:
        pOpts->ExportOpt = true;
        break;
    case OptNotes:
        pOpts->NotesOpt = true;
        break;
    case OptCsv:
        pOpts->FormsGiven |= 1u << FormCsv;
        break;
    case OptXlsx:
        pOpts->FormsGiven |= 1u << FormXlsx;
        break;
    case OptOds:
        pOpts->FormsGiven |= 1u << FormOds;
        break;
    case OptIcs:
        pOpts->FormsGiven |= 1u << FormIcs;
        break;
    case OptVcf:
        pOpts->FormsGiven |= 1u << FormVcf;
        break;
    case OptVcardVersion:
        pOpts->VcardVersion = strcmp(pValue, "3.0") == 0 ? 30 : strcmp(pValue, "4.0") == 0 ? 40 : 0;
        if (!pOpts->VcardVersion)
            return FailUsage("unknown vCard version (3.0 or 4.0)", pArg);
        break;
    case OptStrict:
        pOpts->StrictOpt = true;
        break;
    case OptReplace:
        pOpts->ReplaceOpt = true;
        break;
    case OptTimezone:
        // An empty zone is not the option at all.
        if (!*pValue)
            return FailUsage("unknown option", pArg);
        pOpts->pZone = pValue;
        break;
    case OptEncoding:
        pOpts->EncodingOpt = GetEncodingOpt(pValue, &pOpts->Encoding);
        if (!pOpts->EncodingOpt)
            return FailEncoding(pArg);
        break;
    case OptSeparator:
        pOpts->Separator = GetSeparatorOpt(pValue);
        if (!pOpts->Separator)
            return FailUsage("a separator is one character, not a double quote or a line end "
                             "(tab: --separator=tab)", pArg);
        break;
    case OptPassword:
        if (!*pValue)
            return FailUsage("a password is not empty", pArg);
        pOpts->pPassword = pValue;
        break;
    case OptHelp:
        ShowHelp();
        return 0;
    case OptVersion:
        ShowVersion("lxport", Version);
        return 0;
    }
    return -1;
}

// The unknown long option pArg as a message shows it: whole, but for the
// value of a name that is none of the table's, such as a mistyped
// --password, whose value may be the word.
static std::string GetShownOption(const char *pArg)
{
    const char *pIs = strchr(pArg, '=');
    if (!pIs)
        return pArg;
    std::string Name(pArg + 2, size_t(pIs - pArg - 2));
    for (const ProgOpt &Opt : LxportOptTable)
        if (Opt.pName && Name == Opt.pName)
            return pArg;
    return std::string(pArg, size_t(pIs - pArg)) + "=...";
}

// Takes the long option pArg into *pOpts; returns as TakeOption does.
static int TakeLongOption(const char *pArg, LxportOpts *pOpts)
{
    const char *pValue;
    const ProgOpt *pOpt = FindLongOpt(LxportOptTable, std::size(LxportOptTable), pArg, &pValue);
    if (pOpt)
        return TakeOption(*pOpt, pArg, pValue, pOpts);
    // "--encoding" without "=", or run on into more letters, names an
    // encoding that lxport does not know.
    if (strncmp(pArg, "--encoding", 10) == 0)
        return FailEncoding(pArg);
    return FailUsage("unknown option", GetShownOption(pArg).c_str());
}

// Takes the letters of pArg, "-" and one or more, into *pOpts; returns as
// TakeOption does.
static int TakeShortOptions(const char *pArg, LxportOpts *pOpts)
{
    for (const char *p = pArg + 1; *p; p++) {
        const ProgOpt *pOpt = FindShortOpt(LxportOptTable, std::size(LxportOptTable), *p);
        if (!pOpt) {
            char Letter[3] = {'-', *p, 0};
            return FailUsage("unknown option", Letter);
        }
        int Status = TakeOption(*pOpt, pArg, nullptr, pOpts);
        if (Status >= 0)
            return Status;
    }
    return -1;
}

// Reads the Unix form into *pOpts.  Returns -1 when the run goes on, or
// the status to end with: 0 after --help or --version, 2 on a wrong
// command line.
int ReadUnixCommandLine(int argc, char **argv, LxportOpts *pOpts)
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
        } else {
            int Status = pArg[1] == '-' ? TakeLongOption(pArg, pOpts)
                                        : TakeShortOptions(pArg, pOpts);
            if (Status >= 0)
                return Status;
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
        pOpts->ImportOpt = true;
        pOpts->pInName = pNames[1];
        pOpts->pOutName = pNames[2];
        if (strcmp(pOpts->pOutName, "-") == 0)
            return FailUsage("the new database must be a file, not standard output");
    } else if (!pOpts->StructOpt && !pOpts->NotesOpt) {
        pOpts->ExportOpt = true;
    }
    return -1;
}

// What a command line gives, as bits, for the rules of CombinedOpts:
// the forms, FormsGiven's bits, then the others.
enum {
    GivenCsv = 1u << FormCsv,
    GivenXlsx = 1u << FormXlsx,
    GivenIcs = 1u << FormIcs,
    GivenVcf = 1u << FormVcf,
    GivenOds = 1u << FormOds,
    GivenStruct = 1u << (FormOds + 1),
    GivenNotes = GivenStruct << 1,
    GivenExport = GivenStruct << 2,     // -x, or one name without -s and -n
    GivenImport = GivenStruct << 3,     // three names
    GivenReplace = GivenStruct << 4,
    GivenEncoding = GivenStruct << 5,
    GivenWestern = GivenStruct << 6,    // --encoding=cp1252 or latin1
    GivenStrict = GivenStruct << 7,
    GivenZone = GivenStruct << 8,
    GivenUnknownZone = GivenStruct << 9,
    GivenSeparator = GivenStruct << 10,
    GivenVcardVersion = GivenStruct << 11
};

// A combination of options the Unix form refuses: when every bit of All
// is given, at least one of Any (if Any names any) and none of None.
// The zone's message names the zone.
struct OptsRule {
    unsigned All, Any, None;
    const char *pMsg;
};

// In the order they are checked: a command line wrong in several ways
// gets the first message that applies.
static const OptsRule CombinedOpts[] = {
    {GivenReplace, 0, GivenImport, "--replace is for an import: give three names"},
    {GivenXlsx | GivenCsv, 0, 0, "--xlsx and --csv are two forms: choose one"},
    {GivenXlsx | GivenIcs, 0, 0, "--xlsx and --ics are two forms of the export: choose one"},
    {GivenXlsx, GivenStruct | GivenNotes, 0,
     "--xlsx writes or reads the workbook alone: not with -s or -n"},
    {GivenXlsx | GivenImport | GivenExport, 0, 0, "--xlsx with three names imports: not with -x"},
    {GivenXlsx | GivenEncoding, 0, 0, "--xlsx holds UTF-8: --encoding does not apply"},
    {GivenOds | GivenCsv, 0, 0, "--ods and --csv are two forms: choose one"},
    {GivenOds | GivenXlsx, 0, 0, "--ods and --xlsx are two forms: choose one"},
    {GivenOds | GivenIcs, 0, 0, "--ods and --ics are two forms of the export: choose one"},
    {GivenOds, GivenStruct | GivenNotes, 0,
     "--ods writes or reads the spreadsheet alone: not with -s or -n"},
    {GivenOds | GivenImport | GivenExport, 0, 0, "--ods with three names imports: not with -x"},
    {GivenOds | GivenEncoding, 0, 0, "--ods holds UTF-8: --encoding does not apply"},
    {GivenVcf, GivenCsv | GivenXlsx | GivenOds | GivenIcs, 0,
     "--vcf and another form (--csv, --xlsx, --ods, --ics): choose one"},
    {GivenVcf, GivenStruct | GivenNotes, 0,
     "--vcf writes or reads the contacts alone: not with -s or -n"},
    {GivenVcf | GivenImport | GivenExport, 0, 0, "--vcf with three names imports: not with -x"},
    {GivenVcf | GivenEncoding, 0, 0, "--vcf writes and reads UTF-8: --encoding does not apply"},
    {GivenVcardVersion, 0, GivenVcf, "--vcard-version is for --vcf"},
    {GivenVcardVersion | GivenImport, 0, 0,
     "--vcard-version is for the export: an import reads vCards of every version"},
    {0, GivenStrict | GivenZone, GivenIcs | GivenVcf,
     "--strict and --timezone are for a calendar's import: --ics and three names"},
    {GivenVcf | GivenZone, 0, 0, "--timezone is for a calendar's import: not with --vcf"},
    {GivenVcf | GivenStrict, 0, GivenImport, "--strict is for an import: --vcf and three names"},
    {0, GivenStrict | GivenZone, GivenImport,
     "--strict and --timezone are for a calendar's import: --ics and three names"},
    {GivenUnknownZone, 0, 0, "unknown time zone"},
    {GivenIcs | GivenCsv, 0, 0, "--ics and --csv are two forms of the export: choose one"},
    {GivenIcs, GivenStruct | GivenNotes, 0, "--ics writes the calendar alone: not with -s or -n"},
    {GivenIcs | GivenEncoding, 0, 0, "--ics writes UTF-8: --encoding does not apply"},
    {GivenSeparator, 0, GivenCsv, "--separator is for --csv"},
    {GivenWestern, 0, GivenCsv, "--encoding=cp1252 and latin1 are for --csv"},
};

static unsigned GetGivenOpts(const LxportOpts &Opts)
{
    unsigned Given = Opts.FormsGiven;
    const std::pair<bool, unsigned> Bits[] = {
        {Opts.StructOpt, GivenStruct},
        {Opts.NotesOpt, GivenNotes},
        {Opts.ExportOpt, GivenExport},
        {Opts.ImportOpt, GivenImport},
        {Opts.ReplaceOpt, GivenReplace},
        {Opts.EncodingOpt, GivenEncoding},
        {Opts.Encoding == EncCp1252 || Opts.Encoding == EncLatin1, GivenWestern},
        {Opts.StrictOpt, GivenStrict},
        {Opts.pZone != nullptr, GivenZone},
        {!IsKnownZone(Opts.pZone), GivenUnknownZone},
        {Opts.Separator != 0, GivenSeparator},
        {Opts.VcardVersion != 0, GivenVcardVersion},
    };
    for (const auto &Bit : Bits)
        if (Bit.first)
            Given |= Bit.second;
    return Given;
}

// The form the options name: the comma-delimited form when they name
// none.  CombinedOpts lets at most one through.
static LxportForm GetFormGiven(unsigned FormsGiven)
{
    for (LxportForm Form : {FormCsv, FormXlsx, FormOds, FormIcs, FormVcf})
        if (FormsGiven & (1u << Form))
            return Form;
    return FormCdf;
}

int CheckUnixCommandLine(LxportOpts *pOpts)
{
    unsigned Given = GetGivenOpts(*pOpts);
    for (const OptsRule &Rule : CombinedOpts) {
        if ((Given & Rule.All) != Rule.All || (Rule.Any && !(Given & Rule.Any))
            || (Given & Rule.None))
            continue;
        if (Rule.All & GivenUnknownZone)
            return FailUsage(Rule.pMsg, pOpts->pZone);
        return FailUsage(Rule.pMsg);
    }
    pOpts->Form = GetFormGiven(pOpts->FormsGiven);
    if (pOpts->NotesOpt || (pOpts->Form == FormCsv && !pOpts->ImportOpt && !pOpts->StructOpt))
        pOpts->ExportOpt = true;
    return -1;
}

// Reads the old form into *pOpts: names and option letters.  Returns -1
// when the run goes on, or 1 after the usage text: no name, or, without
// an option letter, neither one name nor an import, which would do
// nothing.
int ReadOldCommandLine(int argc, char **argv, LxportOpts *pOpts)
{
    bool IsImport = argc == 4 && argv[2][0] && argv[3][0];
    if (argc < 2) {
        Usage();
        return 1;
    }
    bool NoOptLetters = true;
    for (int i = 1; i < argc; i++)
        ScanOptions(argv[i], pOpts, &NoOptLetters);
    if (NoOptLetters && argc != 2 && !IsImport) {
        Usage();
        return 1;
    }
    if (NoOptLetters && argc == 2)
        pOpts->ExportOpt = true;
    pOpts->pDbName = argv[1];
    if (argc == 4 && argv[2][0] && argv[3][0]) {
        pOpts->ImportOpt = true;
        pOpts->pInName = argv[2];
        pOpts->pOutName = argv[3];
    }
    if (pOpts->NotesOpt)
        pOpts->ExportOpt = true;
    return -1;
}

