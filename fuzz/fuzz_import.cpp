// fuzz_import.cpp -- fuzz target: the bytes are a comma-delimited file that
// lxport imports into a copy of a small database with a field of every
// type and into the same with a password, then a spreadsheet CSV file and a workbook that replace its
// records, then an iCalendar calendar read into a copy of an appointment
// book, then vCards read into a phone book, in place of its records and
// merged with them.  Each run must end with status 0 or through Fatal and leave both
// inputs as they were; a new database it completes must open again and
// export what was imported, and a failed run must leave no file behind.
#include "adbbuild.h"
#include "fixtures.h"
#include "fuzzkit.h"
#include "phonebook.h"

static Bytes Source;
static Bytes Protected;
static Bytes Book;
static Bytes Phone;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MuteStdout();
    Source = EveryTypeDb();
    Protected = ProtectGdb(Source, FuzzPassword);
    Book = EveryKindAdb();
    Phone = SamplePhoneBook(PhoneBookEnglish);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t Size)
{
    EnterScratchDir();
    WriteBytes("src.gdb", Source.data(), Source.size());
    WriteBytes("in.cdf", pData, Size);
    int Status = RunMain(RunLxport, "lxport", {"src.gdb", "in.cdf", "out.gdb"});
    Require(Status == 0 || Status == 255, "lxport ended with another status");
    RequireUnchanged("src.gdb", Source.data(), Source.size());
    RequireUnchanged("in.cdf", pData, Size);
    if (Status == 0) {
        RequireReopens("src.gdb", "out.gdb", true);
        RequireOnlyFiles({"src.gdb", "in.cdf", "out.gdb"});
        remove("out.gdb");
    }
    RequireOnlyFiles({"src.gdb", "in.cdf"});
    // The same lines into the source with a password: a new database
    // opens again with the word, and only with it.
    WriteBytes("pw.gdb", Protected.data(), Protected.size());
    const std::string Word = "--password=" + FuzzPassword;
    Status = RunMain(RunLxport, "lxport", {Word, "pw.gdb", "in.cdf", "pwout.gdb"});
    Require(Status == 0 || Status == 1, "lxport ended with another status");
    RequireUnchanged("pw.gdb", Protected.data(), Protected.size());
    if (Status == 0) {
        Require(RunMain(RunLxport, "lxport", {Word, "-sn", "pwout.gdb"}) == 0,
                "the new database does not open again with the password");
        Require(RunMain(RunLxport, "lxport", {"-x", "pwout.gdb"}) == 1,
                "the new database opens without the password");
        remove("pwout.gdb");
    }
    remove("pw.gdb");
    RequireOnlyFiles({"src.gdb", "in.cdf"});
    // The same bytes as spreadsheet CSV, in place of the source's records:
    // a new database must open again, a refusal leave nothing behind.
    Status = RunMain(RunLxport, "lxport", {"--csv", "--replace", "src.gdb", "in.cdf", "csv.gdb"});
    Require(Status == 0 || Status == 1, "lxport ended with another status");
    RequireUnchanged("in.cdf", pData, Size);
    if (Status == 0) {
        RequireOpensAgain("csv.gdb");
        remove("csv.gdb");
    }
    RequireOnlyFiles({"src.gdb", "in.cdf"});
#ifdef LXPORT_XLSX
    // The same bytes as a workbook, in place of the source's records.
    Status = RunMain(RunLxport, "lxport", {"--xlsx", "--replace", "src.gdb", "in.cdf", "wb.gdb"});
    Require(Status == 0 || Status == 1, "lxport ended with another status");
    RequireUnchanged("in.cdf", pData, Size);
    if (Status == 0) {
        RequireOpensAgain("wb.gdb");
        remove("wb.gdb");
    }
    RequireOnlyFiles({"src.gdb", "in.cdf"});
#endif
    // The same bytes as a calendar, after the book's own items: a new book
    // must open again and export, a refusal leave nothing behind.
    WriteBytes("book.adb", Book.data(), Book.size());
    Status = RunMain(RunLxport, "lxport", {"--ics", "--timezone=UTC", "book.adb", "in.cdf", "cal.adb"});
    Require(Status == 0 || Status == 1, "lxport ended with another status");
    RequireUnchanged("book.adb", Book.data(), Book.size());
    RequireUnchanged("in.cdf", pData, Size);
    if (Status == 0) {
        Require(RunMain(RunLxport, "lxport", {"--ics", "cal.adb"}) == 0,
                "the new book does not open again");
        remove("cal.adb");
    }
    remove("book.adb");
    RequireOnlyFiles({"src.gdb", "in.cdf"});
    // The same bytes as vCards, in place of a phone book's records and
    // merged with them: a new book must open again and export.
    WriteBytes("PHONE.PDB", Phone.data(), Phone.size());
    for (bool Replace : {true, false}) {
        std::vector<std::string> Args = {"--vcf", "PHONE.PDB", "in.cdf", "vcf.pdb"};
        if (Replace)
            Args.insert(Args.begin() + 1, "--replace");
        Status = RunMain(RunLxport, "lxport", Args);
        Require(Status == 0 || Status == 1, "lxport ended with another status");
        RequireUnchanged("PHONE.PDB", Phone.data(), Phone.size());
        RequireUnchanged("in.cdf", pData, Size);
        if (Status == 0) {
            Require(RunMain(RunLxport, "lxport", {"-sn", "vcf.pdb"}) == 0
                        && RunMain(RunLxport, "lxport", {"--vcf", "vcf.pdb"}) == 0,
                    "the new phone book does not open again");
            remove("vcf.pdb");
        }
        RequireOnlyFiles({"src.gdb", "in.cdf", "PHONE.PDB"});
    }
    remove("PHONE.PDB");
    RequireOnlyFiles({"src.gdb", "in.cdf"});
    LeaveScratchDir();
    return 0;
}
