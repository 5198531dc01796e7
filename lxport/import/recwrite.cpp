// recwrite.cpp -- one record's values become a data record at the end of
// the new database file: the fixed area, then the texts.
#include <algorithm>
#include <cstring>

#include "gdb/fatal.h"
#include "import/importsteps.h"
#include "text/cp850.h"

static const size_t InitialDataSize = 200;
// Length counts the 6 header bytes too, in 16 bits.
static const size_t MaxDataSize = 0xFFFF - RecHdrSize;
static const uint8_t NewRecStatus = 2;

// Where in the record the field's slot of Width bytes starts.  A slot must
// end before the byte at FixedSize - 1, the empty text that all empty
// text fields share.
static size_t GetSlot(const Gdb *pDb, const FieldDef *pFld, int Width)
{
    if (pFld->DataOffset + Width > pDb->FixedSize - 1)
        Fatal("field outside fixed area");
    return RecHdrSize + size_t(pFld->DataOffset);
}

// Sets or clears the mask's bits of a flag, leaving the other bits alone:
// flags that share a byte or word each keep their own.
static uint16_t SetMaskBits(uint16_t Old, uint16_t Mask, int16_t boolean)
{
    return static_cast<uint16_t>((Old & ~Mask) | (boolean ? Mask : 0));
}

static void PutFixedField(const Gdb *pDb, const FieldDef *pFld, const FieldData *pFieldData,
                          std::vector<uint8_t> *pRec)
{
    uint8_t *pData = pRec->data();
    switch (pFld->FieldType) {
    case FtByteBool: {
        uint8_t *p = pData + GetSlot(pDb, pFld, 1);
        *p = static_cast<uint8_t>(SetMaskBits(*p, uint8_t(pFld->Reserved), pFieldData->boolean));
        break;
    }
    case FtWordBool: {
        uint8_t *p = pData + GetSlot(pDb, pFld, 2);
        PutLeWord(p, SetMaskBits(GetLeWord(p), uint16_t(pFld->Reserved), pFieldData->boolean));
        break;
    }
    case FtTime: case FtRadio: case FtNote:
        PutLeWord(pData + GetSlot(pDb, pFld, 2), pFieldData->word);
        break;
    case FtDate:
        memcpy(pData + GetSlot(pDb, pFld, 3), pFieldData->date, sizeof pFieldData->date);
        break;
    default:
        break;
    }
}

// Places a non-empty text at *pFreeOffset, the end of *pRec, or points an
// empty one at the shared empty text; then releases the value's text.
// Returns false when the text does not fit in the record.
static bool PutTextField(const Gdb *pDb, const FieldDef *pFld, FieldData *pFieldData,
                         std::vector<uint8_t> *pRec, size_t *pFreeOffset,
                         std::vector<uint8_t> *pCatRec, const MsgReport *pReport)
{
    if (!(pFld->Flags & FlagRelative))
        Fatal("non-relative string");
    size_t Slot = GetSlot(pDb, pFld, 2);
    const std::string &Text = pFieldData->Str;
    if (Text.empty()) {
        PutLeWord(pRec->data() + Slot, static_cast<uint16_t>(pDb->FixedSize - 1));
        return true;
    }
    if (pFld->FieldType == FtCategory)
        CheckCategories(pFieldData, pCatRec, pReport);
    size_t Need = Text.size() + 1;
    if (Need > MaxDataSize - *pFreeOffset)
        return false;
    PutLeWord(pRec->data() + Slot, static_cast<uint16_t>(*pFreeOffset));
    const uint8_t *pText = reinterpret_cast<const uint8_t *>(Text.c_str());
    AllocOrFatal("Out of memory growing data record",
                 [&] { pRec->insert(pRec->end(), pText, pText + Need); });
    *pFreeOffset += Need;
    pFieldData->Str = std::string();
    return true;
}

