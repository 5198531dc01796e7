// scramble.h -- the reader's own: what its gate does with the records
// of a database with a password.  Nothing outside gdb/ uses it.
#ifndef GDB_SCRAMBLE_H
#define GDB_SCRAMBLE_H

#include <vector>

#include "gdb/gdb.h"

// The record *pRec as the gate just read it, whole or as long as its
// lookup entry says: unscrambled when the database is unlocked and its
// type is scrambled.  While the database is locked, such a record ends
// the run ("database is password protected").
void UnscrambleRecord(const Gdb *pDb, std::vector<uint8_t> *pRec);

// Overwrites the word the database was unlocked with.
void ForgetWord(Gdb *pDb);

#endif
