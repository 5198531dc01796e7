// rebuild.cpp -- the new database file: signature, header, the source's
// records, one new data record per input line, the merged category record,
// and the header rewritten with the final count.  The file has no lookup
// table; it is opened again with the one its writing counted, which is
// the table a scan of it builds.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "gdb/fatal.h"
#include "import/importsteps.h"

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

// The next record of the walk that the copy takes: lookup table records
// and copies of a record whose type and number the table names at
// another place are stepped over, as the reader steps over them.  False
// at the walk's end.
static bool ReadSourceRecord(Gdb *pDb, RecordWalk *pWalk, std::vector<uint8_t> *pRec)
{
    long Offset;
    while (ReadNextRecord(pDb, pWalk, pRec, &Offset)) {
        uint8_t Type = (*pRec)[RecTypeOff];
        if (Type == LookupRec)
            continue;
        if (Type > LookupRec)
            Fatal("illegal record type");
        if (!IsStaleCopy(pDb, pRec->data(), Offset))
            return true;
    }
    return false;
}

// Appends a record of the source as it stands; a data record's verdict
// on the rule of one note goes with it.
static void CopySourceRecord(const Gdb *pDb, GdbOut *pOut, const std::vector<uint8_t> &Rec)
{
    if (Rec[RecTypeOff] == DataRec)
        KeepNoteVerdict(pOut, Rec.data(),
                        FindRecordNote(pDb, Rec.data() + RecHdrSize, Rec.size() - RecHdrSize).Second
                            >= 0);
    WriteNewRecord(pOut, Rec.data(), Rec.size(), "Write of new database record failed");
}

// Records are copied in file order from the first byte after the source
// header's whole Length up to the lookup table that the header's
// LookupSeek names, or up to the end of the file when there is none,
// whatever the header's NumRecords says: the palmtop counts lookup
// entries there, not records.
void CopyGDB(Gdb *pDb, GdbOut *pOut, std::vector<uint8_t> *pCatRec, uint32_t LeaveOutTypes)
{
    pCatRec->clear();
    // The password record is copied as it stands, so every record after
    // it is scrambled with the source's key.
    pOut->Key = pDb->Key;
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
    while (ReadSourceRecord(pDb, &Walk, &Rec)) {
        uint8_t Type = Rec[RecTypeOff];
        // Only the last category record read reaches the new file.
        if (Type == CategoryRec) {
            pCatRec->swap(Rec);
            continue;
        }
        if (!(LeaveOutTypes & (1u << Type)))
            CopySourceRecord(pDb, pOut, Rec);
    }
}

// The numbers of the notes that the note fields of data record Rec
// name, each once.
static void GetRecordNotes(const Gdb *pDb, const std::vector<uint8_t> &Rec,
                           std::vector<uint16_t> *pNotes)
{
    pNotes->clear();
    for (const FieldDef *pFld : pDb->DataFlds) {
        int16_t NoteNum;
        if (pFld->FieldType == FtNote
            && GetNoteNumber(LocateField(Rec.data() + RecHdrSize, Rec.size() - RecHdrSize, pFld),
                             &NoteNum)
            && NoteNum >= 0
            && std::find(pNotes->begin(), pNotes->end(), NoteNum) == pNotes->end())
            pNotes->push_back(static_cast<uint16_t>(NoteNum));
    }
}

// Counts, per note number, the source's data records that name it.
static void CountNoteNamers(Gdb *pDb, ImportRun *pRun)
{
    size_t NoteCnt = size_t(TypeEntryCnt(pDb, NoteRec));
    AllocOrFatal("Out of memory for the notes' table", [&] {
        pRun->NoteNamers.assign(NoteCnt, 0);
        pRun->ReplacedNamers.assign(NoteCnt, 0);
    });
    std::vector<uint8_t> Rec;
    std::vector<uint16_t> Notes;
    for (size_t i = 0; i < pRun->Replaced.size(); i++) {
        if (!GetRecord(pDb, &Rec, DataRec, static_cast<int16_t>(i)))
            continue;
        GetRecordNotes(pDb, Rec, &Notes);
        for (uint16_t Note : Notes)
            if (Note < NoteCnt)
                pRun->NoteNamers[Note]++;
    }
    pRun->NotesCounted = true;
}

