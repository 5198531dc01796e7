// main.cpp -- the memosplit program: its run lives in memosplitlib.
#include <cstdio>
#include <unistd.h>

#include "memosplit.h"

int main(int argc, char **argv)
{
    // A notes listing from a pipe comes in large blocks; the buffer lives
    // as long as the stream.
    static char InBuf[1 << 16];
    if (!isatty(fileno(stdin)))
        setvbuf(stdin, InBuf, _IOFBF, sizeof InBuf);
    return RunMemosplit(argc, argv);
}
