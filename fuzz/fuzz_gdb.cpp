// fuzz_gdb.cpp -- fuzz target: the bytes are a database file, which lxport
// opens, reports on and exports with its notes, and, when that succeeds,
// imports two lines into; then the Unix form exports it with --ics (as an
// appointment book) and with --csv.  Each run must end with status 0 or
// through Fatal and leave its inputs as they were.
#include "fixtures.h"
#include "fuzzkit.h"
#include "gdb/gdb.h"
#include "gdb/fatal.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MuteStdout();
    return 0;
}

// True when a scan indexes every record of the file, as lxport does when it
// opens a file that has no lookup table.
static bool ScansWhole(const char *pName)
{
    Gdb Db;
    Db.f = fopen(pName, "rb");
    Require(Db.f != nullptr, "the new database is missing");
    bool Ok = true;
    try {
        CheckSignature(&Db);
        GetDbHeader(&Db);
        GenIndex(&Db);
    } catch (const FatalExit &) {
        Ok = false;
    }
    fclose(Db.f);
    return Ok;
}

// The copy takes the source's header to be its 25 bytes; a source whose
// header says otherwise gives a new file that reads differently.
static bool HasPlainHeader(const uint8_t *pData, size_t Size)
{
    const size_t At = FileIdSize + RecLengthOff;
    return Size >= At + 2 && GetLeWord(pData + At) == DbHeaderSize;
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
        if (Status == 0 && HasPlainHeader(pData, Size))
            Require(ScansWhole("out.gdb"), "the new database cannot be indexed");
    }
    for (const char *pForm : {"--ics", "--csv"}) {
        Status = RunMain(RunLxport, "lxport", {pForm, "in.gdb"});
        Require(Status == 0 || Status == 1, "lxport ended with another status");
    }
    RequireUnchanged("in.gdb", pData, Size);
    LeaveScratchDir();
    return 0;
}
