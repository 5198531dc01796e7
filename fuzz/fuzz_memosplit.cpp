// fuzz_memosplit.cpp -- fuzz target: the bytes are a notes listing, which
// memosplit splits into note files and a list file in the scratch folder.
// Each run must end with status 0, leave the listing as it was, and list
// one note file for every line that begins with "D" and no pending file
// behind; the Unix form, run on it into a folder, must write the same
// files byte for byte.
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "fuzzkit.h"
#include "memosplit.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MuteStdout();
    return 0;
}

// The data lines of a listing read as DOS text: lines begin after a line
// feed, and a Ctrl-Z ends the text.
static size_t CountDataLines(const uint8_t *pData, size_t Size)
{
    if (Size == 0)
        return 0;
    const void *pCtrlZ = memchr(pData, 0x1A, Size);
    size_t End = pCtrlZ ? static_cast<size_t>(static_cast<const uint8_t *>(pCtrlZ) - pData) : Size;
    size_t Cnt = 0;
    for (size_t i = 0; i < End; i++)
        if (pData[i] == 'D' && (i == 0 || pData[i - 1] == '\n'))
            Cnt++;
    return Cnt;
}

static size_t CountLines(const std::string &Text)
{
    size_t Cnt = 0;
    for (char c : Text)
        Cnt += c == '\n';
    return Cnt;
}

// True when the folder Dir holds a file that a run wrote and did not give
// its name: one whose name begins with ".memosplit.".
static bool HoldsPendingFile(const char *pDir)
{
    DIR *d = opendir(pDir);
    Require(d != nullptr, "cannot list a folder the run wrote to");
    bool Found = false;
    while (struct dirent *e = readdir(d))
        Found |= strncmp(e->d_name, ".memosplit.", 11) == 0;
    closedir(d);
    return Found;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t Size)
{
    EnterScratchDir();
    WriteBytes("in.txt", pData, Size);
    int Status = RunMain(RunMemosplit, "memosplit", {"in.txt", "list.mdf"});
    Require(Status == 0, "memosplit ended with another status");
    RequireUnchanged("in.txt", pData, Size);
    const std::string List = ReadFile("list.mdf");
    Require(CountLines(List) == CountDataLines(pData, Size),
            "the list file does not name one note file per data line");
    mkdir("unix", 0755);
    Status = RunMain(RunMemosplit, "memosplit", {"-q", "-C", "unix", "in.txt", "list.mdf"});
    Require(Status == 0, "the Unix form ended with another status");
    Require(!HoldsPendingFile(".") && !HoldsPendingFile("unix"), "a run left a pending file");
    Require(ReadFile("unix/list.mdf") == List, "the Unix form wrote another list file");
    for (size_t Start = 0, End; (End = List.find('\n', Start)) != std::string::npos; Start = End + 1) {
        const std::string Name = List.substr(Start, End - Start);
        Require(ReadFile("unix/" + Name) == ReadFile(Name), "the Unix form wrote another note file");
    }
    LeaveScratchDir();
    return 0;
}
