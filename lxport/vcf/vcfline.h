// vcfline.h -- the content lines of vCard (vCard 2.1, RFC 2426 for 3.0,
// RFC 6350 for 4.0) both ways: a vCard read from a stream property by
// property, its lines unfolded and its values' quoted-printable and
// CHARSET decoded, in memory bounded by the limits below whatever the
// stream holds; and a content line written folded at 75 octets, its
// texts escaped.  For vcf/ alone (and a test of its steps).
#ifndef VCFLINE_H
#define VCFLINE_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "vcf/vcf.h"

// What a content line may hold before the colon that ends its name and
// parameters, what one value the reader keeps may hold before it is
// decoded, and what one vCard's kept properties may hold in all (their
// names, parameters and values, and a few bytes each for the property
// itself).  A record of the database holds at most 64 KB of texts and a
// note of as much: a vCard that needs more than this holds no contact
// that could be imported.
const size_t MaxVcfHead = 8192;
const size_t MaxVcfValue = size_t(1) << 20;
const size_t MaxVcfCard = size_t(2) << 20;

// A parameter: its name in upper case, and its values, parted at commas
// outside double quotes, the quotes taken off and the ^ escapes of RFC
// 6868 undone.  A bare parameter of vCard 2.1 is one value of TYPE (WORK
// in TEL;WORK), or of ENCODING for QUOTED-PRINTABLE, BASE64, 8BIT and
// 7BIT.
struct VcfParam {
    std::string Name;
    std::vector<std::string> Values;
};

// One property of a vCard.
struct VcfProp {
    size_t Line = 0;                 // where its content line begins
    std::string Name;                // in upper case, without its group
    std::vector<VcfParam> Params;
    bool Kept = false;               // its value was read; else passed over
    int Named = -1;                  // its name's place in the names kept; -1: another
    // A kept value, unfolded and its quoted-printable decoded, in UTF-8
    // where CHARSET named another charset; its escapes still stand.
    std::string Value;
};

// One vCard, from BEGIN:VCARD to END:VCARD, which are not among Props.
struct VcfCard {
    size_t Line = 0;                 // of BEGIN:VCARD
    std::vector<VcfProp> Props;
    size_t HeldCnt = 0;              // its bytes counted against MaxVcfCard
};

// The reading state of one input, which StartVcfInput sets up.  The
// reader reads ahead: nothing else may read pFile while it is in use.
struct VcfInput {
    FILE *pFile = nullptr;
    std::vector<char> Buf;           // bytes read ahead
    size_t Pos = 0;                  // the next byte to take
    size_t End = 0;                  // one past the last byte read ahead
    bool AtEnd = false;              // pFile has given its last byte
    size_t Line = 1;                 // the physical line of the next byte
    std::string Head;                // the head of the line being read
};

// Sets up *pIn to read pFile from its start; a UTF-8 byte-order mark
// there is skipped.  May throw std::bad_alloc.
void StartVcfInput(VcfInput *pIn, FILE *pFile);

// Reads the next vCard into *pCard.  Only the values of the properties
// named in ppKept (null-terminated, upper case) are kept; the others are
// passed over as they are read, so that a photo of any size takes no
// memory.  Returns false at the end of the input, where only empty
// lines may come after the last vCard.  A stream that is no vCard file
// (text outside a vCard, a line without a colon, a BEGIN inside a
// vCard, a vCard without its END:VCARD, a NUL byte, a line or vCard past
// the limits above, a CHARSET it cannot read) ends the run, naming the
// line.  May throw std::bad_alloc.
bool ReadVcfCard(VcfInput *pIn, const char *const *ppKept, VcfCard *pCard);

// The values of parameter pName of Prop, or null when it has none.
const VcfParam *FindVcfParam(const VcfProp &Prop, const char *pName);
// True when parameter pName of Prop has the value pValue, in any case.
bool HasVcfParamValue(const VcfProp &Prop, const char *pName, const char *pValue);

// Splits an escaped value at each Sep (';' between the parts of a
// structured value, ',' between the items of a list) that no backslash
// escapes; the parts keep their escapes.
void SplitVcfValue(std::string_view Value, char Sep, std::vector<std::string_view> *pParts);

// Appends the text of the escaped value Value, of vCard Version, to
// *pOut.  \n and \N are a line break (LF) in 3.0 and 4.0, where \\, \,
// and \; are the character; 2.1 knows only \\, \; and \, (its line
// breaks come as quoted-printable).  A backslash before anything else
// stands for itself.  With HexOpt (the exact texts of X-HP100LX-FIELD),
// \n is CR LF and \xHH the byte HH.
void AppendVcfUnescaped(std::string *pOut, std::string_view Value, int Version, bool HexOpt);

// Appends the n code page 850 bytes at p to *pOut as a TEXT value in
// UTF-8: backslash, comma and semicolon escaped, each line break (CR LF,
// or a CR or LF alone) as \n, a tab as it is; other control bytes, which
// a TEXT value cannot hold, are left out.  With HexOpt only a CR LF is
// \n, and every other control byte, a lone CR or LF too, is \xHH, so that
// the text is given back byte for byte (AppendVcfUnescaped).
void AppendVcfText(std::string *pOut, const char *p, size_t n, bool HexOpt);
// True when AppendVcfText without HexOpt gives back other bytes than the
// n at p: they hold a control byte that a TEXT value cannot hold, or a
// CR or LF that is not part of a CR LF.
bool IsVcfTextChanged(const char *p, size_t n);

// Appends the UTF-8 text as a parameter value between double quotes, a
// double quote, a caret and a line break as RFC 6868's ^' ^^ and ^n.
void AppendVcfParamValue(std::string *pOut, const std::string &Utf8);

// Writes Line to pOut folded: no line longer than 75 octets, none cut
// inside a UTF-8 sequence, each after the first beginning with a blank,
// every line ended with CR LF.  *pFolded is the caller's buffer.
void WriteVcfLine(FILE *pOut, const std::string &Line, std::string *pFolded);

#endif
