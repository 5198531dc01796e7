// newfile.cpp -- the new database is written to a temporary file in the
// output's folder and takes the output's name only once it is complete.
// Until then a file of that name stays as it was, and a run that ends
// early, by a fatal error or by a signal, removes the temporary file.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gdb/fatal.h"
#include "import.h"

// The signals that end a run before its file is complete.  SIGXFSZ comes
// on a write past the file size limit, unless it is ignored; SIGPIPE on a
// warning written to a pipe that was closed.
static const int EndSignals[] = {SIGHUP, SIGINT, SIGPIPE, SIGQUIT, SIGTERM, SIGXFSZ};
static const size_t EndSignalCnt = sizeof EndSignals / sizeof EndSignals[0];

// What the handler needs: it may only read static memory and call
// async-signal-safe functions.  PendingPath is the temporary file while
// it exists, empty otherwise; OldActions are the actions found at the
// start, put back once the file is done with.
static char PendingPath[PATH_MAX];
static struct sigaction OldActions[EndSignalCnt];
static bool Caught[EndSignalCnt];

static const int MaxLinkHops = 40;

// The new file is written in blocks of this size.
static const size_t NewFileBufSize = size_t(1) << 16;

// Removes the temporary file, then puts back the signal's earlier action
// (the default, unless the program had one of its own) and raises the
// signal again, so the run ends as the signal would have ended it.
static void RemovePendingOnSignal(int Sig)
{
    if (PendingPath[0])
        unlink(PendingPath);
    for (size_t i = 0; i < EndSignalCnt; i++)
        if (EndSignals[i] == Sig)
            sigaction(Sig, &OldActions[i], nullptr);
    raise(Sig);
}

static void BlockEndSignals(sigset_t *pOld)
{
    sigset_t Set;
    sigemptyset(&Set);
    for (int Sig : EndSignals)
        sigaddset(&Set, Sig);
    sigprocmask(SIG_BLOCK, &Set, pOld);
}

// A signal the program ignores (a hangup under nohup) stays ignored.
static void CatchEndSignals()
{
    struct sigaction Action;
    memset(&Action, 0, sizeof Action);
    Action.sa_handler = RemovePendingOnSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_NODEFER;
    for (size_t i = 0; i < EndSignalCnt; i++) {
        Caught[i] = false;
        if (sigaction(EndSignals[i], nullptr, &OldActions[i]) != 0
            || OldActions[i].sa_handler == SIG_IGN)
            continue;
        Caught[i] = sigaction(EndSignals[i], &Action, nullptr) == 0;
    }
}

static void ReleaseEndSignals()
{
    for (size_t i = 0; i < EndSignalCnt; i++)
        if (Caught[i])
            sigaction(EndSignals[i], &OldActions[i], nullptr);
    memset(Caught, 0, sizeof Caught);
}

