// progkit.cpp -- what lxport and memosplit share as programs.
#include "common/progkit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool IsUnixForm(int argc, char **argv, bool LoneDashCounts)
{
    for (int i = 1; i < argc; i++)
        if (argv[i][0] == '-' && (LoneDashCounts || argv[i][1] != '\0'))
            return true;
    return false;
}

const ProgOpt *FindLongOpt(const ProgOpt *pOpts, size_t OptCnt, const char *pArg,
                           const char **ppValue)
{
    const char *pWord = pArg + 2;
    for (const ProgOpt *p = pOpts; p < pOpts + OptCnt; p++) {
        if (!p->pName)
            continue;
        size_t Len = strlen(p->pName);
        if (strncmp(pWord, p->pName, Len) != 0)
            continue;
        const char *pRest = pWord + Len;
        if (!p->TakesValue && *pRest == '\0') {
            *ppValue = nullptr;
            return p;
        }
        if (p->TakesValue && *pRest == '=') {
            *ppValue = pRest + 1;
            return p;
        }
    }
    return nullptr;
}

const ProgOpt *FindShortOpt(const ProgOpt *pOpts, size_t OptCnt, char Letter)
{
    for (const ProgOpt *p = pOpts; p < pOpts + OptCnt; p++)
        if (p->Letter && p->Letter == Letter)
            return p;
    return nullptr;
}

// Descriptors are handed out lowest first, so each open takes the one
// just found closed, unless /dev/null cannot be opened.
void HoldStdDescriptors()
{
    for (int Fd = 0; Fd <= 2; Fd++)
        if (fcntl(Fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDONLY) != Fd)
            _exit(127);
}

int FlushStdout()
{
    bool Failed = ferror(stdout) != 0;
    if (fflush(stdout) != 0)
        return errno != 0 ? errno : -1;
    return Failed ? -1 : 0;
}

bool IsSameFile(const struct stat &A, const struct stat &B)
{
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

void ShowVersion(const char *pProgram, const char *pVersion)
{
    printf("%s %s\n", pProgram, pVersion);
    fputs("Copyright (c) 2026 the lxport authors; released under the MIT licence.\n", stdout);
}
