// recwrite.cpp -- one record's values become a data record at the end of
// the new database file: the fixed area, then the texts.
#include <algorithm>
#include <cstring>

#include "gdb/fatal.h"
#include "import.h"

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

// Places a non-empty text at *pFreeOffset, or points an empty one at the
// shared empty text; then releases the value's text.
static void PutTextField(const Gdb *pDb, const FieldDef *pFld, FieldData *pFieldData,
                         std::vector<uint8_t> *pRec, size_t *pFreeOffset,
                         std::vector<uint8_t> *pCatRec)
{
    if (!(pFld->Flags & FlagRelative))
        Fatal("non-relative string");
    size_t Slot = GetSlot(pDb, pFld, 2);
    const std::string &Text = pFieldData->Str;
    if (Text.empty()) {
        PutLeWord(pRec->data() + Slot, static_cast<uint16_t>(pDb->FixedSize - 1));
        return;
    }
    if (pFld->FieldType == FtCategory)
        CheckCategories(pFieldData, pCatRec);
    size_t Need = Text.size() + 1;
    if (Need > MaxDataSize - *pFreeOffset)
        FatalAbout(AboutInput, "new record too long");
    if (RecHdrSize + *pFreeOffset + Need > pRec->size()) {
        AllocOrFatal("Out of memory growing data record",
                     [&] { pRec->resize(RecHdrSize + *pFreeOffset + Need); });
    }
    PutLeWord(pRec->data() + Slot, static_cast<uint16_t>(*pFreeOffset));
    memcpy(pRec->data() + RecHdrSize + *pFreeOffset, Text.c_str(), Need);
    *pFreeOffset += Need;
    pFieldData->Str = std::string();
}

void WriteRecord(const Gdb *pDb, GdbOut *pOut, uint16_t RecNo, FieldData *pDataArray,
                 std::vector<uint8_t> *pCatRec)
{
    size_t FreeOffset = size_t(pDb->FixedSize);
    std::vector<uint8_t> Rec;
    AllocOrFatal("Out of memory for initial data record",
                 [&] { Rec.assign(RecHdrSize + std::max(FreeOffset, InitialDataSize), 0); });
    for (int16_t field = 0; field < pDb->DataFldCnt; field++) {
        const FieldDef *pFld = pDb->DataFlds[size_t(field)];
        FieldData *pFieldData = &pDataArray[field];
        bool IsText = IsTextType(pFld->FieldType);
        if ((pFld->Flags & FlagRelative) && !IsText)
            Fatal("relative non-string");
        if (IsText)
            PutTextField(pDb, pFld, pFieldData, &Rec, &FreeOffset, pCatRec);
        else
            PutFixedField(pDb, pFld, pFieldData, &Rec);
    }
    size_t Length = RecHdrSize + FreeOffset;
    Rec[RecTypeOff] = DataRec;
    Rec[RecStatusOff] = NewRecStatus;
    PutLeWord(Rec.data() + RecLengthOff, static_cast<uint16_t>(Length));
    PutLeWord(Rec.data() + RecNumberOff, RecNo);
    WriteNewRecord(pOut, Rec.data(), Length, "Write of new record failed");
}