// The folder part of Path with its slash, or "" for a bare name.
static std::string FolderOf(const std::string &Path)
{
    size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

// The file OutName stands for: each symbolic link is followed, a relative
// target taken from the folder of its link, so that the new file replaces
// the file the link points to and the link stays.
static std::string FollowLinks(const char *OutName)
{
    std::string Path = OutName;
    for (int Hop = 0;; Hop++) {
        struct stat Link;
        if (lstat(Path.c_str(), &Link) != 0 || !S_ISLNK(Link.st_mode))
            return Path;
        if (Hop == MaxLinkHops)
            FatalSys(AboutOutput, ELOOP, "Open file failed for %s", OutName);
        char Target[PATH_MAX];
        ssize_t Len = readlink(Path.c_str(), Target, sizeof Target);
        if (Len < 0 || size_t(Len) >= sizeof Target)
            FatalSys(AboutOutput, Len < 0 ? errno : ENAMETOOLONG, "Open file failed for %s",
                     OutName);
        std::string Next(Target, size_t(Len));
        Path = Next[0] == '/' ? Next : FolderOf(Path) + Next;
    }
}

// The permission bits the new file gets: those of the file it replaces,
// or those fopen would give a new file.
static mode_t GetNewMode(const NewDbFile *pNew)
{
    if (pNew->Replaces)
        return pNew->OldMode;
    mode_t Mask = umask(0);
    umask(Mask);
    return 0666 & ~Mask;
}

void CreateNewDb(NewDbFile *pNew, const char *OutName)
{
    pNew->pOutName = OutName;
    AllocOrFatal("Out of memory", [&] { pNew->Buf.resize(NewFileBufSize); });
    pNew->FinalPath = FollowLinks(OutName);
    struct stat Old;
    if (stat(pNew->FinalPath.c_str(), &Old) == 0) {
        // Only a plain file can be replaced by another one.
        if (S_ISDIR(Old.st_mode))
            FatalSys(AboutOutput, EISDIR, "Open file failed for %s", OutName);
        if (!S_ISREG(Old.st_mode))
            FatalAbout(AboutOutput, "output file %s is not a regular file", OutName);
        pNew->Replaces = true;
        pNew->OldMode = Old.st_mode & 07777;
    }
    size_t Slash = pNew->FinalPath.rfind('/');
    std::string Base = pNew->FinalPath.substr(Slash == std::string::npos ? 0 : Slash + 1);
    std::string Templ = FolderOf(pNew->FinalPath) + "." + Base + ".XXXXXX";
    if (Templ.size() >= sizeof PendingPath)
        FatalSys(AboutOutput, ENAMETOOLONG, "Open file failed for %s", OutName);
    // No signal may come between the file's creation and its handler.
    sigset_t OldMask;
    BlockEndSignals(&OldMask);
    memcpy(PendingPath, Templ.c_str(), Templ.size() + 1);
    int Fd = mkstemp(PendingPath);
    int Err = errno;
    if (Fd >= 0)
        CatchEndSignals();
    else
        PendingPath[0] = 0;
    sigprocmask(SIG_SETMASK, &OldMask, nullptr);
    if (Fd < 0)
        FatalSys(AboutOutput, Err, "Open file failed for %s", OutName);
    pNew->TempPath = PendingPath;
    if (fchmod(Fd, GetNewMode(pNew)) != 0 || (pNew->f = fdopen(Fd, "wb")) == nullptr) {
        Err = errno;
        close(Fd);
        FatalSys(AboutOutput, Err, "Open file failed for %s", OutName);
    }
    setvbuf(pNew->f, pNew->Buf.data(), _IOFBF, pNew->Buf.size());
}

// The file is complete, flushed and closed before it takes its name, so
// that no run, however it ends, leaves a part of it under that name.  It
// is not forced to the disk first (as cp and sed do not): against a crash
// of the machine itself the file system's own ordering applies.
void CommitNewDb(NewDbFile *pNew)
{
    FILE *f = pNew->f;
    pNew->f = nullptr;
    bool Flushed = fflush(f) == 0;
    int Err = errno;
    if (fclose(f) != 0 || !Flushed)
        FatalSys(AboutOutput, Flushed ? errno : Err, "error closing output file");
    sigset_t OldMask;
    BlockEndSignals(&OldMask);
    int Renamed = rename(pNew->TempPath.c_str(), pNew->FinalPath.c_str());
    Err = errno;
    if (Renamed == 0)
        PendingPath[0] = 0;
    sigprocmask(SIG_SETMASK, &OldMask, nullptr);
    if (Renamed != 0)
        FatalSys(AboutOutput, Err, "Rename failed for %s", pNew->pOutName);
}

void DiscardNewDb(NewDbFile *pNew)
{
    if (pNew->f) {
        fclose(pNew->f);
        pNew->f = nullptr;
    }
    sigset_t OldMask;
    BlockEndSignals(&OldMask);
    if (PendingPath[0])
        unlink(PendingPath);
    PendingPath[0] = 0;
    ReleaseEndSignals();
    sigprocmask(SIG_SETMASK, &OldMask, nullptr);
}
