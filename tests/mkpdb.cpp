// mkpdb.cpp -- writes the sample phone book that the vCard clients'
// check reads, of the English or the German application:
// mkpdb out.pdb english|german
#include <cstdio>
#include <cstring>

#include "phonebook.h"

int main(int argc, char **argv)
{
    if (argc != 3 || (strcmp(argv[2], "english") != 0 && strcmp(argv[2], "german") != 0)) {
        fprintf(stderr, "usage: mkpdb out.pdb english|german\n");
        return 1;
    }
    WriteFile(argv[1], SamplePhoneBook(strcmp(argv[2], "german") == 0 ? PhoneBookGerman
                                                                     : PhoneBookEnglish));
    return 0;
}
