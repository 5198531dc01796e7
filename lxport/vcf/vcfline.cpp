// vcfline.cpp -- vCard content lines, read from a stream in bounded
// memory and written folded.
#include "vcf/vcfline.h"

#include <cerrno>
#include <cstring>

#include "gdb/fatal.h"
#include "text/charsets.h"
#include "text/cp850.h"
#include "text/shown.h"

static const size_t InBlockSize = size_t(1) << 16;
static const size_t FoldOctets = 75;
// What a property costs beside its bytes, counted against MaxVcfCard,
// so that a vCard of many empty properties is bounded too.
static const size_t PropCost = 64;
// What a message quotes of a text from the input.
static const size_t ShownCnt = 40;

static const int NoByte = -1;

// What ReadHead finds.
enum { HeadProp, HeadEmpty, HeadNoColon, HeadEnd };

void StartVcfInput(VcfInput *pIn, FILE *pFile)
{
    pIn->pFile = pFile;
    pIn->Buf.resize(InBlockSize);
    pIn->Pos = pIn->End = 0;
    pIn->AtEnd = false;
    pIn->Line = 1;
    static const char Bom[] = "\xEF\xBB\xBF";
    size_t Got = fread(pIn->Buf.data(), 1, pIn->Buf.size(), pFile);
    if (Got < pIn->Buf.size()) {
        if (ferror(pFile))
            FatalSys(AboutInput, errno, "Error reading import file");
        pIn->AtEnd = true;
    }
    pIn->End = Got;
    if (Got >= 3 && memcmp(pIn->Buf.data(), Bom, 3) == 0)
        pIn->Pos = 3;
}

// The next byte, read ahead once the buffer is used up; NoByte at the end.
static int PeekByte(VcfInput *pIn)
{
    if (pIn->Pos == pIn->End) {
        if (pIn->AtEnd)
            return NoByte;
        pIn->Pos = 0;
        pIn->End = fread(pIn->Buf.data(), 1, pIn->Buf.size(), pIn->pFile);
        if (pIn->End < pIn->Buf.size()) {
            if (ferror(pIn->pFile))
                FatalSys(AboutInput, errno, "Error reading import file");
            pIn->AtEnd = true;
        }
        if (pIn->End == 0)
            return NoByte;
    }
    return static_cast<uint8_t>(pIn->Buf[pIn->Pos]);
}

// Takes the next byte; a NUL, which no text file holds, ends the run.
static int TakeByte(VcfInput *pIn)
{
    int c = PeekByte(pIn);
    if (c == 0)
        FatalLine(pIn->Line, "a NUL byte: not a vCard file in UTF-8 (a file in UTF-16 must be "
                             "saved as UTF-8)");
    if (c != NoByte)
        pIn->Pos++;
    return c;
}

// The line end whose first byte, c, was taken: a CR LF, or a CR or LF
// alone.
static void TakeLineEnd(VcfInput *pIn, int c)
{
    if (c == '\r' && PeekByte(pIn) == '\n')
        pIn->Pos++;
    pIn->Line++;
}

// A line that begins with a blank or tab goes on the one before it: the
// line end and that one byte are taken out.
static bool TakeFold(VcfInput *pIn)
{
    int c = PeekByte(pIn);
    if (c != ' ' && c != '\t')
        return false;
    pIn->Pos++;
    return true;
}

static bool IsBlankText(const std::string &Text)
{
    return Text.find_first_not_of(" \t") == std::string::npos;
}

// Reads the head of the next content line, its name and parameters, up
// to the colon that ends them outside double quotes, unfolded, into
// *pHead.  Returns HeadProp after that colon, HeadEmpty for a line of
// blanks, HeadNoColon for a line without a colon, HeadEnd at the end of
// the input.
static int ReadHead(VcfInput *pIn, std::string *pHead)
{
    size_t Line = pIn->Line;
    pHead->clear();
    bool Quoted = false;
    for (;;) {
        int c = TakeByte(pIn);
        if (c == NoByte)
            return IsBlankText(*pHead) ? HeadEnd : HeadNoColon;
        if (c == '\r' || c == '\n') {
            TakeLineEnd(pIn, c);
            if (TakeFold(pIn))
                continue;
            return IsBlankText(*pHead) ? HeadEmpty : HeadNoColon;
        }
        if (c == ':' && !Quoted)
            return HeadProp;
        if (c == '"')
            Quoted = !Quoted;
        if (pHead->size() >= MaxVcfHead)
            FatalLine(Line, "no colon in the first %zu bytes of a line: no property of a vCard",
                      MaxVcfHead);
        pHead->push_back(static_cast<char>(c));
    }
}

