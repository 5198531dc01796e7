// phonebook.h -- phone books (*.PDB) as the Phone Book application lays
// them out, in its English and its German version, built from the public
// description of the files that ../shared/PHONEBOOK-NOTES.md quotes: the
// fixtures of the vCard tests and the seeds of the import's fuzz target.
#ifndef PHONEBOOK_H
#define PHONEBOOK_H

#include <string>
#include <vector>

#include "gdbbuild.h"

// One card of the phone book, its texts in code page 850; an empty Note
// is no note.
struct PhoneEntry {
    std::string Name, Business, Home, Alternate, Fax, Title, Category, Company, Address1,
        Address2, City, State, Zip, Note;
};

enum PhoneBookLanguage { PhoneBookEnglish, PhoneBookGerman };

// The field definitions of the application's phone book: the English
// one's fifteen (a static text among them), or the German one's sixteen
// (a list field after the category, names padded with blanks); the data
// slots at 0x00 to 0x1A, Relative but the note's.
std::vector<Bytes> PhoneBookFields(PhoneBookLanguage Language);

// A phone book of Entries, their notes numbered in order, with the
// category list Categories; data record i is Entries[i].
Bytes PhoneBookDb(PhoneBookLanguage Language, const std::vector<PhoneEntry> &Entries,
                  const std::string &Categories);

// The data record of one entry, numbered Nbr, its note (if it has one)
// numbered NoteNbr.
Bytes PhoneBookRec(int16_t Nbr, const PhoneEntry &Entry, uint16_t NoteNbr);

// The sample of the vCard tests, their clients' check and the fuzz
// seeds, in either version's book: every field filled, line breaks in a
// note and in an address, code page 850 letters, several categories (the
// German book's own), a card of empty fields, a name of one word, a
// second address line alone, and texts that no standard property of a
// vCard carries as they are (a line break in the first address line, a
// backslash in a number, a control byte).
std::vector<PhoneEntry> SamplePhoneEntries(PhoneBookLanguage Language);
Bytes SamplePhoneBook(PhoneBookLanguage Language);

#endif
