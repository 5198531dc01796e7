// main.cpp -- the lxport program.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "run.h"

// A standard stream that was closed when the program started is taken by
// /dev/null, read-only: otherwise the next file opened would get its
// descriptor, and messages meant for the terminal would land in it.  A
// write to such an output still fails, and is reported as ever.
static void HoldStdDescriptors()
{
    for (int Fd = 0; Fd <= 2; Fd++)
        if (fcntl(Fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDONLY) != Fd)
            _exit(127);
}

int main(int argc, char **argv)
{
    HoldStdDescriptors();
    // Written to a file or a pipe, the export goes out in large blocks,
    // and an import from a file or a pipe comes in so.  The buffers live
    // as long as the streams.
    static char OutBuf[1 << 16];
    static char InBuf[1 << 16];
    if (!isatty(fileno(stdout)))
        setvbuf(stdout, OutBuf, _IOFBF, sizeof OutBuf);
    if (!isatty(fileno(stdin)))
        setvbuf(stdin, InBuf, _IOFBF, sizeof InBuf);
    return RunLxport(argc, argv);
}