// The length of the run of bytes from the next one on that are no line
// end and no NUL, within what is read ahead; 0 when the next byte is one
// of them or none is read ahead.
static size_t GetPlainRun(VcfInput *pIn)
{
    if (PeekByte(pIn) == NoByte)
        return 0;
    const char *pStart = pIn->Buf.data() + pIn->Pos, *pEnd = pIn->Buf.data() + pIn->End;
    const char *p = pStart;
    while (p < pEnd && *p != '\r' && *p != '\n' && *p != 0)
        p++;
    return size_t(p - pStart);
}

// Reads the value of the content line whose head was read, to the end of
// the line, unfolded; in quoted-printable a line that ends with '=' goes
// on the next one as it stands.  With KeepOpt the value goes into
// *pValue, at most MaxVcfValue bytes of it; else it is passed over.
// Runs of plain bytes are taken whole.
static void ReadValue(VcfInput *pIn, bool QpOpt, bool KeepOpt, size_t Line, std::string *pValue)
{
    pValue->clear();
    bool AfterEquals = false;
    for (;;) {
        size_t Run = GetPlainRun(pIn);
        if (Run > 0) {
            const char *p = pIn->Buf.data() + pIn->Pos;
            AfterEquals = p[Run - 1] == '=';
            pIn->Pos += Run;
            if (!KeepOpt)
                continue;
            if (Run > MaxVcfValue - pValue->size())
                FatalLine(Line, "a value of more than %zu bytes: more than a record of the "
                                "database can hold",
                          MaxVcfValue);
            pValue->append(p, Run);
            continue;
        }
        int c = TakeByte(pIn);
        if (c == NoByte)
            return;
        TakeLineEnd(pIn, c);
        if (QpOpt && AfterEquals) {
            if (KeepOpt)
                pValue->pop_back();
            AfterEquals = false;
            continue;
        }
        if (TakeFold(pIn))
            continue;
        return;
    }
}

