// mkpagefiles.cpp -- writes the fixtures that the page's check opens in
// the browser and runs the native lxport on:  mkpagefiles FOLDER
//   every-type.gdb        a field of every type, categories, a note
//   every-type-scan.gdb   the same without a lookup table
//   every-kind.adb        an appointment book of every kind of record
//   sunday.adb            a book whose week starts on Sunday
#include <cstdio>
#include <string>

#include "adbbuild.h"
#include "fixtures.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkpagefiles FOLDER\n");
        return 1;
    }
    std::string Folder = std::string(argv[1]) + "/";
    WriteFile(Folder + "every-type.gdb", EveryTypeDb());
    WriteFile(Folder + "every-type-scan.gdb", WithoutLookup(EveryTypeDb()));
    WriteFile(Folder + "every-kind.adb", EveryKindAdb());
    WriteFile(Folder + "sunday.adb", WeekStartAdb(true));
    return 0;
}
