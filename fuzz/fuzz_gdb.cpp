// fuzz_gdb.cpp -- fuzz target: the bytes are a database file, which lxport
// opens, reports on and exports with its notes, and, when that succeeds,
// imports two lines into; then the Unix form exports it with --ics (as an
// appointment book), with --csv and, where lxport has the workbook form,
// with --xlsx.  Each run must end with status 0 or through Fatal and
// leave its inputs as they were; a new database it completes must open
// again and export what was imported, a failed import must leave no file
// behind, and every part of a workbook it writes must be well-formed XML.
#include "fixtures.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MuteStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t Size)
{
    EnterScratchDir();
    WriteBytes("in.gdb", pData, Size);
    int Status = RunMain(RunLxport, "lxport", {"in.gdb/s/n"});
    Require(Status == 0 || Status == 255, "lxport ended with another status");
    if (Status == 0) {
        WriteBytes("in.cdf", reinterpret_cast<const uint8_t *>(ImportIntoLines.data()),
                   ImportIntoLines.size());
        Status = RunMain(RunLxport, "lxport", {"in.gdb", "in.cdf", "out.gdb"});
        Require(Status == 0 || Status == 255, "lxport ended with another status");
        if (Status == 0) {
            RequireReopens("in.gdb", "out.gdb", false);
            remove("out.gdb");
        }
        RequireOnlyFiles({"in.gdb", "in.cdf"});
        remove("in.cdf");
    }
    for (const char *pForm : {"--ics", "--csv"}) {
        Status = RunMain(RunLxport, "lxport", {pForm, "in.gdb"});
        Require(Status == 0 || Status == 1, "lxport ended with another status");
    }
#ifdef LXPORT_XLSX
    std::string Workbook;
    Status = RunLxportCaptured({"--xlsx", "in.gdb"}, &Workbook);
    Require(Status == 0 || Status == 1, "lxport ended with another status");
    if (Status == 0)
        RequireWellFormedWorkbook(Workbook);
    else
        Require(Workbook.empty(), "a failed workbook export wrote to standard output");
    RequireOnlyFiles({"in.gdb"});
#endif
    RequireUnchanged("in.gdb", pData, Size);
    LeaveScratchDir();
    return 0;
}
