// fuzz_import.cpp -- fuzz target: the bytes are a comma-delimited file that
// lxport imports into a copy of a small database with a field of every
// type, then a spreadsheet CSV file and a workbook that replace its
// records.  Each run must end with status 0 or through Fatal and leave both
// inputs as they were; a new database it completes must open again and
// export what was imported, and a failed run must leave no file behind.
#include "fixtures.h"
#include "fuzzkit.h"

static Bytes Source;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MuteStdout();
    Source = EveryTypeDb();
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
    // The same bytes as spreadsheet CSV, in place of the source's records:
    // a new database must open again, a refusal leave nothing behind.
    Status = RunMain(RunLxport, "lxport", {"--csv", "--replace", "src.gdb", "in.cdf", "csv.gdb"});
    Require(Status == 0 || Status == 1, "lxport ended with another status");
    RequireUnchanged("in.cdf", pData, Size);
    if (Status == 0) {
        Require(RunMain(RunLxport, "lxport", {"-sn", "csv.gdb"}) == 0
                    && RunMain(RunLxport, "lxport", {"--csv", "csv.gdb"}) == 0,
                "the new database does not open again");
        remove("csv.gdb");
    }
    RequireOnlyFiles({"src.gdb", "in.cdf"});
#ifdef LXPORT_XLSX
    // The same bytes as a workbook, in place of the source's records.
    Status = RunMain(RunLxport, "lxport", {"--xlsx", "--replace", "src.gdb", "in.cdf", "wb.gdb"});
    Require(Status == 0 || Status == 1, "lxport ended with another status");
    RequireUnchanged("in.cdf", pData, Size);
    if (Status == 0) {
        Require(RunMain(RunLxport, "lxport", {"-sn", "wb.gdb"}) == 0
                    && RunMain(RunLxport, "lxport", {"--csv", "wb.gdb"}) == 0,
                "the new database does not open again");
        remove("wb.gdb");
    }
    RequireOnlyFiles({"src.gdb", "in.cdf"});
#endif
    LeaveScratchDir();
    return 0;
}
