// benchrun.cpp -- runs one program as a process and tells what it cost:
//
//   benchrun DIR OUT ERR PROGRAM [ARG...]
//
// runs PROGRAM in the folder DIR with standard input from /dev/null and
// standard output and standard error into the files OUT and ERR (created
// anew), waits for it, and prints one line: its wall seconds, user
// seconds, system seconds, peak resident memory in KB and exit status.
//
// The peak is the kernel's own (wait4's rusage).  The kernel counts a
// process's peak from the memory it was forked with, so the program is
// forked from this small process rather than from the caller, whose
// memory would otherwise count as the program's.
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double GetSeconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

static double GetNow()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Puts the file Name on descriptor Fd, or ends the child.
static void OpenOnFd(const char *Name, int Flags, int Fd)
{
    int New = open(Name, Flags, 0644);
    if (New < 0 || dup2(New, Fd) < 0)
        _exit(126);
    close(New);
}

int main(int argc, char **argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: benchrun DIR OUT ERR PROGRAM [ARG...]\n");
        return 2;
    }
    fflush(stdout);
    double Start = GetNow();
    pid_t Pid = fork();
    if (Pid < 0) {
        perror("benchrun: fork");
        return 2;
    }
    if (Pid == 0) {
        if (chdir(argv[1]) != 0)
            _exit(126);
        OpenOnFd("/dev/null", O_RDONLY, 0);
        OpenOnFd(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 1);
        OpenOnFd(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 2);
        execv(argv[4], argv + 4);
        _exit(127);
    }
    int Status;
    rusage Usage;
    if (wait4(Pid, &Status, 0, &Usage) != Pid) {
        perror("benchrun: wait4");
        return 2;
    }
    double Wall = GetNow() - Start;
    int Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    printf("%.6f %.6f %.6f %ld %d\n", Wall, GetSeconds(Usage.ru_utime),
           GetSeconds(Usage.ru_stime), Usage.ru_maxrss, Exit);
    return 0;
}
