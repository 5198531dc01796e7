// run.cpp -- lxport's run: the steps the command line asks for, and the
// report of a fatal error in the form the command line has.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "book/book.h"
#include "cdf/cdf.h"
#include "cmdline.h"
#include "common/memreserve.h"
#include "common/progkit.h"
#include "csv/csv.h"
#include "forms.h"
#include "gdb/fatal.h"
#include "gdb/gdb.h"
#include "ics/ics.h"
#include "import/import.h"
#include "password.h"
#include "run.h"
#include "vcf/vcf.h"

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
static void CheckOutputName(const Gdb *pDb, FILE *pIn, const char *OutName)
{
    struct stat Out;
    if (stat(OutName, &Out) != 0)
        return;
    struct stat In;
    if (IsDbFile(pDb, Out) || (fstat(fileno(pIn), &In) == 0 && IsSameFile(In, Out)))
        FatalAbout(AboutOutput, "output file %s is also an input file", OutName);
}

// Standard input stays open for whoever comes after the run.
static void CloseStream(FILE *f)
{
    if (f != stdin)
        fclose(f);
}

// The texts' encoding: as given, else UTF-8 for CSV and code page 850
// for the comma-delimited form.
static TextEncoding GetEncoding(const LxportOpts &Opts)
{
    if (Opts.EncodingOpt)
        return Opts.Encoding;
    return Opts.Form == FormCsv ? EncUtf8 : EncCp850;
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
    Import.ReplaceOpt = Opts.ReplaceOpt;
    Import.Encoding = GetEncoding(Opts);
    Import.Separator = Opts.Separator;
    if (Opts.UnixOpt && Opts.Form == FormCdf && !Opts.EncodingOpt)
        Import.WarnUtf8Opt = true;
    return Import;
}

using FileHandle = std::unique_ptr<FILE, void (*)(FILE *)>;

// The import's input is read in blocks of this size; the CSV reader
// (csvread.cpp) reads blocks as large, which stdio then hands over whole.
static const size_t InBufSize = size_t(1) << 16;

// An appointment book in the Unix form: its records have the
// application's own layout, which the adb layer reads; the structure
// report still comes from the field definitions.  Nothing is written
// when the command line asks for what a book cannot give.
static void RunBookSteps(const LxportOpts &Opts, Gdb *pDb, MsgReport *pReport)
{
    if (Opts.ImportOpt && Opts.Form != FormIcs)
        Fatal("an appointment book is imported into from iCalendar only: use --ics");
    if (Opts.ImportOpt) {
        if (!CanReadIcs())
            FatalAbout(AboutNone, "this lxport was built without libical: it cannot read "
                                  "iCalendar");
        FileHandle In(OpenInput(Opts.pInName), CloseStream);
        CheckOutputName(pDb, In.get(), Opts.pOutName);
        IcsImportOpts Import;
        Import.ReplaceOpt = Opts.ReplaceOpt;
        Import.StrictOpt = Opts.StrictOpt;
        Import.pZone = Opts.pZone;
        Import.pReport = pReport;
        ImportCalendar(pDb, Opts.pDbName, In.get(), Opts.pOutName, Import);
        return;
    }
    if (Opts.ExportOpt && Opts.Form == FormCdf)
        Fatal("an appointment book is exported with --ics or --csv, "
              "not as comma-delimited lines");
    if (Opts.StructOpt) {
        GetFields(pDb, true);
        ShowFieldDefs(pDb, stdout);
        ShowCategories(pDb, stdout);
    }
    if (!Opts.ExportOpt)
        return;
    switch (Opts.Form) {
    case FormIcs:
        ExportIcs(pDb, stdout, pReport);
        break;
    case FormXlsx:
    case FormOds:
        ExportWorkbook(pDb, Opts.pDbName, true, Opts.Form, pReport);
        break;
    case FormCsv:
        ExportAdbCsv(pDb, GetCsvFormat(Opts), stdout, pReport);
        break;
    case FormVcf:
        Fatal("an appointment book holds no contacts: --vcf writes phone books and other "
              "databases");
    case FormCdf:   // refused above
        break;
    }
}

// The export of a database's records in the form the command line names.
static void ExportRecords(Gdb *pDb, const LxportOpts &Opts, const MsgReport *pReport)
{
    switch (Opts.Form) {
    case FormCdf:
        OutputData(pDb, Opts.NotesOpt, GetEncoding(Opts) == EncUtf8, stdout);
        break;
    case FormCsv:
        OutputCsv(pDb, GetCsvFormat(Opts), stdout);
        break;
    case FormXlsx:
    case FormOds:
        ExportWorkbook(pDb, Opts.pDbName, false, Opts.Form, pReport);
        break;
    case FormVcf:
        ExportVcf(pDb, Opts.pDbName, Opts.VcardVersion ? Opts.VcardVersion : Vcard30, stdout,
                  pReport);
        break;
    case FormIcs:   // a book's alone, which RunBookSteps writes
        break;
    }
}

