// main.cpp -- the memosplit program: its run lives in memosplitlib.
#include "memosplit.h"

int main(int argc, char **argv)
{
    return RunMemosplit(argc, argv);
}
