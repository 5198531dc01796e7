// test_lowmem.cpp -- both programs, run as processes under a limit of
// their address space, from the least in which the loader starts them up
// to what a run needs: every run ends with its form's own message about
// memory and the status of a failure, or completes; none aborts.  The
// lowest limits leave the C++ runtime no memory for its own pool, so that
// throwing takes memory the run must have kept.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lxtest.h"

namespace {

const std::string Listing = "D \"Alpha\",\"x\"\r\nN one\r\nD \"Bravo\"\r\nN two\r\n";

struct LowMemCase {
    const char *Name;
    std::vector<std::string> Argv;   // the program and its arguments
    int FailStatus;
    std::string FailOut;             // how standard output ends on the failure
    std::string FailErr;             // standard error on the failure
};

void PrintTo(const LowMemCase &Case, std::ostream *pOut)
{
    *pOut << Case.Name;
}

const LowMemCase LowMemCases[] = {
    {"LxportOldExport", {LXPORT_BIN, "src.gdb"}, 255, "", FatalText("Out of memory")},
    {"LxportOldImport", {LXPORT_BIN, "src.gdb/x", "in.cdf", "out.gdb"}, 255, "",
     FatalText("Out of memory")},
    {"LxportUnixExport", {LXPORT_BIN, "-n", "src.gdb"}, 1, "", "lxport: Out of memory\n"},
    {"LxportUnixImport", {LXPORT_BIN, "--", "src.gdb", "in.cdf", "out.gdb"}, 1, "",
     "lxport: Out of memory\n"},
    {"MemosplitOld", {MEMOSPLIT_BIN, "in.txt", "list.mdf"}, 1, "\n\aOut of memory!\n\n", ""},
    {"MemosplitUnix", {MEMOSPLIT_BIN, "-q", "in.txt", "list.mdf"}, 1, "",
     "memosplit: out of memory\n"},
};

class LowMemTable : public testing::TestWithParam<LowMemCase> {};

RunResult RunLimited(const ScratchDir &Dir, const LowMemCase &Case, size_t Limit)
{
    WriteFile(Dir / "src.gdb", NameDb({"Alpha", "Bravo"}));
    WriteFile(Dir / "in.cdf", "Charlie\n");
    WriteFile(Dir / "in.txt", Listing);
    RunExtras Extras;
    Extras.AddressSpace = Limit;
    return RunProgram(Case.Argv, Dir.Path, "", Extras);
}

bool EndsWith(const std::string &Text, const std::string &End)
{
    return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

const size_t Step = 4096;

TEST_P(LowMemTable, EveryLimitEndsWithTheMessageOrCompletes)
{
    std::string Why;
    if (!CanLimitAddressSpace(&Why))
        GTEST_SKIP() << Why;
    const LowMemCase &Case = GetParam();
    ScratchDir Full;
    RunResult Done = RunLimited(Full, Case, 0);
    ASSERT_EQ(Done.Status, 0) << Done.Err;
    // The least limit at which the loader starts the program: below it
    // the loader gives up with status 127.
    size_t Low = 1 << 20;
    size_t High = 64 << 20;
    while (High - Low > Step) {
        size_t Mid = (Low + High) / 2 / Step * Step;
        ScratchDir Dir;
        (RunLimited(Dir, Case, Mid).Status == 127 ? Low : High) = Mid;
    }
    size_t FailCnt = 0;
    RunResult r;
    for (size_t Limit = High; Limit < High + (4 << 20); Limit += Step) {
        SCOPED_TRACE(Limit);
        ScratchDir Dir;
        r = RunLimited(Dir, Case, Limit);
        if (r.Status == 0)
            break;
        if (r.Status == 127)
            continue;
        FailCnt++;
        ASSERT_EQ(r.Status, Case.FailStatus) << r.Err;
        ASSERT_EQ(r.Err, Case.FailErr);
        ASSERT_TRUE(EndsWith(r.Out, Case.FailOut)) << r.Out;
        std::string Before = r.Out.substr(0, r.Out.size() - Case.FailOut.size());
        ASSERT_EQ(Done.Out.compare(0, Before.size(), Before), 0) << r.Out;
        std::vector<std::string> Inputs = {"in.cdf", "in.txt", "src.gdb"};
        if (Case.Argv[0] == LXPORT_BIN) {
            ASSERT_EQ(ListDir(Dir.Path), Inputs);
        }
    }
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, Done.Out);
    EXPECT_GT(FailCnt, 0u);
}

INSTANTIATE_TEST_SUITE_P(LowMem, LowMemTable, testing::ValuesIn(LowMemCases),
                         [](const testing::TestParamInfo<LowMemCase> &Info) {
                             return std::string(Info.param.Name);
                         });

}  // namespace