// The import of pIn into *pNew in the form the command line names.
static void ImportRecords(Gdb *pDb, FILE *pIn, NewDbFile *pNew, const LxportOpts &Opts,
                          MsgReport *pReport)
{
    switch (Opts.Form) {
    case FormCdf:
        ImportCdf(pDb, pIn, pNew, GetImportOpts(Opts), pReport);
        break;
    case FormCsv:
        ImportCsv(pDb, pIn, pNew, GetImportOpts(Opts), pReport);
        break;
    case FormXlsx:
    case FormOds:
        ImportWorkbook(pDb, pIn, pNew, Opts.ReplaceOpt, pReport);
        break;
    case FormVcf: {
        VcfImportOpts Import;
        Import.ReplaceOpt = Opts.ReplaceOpt;
        Import.StrictOpt = Opts.StrictOpt;
        Import.pDbName = Opts.pDbName;
        ImportVcf(pDb, pIn, pNew, Import, pReport);
        break;
    }
    case FormIcs:   // into a book alone, which RunBookSteps reads
        break;
    }
}

// The steps of a run in their order.  The database and the streams are
// closed on every way out, also when Fatal unwinds through here.
// Returns -1, or the status of a wrong command line that only the
// database shows.
static int RunSteps(const LxportOpts &Opts, MsgReport *pReport)
{
    std::unique_ptr<Gdb, void (*)(Gdb *)> pDb(OpenGdb(Opts.pDbName), CloseGdb);
    int Status = UnlockDatabase(pDb.get(), Opts, pReport);
    if (Status >= 0)
        return Status;
    if (Opts.UnixOpt && IsAppointmentBook(pDb.get())) {
        RunBookSteps(Opts, pDb.get(), pReport);
        return -1;
    }
    if (Opts.Form == FormIcs)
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
        CheckOutputName(pDb.get(), InCDF.get(), Opts.pOutName);
        // Created before the export runs, so that a failure to create it
        // comes before any exported line.
        Pending.reset(&New);
        CreateNewDb(&New, Opts.pOutName);
    }
    if (Opts.ExportOpt)
        ExportRecords(pDb.get(), Opts, pReport);
    if (Opts.ImportOpt)
        ImportRecords(pDb.get(), InCDF.get(), &New, Opts, pReport);
    return -1;
}

// What the command line tells the report of a message: its form and
// the files it names.
static void SetReportNames(const LxportOpts &Opts, MsgReport *pReport)
{
    pReport->UnixOpt = Opts.UnixOpt;
    pReport->pNames[AboutDb] = Opts.pDbName;
    pReport->pNames[AboutInput] = Opts.pInName;
    pReport->pNames[AboutOutput] = Opts.pOutName;
}

// Memory ran out wherever the run was: no step's context applies.
static void ReportOutOfMemory(const LxportOpts &Opts)
{
    MsgReport Report;
    SetReportNames(Opts, &Report);
    FatalExit Exit = FatalPlace(AboutNone, 0, 0, TailNone);
    Exit.Msg = "Out of memory";
    ReportFatal(Report, Exit);
}

// Reads the command line into *pOpts and runs it; returns the status.
static int RunCommandLine(int argc, char **argv, LxportOpts *pOpts)
{
    MsgReport Report;
    try {
        int Status = pOpts->UnixOpt ? ReadUnixCommandLine(argc, argv, pOpts)
                                    : ReadOldCommandLine(argc, argv, pOpts);
        SetReportNames(*pOpts, &Report);
        // A form whose libraries this program lacks goes to the one that
        // has them before anything is checked further, opened or read.
        if (Status < 0)
            HandOverForms(*pOpts, argv);
        if (Status < 0 && pOpts->UnixOpt)
            Status = CheckUnixCommandLine(pOpts);
        if (Status < 0)
            Status = RunSteps(*pOpts, &Report);
        CheckStdout();
        return Status < 0 ? 0 : Status;
    } catch (const FatalExit &Exit) {
        SetReportNames(*pOpts, &Report);
        ReportFatal(Report, Exit);
    } catch (const std::bad_alloc &) {
        ReportOutOfMemory(*pOpts);
    }
    return pOpts->UnixOpt ? 1 : 255;
}

int RunLxport(int argc, char **argv)
{
    LxportOpts Opts;
    Opts.UnixOpt = IsLxportUnixForm(argc, argv);
    Opts.pEnvPassword = getenv("LXPORT_PASSWORD");
    if (!HoldMemoryReserve()) {
        ReportOutOfMemory(Opts);
        return Opts.UnixOpt ? 1 : 255;
    }
    int Status = RunCommandLine(argc, argv, &Opts);
    FreeMemoryReserve();
    return Status;
}
