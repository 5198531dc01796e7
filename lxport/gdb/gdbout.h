// gdbout.h -- a new database file written record by record: the safe
// output that gives it its name only once it is complete, the writer
// that counts the lookup table a scan of it will build.  Uses the
// reader (gdb.h).
#ifndef GDBOUT_H
#define GDBOUT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gdb/fatal.h"
#include "gdb/gdb.h"

// The new database file while it is written.  A file with no lookup table
// is opened again by a scan, whose table has one entry for every type and
// number up to each type's highest number, and one for itself; the counts
// here let every record be refused that such a table could not describe.
// Table is that table, counted as the records are written.
struct GdbOut {
    FILE *f = nullptr;
    // The input's record being written, for the messages that refuse it:
    // the line or row of a sheet's record, else the number of a
    // comma-delimited record; both 0: none.
    size_t PlaceLine = 0;
    int PlaceRec = 0;
    uint32_t Offset = 0;                 // where the next record starts
    int32_t TrueSize[LookupRec] = {};    // per type: highest number + 1
    int32_t EntryCnt = 1;                // the table's own entry
    WrittenTable Table;
    // Per data record number: the last one written breaks the export's
    // rule of one note, as the source's data fields read it.
    std::vector<bool> NoteRuleBroken;
    // The new file keeps its source's password: with Key on, every record
    // of a scrambled type is written scrambled, through Scrambled.
    ScrambleKey Key;
    std::vector<uint8_t> Scrambled;
};

// Appends Length bytes of pRec, a whole record in clear, unless the new
// file's lookup table could not describe it; pFailMsg reports a short
// write.  It is scrambled as pOut's Key says.
void WriteNewRecord(GdbOut *pOut, const uint8_t *pRec, size_t Length, const char *pFailMsg);
// Writes a record of HdrCnt + BodyCnt bytes, the first HdrCnt at pHdr
// (its header, which says what it is), the others at pBody.
void WriteRecordParts(GdbOut *pOut, const uint8_t *pHdr, size_t HdrCnt, const uint8_t *pBody,
                      size_t BodyCnt, const char *pFailMsg);
// Keeps whether the data record pRec, about to be written, breaks the
// rule of one note: the new file's table names the last record of each
// number.
void KeepNoteVerdict(GdbOut *pOut, const uint8_t *pRec, bool Broken);

// The new database file while it is written: a temporary file in the
// folder of the file that OutName stands for.
struct NewDbFile {
    FILE *f = nullptr;
    std::vector<char> Buf;           // f's buffer, while f is open
    const char *pOutName = nullptr;  // as given, for messages
    std::string FinalPath;           // the output, its symbolic links followed
    std::string TempPath;            // ".lxport.XXXXXX" beside FinalPath
};

// Creates the temporary file for OutName, with the read, write and
// execute bits of the file it will replace, and removes it again when a
// signal ends the run.  An output that exists and is not a regular file,
// or that this user may not write, is refused, and so are a dangling link
// and a link that the kernel would not follow for this user.
void CreateNewDb(NewDbFile *pNew, const char *OutName);
// Flushes the file, closes it and renames it to the output.
void CommitNewDb(NewDbFile *pNew);
// Closes the file and removes it unless it was committed; the signals
// get back their earlier actions.  Runs on every way out of an import.
void DiscardNewDb(NewDbFile *pNew);

// The lookup entries the new file's table gains when record Number of
// Type is written.
int32_t EntriesGained(const GdbOut *pOut, uint8_t Type, int32_t Number);

// The header the new file starts with: the source's, 25 bytes long
// whatever its Length said, and without a lookup table.
void MakeNewHeader(const Gdb *pDb, uint8_t *pHdr);


#endif
