// index.h -- the reader's own: building a lookup table from the records'
// headers, for a database that has none.  Nothing outside gdb/ uses it.
#ifndef GDB_INDEX_H
#define GDB_INDEX_H

#include "gdb/gdb.h"

// Counts the record whose 6-byte header is pHdr, found at Offset, in the
// table of its type.
void AddToIndex(const uint8_t *pHdr, uint32_t Offset, TypeIndex *pTypeIndex);
// Makes the lookup table *pLuTab and the type-first table Tf from the
// records counted.
void BuildIndex(std::vector<uint8_t> *pLuTab, int16_t *Tf, TypeIndex *pTypeIndex);

#endif
