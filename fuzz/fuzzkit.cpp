// fuzzkit.cpp -- what the fuzz targets share.
#include "fuzzkit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>


void MuteStdout()
{
    Require(freopen("/dev/null", "w", stdout) != nullptr, "cannot send stdout to /dev/null");
}

static std::string ScratchDir;
static std::string StartDir;

void EnterScratchDir()
{
    if (ScratchDir.empty()) {
        const char *pTmp = getenv("TMPDIR");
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
    Require(fclose(f) == 0, "cannot close an input file");
}

// Calls Main with its own copies of the arguments: lxport cuts its
// arguments at their option letters.
int RunMain(int (*Main)(int, char **), const char *pName, const std::vector<std::string> &Args)
{
    std::vector<std::string> Copies = {pName};
    Copies.insert(Copies.end(), Args.begin(), Args.end());
    std::vector<char *> Argv;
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
    Require(Now.size() == Size && (Size == 0 || memcmp(Now.data(), pData, Size) == 0),
            "an input file was changed");
}
