// progkit.cpp -- what lxport and memosplit share as programs.
#include "common/progkit.h"

#include <cerrno>
#include <climits>
#include <csignal>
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

std::string FolderOf(const std::string &Path)
{
    size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

static const int MaxLinkHops = 40;

// The link Path, whose lstat is Link, may be followed unless its folder
// is sticky and others may write it, and the link is neither this user's
// nor the folder owner's.
static OutputFault CheckLinkOwner(const std::string &Path, const struct stat &Link, int *pErr)
{
    std::string Folder = FolderOf(Path);
    struct stat Dir;
    if (stat(Folder.empty() ? "." : Folder.c_str(), &Dir) != 0) {
        *pErr = errno;
        return OutputFailed;
    }
    bool Shared = (Dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    if (Shared && Link.st_uid != geteuid() && Link.st_uid != Dir.st_uid)
        return OutputSharedLink;
    return OutputOk;
}

// The file pName stands for into *pPath, its links followed; a link that
// points to nothing is refused rather than followed to create a file
// where it points.
static OutputFault FollowLinks(const char *pName, std::string *pPath, int *pErr)
{
    std::string Path = pName;
    for (int Hop = 0;; Hop++) {
        struct stat Link;
        if (lstat(Path.c_str(), &Link) != 0) {
            if (Hop > 0 && errno == ENOENT)
                return OutputDanglingLink;
            break;
        }
        if (!S_ISLNK(Link.st_mode))
            break;
        if (Hop == MaxLinkHops) {
            *pErr = ELOOP;
            return OutputFailed;
        }
        OutputFault Fault = CheckLinkOwner(Path, Link, pErr);
        if (Fault != OutputOk)
            return Fault;
        char Target[PATH_MAX];
        ssize_t Len = readlink(Path.c_str(), Target, sizeof Target);
        if (Len < 0 || size_t(Len) >= sizeof Target) {
            *pErr = Len < 0 ? errno : ENAMETOOLONG;
            return OutputFailed;
        }
        std::string Next(Target, size_t(Len));
        Path = Next[0] == '/' ? Next : FolderOf(Path) + Next;
    }
    *pPath = Path;
    return OutputOk;
}

OutputFault FindOutputPlace(const char *pName, OutputPlace *pPlace, int *pErr)
{
    OutputFault Fault = FollowLinks(pName, &pPlace->FinalPath, pErr);
    if (Fault != OutputOk)
        return Fault;
    struct stat Old;
    pPlace->Replaces = stat(pPlace->FinalPath.c_str(), &Old) == 0;
    if (!pPlace->Replaces) {
        mode_t Mask = umask(0);
        umask(Mask);
        pPlace->Mode = 0666 & ~Mask;
        return OutputOk;
    }
    // Only a plain file can be replaced by another one.
    if (S_ISDIR(Old.st_mode)) {
        *pErr = EISDIR;
        return OutputFailed;
    }
    if (!S_ISREG(Old.st_mode))
        return OutputNotRegular;
    // Opening it for writing would be refused.
    if (access(pPlace->FinalPath.c_str(), W_OK) != 0) {
        *pErr = errno;
        return OutputFailed;
    }
    pPlace->Mode = Old.st_mode & 0777;
    return OutputOk;
}

// True for a signal whose default action ends the process: these end a
// run before its files are complete.  SIGXFSZ comes on a write past the
// file size limit, unless it is ignored; SIGPIPE on a write to a pipe
// that was closed; the real-time signals end the process as well.
// SIGKILL is never seen.
static bool EndsRun(int Sig)
{
    switch (Sig) {
    case SIGHUP: case SIGINT: case SIGQUIT: case SIGILL: case SIGTRAP: case SIGABRT:
    case SIGBUS: case SIGFPE: case SIGUSR1: case SIGSEGV: case SIGUSR2: case SIGPIPE:
    case SIGALRM: case SIGTERM: case SIGXCPU: case SIGXFSZ: case SIGVTALRM: case SIGPROF:
    case SIGIO: case SIGSYS:
#ifdef SIGSTKFLT
    case SIGSTKFLT:
#endif
#ifdef SIGPWR
    case SIGPWR:
#endif
        return true;
    }
    return Sig >= SIGRTMIN && Sig <= SIGRTMAX;
}

// What the handler needs: it may only read static memory and call
// async-signal-safe functions.  A slot of PendingPaths holds a pending
// file's name, or is empty; the slots change only while the signals that
// end a run are blocked.  Caught tells the signals whose handler is ours.
static char PendingPaths[PendingFileMax][PATH_MAX];
static bool Caught[NSIG];

static void SetDefaultAction(int Sig)
{
    struct sigaction Action;
    memset(&Action, 0, sizeof Action);
    Action.sa_handler = SIG_DFL;
    sigemptyset(&Action.sa_mask);
    sigaction(Sig, &Action, nullptr);
}

// Removes the pending files, then puts back the signal's default action
// and raises the signal again, so the run ends as the signal would have
// ended it, a fault too (its core shows this handler above the fault).
static void RemovePendingOnSignal(int Sig)
{
    for (int i = 0; i < PendingFileMax; i++)
        if (PendingPaths[i][0])
            unlink(PendingPaths[i]);
    SetDefaultAction(Sig);
    raise(Sig);
}

static void BlockEndSignals(sigset_t *pOld)
{
    sigset_t Set;
    sigemptyset(&Set);
    for (int Sig = 1; Sig < NSIG; Sig++)
        if (EndsRun(Sig))
            sigaddset(&Set, Sig);
    sigprocmask(SIG_BLOCK, &Set, pOld);
}

// Only a signal with its default action is caught: one the program
// ignores (a hangup under nohup) stays ignored, and one that has a
// handler of its own (a sanitizer's, a profiler's) keeps it.
static void CatchEndSignals()
{
    struct sigaction Action;
    memset(&Action, 0, sizeof Action);
    Action.sa_handler = RemovePendingOnSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_NODEFER;
    for (int Sig = 1; Sig < NSIG; Sig++) {
        struct sigaction Old;
        Caught[Sig] = EndsRun(Sig) && sigaction(Sig, nullptr, &Old) == 0
                      && !(Old.sa_flags & SA_SIGINFO) && Old.sa_handler == SIG_DFL
                      && sigaction(Sig, &Action, nullptr) == 0;
    }
}

static void ReleaseEndSignals()
{
    for (int Sig = 1; Sig < NSIG; Sig++)
        if (Caught[Sig])
            SetDefaultAction(Sig);
    memset(Caught, 0, sizeof Caught);
}

// The slot that holds pPath; "" finds a free one.  Null for none.
static char *FindPendingSlot(const char *pPath)
{
    for (int i = 0; i < PendingFileMax; i++)
        if (strcmp(PendingPaths[i], pPath) == 0)
            return PendingPaths[i];
    return nullptr;
}

static bool IsAnyPending()
{
    for (int i = 0; i < PendingFileMax; i++)
        if (PendingPaths[i][0])
            return true;
    return false;
}

// Empties the slot of pPath, if any; the last one gives the signals back
// their default actions.  Runs while the signals are blocked.
static void ForgetPendingFile(const char *pPath)
{
    char *pSlot = FindPendingSlot(pPath);
    if (!pSlot)
        return;
    pSlot[0] = 0;
    if (!IsAnyPending())
        ReleaseEndSignals();
}

int CreatePendingFile(const std::string &Folder, const char *pStem, std::string *pPath)
{
    // The name takes its full length first, so that the name mkstemp
    // makes is copied into it without allocating: once the file is
    // there, its name reaches the caller.
    *pPath = Folder + pStem + "XXXXXX";
    if (pPath->size() >= PATH_MAX) {
        pPath->clear();
        errno = ENAMETOOLONG;
        return -1;
    }
    sigset_t OldMask;
    BlockEndSignals(&OldMask);
    char *pSlot = FindPendingSlot("");
    bool First = !IsAnyPending();
    int Fd = -1;
    int Err = EMFILE;
    if (pSlot) {
        memcpy(pSlot, pPath->c_str(), pPath->size() + 1);
        Fd = mkstemp(pSlot);
        Err = errno;
        if (Fd < 0) {
            pSlot[0] = 0;
        } else {
            memcpy(&(*pPath)[0], pSlot, pPath->size());
            if (First)
                CatchEndSignals();
        }
    }
    sigprocmask(SIG_SETMASK, &OldMask, nullptr);
    if (Fd < 0)
        pPath->clear();
    errno = Err;
    return Fd;
}

int CommitPendingFile(const std::string &Path, const std::string &FinalPath)
{
    sigset_t OldMask;
    BlockEndSignals(&OldMask);
    int Renamed = rename(Path.c_str(), FinalPath.c_str());
    int Err = errno;
    if (Renamed == 0)
        ForgetPendingFile(Path.c_str());
    sigprocmask(SIG_SETMASK, &OldMask, nullptr);
    errno = Err;
    return Renamed;
}

void DiscardPendingFile(const std::string &Path)
{
    if (Path.empty())
        return;
    sigset_t OldMask;
    BlockEndSignals(&OldMask);
    if (FindPendingSlot(Path.c_str()))
        unlink(Path.c_str());
    ForgetPendingFile(Path.c_str());
    sigprocmask(SIG_SETMASK, &OldMask, nullptr);
}
