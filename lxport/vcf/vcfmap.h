// vcfmap.h -- which property of a vCard each data field of a database
// gives and takes.  A phone book is known by the types and the order of
// its fields, as the Phone Book application lays them out (the English
// and the German application alike), and its English or German names
// confirm or correct that; any other database maps what it can by type
// and name, and its other fields travel as X-HP100LX-FIELD.  For vcf/
// alone.
#ifndef VCFMAP_H
#define VCFMAP_H

#include <cstddef>
#include <string>
#include <vector>

#include "gdb/gdb.h"

// What a data field stands for in a contact.
enum VcfRole {
    RoleField = 0,     // none of the below: X-HP100LX-FIELD;NAME=...
    RoleName,          // FN, and N split from it
    RoleTelWork,       // TEL;TYPE=WORK,VOICE
    RoleTelHome,       // TEL;TYPE=HOME,VOICE
    RoleTelCell,       // TEL;TYPE=CELL
    RoleTelFax,        // TEL;TYPE=WORK,FAX
    RoleTelOther,      // TEL;TYPE=VOICE
    RoleTitle,         // TITLE
    RoleOrg,           // ORG
    RoleCategories,    // CATEGORIES
    RoleStreet1,       // ADR;TYPE=WORK: the street's first line
    RoleStreet2,       //   its second line
    RoleCity,          //   the locality
    RoleRegion,        //   the region
    RolePostal,        //   the postal code
    RoleCountry,       //   the country
    RoleEmail,         // EMAIL
    RoleNote,          // NOTE
    RoleCnt
};

// The mapping of one database.
struct VcfMap {
    std::vector<int> RoleOfFld;      // per data field, a VcfRole
    // Per data field, the longest text it takes, as the phone book's
    // application holds it; 0: as long as a record holds.
    std::vector<size_t> MaxLenOfFld;
    // Per data field: its property names it with X-HP100LX-FIELD=, since
    // other fields share its role (phone fields of no known kind, e-mail
    // fields).
    std::vector<bool> NamedOfFld;
    // Per role, its first data field; -1: none.
    int FldOfRole[RoleCnt];
    bool IsPhoneBook = false;        // the fields are the phone book's, in its order
};

// Maps the data fields of pDb, whose fields are loaded (GetFields).
void MapVcfFields(const Gdb *pDb, VcfMap *pMap);

// The data field whose name is Name (UTF-8), as X-HP100LX-FIELD names
// it: the field of exactly that name, else of that name without blanks
// around it and in any case; -1 when none has it.
int FindVcfField(const Gdb *pDb, const std::string &Name);

// The name of data field k in UTF-8, for X-HP100LX-FIELD and messages.
std::string GetVcfFieldName(const Gdb *pDb, int k);

// What the UID of each contact of the book pFileName begins with, the
// record number following: "hp100lx-" + the file's name without its
// folders + "-".  Bytes other than letters, digits, '.', '_' and '-' are
// written as %XX, so that the name needs no escaping and stays ASCII.
std::string MakeUidBase(const char *pFileName);

#endif
