// index.cpp -- building a lookup table and its type-first table from the
// headers of a file's records, for a database that has no table.
#include <algorithm>
#include <cstring>

#include "gdb/index.h"
#include "gdb/fatal.h"

// Storage grows past the number that needs it by this many entries.
static const int32_t IndexGrowth = 50;

void AddToIndex(const uint8_t *pHdr, uint32_t Offset, TypeIndex *pTypeIndex)
{
    uint8_t Type = pHdr[RecTypeOff];
    int16_t Number = GetLeShort(pHdr + RecNumberOff);
    if (Type >= TfCnt)
        Fatal("illegal record type");
    if (Number < 0)
        Fatal("illegal record number");
    // The table has no entries for lookup table records met on the way.
    if (Type == LookupRec)
        return;
    // Entries 0 to Number of one type, with the header's and the table's
    // own, already pass what a table can hold.
    if (Number + 2 > MaxLookupEntries)
        Fatal("too many records for lookup table");
    TypeIndex *pIdx = &pTypeIndex[Type];
    if (Number >= pIdx->MaxRecs) {
        int32_t NewMaxRecs = Number + IndexGrowth;
        AllocOrFatal(pIdx->MaxRecs == 0 ? "not enough memory to start index"
                                        : "not enough memory to add to index",
                     [&] { pIdx->Lookup.resize(size_t(NewMaxRecs) * LookupEntrySize, 0); });
        pIdx->MaxRecs = NewMaxRecs;
    }
    if (Number + 1 > pIdx->TrueSize)
        pIdx->TrueSize = Number + 1;
    uint8_t *p = pIdx->Lookup.data() + size_t(Number) * LookupEntrySize;
    PutLeWord(p + LuSizeOff, GetLeWord(pHdr + RecLengthOff));
    PutLeWord(p + LuFiltersOff, 0xFFFF);
    p[LuFlagsOff] = pHdr[RecStatusOff] == 1 ? LuStatusOne : 0;
    PutLe24(p + LuOffsetOff, Offset);
}

void BuildIndex(std::vector<uint8_t> *pLuTab, int16_t *Tf, TypeIndex *pTypeIndex)
{
    int32_t LookupEntries = 1;
    for (size_t i = 0; i < LookupRec; i++)
        LookupEntries += pTypeIndex[i].TrueSize;
    if (LookupEntries > MaxLookupEntries)
        Fatal("too many records for lookup table");
    uint16_t LookupSize = static_cast<uint16_t>(size_t(LookupEntries) * LookupEntrySize + RecHdrSize);
    // Zero-filled, so the table's own last entry is all zero bytes.
    AllocOrFatal("not enough memory to build index", [&] { pLuTab->assign(LookupSize, 0); });
    uint8_t *pEntries = pLuTab->data() + RecHdrSize;
    int16_t TypeFirst = 0;
    for (size_t i = 0; i < LookupRec; i++) {
        TypeIndex *pIdx = &pTypeIndex[i];
        Tf[i] = TypeFirst;
        if (pIdx->TrueSize != 0) {
            memcpy(pEntries + size_t(TypeFirst) * LookupEntrySize, pIdx->Lookup.data(),
                   size_t(pIdx->TrueSize) * LookupEntrySize);
            TypeFirst = static_cast<int16_t>(TypeFirst + pIdx->TrueSize);
        }
        pIdx->Lookup.clear();
        pIdx->Lookup.shrink_to_fit();
        pIdx->MaxRecs = 0;
        pIdx->TrueSize = 0;
    }
    Tf[LookupRec] = static_cast<int16_t>(LookupEntries - 1);
    uint8_t *pHdr = pLuTab->data();
    pHdr[RecTypeOff] = LookupRec;
    pHdr[RecStatusOff] = 2;
    PutLeWord(pHdr + RecLengthOff, LookupSize);
    PutLeWord(pHdr + RecNumberOff, 0);
}

void CountWrittenRecord(WrittenTable *pTable, const uint8_t *pRec, size_t Length,
                        uint32_t Offset)
{
    if (!pTable->Known)
        return;
    // The scan steps from record to record by their Lengths, takes none
    // past what an entry can describe, and refuses those that AddToIndex
    // refuses; such a record is left to it.
    uint8_t Type = pRec[RecTypeOff];
    int16_t Number = GetLeShort(pRec + RecNumberOff);
    if (Length < RecHdrSize || GetLeWord(pRec + RecLengthOff) != Length
        || Offset >= MaxRecordSeek || Type >= TfCnt || Number < 0
        || (Type != LookupRec && Number + 2 > MaxLookupEntries)) {
        pTable->Known = false;
        for (TypeIndex &Idx : pTable->Types)
            Idx = TypeIndex();
        return;
    }
    // Room grows by half at a time, not by the scan's steps, so that the
    // table's memory is not left in pieces among the writer's.
    std::vector<uint8_t> &Lookup = pTable->Types[Type].Lookup;
    size_t Need = (size_t(Number) + size_t(IndexGrowth)) * LookupEntrySize;
    if (Need > Lookup.capacity())
        Lookup.reserve(std::max(Need, Lookup.capacity() + Lookup.capacity() / 2));
    AddToIndex(pRec, Offset, pTable->Types);
}
