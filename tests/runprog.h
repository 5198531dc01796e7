// runprog.h -- running a built program as a process, for end-to-end tests.
#ifndef RUNPROG_H
#define RUNPROG_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct RunResult {
    int Status;              // exit status; 128 + signal when killed
    std::string Out;         // standard output, byte for byte
    std::string Err;         // standard error, byte for byte
};

// Runs Args[0] with Args in Dir (the current folder when empty), standard
// input from InPath (/dev/null when empty), and, when OutPath is given,
// standard output into that file instead of the result.  When the environment names a program
// in LXTEST_WRAPPER (an emulator, for programs built for another
// machine), that program runs Args instead.
RunResult RunProgram(const std::vector<std::string> &Args, const std::string &Dir = "",
                     const std::string &OutPath = "", const std::string &InPath = "");

// What a run may add: limits the child sets on itself before the program
// starts, the user it runs as, and a step the test takes while the
// program runs, given its process id.  The child starts with the default
// action for every signal, whatever the test's own parent ignores, and
// dumps no core.
struct RunExtras {
    size_t AddressSpace = 0;       // RLIMIT_AS in bytes; 0: no limit
    size_t FileSize = 0;           // RLIMIT_FSIZE in bytes; 0: no limit
    bool IgnoreFileSizeSignal = true;    // SIGXFSZ ignored: a write fails
    long User = -1;                // the user and group id to run as (root may); -1: ours
    std::string InPath;            // standard input; empty: /dev/null
    // NAME=VALUE settings the child's environment gets; LXPORT_PASSWORD
    // it has only from here, never from the test's own environment.
    std::vector<std::string> Env;
    std::function<void(int Pid)> During;
};
RunResult RunProgram(const std::vector<std::string> &Args, const std::string &Dir,
                     const std::string &OutPath, const RunExtras &Extras);

// A step for RunExtras::During: ends the program by SIGKILL unless it has
// ended within about Ms milliseconds, so that a test of a program that
// would wait for ever fails instead.
void KillUnlessEnded(int Pid, int Ms);

// True when a program can run under a limit of its address space; else
// false with the reason in *pWhy.  The sanitizers reserve terabytes of
// address space at the start, and an emulator more than any such limit.
bool CanLimitAddressSpace(std::string *pWhy);

// A fresh folder under the system's temporary folder, or under Base,
// removed with its content when the value goes.
struct ScratchDir {
    std::string Path;
    ScratchDir();
    explicit ScratchDir(const std::string &Base);
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string operator/(const std::string &Name) const { return Path + "/" + Name; }
};

// Another user than the one who runs the tests, into *pUser: any id will
// do, the kernel needs no name for it.  Only root may give files to it
// (FindOtherOwner) and run a program as it, which an emulator cannot be
// (FindOtherUser); else false with the reason in *pWhy.
bool FindOtherOwner(long *pUser, std::string *pWhy);
bool FindOtherUser(long *pUser, std::string *pWhy);

// Copies the program Program into Dir, a folder under /tmp, and gives
// Dir the mode 0755, so that another user can run the copy: the build
// folder may be out of that user's reach (a clone in /root, or in a home
// folder of mode 0700).  Returns the copy's path; empty, with the reason
// in *pWhy, when it cannot be made or a folder above Dir lets others not
// pass.
std::string CopyForOtherUser(const std::string &Program, const ScratchDir &Dir,
                             std::string *pWhy);

// The names in a folder, sorted.
std::vector<std::string> ListDir(const std::string &Dir);

#endif
