// mkadb.cpp -- writes the appointment book of every kind of record that
// the iCalendar check reads:  mkadb out.adb
#include <cstdio>

#include "adbbuild.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkadb out.adb\n");
        return 1;
    }
    WriteFile(argv[1], EveryKindAdb());
    return 0;
}
