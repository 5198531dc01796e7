// The bash completion of each program offers exactly the options its
// --help lists, and the help exactly those of the table its command line
// is read from: an option added to the table must be added to the help
// and the completion too.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "lxport/cmdline.h"
#include "memosplit/cmdline.h"
#include "runprog.h"

namespace {

using OptionSet = std::set<std::string>;

// The options of the help's option lines, those that begin with two
// blanks and a dash: "-s", "--csv", "--encoding" of "--encoding=utf-8".
OptionSet GetHelpOptions(const std::string &Help)
{
    static const std::regex Option("(^|[ ,|])(--?[A-Za-z][A-Za-z0-9-]*|--)(?=[ ,=]|$)");
    OptionSet Options;
    std::istringstream Lines(Help);
    std::string Line;
    while (std::getline(Lines, Line)) {
        if (Line.rfind("  -", 0) != 0)
            continue;
        // The options end where two blanks set off their description.
        std::string Head = Line.substr(2, Line.find("  ", 2) - 2);
        for (std::sregex_iterator It(Head.begin(), Head.end(), Option), End; It != End; ++It)
            Options.insert((*It)[2]);
    }
    return Options;
}

// What the completion in File offers for a word that is a lone dash.
bool GetCompletedWords(const std::string &File, const std::string &Program, OptionSet *pWords,
                       std::string *pWhy)
{
    std::string Cmd = "bash -c '. \"$0\"; COMP_WORDS=(" + Program + " -); COMP_CWORD=1; _" +
                      Program + "; printf \"%s\\n\" \"${COMPREPLY[@]}\"' '" + File + "' 2>&1";
    FILE *p = popen(Cmd.c_str(), "r");
    if (!p) {
        *pWhy = "cannot start bash";
        return false;
    }
    std::string Out;
    char Buf[4096];
    for (size_t Got; (Got = fread(Buf, 1, sizeof Buf, p)) > 0;)
        Out.append(Buf, Got);
    int Status = pclose(p);
    if (Status != 0) {
        *pWhy = "bash failed: " + Out;
        return false;
    }
    std::istringstream Words(Out);
    for (std::string Word; std::getline(Words, Word);)
        pWords->insert(Word);
    return true;
}

// The options of a table of them as the help writes them: "-s" for a
// letter, "--structure" for a name, and "--", which ends them.
OptionSet GetTableOptions(const ProgOpt *pOpts, size_t OptCnt)
{
    OptionSet Options = {"--"};
    for (const ProgOpt *p = pOpts; p < pOpts + OptCnt; p++) {
        if (p->Letter)
            Options.insert(std::string("-") + p->Letter);
        if (p->pName)
            Options.insert(std::string("--") + p->pName);
    }
    return Options;
}

struct Case {
    const char *pProgram;
    const char *pBin;
    bool IsLxport;
};

void PrintTo(const Case &c, std::ostream *pOut)
{
    *pOut << c.pProgram;
}

class Completion : public testing::TestWithParam<Case> {};

TEST_P(Completion, OffersTheOptionsOfTheHelp)
{
    if (system("command -v bash >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "bash not found";
    const Case &c = GetParam();
    RunResult Help = RunProgram({c.pBin, "--help"});
    ASSERT_EQ(Help.Status, 0) << Help.Err;
    OptionSet FromHelp = GetHelpOptions(Help.Out);
    ASSERT_GT(FromHelp.size(), 3u) << Help.Out;
    OptionSet Words;
    std::string Why;
    ASSERT_TRUE(GetCompletedWords(std::string(COMPLETION_DIR) + "/" + c.pProgram, c.pProgram,
                                  &Words, &Why))
        << Why;
    OptionSet Completed;
    for (const std::string &Word : Words)
        Completed.insert(Word.substr(0, Word.find('=')));
    EXPECT_EQ(Completed, FromHelp);
}

// A value for each option the completion ends at its "=".
const std::map<std::string, std::string> SampleValues = {{"--timezone=", "UTC"},
                                                         {"--separator=", ";"},
                                                         {"--password=", "word"}};

// Every word the completion offers, --encoding=cp850 as much as --csv, is
// one the command line knows: given alone, it may lack the names but is
// never unknown.
TEST_P(Completion, OffersOnlyWhatTheCommandLineKnows)
{
    if (system("command -v bash >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "bash not found";
    const Case &c = GetParam();
    OptionSet Words;
    std::string Why;
    ASSERT_TRUE(GetCompletedWords(std::string(COMPLETION_DIR) + "/" + c.pProgram, c.pProgram,
                                  &Words, &Why))
        << Why;
    for (std::string Word : Words) {
        if (Word.back() == '=') {
            auto It = SampleValues.find(Word);
            ASSERT_NE(It, SampleValues.end()) << "no sample value for " << Word;
            Word += It->second;
        }
        RunResult r = RunProgram({c.pBin, Word});
        EXPECT_TRUE(r.Status == 0 || r.Status == 2) << Word << ": " << r.Status << " " << r.Err;
        EXPECT_EQ(r.Err.find("unknown"), std::string::npos) << Word << ": " << r.Err;
    }
}

TEST_P(Completion, HelpListsTheOptionsOfTheTable)
{
    const Case &c = GetParam();
    RunResult Help = RunProgram({c.pBin, "--help"});
    ASSERT_EQ(Help.Status, 0) << Help.Err;
    size_t OptCnt;
    const ProgOpt *pOpts = c.IsLxport ? GetLxportOptions(&OptCnt) : GetMemosplitOptions(&OptCnt);
    EXPECT_EQ(GetHelpOptions(Help.Out), GetTableOptions(pOpts, OptCnt));
}

INSTANTIATE_TEST_SUITE_P(Programs, Completion,
                         testing::Values(Case{"lxport", LXPORT_BIN, true},
                                         Case{"memosplit", MEMOSPLIT_BIN, false}),
                         [](const testing::TestParamInfo<Case> &Info) {
                             return std::string(Info.param.pProgram);
                         });

}  // namespace
