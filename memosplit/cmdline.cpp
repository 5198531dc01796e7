// cmdline.cpp -- memosplit's command lines: the old form of two names
// and the Unix form with options, their usage and help texts.
#include "cmdline.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "common/progkit.h"

static const char Version[] = MEMOSPLIT_VERSION;

void ShowBanner()
{
    printf("\n*** This is MEMOSPLIT, Version %s\n", Version);
}

static void ShowUsage()
{
    ShowBanner();
    fputs("\a\n\nError!\nCall of MEMOSPLIT: MEMOSPLIT <input CDF file> <output MDF file>\n\n",
          stdout);
    fputs("Are you sure you called MEMOSPLIT with a CDF file as input? MEMOSPLIT doesn't\n",
          stdout);
    fputs("work with original NDB files, you have to use LXPORT /n /x first!", stdout);
}

static void ShowHelp()
{
    fputs("Usage: memosplit [-C DIR] [-q] [--] INPUT LIST\n"
          "  or:  memosplit INPUT LIST    (the old form: no argument begins with a dash)\n"
          "Split INPUT, a notes listing of lxport (lxport DATABASE/n > INPUT), into one\n"
          "note file per record, note1.ntf, note2.ntf, ..., and the list file LIST,\n"
          "which names them in order.  INPUT - is standard input.\n"
          "\n"
          "  -C DIR         write the note files, and LIST unless it is absolute, into\n"
          "                 the folder DIR, which must exist\n"
          "  -q             print nothing but errors\n"
          "  -h, --help     print this help and exit\n"
          "  -V, --version  print the version and the licence and exit\n"
          "  --             end of the options: a name after it may begin with a dash\n"
          "\n"
          "Failures are reported on standard error.  Exit status: 0 when the listing\n"
          "was split, 1 after a failure, 2 after a usage error.\n"
          "\n"
          "Example: memosplit -q -C notes memo.cdf memo.mdf\n",
          stdout);
}

static int FailUsage()
{
    fputs("Usage: memosplit [-C DIR] [-q] [--] INPUT LIST\n"
          "Try 'memosplit --help' for more information.\n",
          stderr);
    return 2;
}

// A lone "-" is a name in both forms.
bool IsMemosplitUnixForm(int argc, char **argv)
{
    return IsUnixForm(argc, argv, false);
}

// What an option of the Unix form stands for.
enum SplitOptId { OptFolder, OptQuiet, OptHelp, OptVersion };

// The Unix form's options, as the help lists them.
static const ProgOpt SplitOptTable[] = {
    {nullptr, 'C', true, OptFolder},
    {nullptr, 'q', false, OptQuiet},
    {"help", 'h', false, OptHelp},
    {"version", 'V', false, OptVersion},
};

const ProgOpt *GetMemosplitOptions(size_t *pCnt)
{
    *pCnt = std::size(SplitOptTable);
    return SplitOptTable;
}

// Takes the option Opt, with its value pValue (null: none), into *pJob.
// Returns -1 when the reading goes on, else the status to end with: 0
// after the help or the version.
static int TakeOption(const ProgOpt &Opt, const char *pValue, SplitJob *pJob)
{
    switch (static_cast<SplitOptId>(Opt.Id)) {
    case OptFolder:
        pJob->pDir = pValue;
        break;
    case OptQuiet:
        pJob->QuietOpt = true;
        break;
    case OptHelp:
        ShowHelp();
        return 0;
    case OptVersion:
        ShowVersion("memosplit", Version);
        return 0;
    }
    return -1;
}

// Takes the letters of argv[*pArgNo], "-" and one or more, into *pJob; a
// letter's value is the rest of the word, or else the next word, which
// *pArgNo then moves to.  Returns as TakeOption does, or 2 after a usage
// error.
static int TakeShortOptions(int argc, char **argv, int *pArgNo, SplitJob *pJob)
{
    for (const char *p = argv[*pArgNo] + 1; *p; p++) {
        const ProgOpt *pOpt = FindShortOpt(SplitOptTable, std::size(SplitOptTable), *p);
        if (!pOpt || (pOpt->TakesValue && !p[1] && *pArgNo + 1 >= argc)) {
            const char Option[] = {'-', *p, '\0'};
            fprintf(stderr, pOpt ? "memosplit: option %s needs a folder\n"
                                 : "memosplit: unknown option %s\n", Option);
            return FailUsage();
        }
        if (pOpt->TakesValue)
            return TakeOption(*pOpt, p[1] ? p + 1 : argv[++*pArgNo], pJob);
        int Status = TakeOption(*pOpt, nullptr, pJob);
        if (Status >= 0)
            return Status;
    }
    return -1;
}

// Reads the Unix form of the command line into *pJob.  Returns -1 when
// the run is to go on, else the status to end with: 0 after the help or
// the version, 2 after a usage error.  Options and names may come in any
// order, and short options may share one dash ("-qC DIR", "-CDIR").
int ReadUnixArgs(int argc, char **argv, SplitJob *pJob)
{
    std::vector<const char *> Names;
    bool OptionsEnded = false;
    for (int i = 1; i < argc; i++) {
        const char *pArg = argv[i];
        if (OptionsEnded || pArg[0] != '-' || pArg[1] == '\0') {
            Names.push_back(pArg);
        } else if (strcmp(pArg, "--") == 0) {
            OptionsEnded = true;
        } else if (pArg[1] == '-') {
            const char *pValue;
            const ProgOpt *pOpt = FindLongOpt(SplitOptTable, std::size(SplitOptTable), pArg,
                                              &pValue);
            if (!pOpt) {
                fprintf(stderr, "memosplit: unknown option %s\n", pArg);
                return FailUsage();
            }
            int Status = TakeOption(*pOpt, pValue, pJob);
            if (Status >= 0)
                return Status;
        } else {
            int Status = TakeShortOptions(argc, argv, &i, pJob);
            if (Status >= 0)
                return Status;
        }
    }
    if (Names.size() != 2) {
        fprintf(stderr, "memosplit: two names needed, INPUT and LIST; %d given\n",
                static_cast<int>(Names.size()));
        return FailUsage();
    }
    pJob->pInName = Names[0];
    pJob->pListName = Names[1];
    return -1;
}

int ReadOldArgs(int argc, char **argv, SplitJob *pJob)
{
    if (argc != 3) {
        ShowUsage();
        return 1;
    }
    pJob->pInName = argv[1];
    pJob->pListName = argv[2];
    return -1;
}