// A merge's end: the source's data records and notes in file order, but
// the data records that the input replaced, and the notes that only
// those named.
static void CopyMergedRecords(ImportRun *pRun)
{
    Gdb *pDb = pRun->pMergeSource;
    const std::vector<bool> &Replaced = pRun->Replaced;
    std::vector<uint8_t> Rec;
    RecordWalk Walk;
    StartRecordWalk(pDb, &Walk);
    Walk.HeadOnlyTypes = ~(1u << DataRec | 1u << NoteRec);
    while (ReadSourceRecord(pDb, &Walk, &Rec)) {
        uint8_t Type = Rec[RecTypeOff];
        int16_t Nbr = GetLeShort(Rec.data() + RecNumberOff);
        bool IsReplaced = Type == DataRec && Nbr >= 0 && size_t(Nbr) < Replaced.size()
                          && Replaced[size_t(Nbr)];
        bool IsTheirNote = Type == NoteRec && Nbr >= 0 && size_t(Nbr) < pRun->NoteNamers.size()
                           && pRun->NoteNamers[size_t(Nbr)] > 0
                           && pRun->ReplacedNamers[size_t(Nbr)] == pRun->NoteNamers[size_t(Nbr)];
        if ((Type == DataRec || Type == NoteRec) && !IsReplaced && !IsTheirNote)
            CopySourceRecord(pDb, &pRun->Out, Rec);
    }
    // The header counts the lookup entries of the file as a scan of it
    // will build them.
    const GdbOut &Out = pRun->Out;
    int32_t Cnt = GetLeWord(pDb->Hdr + HdrNumRecordsOff) - TypeEntryCnt(pDb, DataRec)
                  - TypeEntryCnt(pDb, NoteRec) + Out.TrueSize[DataRec] + Out.TrueSize[NoteRec];
    PutLeWord(pRun->NewHdr + HdrNumRecordsOff,
              static_cast<uint16_t>(Cnt < 0 ? 0 : Cnt > 0xFFFF ? 0xFFFF : Cnt));
}

// Adds Cnt to the header's count of lookup entries, which stays within
// its 16 bits.
static void CountEntries(uint8_t *pHdr, int Cnt)
{
    int NumRecords = GetLeWord(pHdr + HdrNumRecordsOff) + Cnt;
    PutLeWord(pHdr + HdrNumRecordsOff, static_cast<uint16_t>(NumRecords < 0 ? 0 : NumRecords));
}

// Gives each note field that has a text the number of the note to be
// made of it: first the numbers of Free, then from NoteNo on; a field
// without a text has no note.  Returns how many numbers from NoteNo on it
// gave.
static uint16_t NumberNotes(const Gdb *pDb, uint16_t NoteNo, const std::vector<uint16_t> &Free,
                            FieldData *pDataArray)
{
    size_t Reused = 0;
    uint16_t Fresh = 0;
    for (int16_t k = 0; k < pDb->DataFldCnt; k++) {
        FieldData *pData = &pDataArray[k];
        if (pDb->DataFlds[size_t(k)]->FieldType == FtNote && !pData->Str.empty())
            pData->word = Reused < Free.size() ? Free[Reused++]
                                               : static_cast<uint16_t>(NoteNo + Fresh++);
    }
    return Fresh;
}

