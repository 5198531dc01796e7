// fuzz_gdb.cpp -- fuzz target: the bytes are a database file, which lxport
// opens, reports on and exports with its notes.  Each run must end with
// status 0 or through Fatal, and leave the file as it was.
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
    int Status = RunMain(LxportMain, "lxport", {"in.gdb/s/n"});
    Require(Status == 0 || Status == 255, "lxport ended with another status");
    RequireUnchanged("in.gdb", pData, Size);
    LeaveScratchDir();
    return 0;
}