// Text with the letters a to z raised.
static std::string GetUpperAscii(std::string Text)
{
    for (char &c : Text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return Text;
}

// Splits Text at each Sep outside double quotes.
static void SplitOutsideQuotes(std::string_view Text, char Sep, std::vector<std::string_view> *pParts)
{
    pParts->clear();
    bool Quoted = false;
    size_t Start = 0;
    for (size_t i = 0; i <= Text.size(); i++) {
        if (i < Text.size() && Text[i] == '"')
            Quoted = !Quoted;
        if (i == Text.size() || (Text[i] == Sep && !Quoted)) {
            pParts->push_back(Text.substr(Start, i - Start));
            Start = i + 1;
        }
    }
}

// A parameter value without its double quotes, RFC 6868's ^n, ^^ and ^'
// undone.
static std::string GetParamText(std::string_view Raw)
{
    std::string Text;
    for (size_t i = 0; i < Raw.size(); i++) {
        char c = Raw[i];
        if (c == '"')
            continue;
        if (c == '^' && i + 1 < Raw.size() && strchr("n^'", Raw[i + 1])) {
            char Next = Raw[++i];
            Text += Next == 'n' ? '\n' : Next == '\'' ? '"' : '^';
            continue;
        }
        Text += c;
    }
    return Text;
}

// The values parted at every comma.
static void SplitTypeValues(std::vector<std::string> *pValues)
{
    std::vector<std::string> Split;
    for (const std::string &Value : *pValues)
        for (size_t Start = 0, End; Start <= Value.size(); Start = End + 1) {
            End = Value.find(',', Start);
            if (End == std::string::npos)
                End = Value.size();
            Split.push_back(Value.substr(Start, End - Start));
        }
    pValues->swap(Split);
}

// The name and parameters of a content line, from its head.
static void ParseHead(const std::string &Head, size_t Line, VcfProp *pProp)
{
    std::vector<std::string_view> Parts, Values;
    SplitOutsideQuotes(Head, ';', &Parts);
    std::string_view Name = Parts[0];
    size_t Dot = Name.rfind('.');
    if (Dot != std::string_view::npos)
        Name.remove_prefix(Dot + 1);
    pProp->Name = GetUpperAscii(std::string(Name));
    if (pProp->Name.empty())
        FatalLine(Line, "a property without a name: \"%s\"",
                  GetShownText(Head.substr(0, ShownCnt)).c_str());
    pProp->Params.clear();
    for (size_t i = 1; i < Parts.size(); i++) {
        VcfParam Param;
        size_t Equals = std::string_view::npos;
        for (size_t j = 0; j < Parts[i].size() && Parts[i][j] != '"'; j++)
            if (Parts[i][j] == '=') {
                Equals = j;
                break;
            }
        if (Equals == std::string_view::npos) {
            std::string Bare = GetUpperAscii(std::string(Parts[i]));
            bool IsEncoding = Bare == "QUOTED-PRINTABLE" || Bare == "BASE64" || Bare == "8BIT"
                              || Bare == "7BIT";
            Param.Name = IsEncoding ? "ENCODING" : "TYPE";
            Param.Values.push_back(Bare);
        } else {
            Param.Name = GetUpperAscii(std::string(Parts[i].substr(0, Equals)));
            // A TYPE list may stand between quotes, as RFC 6350 writes it.
            SplitOutsideQuotes(Parts[i].substr(Equals + 1), ',', &Values);
            for (std::string_view Value : Values)
                Param.Values.push_back(GetParamText(Value));
            if (Param.Name == "TYPE")
                SplitTypeValues(&Param.Values);
        }
        pProp->Params.push_back(std::move(Param));
    }
}

const VcfParam *FindVcfParam(const VcfProp &Prop, const char *pName)
{
    for (const VcfParam &Param : Prop.Params)
        if (Param.Name == pName)
            return &Param;
    return nullptr;
}

// True when Text is Upper, which is in upper case, in any case.
static bool IsSameUpper(const std::string &Text, const char *pUpper)
{
    size_t i = 0;
    for (; i < Text.size() && pUpper[i]; i++) {
        char c = Text[i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != pUpper[i])
            return false;
    }
    return i == Text.size() && !pUpper[i];
}

bool HasVcfParamValue(const VcfProp &Prop, const char *pName, const char *pValue)
{
    for (const VcfParam &Param : Prop.Params)
        if (Param.Name == pName)
            for (const std::string &Value : Param.Values)
                if (IsSameUpper(Value, pValue))
                    return true;
    return false;
}

static int GetHexDigit(char c)
{
    if (IsDigit(c))
        return c - '0';
    char Lower = GetLowerLetter(c);
    return Lower >= 'a' && Lower <= 'f' ? Lower - 'a' + 10 : -1;
}

// Quoted-printable decoded: =HH is the byte HH; an = before anything
// else stands for itself.
static void DecodeQuotedPrintable(std::string *pValue)
{
    std::string &Value = *pValue;
    size_t Out = 0;
    for (size_t i = 0; i < Value.size(); i++) {
        int High = i + 2 < Value.size() && Value[i] == '=' ? GetHexDigit(Value[i + 1]) : -1;
        int Low = High >= 0 ? GetHexDigit(Value[i + 2]) : -1;
        if (Low >= 0) {
            Value[Out++] = static_cast<char>(High << 4 | Low);
            i += 2;
        } else {
            Value[Out++] = Value[i];
        }
    }
    Value.resize(Out);
}

// The value of a kept property in UTF-8: its quoted-printable decoded,
// and converted from the charset that CHARSET names.  A value in base64,
// which no text of a contact is, is not kept.
static void DecodeValue(VcfProp *pProp)
{
    if (HasVcfParamValue(*pProp, "ENCODING", "B") || HasVcfParamValue(*pProp, "ENCODING", "BASE64")) {
        pProp->Kept = false;
        pProp->Value.clear();
        return;
    }
    if (HasVcfParamValue(*pProp, "ENCODING", "QUOTED-PRINTABLE"))
        DecodeQuotedPrintable(&pProp->Value);
    const VcfParam *pCharset = FindVcfParam(*pProp, "CHARSET");
    if (!pCharset || pCharset->Values.empty())
        return;
    std::string Name = GetUpperAscii(pCharset->Values[0]);
    int Encoding;
    if (Name == "UTF-8" || Name == "UTF8" || Name == "US-ASCII" || Name == "ASCII")
        return;
    if (Name == "ISO-8859-1" || Name == "ISO8859-1" || Name == "LATIN1")
        Encoding = EncLatin1;
    else if (Name == "WINDOWS-1252" || Name == "CP1252")
        Encoding = EncCp1252;
    else
        FatalLine(pProp->Line, "%s: CHARSET=%s is not read: UTF-8, ISO-8859-1 or Windows-1252",
                  pProp->Name.c_str(), GetShownText(Name.substr(0, ShownCnt)).c_str());
    std::string Utf8;
    size_t BadOff;
    if (!AppendUtf8FromEncoding(Encoding, &Utf8, pProp->Value.data(), pProp->Value.size(), &BadOff))
        FatalLine(pProp->Line, "%s: byte 0x%02X (byte %zu of the value) has no character in %s",
                  pProp->Name.c_str(), unsigned(uint8_t(pProp->Value[BadOff])), BadOff + 1,
                  GetEncodingName(Encoding));
    pProp->Value.swap(Utf8);
}

// True when Value is the word VCARD, in any case, blanks around it.
static bool IsVcardWord(const std::string &Value)
{
    size_t First = Value.find_first_not_of(" \t");
    size_t Last = Value.find_last_not_of(" \t");
    return First != std::string::npos && GetUpperAscii(Value.substr(First, Last + 1 - First)) == "VCARD";
}

// The place of Name in ppKept; -1 when it is not there.
static int FindKeptName(const char *const *ppKept, const std::string &Name)
{
    for (const char *const *pp = ppKept; *pp; pp++)
        if (Name[0] == (*pp)[0] && Name == *pp)
            return int(pp - ppKept);
    return -1;
}

// Reads lines up to a BEGIN:VCARD; false at the end of the input.
static bool FindCardStart(VcfInput *pIn, VcfCard *pCard)
{
    VcfProp Prop;
    for (;;) {
        size_t Line = pIn->Line;
        int Got = ReadHead(pIn, &pIn->Head);
        if (Got == HeadEnd)
            return false;
        if (Got == HeadEmpty)
            continue;
        if (Got == HeadNoColon)
            FatalLine(Line, "not a vCard file: \"%s\" outside BEGIN:VCARD and END:VCARD",
                      GetShownText(pIn->Head.substr(0, ShownCnt)).c_str());
        ParseHead(pIn->Head, Line, &Prop);
        ReadValue(pIn, false, true, Line, &Prop.Value);
        if (Prop.Name == "BEGIN" && IsVcardWord(Prop.Value)) {
            pCard->Line = Line;
            return true;
        }
        FatalLine(Line, "not a vCard file: %s:%s outside BEGIN:VCARD and END:VCARD",
                  GetShownText(Prop.Name.substr(0, ShownCnt)).c_str(),
                  GetShownText(Prop.Value.substr(0, ShownCnt)).c_str());
    }
}

bool ReadVcfCard(VcfInput *pIn, const char *const *ppKept, VcfCard *pCard)
{
    pCard->Props.clear();
    pCard->HeldCnt = 0;
    if (!FindCardStart(pIn, pCard))
        return false;
    for (;;) {
        size_t Line = pIn->Line;
        int Got = ReadHead(pIn, &pIn->Head);
        if (Got == HeadEnd)
            FatalLine(pCard->Line, "the vCard that begins here has no END:VCARD: the input ends "
                                   "inside it");
        if (Got == HeadEmpty)
            continue;
        if (Got == HeadNoColon)
            FatalLine(Line, "\"%s\": a line without a colon, which is no property",
                      GetShownText(pIn->Head.substr(0, ShownCnt)).c_str());
        pCard->Props.emplace_back();
        VcfProp *pProp = &pCard->Props.back();
        pProp->Line = Line;
        ParseHead(pIn->Head, Line, pProp);
        bool IsFrame = pProp->Name == "BEGIN" || pProp->Name == "END";
        pProp->Named = FindKeptName(ppKept, pProp->Name);
        pProp->Kept = IsFrame || pProp->Named >= 0;
        ReadValue(pIn, HasVcfParamValue(*pProp, "ENCODING", "QUOTED-PRINTABLE"), pProp->Kept, Line,
                  &pProp->Value);
        if (IsFrame && !IsVcardWord(pProp->Value))
            FatalLine(Line, "%s:%s inside the vCard that begins at line %zu", pProp->Name.c_str(),
                      GetShownText(pProp->Value.substr(0, ShownCnt)).c_str(), pCard->Line);
        if (pProp->Name == "BEGIN")
            FatalLine(Line, "BEGIN:VCARD inside the vCard that begins at line %zu: a vCard within "
                            "a vCard is not read",
                      pCard->Line);
        if (pProp->Name == "END") {
            pCard->Props.pop_back();
            return true;
        }
        pCard->HeldCnt += PropCost + pIn->Head.size() + pProp->Value.size();
        if (pCard->HeldCnt > MaxVcfCard)
            FatalLine(pCard->Line, "the vCard that begins here holds more than %zu bytes: more "
                                   "than a record of the database can hold",
                      MaxVcfCard);
        if (pProp->Kept)
            DecodeValue(pProp);
    }
}

void SplitVcfValue(std::string_view Value, char Sep, std::vector<std::string_view> *pParts)
{
    pParts->clear();
    size_t Start = 0;
    for (size_t i = 0; i <= Value.size(); i++) {
        if (i < Value.size() && Value[i] == '\\') {
            i++;
            continue;
        }
        if (i == Value.size() || Value[i] == Sep) {
            pParts->push_back(Value.substr(Start, i - Start));
            Start = i + 1;
        }
    }
}

void AppendVcfUnescaped(std::string *pOut, std::string_view Value, int Version, bool HexOpt)
{
    for (size_t i = 0; i < Value.size(); i++) {
        size_t Escape = Value.find('\\', i);
        if (Escape == std::string_view::npos)
            Escape = Value.size();
        pOut->append(Value.data() + i, Escape - i);
        if (Escape + 1 >= Value.size()) {
            pOut->append(Value.data() + Escape, Value.size() - Escape);
            return;
        }
        i = Escape;
        char c = Value[i];
        char Next = Value[i + 1];
        if (Next == '\\' || Next == ';' || Next == ',') {
            *pOut += Next;
            i++;
        } else if ((Next == 'n' || Next == 'N') && (Version != Vcard21 || HexOpt)) {
            *pOut += HexOpt ? "\r\n" : "\n";
            i++;
        } else if (HexOpt && Next == 'x' && i + 3 < Value.size() && GetHexDigit(Value[i + 2]) >= 0
                   && GetHexDigit(Value[i + 3]) >= 0) {
            *pOut += static_cast<char>(GetHexDigit(Value[i + 2]) << 4 | GetHexDigit(Value[i + 3]));
            i += 3;
        } else {
            *pOut += c;
        }
    }
}

// A byte that a TEXT value holds as it is, converted from code page 850.
static bool IsPlainTextByte(char c)
{
    uint8_t b = static_cast<uint8_t>(c);
    return (b >= 0x20 && b != 0x7F && c != '\\' && c != ',' && c != ';') || c == '\t';
}

void AppendVcfText(std::string *pOut, const char *p, size_t n, bool HexOpt)
{
    for (size_t i = 0; i < n; i++) {
        size_t Run = i;
        while (Run < n && IsPlainTextByte(p[Run]))
            Run++;
        if (Run > i) {
            AppendUtf8FromCp850(pOut, p + i, Run - i);
            i = Run - 1;
            continue;
        }
        char c = p[i];
        bool IsCrLf = c == '\r' && i + 1 < n && p[i + 1] == '\n';
        if (c == '\\' || c == ',' || c == ';') {
            *pOut += '\\';
            *pOut += c;
        } else if (IsCrLf || (!HexOpt && (c == '\r' || c == '\n'))) {
            *pOut += "\\n";
            i += IsCrLf ? 1 : 0;
        } else if (HexOpt) {
            static const char Hex[] = "0123456789ABCDEF";
            uint8_t b = static_cast<uint8_t>(c);
            *pOut += "\\x";
            *pOut += Hex[b >> 4];
            *pOut += Hex[b & 0x0F];
        }
    }
}

bool IsVcfTextChanged(const char *p, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        uint8_t b = static_cast<uint8_t>(p[i]);
        if (b >= 0x20 && b != 0x7F)
            continue;
        if (b == '\r' && i + 1 < n && p[i + 1] == '\n')
            i++;
        else if (b != '\t')
            return true;
    }
    return false;
}