// Writes a note record for each note field's text, numbered as
// NumberNotes gave it.
static void WriteNotes(const Gdb *pDb, GdbOut *pOut, FieldData *pDataArray, uint8_t *pHdr)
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
        UnlockGdbLike(pDb.get(), pRun->pSource);
        GetFields(pDb.get());
        CheckDataRecords(pDb.get(), *pRun);
    }
    pReport->pCheckMsg = nullptr;
}

// Copies the source's records into *pNew, but those of LeaveOutTypes,
// and sets up the count of what the import adds.
static void BeginImport(Gdb *pDb, NewDbFile *pNew, uint32_t LeaveOutTypes, MsgReport *pReport,
                        ImportRun *pRun)
{
    pRun->pNew = pNew;
    pRun->pReport = pReport;
    pRun->pSource = pDb;
    pRun->Out.f = pNew->f;
    CopyGDB(pDb, &pRun->Out, &pRun->CatRec, LeaveOutTypes);
    AllocOrFatal("Out of memory for field data array",
                 [&] { pRun->DataArray.resize(size_t(pDb->DataFldCnt)); });
    MakeNewHeader(pDb, pRun->NewHdr);
    PutLeWord(pRun->NewHdr + HdrViewptHashOff, 0);
    pRun->Overlaps = FindNoteOverlap(pDb, &pRun->OverlapFld, &pRun->OverlapNote);
    for (const FieldDef *pFld : pDb->DataFlds)
        pRun->CheckedFlds.push_back(*pFld);
}

void StartImport(Gdb *pDb, NewDbFile *pNew, bool ReplaceOpt, MsgReport *pReport,
                 ImportRun *pRun)
{
    // The input's records and notes take the place of the source's.
    BeginImport(pDb, pNew, ReplaceOpt ? (1u << DataRec | 1u << NoteRec) : 0, pReport, pRun);
    int SourceDataCnt = TypeEntryCnt(pDb, DataRec);
    int SourceNoteCnt = TypeEntryCnt(pDb, NoteRec);
    pRun->DataRecNo = static_cast<uint16_t>(ReplaceOpt ? 0 : SourceDataCnt);
    pRun->NoteNo = static_cast<uint16_t>(ReplaceOpt ? 0 : SourceNoteCnt);
    if (ReplaceOpt)
        CountEntries(pRun->NewHdr, -(SourceDataCnt + SourceNoteCnt));
}

// The input's records come first; the source's data records and notes
// follow them at the end, since only then is it known which of them the
// input replaced.  Records are found by their numbers, whatever their
// order in the file.
void StartMergeImport(Gdb *pDb, NewDbFile *pNew, MsgReport *pReport, ImportRun *pRun)
{
    BeginImport(pDb, pNew, 1u << DataRec | 1u << NoteRec, pReport, pRun);
    pRun->pMergeSource = pDb;
    pRun->DataRecNo = static_cast<uint16_t>(TypeEntryCnt(pDb, DataRec));
    pRun->NoteNo = static_cast<uint16_t>(TypeEntryCnt(pDb, NoteRec));
    AllocOrFatal("Out of memory for field data array",
                 [&] { pRun->Replaced.assign(pRun->DataRecNo, false); });
}

// The notes that only the record replaced named are left out, and the
// new record's notes take their numbers first.
bool TakeSourcePlace(Gdb *pDb, ImportRun *pRun, int Nbr)
{
    std::vector<uint8_t> Rec;
    if (!pRun->pMergeSource || Nbr < 0 || size_t(Nbr) >= pRun->Replaced.size()
        || pRun->Replaced[size_t(Nbr)] || !GetRecord(pDb, &Rec, DataRec, static_cast<int16_t>(Nbr)))
        return false;
    if (!pRun->NotesCounted)
        CountNoteNamers(pDb, pRun);
    pRun->Replaced[size_t(Nbr)] = true;
    pRun->PlaceNbr = Nbr;
    std::vector<uint16_t> Notes;
    GetRecordNotes(pDb, Rec, &Notes);
    pRun->FreeNotes.clear();
    for (uint16_t Note : Notes) {
        if (Note >= pRun->NoteNamers.size())
            continue;
        pRun->ReplacedNamers[Note]++;
        if (pRun->NoteNamers[Note] == 1)
            pRun->FreeNotes.push_back(Note);
    }
    return true;
}

