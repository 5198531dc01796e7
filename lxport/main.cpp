// main.cpp -- the lxport program.
#include <cstdio>
#include <unistd.h>

#include "common/progkit.h"
#include "run.h"

int main(int argc, char **argv)
{
    HoldStdDescriptors();
    // Written to a file or a pipe, the export goes out in large blocks,
    // and an import from a file or a pipe comes in so, as large as the
    // blocks the CSV reader reads (csvread.cpp).  The buffers live as
    // long as the streams.
    static char OutBuf[1 << 16];
    static char InBuf[1 << 16];
    if (!isatty(fileno(stdout)))
        setvbuf(stdout, OutBuf, _IOFBF, sizeof OutBuf);
    if (!isatty(fileno(stdin)))
        setvbuf(stdin, InBuf, _IOFBF, sizeof InBuf);
    return RunLxport(argc, argv);
}
