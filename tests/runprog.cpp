// runprog.cpp -- running a built program as a process, for end-to-end tests.
#include "runprog.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program in a child process, collects its exit status and output, and gives tests the
// scratch folders and second user ids they need around such a run. RunProgram sends the child's
// output to unlinked temporary files, or to OutPath, and not to pipes, so a long output cannot
// fill a pipe and stall the child; it reads the files back after waitpid. The During step runs
// between fork and waitpid, which is where KillUnlessEnded belongs.
static std::string Slurp(int Fd)
{
    std::string s;
    char Buf[65536];
    // The child wrote through a duplicate of this descriptor, which shares the file offset;
    // without the seek, reading would start where the child stopped and find nothing.
    lseek(Fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(Fd, Buf, sizeof Buf)) > 0)
        s.append(Buf, static_cast<size_t>(n));
    return s;
}

static int TempFd()
{
    // mkstemp fills in the X's in place, hence an array. The name goes at once, while the data
    // lives until the last descriptor on it closes, so no file stays behind.
    char Name[] = "/tmp/runprog.XXXXXX";
    int Fd = mkstemp(Name);
    if (Fd < 0)
        throw std::runtime_error("mkstemp failed");
    unlink(Name);
    return Fd;
}

RunResult RunProgram(const std::vector<std::string> &Args, const std::string &Dir,
                     const std::string &OutPath, const std::string &InPath)
{
    RunExtras Extras;
    Extras.InPath = InPath;
    return RunProgram(Args, Dir, OutPath, Extras);
}

// In the child: the limits and the signal actions that Extras asks for.
static void SetChildLimits(const RunExtras &Extras)
{
    // Ignored signals stay ignored across exec, so they are reset first. The SIGXFSZ choice
    // further down must come after this loop, which would undo it.
    for (int Sig = 1; Sig < NSIG; Sig++)
        signal(Sig, SIG_DFL);
    struct rlimit NoCore = {0, 0};
    setrlimit(RLIMIT_CORE, &NoCore);
    sigset_t None;
    sigemptyset(&None);
    sigprocmask(SIG_SETMASK, &None, nullptr);
    if (Extras.AddressSpace) {
        struct rlimit Lim = {Extras.AddressSpace, Extras.AddressSpace};
        setrlimit(RLIMIT_AS, &Lim);
    }
    if (Extras.FileSize) {
        struct rlimit Lim = {Extras.FileSize, Extras.FileSize};
        setrlimit(RLIMIT_FSIZE, &Lim);
        if (Extras.IgnoreFileSizeSignal)
            signal(SIGXFSZ, SIG_IGN);
    }
}

