// fuzzkit.cpp -- what the fuzz targets share.
#include "fuzzkit.h"
#include "gdb/format.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

// Reopens the two streams in place, so code that already prints to stdout needs no change. stderr
// is left alone, because Require reports there. It can be called again: RunCaptured does so to end
// a capture.
void MuteStdout()
{
    Require(freopen("/dev/null", "w", stdout) != nullptr, "cannot send stdout to /dev/null");
    Require(freopen("/dev/null", "r", stdin) != nullptr, "cannot read stdin from /dev/null");
}

// Empty until the first EnterScratchDir; set once together with StartDir, then kept for the whole
// process.
static std::string ScratchDir;
static std::string StartDir;

void EnterScratchDir()
{
    // Only the first call makes the folder. It must come before any other change of folder, since
    // the current one is recorded here as the place to return to.
    if (ScratchDir.empty()) {
        const char *pTmp = getenv("TMPDIR");
        // mkdtemp writes the unique name over the six X's, so the template has to be a writable
        // string. An empty TMPDIR counts as unset.
        std::string Templ = std::string(pTmp && *pTmp ? pTmp : "/tmp") + "/lxfuzz.XXXXXX";
        char Cwd[4096];
        Require(mkdtemp(&Templ[0]) != nullptr && getcwd(Cwd, sizeof Cwd) != nullptr,
                "cannot make a scratch folder");
        ScratchDir = Templ;
        StartDir = Cwd;
    }
    Require(chdir(ScratchDir.c_str()) == 0, "cannot enter the scratch folder");
}

void LeaveScratchDir()
{
    Require(chdir(StartDir.c_str()) == 0, "cannot leave the scratch folder");
}

void WriteBytes(const std::string &Name, const uint8_t *pData, size_t Size)
{
    FILE *f = fopen(Name.c_str(), "wb");
    Require(f != nullptr, "cannot create an input file");
    Require(Size == 0 || fwrite(pData, 1, Size, f) == Size, "cannot write an input file");
    // Buffered bytes may reach the disk only at fclose, so a write error can first show here.
    Require(fclose(f) == 0, "cannot close an input file");
}

// Calls Main with its own copies of the arguments: lxport cuts its
// arguments at their option letters.
int RunMain(int (*Main)(int, char **), const char *pName, const std::vector<std::string> &Args)
{
    std::vector<std::string> Copies = {pName};
    Copies.insert(Copies.end(), Args.begin(), Args.end());
    std::vector<char *> Argv;
    // Pointers are taken only once Copies is complete; adding a string later could move the others
    // and leave Argv dangling.
    for (std::string &a : Copies)
        Argv.push_back(&a[0]);
    Argv.push_back(nullptr);
    return Main(static_cast<int>(Copies.size()), Argv.data());
}

void Require(bool Ok, const char *pWhat)
{
    if (Ok)
        return;
    fprintf(stderr, "FINDING: %s\n", pWhat);
    abort();
}

void RequireUnchanged(const std::string &Name, const uint8_t *pData, size_t Size)
{
    std::string Now = ReadFile(Name);
    // Comparing sizes first keeps memcmp inside both buffers; an empty input may come with a null
    // pData.
    Require(Now.size() == Size && (Size == 0 || memcmp(Now.data(), pData, Size) == 0),
            "an input file was changed");
}

void RequireOnlyFiles(const std::vector<std::string> &Names)
{
    std::vector<std::string> Found;
    DIR *d = opendir(".");
    Require(d != nullptr, "cannot list the scratch folder");
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            Found.push_back(n);
    }
    closedir(d);
    // readdir gives names in no fixed order, so both lists are sorted before comparing.
    std::sort(Found.begin(), Found.end());
    std::vector<std::string> Want = Names;
    std::sort(Want.begin(), Want.end());
    Require(Found == Want, "the import left a file it should not have");
}

// Standard output goes back to /dev/null after.
std::string RunCaptured(const std::vector<std::string> &Args, int *pStatus)
{
    fflush(stdout);
    Require(freopen("stdout.txt", "w", stdout) != nullptr, "cannot capture stdout");
    *pStatus = RunMain(RunLxport, "lxport", Args);
    fflush(stdout);
    // Reopening stdout closes stdout.txt, so the file is complete when it is read. It is then
    // removed, or RequireOnlyFiles would count it.
    MuteStdout();
    std::string Out = ReadFile("stdout.txt");
    remove("stdout.txt");
    return Out;
}

static unsigned NumRecordsOf(const std::string &Db)
{
    // The count is a two-byte little-endian word in the header, which follows the file id.
    const size_t At = FileIdSize + HdrNumRecordsOff;
    Require(Db.size() >= At + 2, "the new database has no header");
    return GetLeWord(reinterpret_cast<const uint8_t *>(Db.data()) + At);
}

void RequireReopens(const char *pSrcName, const char *pNewName, bool SourceFirst)
{
    Require(RunMain(RunLxport, "lxport", {std::string(pNewName) + "/s/n"}) == 0,
            "the new database does not open again");
    int SrcStatus, NewStatus;
    std::string SrcLines = RunCaptured({pSrcName}, &SrcStatus);
    std::string NewLines = RunCaptured({pNewName}, &NewStatus);
    Require(SrcStatus == 0 && NewStatus == 0, "an export failed after /s/n did not");
    // The counts are 16-bit and may wrap: from 65535 to 2 gives 3 added.
    unsigned Added = (NumRecordsOf(ReadFile(pNewName)) - NumRecordsOf(ReadFile(pSrcName))) & 0xFFFF;
    size_t Lines = size_t(std::count(NewLines.begin(), NewLines.end(), '\n'));
    Require(Lines >= Added, "the new database does not export what was imported");
    if (!SourceFirst)
        return;
    Require(NewLines.compare(0, SrcLines.size(), SrcLines) == 0,
            "the new database does not export the source's records first");
    size_t SrcCnt = size_t(std::count(SrcLines.begin(), SrcLines.end(), '\n'));
    // The prefix check above guarantees Lines >= SrcCnt, so this unsigned subtraction cannot wrap.
    Require(Lines - SrcCnt == Added, "the new database does not export what was imported");
}
