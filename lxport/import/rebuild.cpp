// rebuild.cpp -- the new database file: signature, header, the source's
// records, one new data record per input line, the merged category record,
// and the header rewritten with the final count.  The file has no lookup
// table; it is opened again with the one its writing counted, which is
// the table a scan of it builds.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "gdb/fatal.h"
#include "importsteps.h"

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
        const InputPlace *pPlace = pOut->pPlace;
        if (pPlace && pPlace->CsvLine)
            FatalLine(pPlace->CsvLine, "new database too large for lookup table");
        if (pPlace)
            FatalAbout(AboutInput, "new database too large for lookup table in record %d",
                       pPlace->InpRecNum);
        FatalAbout(AboutOutput, "new database too large for lookup table");
    }
    if (Grown) {
        pOut->TrueSize[Type] += Grown;
        pOut->EntryCnt += Grown;
    }
}

// Writes a record of HdrCnt + BodyCnt bytes, the first HdrCnt at pHdr
// (its header, which says what it is), the others at pBody.
static void WriteRecordParts(GdbOut *pOut, const uint8_t *pHdr, size_t HdrCnt,
                             const uint8_t *pBody, size_t BodyCnt, const char *pFailMsg)
{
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

// Keeps whether the data record pRec, about to be written, breaks the
// rule of one note: the new file's table names the last record of each
// number.  A number that no table can hold is left to the table's check.
static void KeepNoteVerdict(GdbOut *pOut, const uint8_t *pRec, bool Broken)
{
    int16_t Nbr = GetLeShort(pRec + RecNumberOff);
    if (Nbr < 0 || Nbr >= MaxLookupEntries)
        return;
    if (size_t(Nbr) >= pOut->NoteRuleBroken.size())
        pOut->NoteRuleBroken.resize(size_t(Nbr) + 1, false);
    pOut->NoteRuleBroken[size_t(Nbr)] = Broken;
}

// True when the lookup table names another copy of the record that
// starts at Offset: one of its type and number that lies elsewhere.
static bool IsStaleCopy(const Gdb *pDb, const uint8_t *pHdr, long Offset)
{
    uint8_t Type = pHdr[RecTypeOff];
    int16_t Nbr = GetLeShort(pHdr + RecNumberOff);
    if (Nbr < 0 || Nbr >= TypeEntryCnt(pDb, Type))
        return false;
    LookupEntry Entry = GetLookupEntry(pDb, TypeEntryIndex(pDb, Type, Nbr));
    return Entry.Size != 0 && long(Entry.Offset) != Offset;
}

// Records are copied in file order from the first byte after the source
// header's whole Length up to the lookup table that the header's
// LookupSeek names, or up to the end of the file when there is none,
// whatever the header's NumRecords says: the palmtop counts lookup
// entries there, not records.  Any other lookup table record is stepped
// over, and so is a copy of a record whose type and number the table
// names at another place, as the reader does.
void CopyGDB(Gdb *pDb, GdbOut *pOut, std::vector<uint8_t> *pCatRec, uint32_t LeaveOutTypes)
{
    pCatRec->clear();
    if (fwrite(FileId, FileIdSize, 1, pOut->f) != 1)
        FatalSys(AboutOutput, errno, "Write of new database signature failed");
    pOut->Offset = FileIdSize;
    uint8_t NewHdr[DbHeaderSize];
    MakeNewHeader(pDb, NewHdr);
    WriteNewRecord(pOut, NewHdr, DbHeaderSize, "Write of new database header failed(1)");
    RecordWalk Walk;
    StartRecordWalk(pDb, &Walk);
    // Of the records left out only the header is needed.
    Walk.HeadOnlyTypes = (LeaveOutTypes | 1u << LookupRec) & ~(1u << CategoryRec);
    std::vector<uint8_t> Rec;
    long Offset;
    while (ReadNextRecord(pDb, &Walk, &Rec, &Offset)) {
        uint8_t Type = Rec[RecTypeOff];
        if (Type == LookupRec)
            continue;
        if (Type > LookupRec)
            Fatal("illegal record type");
        if (IsStaleCopy(pDb, Rec.data(), Offset))
            continue;
        // Only the last category record read reaches the new file.
        if (Type == CategoryRec) {
            pCatRec->swap(Rec);
            continue;
        }
        if (LeaveOutTypes & (1u << Type))
            continue;
        if (Type == DataRec)
            KeepNoteVerdict(pOut, Rec.data(),
                            FindRecordNote(pDb, Rec.data() + RecHdrSize, Rec.size() - RecHdrSize)
                                    .Second >= 0);
        WriteNewRecord(pOut, Rec.data(), Rec.size(), "Write of new database record failed");
    }
}

// Adds Cnt to the header's count of lookup entries, which stays within
// its 16 bits.
static void CountEntries(uint8_t *pHdr, int Cnt)
{
    int NumRecords = GetLeWord(pHdr + HdrNumRecordsOff) + Cnt;
    PutLeWord(pHdr + HdrNumRecordsOff, static_cast<uint16_t>(NumRecords < 0 ? 0 : NumRecords));
}

// Gives each note field that has a text the number of the note to be
// made of it, from NoteNo on; a field without a text has no note.
static void NumberNotes(const Gdb *pDb, uint16_t NoteNo, FieldData *pDataArray)
{
    for (int16_t k = 0; k < pDb->DataFldCnt; k++) {
        FieldData *pData = &pDataArray[k];
        if (pDb->DataFlds[size_t(k)]->FieldType == FtNote && !pData->Str.empty())
            pData->word = NoteNo++;
    }
}

// Writes a note record for each note field's text, numbered as
// NumberNotes gave it, and counts them in *pNoteNo.
static void WriteNotes(const Gdb *pDb, GdbOut *pOut, uint16_t *pNoteNo, FieldData *pDataArray,
                       uint8_t *pHdr)
{
    for (int16_t k = 0; k < pDb->DataFldCnt; k++) {
        FieldData *pData = &pDataArray[k];
        if (pDb->DataFlds[size_t(k)]->FieldType != FtNote || pData->Str.empty())
            continue;
        // The text goes out from where it stands, after its header.
        const uint8_t *pText = reinterpret_cast<const uint8_t *>(pData->Str.data());
        size_t TextCnt = pData->Str.size();
        uint8_t Hdr[RecHdrSize] = {};
        Hdr[RecTypeOff] = NoteRec;
        Hdr[RecStatusOff] = 2;
        PutLeWord(Hdr + RecLengthOff, static_cast<uint16_t>(RecHdrSize + TextCnt));
        PutLeWord(Hdr + RecNumberOff, pData->word);
        WriteRecordParts(pOut, Hdr, RecHdrSize, pText, TextCnt, "Write of new note record failed");
        (*pNoteNo)++;
        pData->Str = std::string();
        CountEntries(pHdr, 1);
    }
}

static bool IsSameField(const FieldDef &a, const FieldDef &b)
{
    return a.Type == b.Type && a.Status == b.Status && a.Length == b.Length
           && a.Number == b.Number && a.FieldType == b.FieldType && a.FieldID == b.FieldID
           && a.DataOffset == b.DataOffset && a.Flags == b.Flags && a.Reserved == b.Reserved
           && memcmp(a.Name, b.Name, FldNameSize) == 0;
}

// True when the open file's data fields are Flds, in the same order.
static bool HasDataFields(const Gdb *pDb, const std::vector<FieldDef> &Flds)
{
    if (pDb->DataFlds.size() != Flds.size())
        return false;
    for (size_t k = 0; k < Flds.size(); k++)
        if (!IsSameField(*pDb->DataFlds[k], Flds[k]))
            return false;
    return true;
}

// Every data record of the new file, read as the export reads it, keeps
// the export's rule of one note.  The writer judged each data record it
// wrote by the source's data fields: when the file's table is the one
// it counted and its data fields are those, the verdicts of the records
// the table names are the file's.  Else every record is read again.  Its
// notes need no second look: each was written whole, as its Length says,
// or else the scan that opened the file read it so, and the table names
// only records of their own type.
static void CheckDataRecords(Gdb *pDb, const ImportRun &Run)
{
    if (Run.Out.Table.Known && HasDataFields(pDb, Run.CheckedFlds)) {
        for (bool Broken : Run.Out.NoteRuleBroken)
            if (Broken)
                Fatal("record contains more that one note");
        return;
    }
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    std::vector<uint8_t> Dat;
    for (int i = 0; i < RecCnt; i++) {
        if (!GetRecord(pDb, &Dat, DataRec, static_cast<int16_t>(i)))
            continue;
        if (FindRecordNote(pDb, Dat.data() + RecHdrSize, Dat.size() - RecHdrSize).Second >= 0)
            Fatal("record contains more that one note");
    }
}

// The new file is opened as any database is, before it takes the output's
// name: a source whose lookup table tells of other records than lie in
// file order, which the copy takes, could otherwise give a file that
// does not open again.
static void CheckNewDbOpens(ImportRun *pRun)
{
    MsgReport *pReport = pRun->pReport;
    pReport->pCheckMsg = "new database would not open: ";
    {
        std::unique_ptr<Gdb, void (*)(Gdb *)> pDb(
            OpenWrittenGdb(pRun->pNew->TempPath.c_str(), &pRun->Out.Table), CloseGdb);
        GetFields(pDb.get());
        CheckDataRecords(pDb.get(), *pRun);
    }
    pReport->pCheckMsg = nullptr;
}

void StartImport(Gdb *pDb, NewDbFile *pNew, bool ReplaceOpt, MsgReport *pReport,
                 ImportRun *pRun)
{
    pRun->pNew = pNew;
    pRun->pReport = pReport;
    pRun->Out.f = pNew->f;
    // The input's records and notes take the place of the source's.
    CopyGDB(pDb, &pRun->Out, &pRun->CatRec, ReplaceOpt ? (1u << DataRec | 1u << NoteRec) : 0);
    int SourceDataCnt = TypeEntryCnt(pDb, DataRec);
    int SourceNoteCnt = TypeEntryCnt(pDb, NoteRec);
    pRun->DataRecNo = static_cast<uint16_t>(ReplaceOpt ? 0 : SourceDataCnt);
    pRun->NoteNo = static_cast<uint16_t>(ReplaceOpt ? 0 : SourceNoteCnt);
    AllocOrFatal("Out of memory for field data array",
                 [&] { pRun->DataArray.resize(size_t(pDb->DataFldCnt)); });
    MakeNewHeader(pDb, pRun->NewHdr);
    PutLeWord(pRun->NewHdr + HdrViewptHashOff, 0);
    if (ReplaceOpt)
        CountEntries(pRun->NewHdr, -(SourceDataCnt + SourceNoteCnt));
    pRun->Overlaps = FindNoteOverlap(pDb, &pRun->OverlapFld, &pRun->OverlapNote);
    for (const FieldDef *pFld : pDb->DataFlds)
        pRun->CheckedFlds.push_back(*pFld);
}

void AddImportRecord(const Gdb *pDb, ImportRun *pRun, const InputPlace &Place,
                     InputFaults *pFaults)
{
    FieldData *pDataArray = pRun->DataArray.data();
    // A record the export would refuse is refused before any of it is
    // written, and so is one too long.
    if (pRun->Overlaps) {
        RefuseNoteOverlap(pDb, pRun->OverlapFld, pRun->OverlapNote, Place, pFaults);
        return;
    }
    NumberNotes(pDb, pRun->NoteNo, pDataArray);
    if (!MakeDataRecord(pDb, pRun->DataRecNo, pDataArray, &pRun->CatRec, &pRun->Rec,
                        pRun->pReport)) {
        if (!Place.CsvLine)
            FatalAbout(AboutInput, "new record too long");
        AddInputFault(pFaults, Place.CsvLine, "new record too long");
        return;
    }
    if (CheckRecordNotes(pDb, pRun->Rec, Place, pFaults))
        return;
    // Once the input is found faulty nothing is written: the rest of it is
    // only read for its faults.
    if (pFaults && pFaults->Cnt)
        return;
    pRun->Out.pPlace = &Place;
    WriteNotes(pDb, &pRun->Out, &pRun->NoteNo, pDataArray, pRun->NewHdr);
    KeepNoteVerdict(&pRun->Out, pRun->Rec.data(), false);
    WriteNewRecord(&pRun->Out, pRun->Rec.data(), pRun->Rec.size(), "Write of new record failed");
    pRun->Out.pPlace = nullptr;
    pRun->DataRecNo++;
    CountEntries(pRun->NewHdr, 1);
}

void FinishImport(ImportRun *pRun)
{
    GdbOut *pOut = &pRun->Out;
    if (!pRun->CatRec.empty())
        WriteNewRecord(pOut, pRun->CatRec.data(), pRun->CatRec.size(),
                       "Write of new category record failed");
    // The records still in the stream's buffer are written here; a full
    // disk shows only now.
    if (fflush(pOut->f) != 0)
        FatalSys(AboutOutput, errno, "Write of new database record failed");
    // The final header's first bytes, which the table counted, are those
    // of the provisional one: both are MakeNewHeader's.
    if (fseek(pOut->f, FileIdSize, SEEK_SET) != 0)
        FatalSys(AboutOutput, errno, "Seek failed");
    if (fwrite(pRun->NewHdr, DbHeaderSize, 1, pOut->f) != 1 || fflush(pOut->f) != 0)
        FatalSys(AboutOutput, errno, "Write of new database header failed(2)");
    CheckNewDbOpens(pRun);
    CommitNewDb(pRun->pNew);
}

void ImportData(Gdb *pDb, FILE *InCDF, NewDbFile *pNew, const ImportOpts &Opts,
                MsgReport *pReport)
{
    ImportRun Run;
    StartImport(pDb, pNew, Opts.ReplaceOpt, pReport, &Run);
    uint16_t InpRecNum = 1;
    CsvInput Csv;
    CsvColumns Cols;
    InputFaults Faults;
    if (Opts.CsvOpt) {
        AllocOrFatal("Out of memory reading CSV", [&] { StartCsvInput(&Csv, InCDF); });
        SetCsvSeparator(&Csv, Opts.Separator ? Opts.Separator : GuessCsvSeparator(&Csv));
        // Without its heading row a CSV file names no column, and with
        // --replace an empty one would silently leave no records.
        if (!ReadCsvHeading(pDb, &Csv, Opts.Encoding, &Cols, &Faults))
            FatalAbout(AboutInput, "no heading row: the input is empty");
    }
    InputPlace Place;
    Place.pCols = &Cols;
    // CSV messages show names in UTF-8 whatever the input's encoding.
    Place.Utf8Opt = Opts.CsvOpt || Opts.Encoding == EncUtf8;
    FieldData *pDataArray = Run.DataArray.data();
    bool Utf8Told = false;
    // One line buffer for the whole import, as long as its longest line.
    std::string Line;
    // The record being read is the one each message names: a
    // comma-delimited record by its number, its line; a CSV record by the
    // line where it starts, once read.
    for (;;) {
        Place.InpRecNum = InpRecNum;
        pReport->Line = Opts.CsvOpt ? 0 : InpRecNum;
        int16_t Got = Opts.CsvOpt ? ImportCsvRecord(pDb, &Csv, &Cols, pDataArray, &Place.CsvLine,
                                                    &Faults)
                                  : ImportRecord(pDb, InCDF, &Line, pDataArray);
        InpRecNum++;
        if (!Got)
            break;
        if (Opts.CsvOpt)
            pReport->Line = Place.CsvLine;
        if (!Opts.CsvOpt && Opts.Encoding == EncUtf8)
            ConvertUtf8Texts(pDb, pDataArray);
        if (!Opts.CsvOpt && Opts.WarnUtf8Opt && !Utf8Told && HasUtf8Texts(pDb, pDataArray)) {
            Warn(pReport, AboutInput, "a text reads as UTF-8 but is taken as code page 850; "
                 "give --encoding=utf-8 if the file is UTF-8");
            Utf8Told = true;
        }
        AddImportRecord(pDb, &Run, Place, Opts.CsvOpt ? &Faults : nullptr);
    }
    pReport->Line = 0;
    if (Faults.Cnt)
        FailInput(&Faults);
    FinishImport(&Run);
}