RunResult RunProgram(const std::vector<std::string> &Args, const std::string &Dir,
                     const std::string &OutPath, const RunExtras &Extras)
{
    int OutFd = OutPath.empty() ? TempFd()
                                : open(OutPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    int ErrFd = TempFd();
    if (OutFd < 0)
        throw std::runtime_error("cannot create " + OutPath);
    fflush(nullptr);
    pid_t Pid = fork();
    if (Pid < 0)
        throw std::runtime_error("fork failed");
    if (Pid == 0) {
        int InFd = open(Extras.InPath.empty() ? "/dev/null" : Extras.InPath.c_str(), O_RDONLY);
        dup2(InFd, 0);
        dup2(OutFd, 1);
        dup2(ErrFd, 2);
        if (!Dir.empty() && chdir(Dir.c_str()) != 0)
            _exit(126);
        SetChildLimits(Extras);
        unsetenv("LXPORT_PASSWORD");
        for (const std::string &Setting : Extras.Env)
            putenv(const_cast<char *>(Setting.c_str()));
        // Groups first, user last: after setuid has given up root, the other two calls would be
        // refused.
        if (Extras.User >= 0
            && (setgroups(0, nullptr) != 0 || setgid(gid_t(Extras.User)) != 0
                || setuid(uid_t(Extras.User)) != 0))
            _exit(126);
        std::vector<char *> Argv;
        // Looked up after Extras.Env was applied, so a setting there can name a wrapper too. With
        // wrapper W and Args p, x the child executes W with the arguments W, p, x.
        const char *pWrapper = getenv("LXTEST_WRAPPER");
        if (pWrapper && *pWrapper)
            Argv.push_back(const_cast<char *>(pWrapper));
        for (const std::string &a : Args)
            Argv.push_back(const_cast<char *>(a.c_str()));
        Argv.push_back(nullptr);
        // A busy machine can refuse an exec for a moment
        // (ETXTBSY, EAGAIN): tried again a few times, and a
        // failure says why on standard error, so it is not taken for the
        // program's own silence.
        for (int Try = 0; Try < 50; Try++) {
            execv(Argv[0], Argv.data());
            if (errno != ETXTBSY && errno != EAGAIN)
                break;
            usleep(20000);
        }
        std::string Why = std::string("exec failed: ") + strerror(errno) + "\n";
        ssize_t Written = write(2, Why.data(), Why.size());
        (void)Written;
        _exit(127);
    }
    if (Extras.During)
        Extras.During(Pid);
    int WaitStatus = 0;
    waitpid(Pid, &WaitStatus, 0);
    RunResult r;
    // Exit code 3 gives 3; death by SIGKILL, signal 9, gives 137.
    r.Status = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
    r.Out = OutPath.empty() ? Slurp(OutFd) : "";
    r.Err = Slurp(ErrFd);
    close(OutFd);
    close(ErrFd);
    return r;
}

void KillUnlessEnded(int Pid, int Ms)
{
    // With Ms 25 this looks at about 0, 10 and 20 ms and kills at about 30; with Ms 0 it kills at
    // once.
    for (int Waited = 0; Waited < Ms; Waited += 10) {
        siginfo_t Info;
        Info.si_pid = 0;
        // WNOWAIT leaves the ended child for RunProgram's waitpid, which still needs its status.
        // With WNOHANG, waitid also returns 0 when nothing has ended, so only si_pid, cleared
        // beforehand, tells the two apart.
        if (waitid(P_PID, id_t(Pid), &Info, WEXITED | WNOHANG | WNOWAIT) == 0 && Info.si_pid != 0)
            return;
        usleep(10000);
    }
    kill(Pid, SIGKILL);
}

#if defined(__has_feature)
#define RUNPROG_HAS_ASAN __has_feature(address_sanitizer)
#else
#define RUNPROG_HAS_ASAN 0
#endif

bool CanLimitAddressSpace(std::string *pWhy)
{
#if defined(__SANITIZE_ADDRESS__) || RUNPROG_HAS_ASAN
    *pWhy = "the sanitizer build cannot run under an address space limit";
    return false;
#endif
    const char *pWrapper = getenv("LXTEST_WRAPPER");
    if (pWrapper && *pWrapper) {
        *pWhy = "an emulator cannot run under an address space limit";
        return false;
    }
    return true;
}

static std::string MakeScratchDir(const std::string &Base)
{
    std::string Templ = Base + "/lxtest.XXXXXX";
    // mkdtemp writes the chosen name into the string's own buffer and makes the folder with mode
    // 0700, which is why CopyForOtherUser has to open it up.
    if (!mkdtemp(&Templ[0]))
        throw std::runtime_error("mkdtemp failed");
    return Templ;
}

ScratchDir::ScratchDir()
{
    const char *pTmp = getenv("TMPDIR");
    Path = MakeScratchDir(pTmp && *pTmp ? pTmp : "/tmp");
}

ScratchDir::ScratchDir(const std::string &Base) : Path(MakeScratchDir(Base)) {}

static int RemoveOne(const char *pPath, const struct stat *, int, struct FTW *)
{
    return remove(pPath);
}

ScratchDir::~ScratchDir()
{
    // FTW_DEPTH visits a folder after its content, since remove takes only empty folders; FTW_PHYS
    // removes a symbolic link itself and does not walk into its target.
    nftw(Path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

bool FindOtherOwner(long *pUser, std::string *pWhy)
{
    if (geteuid() != 0) {
        *pWhy = "only root can give a file to another user";
        return false;
    }
    *pUser = 61234;
    return true;
}

bool FindOtherUser(long *pUser, std::string *pWhy)
{
    if (geteuid() != 0) {
        *pWhy = "only root can run a program as another user";
        return false;
    }
    const char *pWrapper = getenv("LXTEST_WRAPPER");
    if (pWrapper && *pWrapper) {
        *pWhy = "an emulator cannot be started as another user";
        return false;
    }
    return FindOtherOwner(pUser, pWhy);
}

// The first folder above Path, up to the root, that does not let others
// pass; empty for none.
static std::string FindClosedFolder(const std::string &Path)
{
    // For /tmp/a/b this tests /tmp/a, then /tmp. Path itself is not tested, as CopyForOtherUser
    // changes its mode later. A folder that stat cannot reach counts as closed.
    for (size_t Slash = Path.rfind('/'); Slash != std::string::npos && Slash > 0;
         Slash = Path.rfind('/', Slash - 1)) {
        std::string Folder = Path.substr(0, Slash);
        struct stat St;
        if (stat(Folder.c_str(), &St) != 0 || !(St.st_mode & S_IXOTH))
            return Folder;
    }
    return "";
}

std::string CopyForOtherUser(const std::string &Program, const ScratchDir &Dir,
                             std::string *pWhy)
{
    std::string Closed = FindClosedFolder(Dir.Path);
    if (!Closed.empty()) {
        *pWhy = Closed + " does not let other users pass";
        return "";
    }
    // Program must contain a slash, or substr throws; the copy keeps the part after the last one
    // as its name.
    std::string Copy = Dir.Path + Program.substr(Program.rfind('/'));
    int In = open(Program.c_str(), O_RDONLY);
    int Out = In < 0 ? -1 : open(Copy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
    char Buf[65536];
    ssize_t Got = 0;
    bool Copied = Out >= 0;
    // A short write counts as a failure. Got ends as 0 at the end of the file and as -1 on a read
    // error, which the check after the loop tells apart.
    while (Copied && (Got = read(In, Buf, sizeof Buf)) > 0)
        Copied = write(Out, Buf, size_t(Got)) == Got;
    if (Out >= 0 && close(Out) != 0)
        Copied = false;
    if (In >= 0)
        close(In);
    if (!Copied || Got != 0 || chmod(Dir.Path.c_str(), 0755) != 0) {
        *pWhy = "cannot copy " + Program + " to " + Dir.Path + ": " + strerror(errno);
        return "";
    }
    return Copy;
}

std::vector<std::string> ListDir(const std::string &Dir)
{
    std::vector<std::string> Names;
    DIR *d = opendir(Dir.c_str());
    // A folder that cannot be opened gives the same empty list as an empty one.
    if (!d)
        return Names;
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            Names.push_back(n);
    }
    closedir(d);
    std::sort(Names.begin(), Names.end());
    return Names;
}
