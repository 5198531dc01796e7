// values.h -- the value codec: for each field type, its stored value as
// text and a text as its stored value, in each text form lxport writes
// and reads.  Uses the gdb layer only.
#ifndef VALUES_H
#define VALUES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "gdb/gdb.h"

// The text forms of a value.
enum {
    CdfForm = 0,    // the comma-delimited form: dates mm/dd/yy, markers for
                    // what it cannot carry
    CsvForm = 1     // spreadsheet CSV: dates YYYY-MM-DD, every text whole
};

// One field's value while a record is imported; the field's type says
// which member holds it.
struct FieldData {
    int16_t boolean = 0;     // bytebool, wordbool: 1 true, 0 false
    uint16_t word = 0;       // time (minutes, 0x8000 none), radio, note (0xFFFF none)
    uint8_t date[3] = {};    // year, month - 1, day - 1; 0xFF three times: none
    std::string Str;         // the text types; empty stands for no text
};

// Where a data field's bytes lie: at TrueOffset of the FixedCnt bytes at
// pFixed (a data record after its header).  When they do not lie wholly
// inside, the value reads as empty.
struct FieldBytes {
    const uint8_t *pFixed;
    size_t FixedCnt;
    size_t TrueOffset;
};

// The data field's position in the record: its DataOffset, or for a
// Relative field the text offset stored there (the record's end when the
// slot itself lies past it).
FieldBytes LocateField(const uint8_t *pFixed, size_t FixedCnt, const FieldDef *pFld);

// True when the value is written between double quotes in Form; the
// comma-delimited form writes its markers (<CRLF>, <USER>, <UNKNOWN n>)
// bare.
bool IsQuotedValue(const FieldDef *pFld, int Form);

// Where the field's text in Form is its stored bytes as they are (a text
// field's), points *pp and *pCnt at them in the record and returns true;
// false for a value that is shown some other way (AppendValueText).
bool FindStoredText(const FieldBytes &Bytes, const FieldDef *pFld, int Form, const char **pp,
                    size_t *pCnt);

// Appends the text of the field's stored value in Form to *pText.  A note
// field's text is empty: its note is the caller's (GetNoteNumber).
void AppendValueText(const FieldBytes &Bytes, const FieldDef *pFld, int Form, std::string *pText);

// The note number a note field holds; false when its bytes lie outside.
bool GetNoteNumber(const FieldBytes &Bytes, int16_t *pNoteNum);

// The note of a data record, by the rule of its comma-delimited line: the
// first note field that holds a number other than 0xFFFF names it, and no
// note field may come after that one.  Fields are counted in column order
// (DataFlds); a field whose bytes lie outside the record is passed over.
struct RecordNote {
    int16_t NoteNum = -1;    // the note's number; -1: none
    int NamedBy = -1;        // the note field that names it
    int Second = -1;         // a note field after that one: the record is refused
};
RecordNote FindRecordNote(const Gdb *pDb, const uint8_t *pFixed, size_t FixedCnt);

// Name with the ampersands that mark a hot key removed; a doubled
// ampersand is one ampersand of the name.
std::string GetHeadingName(const std::string &Name);

// Radio fields.  A record keeps one word for all the radio fields at one
// position (DataOffset), and the first of them in slot order that is a
// data field (GetFields marks it FlagFirstRadio) stands for that word:
// one column.  A radio field belongs to the column of its position, so
// every radio field there, NoData or skipped ones too, is a button of
// that column and its value (Reserved) one of the column's choices.  Radio
// fields at one position that other fields separate are one column; runs
// at two positions side by side are two.  This is the column of the
// export, the CSV and workbook forms, and of both imports.  The structure
// report numbers its lines by another count, a run of radio lines taking
// one number (ShowFieldDefs): that number is not a column.
//
// True when radio field pRadio is a button of pColumn, a radio data field.
bool IsRadioOfColumn(const FieldDef *pRadio, const FieldDef *pColumn);
// The field whose name heads data field pFld's column: for a radio
// field the group field that stands directly before it in slot order,
// if there is one; else pFld.
const FieldDef *GetHeadingField(const Gdb *pDb, const FieldDef *pFld);
// The heading of a data field's column: the name of its heading field
// without the marks of a hot key.
std::string GetColumnName(const Gdb *pDb, const FieldDef *pFld);

// The type of cell a value takes in a workbook, where values are typed.
enum {
    KindText = 0,   // a string cell, whatever the text holds
    KindDate,       // YYYY-MM-DD
    KindTime,       // HH:MM
    KindBool,       // T or F
    KindNumber      // a whole number
};
// The kind of a data field's values.
int GetValueKind(int FieldType);

// The stored value of one text of the comma-delimited form; an empty or
// null Token gives the field's default.  A text that is no valid value
// ends the run, a fault of the record being read (FatalInRecord).
// Spreadsheet CSV is read by sheetvalue.h.
void EncodeData(const char *Token, const FieldDef *pFld, FieldData *pFieldData);
// The value that stands for none; group, static and list fields get nothing.
void DefaultData(const FieldDef *pFld, FieldData *pFieldData);

#endif