bool HasRoomForRecord(const Gdb *pDb, const ImportRun &Run)
{
    int32_t NoteCnt = 0;
    for (int16_t k = 0; k < pDb->DataFldCnt; k++)
        if (pDb->DataFlds[size_t(k)]->FieldType == FtNote && !Run.DataArray[size_t(k)].Str.empty())
            NoteCnt++;
    int32_t Grown = EntriesGained(&Run.Out, DataRec, Run.PlaceNbr >= 0 ? Run.PlaceNbr : Run.DataRecNo);
    int32_t Fresh = NoteCnt - int32_t(std::min(size_t(NoteCnt), Run.FreeNotes.size()));
    if (Fresh)
        Grown += EntriesGained(&Run.Out, NoteRec, Run.NoteNo + Fresh - 1);
    // The category record, held back, is written last and needs its entry.
    if (Run.CatRec.size() >= RecHdrSize)
        Grown += EntriesGained(&Run.Out, CategoryRec, GetLeShort(Run.CatRec.data() + RecNumberOff));
    return Run.Out.EntryCnt + Grown <= MaxLookupEntries;
}

void AddImportRecord(const Gdb *pDb, ImportRun *pRun, const InputPlace &Place,
                     InputFaults *pFaults)
{
    FieldData *pDataArray = pRun->DataArray.data();
    int PlaceNbr = pRun->PlaceNbr;
    pRun->PlaceNbr = -1;
    std::vector<uint16_t> FreeNotes;
    FreeNotes.swap(pRun->FreeNotes);
    uint16_t RecNo = PlaceNbr >= 0 ? static_cast<uint16_t>(PlaceNbr) : pRun->DataRecNo;
    // A record the export would refuse is refused before any of it is
    // written, and so is one too long.
    if (pRun->Overlaps) {
        RefuseNoteOverlap(pDb, pRun->OverlapFld, pRun->OverlapNote, Place, pFaults);
        return;
    }
    uint16_t FreshNotes = NumberNotes(pDb, pRun->NoteNo, FreeNotes, pDataArray);
    if (!MakeDataRecord(pDb, RecNo, pDataArray, &pRun->CatRec, &pRun->Rec,
                        pRun->pReport)) {
        if (!Place.RowLine)
            FatalAbout(AboutInput, "new record too long");
        AddInputFault(pFaults, Place.RowLine, "new record too long");
        return;
    }
    if (CheckRecordNotes(pDb, pRun->Rec, Place, pFaults))
        return;
    // Once the input is found faulty nothing is written: the rest of it is
    // only read for its faults.
    if (pFaults && pFaults->Cnt)
        return;
    pRun->Out.PlaceLine = Place.RowLine;
    pRun->Out.PlaceRec = Place.RowLine ? 0 : Place.InpRecNum;
    WriteNotes(pDb, &pRun->Out, pDataArray, pRun->NewHdr);
    pRun->NoteNo = static_cast<uint16_t>(pRun->NoteNo + FreshNotes);
    KeepNoteVerdict(&pRun->Out, pRun->Rec.data(), false);
    WriteNewRecord(&pRun->Out, pRun->Rec.data(), pRun->Rec.size(), "Write of new record failed");
    pRun->Out.PlaceLine = 0;
    pRun->Out.PlaceRec = 0;
    if (PlaceNbr >= 0)
        return;
    pRun->DataRecNo++;
    CountEntries(pRun->NewHdr, 1);
}

void FinishImport(ImportRun *pRun)
{
    GdbOut *pOut = &pRun->Out;
    if (pRun->pMergeSource)
        CopyMergedRecords(pRun);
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
