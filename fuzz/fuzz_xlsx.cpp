// fuzz_xlsx.cpp -- fuzz target: the bytes are a workbook or an
// OpenDocument spreadsheet, a zip archive, whose first sheet lxport
// imports in place of the records of a copy of a small database with a
// field of every type.  The run must end with
// status 0 or 1 and leave both inputs as they were; a new database it
// completes must open again and export, and a refusal must leave no file
// behind.  The mutator changes the XML inside the archive's parts (or
// their names, or drops or doubles a part) and zips them again, stored,
// with their checksums right, so that changes reach the parser; one
// mutation in four changes the archive's own bytes.
#include <cstring>
#include <random>

#include "fixtures.h"
#include "fuzzkit.h"
#include "xlsxbuild.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t *pData, size_t Size, size_t MaxSize);

static Bytes Source;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MuteStdout();
    Source = EveryTypeDb();
    return 0;
}

// Mutates Text in place with libFuzzer's own mutations, letting it grow
// by as much again (and at least 64 bytes).
static void MutateText(std::string *pText)
{
    size_t Size = pText->size();
    pText->resize(Size * 2 + 64);
    pText->resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t *>(&(*pText)[0]), Size,
                                   pText->size()));
}

// The parts of the archive at pData changed in one of these ways, and
// zipped again; empty when the bytes are no archive.
static std::string MutateParts(const uint8_t *pData, size_t Size, std::minstd_rand *pRand)
{
    EnterScratchDir();
    WriteBytes("mutate.zip", pData, Size);
    std::vector<ZipPart> Parts = ReadZip("mutate.zip");
    remove("mutate.zip");
    if (Parts.empty()) {
        LeaveScratchDir();
        return "";
    }
    size_t i = (*pRand)() % Parts.size();
    switch ((*pRand)() % 16) {
    case 0:
        MutateText(&Parts[i].Name);
        break;
    case 1:
        Parts.push_back(Parts[i]);
        break;
    case 2:
        Parts.erase(Parts.begin() + long(i));
        break;
    default:
        MutateText(&Parts[i].Content);
        break;
    }
    WriteZip("mutate.zip", Parts, true);
    std::string Zip = ReadFile("mutate.zip");
    remove("mutate.zip");
    LeaveScratchDir();
    return Zip;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *pData, size_t Size, size_t MaxSize,
                                          unsigned int Seed)
{
    std::minstd_rand Rand(Seed);
    if (Rand() % 4 == 0)
        return LLVMFuzzerMutate(pData, Size, MaxSize);
    std::string Zip = MutateParts(pData, Size, &Rand);
    if (Zip.empty() || Zip.size() > MaxSize)
        return LLVMFuzzerMutate(pData, Size, MaxSize);
    memcpy(pData, Zip.data(), Zip.size());
    return Zip.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t Size)
{
    EnterScratchDir();
    WriteBytes("src.gdb", Source.data(), Source.size());
    WriteBytes("in.xlsx", pData, Size);
    int Status = RunMain(RunLxport, "lxport", {"--xlsx", "--replace", "src.gdb", "in.xlsx", "wb.gdb"});
    Require(Status == 0 || Status == 1, "lxport ended with another status");
    RequireUnchanged("src.gdb", Source.data(), Source.size());
    RequireUnchanged("in.xlsx", pData, Size);
    if (Status == 0) {
        RequireOpensAgain("wb.gdb");
        remove("wb.gdb");
    }
    RequireOnlyFiles({"src.gdb", "in.xlsx"});
    remove("src.gdb");
    remove("in.xlsx");
    LeaveScratchDir();
    return 0;
}
