// fuzz_ics.cpp -- fuzz target: the bytes are an iCalendar calendar that
// lxport imports into a copy of an appointment book of every kind of item,
// after its own items and, strictly, in their place.  Each run must end
// with status 0 or 1, leave both inputs as they were, and say on standard
// error only lines of its own, with no control byte of the calendar in
// them; a new book it completes must open again as -s reads it and export
// as a calendar and as CSV, with no control byte but a tab or a line
// break; a failed run must leave no file behind.
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include "adbbuild.h"
#include "fuzzkit.h"

static Bytes Book;
static int SavedStderr = -1;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MuteStdout();
    Book = EveryKindAdb();
    // The sanitizers report to the standard error the run started with,
    // whatever a run's standard error is sent to.
    SavedStderr = dup(2);
    Require(SavedStderr >= 0, "cannot keep standard error");
    __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(SavedStderr)));
    return 0;
}

// Runs lxport on Args with standard error into a file, and returns what
// it wrote there.
static std::string RunWithErr(const std::vector<std::string> &Args, int *pStatus)
{
    int Fd = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    fflush(stderr);
    int Before = dup(2);
    Require(Fd >= 0 && Before >= 0 && dup2(Fd, 2) == 2, "cannot capture standard error");
    close(Fd);
    *pStatus = RunMain(RunLxport, "lxport", Args);
    fflush(stderr);
    Require(dup2(Before, 2) == 2, "cannot give standard error back");
    close(Before);
    std::string Err = ReadFile("stderr.txt");
    remove("stderr.txt");
    return Err;
}

// Bytes a terminal would act on: control bytes but those of Allowed.
static bool HoldsControls(const std::string &Text, const char *pAllowed)
{
    for (char c : Text) {
        uint8_t b = static_cast<uint8_t>(c);
        if ((b < 0x20 || b == 0x7F) && !strchr(pAllowed, c))
            return true;
    }
    return false;
}

// Every line of Err is lxport's own, whole, and shows no control byte.
static void RequireOwnMessages(const std::string &Err)
{
    Require(Err.empty() || Err.back() == '\n', "standard error ends inside a line");
    for (size_t At = 0; At < Err.size(); At = Err.find('\n', At) + 1)
        Require(Err.compare(At, 8, "lxport: ") == 0, "a message on standard error is not lxport's");
    Require(!HoldsControls(Err, "\n"), "a message on standard error holds a control byte");
}

// The new book Name opens as -s reads it and exports without a control
// byte a terminal would act on.
static void RequireBookExports(const char *pName)
{
    int Status;
    RunCaptured({"-s", pName}, &Status);
    Require(Status == 0, "the new book does not open again as -s reads it");
    std::string Ics = RunCaptured({"--ics", pName}, &Status);
    Require(Status == 0, "the new book does not export as a calendar");
    Require(!HoldsControls(Ics, "\t\r\n"), "the new book's calendar holds a control byte");
    std::string Csv = RunCaptured({"--csv", pName}, &Status);
    Require(Status == 0, "the new book does not export as CSV");
    Require(!HoldsControls(Csv, "\t\r\n"), "the new book's CSV holds a control byte");
}

static void ImportInto(const std::vector<std::string> &Args, const char *pOut,
                       const uint8_t *pData, size_t Size)
{
    int Status;
    RequireOwnMessages(RunWithErr(Args, &Status));
    Require(Status == 0 || Status == 1, "lxport ended with another status");
    RequireUnchanged("book.adb", Book.data(), Book.size());
    RequireUnchanged("in.ics", pData, Size);
    if (Status == 0) {
        RequireOnlyFiles({"book.adb", "in.ics", pOut});
        RequireBookExports(pOut);
        remove(pOut);
    }
    RequireOnlyFiles({"book.adb", "in.ics"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t Size)
{
    EnterScratchDir();
    WriteBytes("book.adb", Book.data(), Book.size());
    WriteBytes("in.ics", pData, Size);
    ImportInto({"--ics", "--timezone=UTC", "book.adb", "in.ics", "cal.adb"}, "cal.adb", pData,
               Size);
    ImportInto({"--ics", "--replace", "--strict", "--timezone=Asia/Kolkata", "book.adb", "in.ics",
                "new.adb"},
               "new.adb", pData, Size);
    remove("book.adb");
    remove("in.ics");
    LeaveScratchDir();
    return 0;
}