bool MakeDataRecord(const Gdb *pDb, uint16_t RecNo, FieldData *pDataArray,
                    std::vector<uint8_t> *pCatRec, std::vector<uint8_t> *pRec,
                    const MsgReport *pReport)
{
    size_t FreeOffset = size_t(pDb->FixedSize);
    std::vector<uint8_t> &Rec = *pRec;
    // The fixed area, zeroed; the texts are appended after it.
    AllocOrFatal("Out of memory for initial data record", [&] {
        Rec.reserve(RecHdrSize + std::max(FreeOffset, InitialDataSize));
        Rec.assign(RecHdrSize + FreeOffset, 0);
    });
    for (int16_t field = 0; field < pDb->DataFldCnt; field++) {
        const FieldDef *pFld = pDb->DataFlds[size_t(field)];
        FieldData *pFieldData = &pDataArray[field];
        bool IsText = IsTextType(pFld->FieldType);
        if ((pFld->Flags & FlagRelative) && !IsText)
            Fatal("relative non-string");
        if (!IsText)
            PutFixedField(pDb, pFld, pFieldData, &Rec);
        else if (!PutTextField(pDb, pFld, pFieldData, &Rec, &FreeOffset, pCatRec, pReport))
            return false;
    }
    size_t Length = RecHdrSize + FreeOffset;
    Rec[RecTypeOff] = DataRec;
    Rec[RecStatusOff] = NewRecStatus;
    PutLeWord(Rec.data() + RecLengthOff, static_cast<uint16_t>(Length));
    PutLeWord(Rec.data() + RecNumberOff, RecNo);
    return true;
}

bool FindNoteOverlap(const Gdb *pDb, int *pFldNum, int *pNoteNum)
{
    for (size_t n = 0; n < pDb->DataFlds.size(); n++) {
        const FieldDef *pNote = pDb->DataFlds[n];
        if (pNote->FieldType != FtNote)
            continue;
        for (size_t k = 0; k < pDb->DataFlds.size(); k++) {
            const FieldDef *pFld = pDb->DataFlds[k];
            int Width = GetSlotWidth(pFld);
            if (k != n && Width > 0 && pFld->DataOffset < pNote->DataOffset + 2
                && pNote->DataOffset < pFld->DataOffset + Width) {
                *pFldNum = int(k);
                *pNoteNum = int(n);
                return true;
            }
        }
    }
    return false;
}

// A data field's name as a message shows it, between double quotes.
static std::string QuoteFieldName(const Gdb *pDb, int k, const InputPlace &Place)
{
    std::string Name = GetColumnName(pDb, pDb->DataFlds[size_t(k)]);
    std::string Quoted = "\"";
    if (Place.Utf8Opt)
        AppendUtf8FromCp850(&Quoted, Name.data(), Name.size());
    else
        Quoted += Name;
    return Quoted + "\"";
}

// What a CSV message names data field k by: its column's heading, or
// the field's name when no column feeds it or the input has no columns.
static std::string GetSheetSubject(const Gdb *pDb, int k, const InputPlace &Place)
{
    for (size_t c = 0; Place.pCols && c < Place.pCols->FldOfCol.size(); c++)
        if (Place.pCols->FldOfCol[c] == k)
            return Place.pCols->Names[c];
    return "field " + QuoteFieldName(pDb, k, Place);
}

void RefuseNoteOverlap(const Gdb *pDb, int Fld, int NoteFld, const InputPlace &Place,
                       InputFaults *pFaults)
{
    std::string Note = QuoteFieldName(pDb, NoteFld, Place);
    if (Place.RowLine) {
        AddInputFault(pFaults, Place.RowLine, "%s: overlaps the note field %s",
                      GetSheetSubject(pDb, Fld, Place).c_str(), Note.c_str());
        return;
    }
    FatalAbout(AboutInput, "field %s overlaps the note field %s in record %d",
               QuoteFieldName(pDb, Fld, Place).c_str(), Note.c_str(), Place.InpRecNum);
}

bool CheckRecordNotes(const Gdb *pDb, const std::vector<uint8_t> &Rec, const InputPlace &Place,
                      InputFaults *pFaults)
{
    RecordNote Note = FindRecordNote(pDb, Rec.data() + RecHdrSize, Rec.size() - RecHdrSize);
    if (Note.Second < 0)
        return false;
    int Last = Note.Second;
    for (size_t n = size_t(Last); n < pDb->DataFlds.size(); n++)
        if (pDb->DataFlds[n]->FieldType == FtNote)
            Last = int(n);
    std::string LastName = QuoteFieldName(pDb, Last, Place);
    if (Place.RowLine) {
        AddInputFault(pFaults, Place.RowLine, "%s: a record holds one note, in its last note field %s",
                      GetSheetSubject(pDb, Note.NamedBy, Place).c_str(), LastName.c_str());
        return true;
    }
    FatalAbout(AboutInput, "field %s holds a note in record %d: a record holds one note, in its last note field %s",
               QuoteFieldName(pDb, Note.NamedBy, Place).c_str(), Place.InpRecNum, LastName.c_str());
}