void AppendVcfParamValue(std::string *pOut, const std::string &Utf8)
{
    *pOut += '"';
    for (char c : Utf8) {
        if (c == '"')
            *pOut += "^'";
        else if (c == '^')
            *pOut += "^^";
        else if (c == '\n')
            *pOut += "^n";
        else
            *pOut += c;
    }
    *pOut += '"';
}

// Where the piece of Line from At on ends that holds at most Room
// octets and no part of a letter that goes on after it.
static size_t GetPieceEnd(const std::string &Line, size_t At, size_t Room)
{
    if (Line.size() - At <= Room)
        return Line.size();
    size_t End = At + Room;
    while (End > At + 1 && (static_cast<uint8_t>(Line[End]) & 0xC0) == 0x80)
        End--;
    return End;
}

void WriteVcfLine(FILE *pOut, const std::string &Line, std::string *pFolded)
{
    std::string &Folded = *pFolded;
    Folded.assign(Line, 0, GetPieceEnd(Line, 0, FoldOctets));
    for (size_t At = Folded.size(), End; At < Line.size(); At = End) {
        End = GetPieceEnd(Line, At, FoldOctets - 1);
        Folded += "\r\n ";
        Folded.append(Line, At, End - At);
    }
    Folded += "\r\n";
    fwrite(Folded.data(), 1, Folded.size(), pOut);
}
