// mkadb.cpp -- writes an appointment book that the iCalendar check reads:
// the book of every kind of record, or one whose week starts on Sunday or
// on Monday:  mkadb out.adb [sunday|monday]
#include <cstdio>
#include <cstring>

#include "adbbuild.h"

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: mkadb out.adb [sunday|monday]\n");
        return 1;
    }
    if (argc == 2)
        WriteFile(argv[1], EveryKindAdb());
    else
        WriteFile(argv[1], WeekStartAdb(strcmp(argv[2], "sunday") == 0));
    return 0;
}
