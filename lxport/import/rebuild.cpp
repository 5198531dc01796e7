// rebuild.cpp -- the new database file: signature, header, the source's
// records, one new data record per input line, the merged category record,
// and the header rewritten with the final count.  The file has no lookup
// table; it is opened again by a scan.
#include <cerrno>
#include <cstring>

#include "gdb/fatal.h"
#include "import.h"

// Counts the record about to start at pOut's offset into the table that
// the reopened file's scan will build, and refuses it when that table
// could not describe it.  The number is taken unsigned: a negative one,
// which no entry can stand for, is as far past the table as it gets.
static void CountNewRecord(GdbOut *pOut, const uint8_t *pHdr)
{
    uint8_t Type = pHdr[RecTypeOff];
    int32_t Number = GetLeWord(pHdr + RecNumberOff);
    int32_t Grown = 0;
    if (Type < LookupRec && Number + 1 > pOut->TrueSize[Type])
        Grown = Number + 1 - pOut->TrueSize[Type];
    if (pOut->EntryCnt + Grown > MaxLookupEntries || pOut->Offset >= MaxRecordSeek)
        FatalAbout(AboutOutput, "new database too large for lookup table");
    if (Grown) {
        pOut->TrueSize[Type] += Grown;
        pOut->EntryCnt += Grown;
    }
}

void WriteNewRecord(GdbOut *pOut, const uint8_t *pRec, size_t Length, const char *pFailMsg)
{
    CountNewRecord(pOut, pRec);
    if (fwrite(pRec, Length, 1, pOut->f) != 1)
        FatalSys(AboutOutput, errno, "%s", pFailMsg);
    pOut->Offset += static_cast<uint32_t>(Length);
}

// Records are copied from the first byte after the header up to the first
// lookup table record or the end of the file, whatever the header's
// NumRecords says: the palmtop counts lookup entries there, not records.
void CopyGDB(Gdb *pDb, GdbOut *pOut, std::vector<uint8_t> *pCatRec, bool ReplaceOpt)
{
    pCatRec->clear();
    if (fwrite(FileId, FileIdSize, 1, pOut->f) != 1)
        FatalSys(AboutOutput, errno, "Write of new database signature failed");
    pOut->Offset = FileIdSize;
    uint8_t NewHdr[DbHeaderSize];
    memcpy(NewHdr, pDb->Hdr, DbHeaderSize);
    PutLeLong(NewHdr + HdrLookupSeekOff, 0);
    WriteNewRecord(pOut, NewHdr, DbHeaderSize, "Write of new database header failed(1)");
    if (fseek(pDb->f, FirstRecordSeek, SEEK_SET) != 0)
        FatalSys(AboutDb, errno, "Seek failed");
    std::vector<uint8_t> Rec;
    while (ReadRec(pDb, &Rec, 0)) {
        uint8_t Type = Rec[RecTypeOff];
        if (Type == LookupRec)
            break;
        if (Type > LookupRec)
            Fatal("illegal record type");
        // Only the last category record read reaches the new file.
        if (Type == CategoryRec) {
            pCatRec->swap(Rec);
            continue;
        }
        // The input's records and notes take the place of the source's.
        if (ReplaceOpt && (Type == DataRec || Type == NoteRec))
            continue;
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

// Writes a note record numbered NoteNo for each note field's text, and
// points the field at it; a field without a text has no note.
static void WriteNotes(const Gdb *pDb, GdbOut *pOut, uint16_t *pNoteNo, FieldData *pDataArray,
                       uint8_t *pHdr)
{
    for (int16_t k = 0; k < pDb->DataFldCnt; k++) {
        FieldData *pData = &pDataArray[k];
        if (pDb->DataFlds[size_t(k)]->FieldType != FtNote || pData->Str.empty())
            continue;
        const uint8_t *pText = reinterpret_cast<const uint8_t *>(pData->Str.data());
        std::vector<uint8_t> Note(RecHdrSize);
        Note.insert(Note.end(), pText, pText + pData->Str.size());
        Note[RecTypeOff] = NoteRec;
        Note[RecStatusOff] = 2;
        PutLeWord(Note.data() + RecLengthOff, static_cast<uint16_t>(Note.size()));
        PutLeWord(Note.data() + RecNumberOff, *pNoteNo);
        WriteNewRecord(pOut, Note.data(), Note.size(), "Write of new note record failed");
        pData->word = (*pNoteNo)++;
        pData->Str = std::string();
        CountEntries(pHdr, 1);
    }
}

void ImportData(Gdb *pDb, FILE *InCDF, FILE *OutGDB, const ImportOpts &Opts)
{
    GdbOut Out;
    Out.f = OutGDB;
    std::vector<uint8_t> CatRec;
    uint16_t InpRecNum = 1;
    CopyGDB(pDb, &Out, &CatRec, Opts.ReplaceOpt);
    int SourceDataCnt = TypeEntryCnt(pDb, DataRec);
    int SourceNoteCnt = TypeEntryCnt(pDb, NoteRec);
    uint16_t DataRecNo = static_cast<uint16_t>(Opts.ReplaceOpt ? 0 : SourceDataCnt);
    uint16_t NoteNo = static_cast<uint16_t>(Opts.ReplaceOpt ? 0 : SourceNoteCnt);
    std::vector<FieldData> DataArray;
    AllocOrFatal("Out of memory for field data array",
                 [&] { DataArray.resize(size_t(pDb->DataFldCnt)); });
    uint8_t NewHdr[DbHeaderSize];
    memcpy(NewHdr, pDb->Hdr, DbHeaderSize);
    PutLeWord(NewHdr + HdrViewptHashOff, 0);
    if (Opts.ReplaceOpt)
        CountEntries(NewHdr, -(SourceDataCnt + SourceNoteCnt));
    CsvInput Csv;
    CsvColumns Cols;
    bool HasRows = true;
    if (Opts.CsvOpt) {
        AllocOrFatal("Out of memory reading CSV", [&] { StartCsvInput(&Csv, InCDF); });
        HasRows = ReadCsvHeading(pDb, &Csv, Opts.Utf8Opt, &Cols);
    }
    while (HasRows) {
        int16_t Got = Opts.CsvOpt ? ImportCsvRecord(pDb, &Csv, Cols, Opts.Utf8Opt, DataArray.data())
                                  : ImportRecord(pDb, InCDF, InpRecNum, DataArray.data());
        InpRecNum++;
        if (!Got)
            break;
        if (Opts.Utf8Opt && !Opts.CsvOpt)
            ConvertUtf8Texts(pDb, DataArray.data(), uint16_t(InpRecNum - 1));
        WriteNotes(pDb, &Out, &NoteNo, DataArray.data(), NewHdr);
        WriteRecord(pDb, &Out, DataRecNo, DataArray.data(), &CatRec);
        DataRecNo++;
        CountEntries(NewHdr, 1);
    }
    if (!CatRec.empty())
        WriteNewRecord(&Out, CatRec.data(), CatRec.size(), "Write of new category record failed");
    PutLeLong(NewHdr + HdrLookupSeekOff, 0);
    // The records still in the stream's buffer are written here; a full
    // disk shows only now.
    if (fflush(OutGDB) != 0)
        FatalSys(AboutOutput, errno, "Write of new database record failed");
    if (fseek(OutGDB, FileIdSize, SEEK_SET) != 0)
        FatalSys(AboutOutput, errno, "Seek failed");
    if (fwrite(NewHdr, DbHeaderSize, 1, OutGDB) != 1)
        FatalSys(AboutOutput, errno, "Write of new database header failed(2)");
}
