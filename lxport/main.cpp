// main.cpp -- the lxport program.
#include "run.h"

int main(int argc, char **argv)
{
    return RunLxport(argc, argv);
}
