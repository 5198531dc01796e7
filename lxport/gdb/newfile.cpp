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
#include "gdb/gdbout.h"

// True for a signal whose default action ends the process: these end a
// run before its file is complete.  SIGXFSZ comes on a write past the
// file size limit, unless it is ignored; SIGPIPE on a warning written to
// a pipe that was closed; the real-time signals end the process as well.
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
// async-signal-safe functions.  PendingPath is the temporary file while
// it exists, empty otherwise; Caught tells the signals whose handler is
// ours.
static char PendingPath[PATH_MAX];
static bool Caught[NSIG];

static const int MaxLinkHops = 40;

// The new file is written in blocks of this size.
static const size_t NewFileBufSize = size_t(1) << 16;

static void SetDefaultAction(int Sig)
{
    struct sigaction Action;
    memset(&Action, 0, sizeof Action);
    Action.sa_handler = SIG_DFL;
    sigemptyset(&Action.sa_mask);
    sigaction(Sig, &Action, nullptr);
}

// Removes the temporary file, then puts back the signal's default action
// and raises the signal again, so the run ends as the signal would have
// ended it, a fault too (its core shows this handler above the fault).
static void RemovePendingOnSignal(int Sig)
{
    if (PendingPath[0])
        unlink(PendingPath);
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

// The folder part of Path with its slash, or "" for a bare name.
static std::string FolderOf(const std::string &Path)
{
    size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

// A link in a sticky folder that others may write is followed only when
// it belongs to this user or to the folder's owner, as the kernel follows
// one (fs.protected_symlinks): anyone may plant a link there.
static void CheckLinkOwner(const std::string &Path, const struct stat &Link, const char *OutName)
{
    std::string Folder = FolderOf(Path);
    struct stat Dir;
    if (stat(Folder.empty() ? "." : Folder.c_str(), &Dir) != 0)
        FatalSys(AboutOutput, errno, "Open file failed for %s", OutName);
    bool Shared = (Dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    if (Shared && Link.st_uid != geteuid() && Link.st_uid != Dir.st_uid)
        FatalAbout(AboutOutput, "output file %s is a symbolic link in a shared folder", OutName);
}

// The file OutName stands for: each symbolic link is followed, a relative
// target taken from the folder of its link, so that the new file replaces
// the file the link points to and the link stays.  A link that points to
// nothing is refused rather than followed to create a file where it
// points.
static std::string FollowLinks(const char *OutName)
{
    std::string Path = OutName;
    for (int Hop = 0;; Hop++) {
        struct stat Link;
        if (lstat(Path.c_str(), &Link) != 0) {
            if (Hop > 0 && errno == ENOENT)
                FatalAbout(AboutOutput, "output file %s is a dangling symbolic link", OutName);
            return Path;
        }
        if (!S_ISLNK(Link.st_mode))
            return Path;
        if (Hop == MaxLinkHops)
            FatalSys(AboutOutput, ELOOP, "Open file failed for %s", OutName);
        CheckLinkOwner(Path, Link, OutName);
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

// Creates a temporary file in Folder ("" or ending in a slash), with the
// permission bits 0600, and removes it again when a signal ends the run.
// Returns its descriptor; Name is the file the message of a failure names.
static int MakeTempFile(NewDbFile *pNew, const std::string &Folder, const char *Name)
{
    // A name of fixed length, whatever the output's: any name the file
    // system takes can be replaced.
    std::string Templ = Folder + ".lxport.XXXXXX";
    if (Templ.size() >= sizeof PendingPath)
        FatalSys(AboutOutput, ENAMETOOLONG, "Open file failed for %s", Name);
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
        FatalSys(AboutOutput, Err, "Open file failed for %s", Name);
    pNew->TempPath = PendingPath;
    return Fd;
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
        // Opening it for writing would be refused.
        if (access(pNew->FinalPath.c_str(), W_OK) != 0)
            FatalSys(AboutOutput, errno, "Open file failed for %s", OutName);
        pNew->Replaces = true;
        pNew->OldMode = Old.st_mode & 0777;
    }
    int Fd = MakeTempFile(pNew, FolderOf(pNew->FinalPath), OutName);
    if (fchmod(Fd, GetNewMode(pNew)) != 0 || (pNew->f = fdopen(Fd, "wb")) == nullptr) {
        int Err = errno;
        close(Fd);
        FatalSys(AboutOutput, Err, "Open file failed for %s", OutName);
    }
    setvbuf(pNew->f, pNew->Buf.data(), _IOFBF, pNew->Buf.size());
}

void CreateTempFile(NewDbFile *pNew, const char *pFolder)
{
    pNew->pOutName = pFolder;
    int Fd = MakeTempFile(pNew, std::string(pFolder) + "/", pFolder);
    if ((pNew->f = fdopen(Fd, "wb")) == nullptr) {
        int Err = errno;
        close(Fd);
        FatalSys(AboutOutput, Err, "Open file failed for %s", pFolder);
    }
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
