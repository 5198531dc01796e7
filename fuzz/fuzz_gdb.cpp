// fuzz_gdb.cpp -- fuzz target: the bytes are a database file, which lxport
// opens, reports on and exports with its notes, and, when that succeeds,
// imports two lines into; then the Unix form exports it with --ics (as an
// appointment book) and with --csv, and, given the protected seeds'
// password, reports on it and imports into it.  Each run must end with status 0 or
// through Fatal and leave its inputs as they were; a new database it
// completes must open again and export what was imported, and a failed
// import must leave no file behind.
#include "fixtures.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MuteStdout();
    return 0;
}

// The runs with the seeds' password: a usage error for a database
// without one; for one that opens with it, an import whose new file
// opens again with the word, and only with it.
static void RunProtected()
{
    const std::string Word = "--password=" + FuzzPassword;
    int Status = RunMain(RunLxport, "lxport", {Word, "-sn", "in.gdb"});
    Require(Status == 0 || Status == 1 || Status == 2, "lxport ended with another status");
    if (Status != 0)
        return;
    WriteBytes("in.cdf", reinterpret_cast<const uint8_t *>(ImportIntoLines.data()),
               ImportIntoLines.size());
    Status = RunMain(RunLxport, "lxport", {Word, "in.gdb", "in.cdf", "out.gdb"});
    Require(Status == 0 || Status == 1, "lxport ended with another status");
    if (Status == 0) {
        Require(RunMain(RunLxport, "lxport", {Word, "-sn", "out.gdb"}) == 0
                    && RunMain(RunLxport, "lxport", {Word, "--csv", "out.gdb"}) == 0,
                "the new database does not open again with the password");
        Require(RunMain(RunLxport, "lxport", {"-x", "out.gdb"}) == 1,
                "the new database opens without the password");
        remove("out.gdb");
    }
    RequireOnlyFiles({"in.gdb", "in.cdf"});
    remove("in.cdf");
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
    RunProtected();
    RequireUnchanged("in.gdb", pData, Size);
    LeaveScratchDir();
    return 0;
}
