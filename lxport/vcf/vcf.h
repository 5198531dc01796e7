// vcf.h -- the vCard form, both ways: a database's records as contacts,
// one vCard (3.0, RFC 2426, or 4.0, RFC 6350) per data record, for the
// address book of a phone or a mail program; and vCards as address books
// write them (2.1, 3.0, 4.0) into a new database with the structure of
// another, through the import pipeline.  A phone book's fields map to
// the properties they stand for (vcfmap.h); the fields of any other
// database map as far as their types and names tell.  Needs no library.
#ifndef VCF_H
#define VCF_H

#include <cstdio>

#include "gdb/fatal.h"
#include "gdb/gdb.h"
#include "gdb/gdbout.h"

// The versions a vCard says it is of, as --vcard-version names them; one
// that says none is read as 3.0.
enum { Vcard21 = 21, Vcard30 = 30, Vcard40 = 40 };

// Writes every data record of pDb, named pDbName, as a vCard of Version
// (Vcard30 or Vcard40) to pOut: UTF-8, CR LF, folded at 75
// octets.  UIDs are made of the file's name and the record's number, as
// the calendar's are.  The fields that map to no standard property are
// named in one warning through *pReport.
void ExportVcf(Gdb *pDb, const char *pDbName, int Version, FILE *pOut, const MsgReport *pReport);

// What the import is asked for.
struct VcfImportOpts {
    bool ReplaceOpt = false;         // the vCards replace the database's records
    bool StrictOpt = false;          // what the database cannot hold refuses the import
    const char *pDbName = nullptr;   // as named: a UID of its records names it
};

// Writes the complete new database into *pNew: pDb's structure and
// records and a record of each vCard of pIn, after pDb's own or, with
// ReplaceOpt, in their place; a vCard whose UID names a record of pDb
// takes that record's place.  A property the database cannot hold is
// named per contact in a warning, or with StrictOpt refuses the import.
// Every faulty value is named; nothing is written while one is found.
void ImportVcf(Gdb *pDb, FILE *pIn, NewDbFile *pNew, const VcfImportOpts &Opts,
               MsgReport *pReport);

#endif
