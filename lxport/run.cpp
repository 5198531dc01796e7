// run.cpp -- lxport's command line and run sequence.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "export/export.h"
#include "gdb/fatal.h"
#include "gdb/gdb.h"
#include "import/import.h"
#include "run.h"

// What the command line asks for.
struct LxportOpts {
    int16_t StructOpt = 0;   // S: show the structure report
    int16_t NotesOpt = 0;    // N: list notes after each data line
    int16_t ExportOpt = 0;   // X: export the data records
    int16_t ImportOpt = 0;   // three file names: import
    const char *pDbName = nullptr;
    const char *pInName = nullptr;     // the import's comma-delimited input
    const char *pOutName = nullptr;    // the import's new database
};

static void Usage()
{
    printf("Usage: LXPORT <in-GDB> [in-CDF out-GDB]\n\n");
    printf("Version 0.95: Imports and exports comma-delimited ASCII files to and\n");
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

// Takes the option letters out of one argument, from its last slash to
// its first: each slash becomes the argument's end.
static void ScanOptions(char *pArg, LxportOpts *pOpts, int16_t *pNoOptLetters)
{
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

static FILE *OpenOrDie(const char *Name, const char *Mode)
{
    FILE *f = fopen(Name, Mode);
    if (!f)
        Fatal("Open file failed for %s", Name);
    return f;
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
            Fatal("output file %s is also an input file", OutName);
    }
}

static void CloseStream(FILE *f)
{
    fclose(f);
}

// Fills *pOpts from argc names and option letters, argc at least 2.
static void ReadCommandLine(int argc, char **argv, LxportOpts *pOpts)
{
    int16_t NoOptLetters = 1;
    for (int i = 1; i < argc; i++)
        ScanOptions(argv[i], pOpts, &NoOptLetters);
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
}

using FileHandle = std::unique_ptr<FILE, void (*)(FILE *)>;

// The steps of a run in their order.  The database and the streams are
// closed on every way out, also when Fatal unwinds through here.
static int RunSteps(int argc, char **argv)
{
    if (argc < 2) {
        Usage();
        CheckStdout();
        return 1;
    }
    // Written to a file or a pipe, the export goes out in large blocks.
    static char OutBuf[1 << 16];
    if (!isatty(fileno(stdout)))
        setvbuf(stdout, OutBuf, _IOFBF, sizeof OutBuf);
    LxportOpts Opts;
    ReadCommandLine(argc, argv, &Opts);
    std::unique_ptr<Gdb, void (*)(Gdb *)> pDb(OpenGdb(Opts.pDbName), CloseGdb);
    GetFields(pDb.get());
    if (Opts.StructOpt) {
        ShowFieldDefs(pDb.get());
        ShowCategories(pDb.get());
    }
    FileHandle InCDF(nullptr, CloseStream);
    if (Opts.ImportOpt) {
        // Read as bytes: the line reader takes CR LF and Ctrl-Z itself.
        InCDF.reset(OpenOrDie(Opts.pInName, "rb"));
        CheckOutputName(pDb->f, InCDF.get(), Opts.pOutName);
    }
    if (Opts.ExportOpt)
        OutputData(pDb.get(), Opts.NotesOpt != 0);
    if (Opts.ImportOpt)
        ImportData(pDb.get(), InCDF.get(), Opts.pOutName);
    pDb.reset();
    InCDF.reset();
    CheckStdout();
    return 0;
}

int RunLxport(int argc, char **argv)
{
    try {
        return RunSteps(argc, argv);
    } catch (const FatalExit &Exit) {
        fputs("Fatal error: ", stderr);
        fwrite(Exit.Msg.data(), 1, Exit.Msg.size(), stderr);
        fputs("\n", stderr);
    } catch (const std::bad_alloc &) {
        fputs("Fatal error: Out of memory\n", stderr);
    }
    return 255;
}
