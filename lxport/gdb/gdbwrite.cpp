// gdbwrite.cpp -- the new database file's records: each counted into the
// lookup table that a scan of the file will build, and refused when that
// table could not describe it, and scrambled when the file has a password.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gdb/fatal.h"
#include "gdb/gdbout.h"

int32_t EntriesGained(const GdbOut *pOut, uint8_t Type, int32_t Number)
{
    if (Type < LookupRec && Number + 1 > pOut->TrueSize[Type])
        return Number + 1 - pOut->TrueSize[Type];
    return 0;
}

// Counts the record about to start at pOut's offset into the table that
// the reopened file's scan will build, and refuses it when that table
// could not describe it.  The number is taken unsigned: a negative one,
// which no entry can stand for, is as far past the table as it gets.
static void CountNewRecord(GdbOut *pOut, const uint8_t *pHdr)
{
    uint8_t Type = pHdr[RecTypeOff];
    int32_t Grown = EntriesGained(pOut, Type, GetLeWord(pHdr + RecNumberOff));
    if (pOut->EntryCnt + Grown > MaxLookupEntries || pOut->Offset >= MaxRecordSeek) {
        if (pOut->PlaceLine)
            FatalLine(pOut->PlaceLine, "new database too large for lookup table");
        if (pOut->PlaceRec)
            FatalAbout(AboutInput, "new database too large for lookup table in record %d",
                       pOut->PlaceRec);
        FatalAbout(AboutOutput, "new database too large for lookup table");
    }
    if (Grown) {
        pOut->TrueSize[Type] += Grown;
        pOut->EntryCnt += Grown;
    }
}

// The record of HdrCnt bytes at *ppHdr and BodyCnt at *ppBody scrambled
// in pOut's buffer, which the two then name, when the new file has a
// password and the record's type is scrambled.
static void ScrambleParts(GdbOut *pOut, const uint8_t **ppHdr, size_t *pHdrCnt,
                          const uint8_t **ppBody, size_t *pBodyCnt)
{
    const uint8_t *pHdr = *ppHdr;
    if (!pOut->Key.On || !IsScrambledType(pHdr[RecTypeOff]))
        return;
    std::vector<uint8_t> &Buf = pOut->Scrambled;
    AllocOrFatal("Out of memory", [&] {
        Buf.assign(pHdr, pHdr + *pHdrCnt);
        if (*pBodyCnt)
            Buf.insert(Buf.end(), *ppBody, *ppBody + *pBodyCnt);
    });
    if (Buf.size() > RecHdrSize)
        ScramblePayload(pOut->Key, Buf.data() + RecHdrSize, Buf.size() - RecHdrSize);
    *ppHdr = Buf.data();
    *pHdrCnt = Buf.size();
    *pBodyCnt = 0;
}

void WriteRecordParts(GdbOut *pOut, const uint8_t *pHdr, size_t HdrCnt,
                             const uint8_t *pBody, size_t BodyCnt, const char *pFailMsg)
{
    ScrambleParts(pOut, &pHdr, &HdrCnt, &pBody, &BodyCnt);
    CountNewRecord(pOut, pHdr);
    CountWrittenRecord(&pOut->Table, pHdr, HdrCnt + BodyCnt, pOut->Offset);
    if (fwrite(pHdr, HdrCnt, 1, pOut->f) != 1
        || (BodyCnt > 0 && fwrite(pBody, BodyCnt, 1, pOut->f) != 1))
        FatalSys(AboutOutput, errno, "%s", pFailMsg);
    pOut->Offset += static_cast<uint32_t>(HdrCnt + BodyCnt);
}

void WriteNewRecord(GdbOut *pOut, const uint8_t *pRec, size_t Length, const char *pFailMsg)
{
    WriteRecordParts(pOut, pRec, Length, nullptr, 0, pFailMsg);
}

void MakeNewHeader(const Gdb *pDb, uint8_t *pHdr)
{
    memcpy(pHdr, pDb->Hdr, DbHeaderSize);
    PutLeWord(pHdr + RecLengthOff, DbHeaderSize);
    PutLeLong(pHdr + HdrLookupSeekOff, 0);
}

// A number that no table can hold is left to the table's check.
void KeepNoteVerdict(GdbOut *pOut, const uint8_t *pRec, bool Broken)
{
    int16_t Nbr = GetLeShort(pRec + RecNumberOff);
    if (Nbr < 0 || Nbr >= MaxLookupEntries)
        return;
    if (size_t(Nbr) >= pOut->NoteRuleBroken.size())
        pOut->NoteRuleBroken.resize(size_t(Nbr) + 1, false);
    pOut->NoteRuleBroken[size_t(Nbr)] = Broken;
}
