// vcfwrite.cpp -- a database's records as vCards: the fields a contact
// has as its standard properties, every other field, and every text the
// standard properties would change, as X-HP100LX-FIELD.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/cp850.h"
#include "values/cells.h"
#include "vcf/vcf.h"
#include "vcf/vcfline.h"
#include "vcf/vcfmap.h"

// The stream, the mapping, and the buffers of one record and one content
// line, which ExportVcf owns.  Each line goes out as it is made.
struct VcfOut {
    FILE *pOut = nullptr;
    int Version = Vcard30;
    std::string UidBase;
    VcfMap Map;
    RecordCells Cells;
    std::string Line;
    std::string Folded;
};

// The text of data field k of the record in hand, in code page 850 (as
// the CSV form gives it); valid until the next call.
static std::string_view GetFieldText(Gdb *pDb, VcfOut *pVcf, int k)
{
    const char *p;
    size_t Cnt;
    GetCellText(pDb, size_t(k), &pVcf->Cells, &p, &Cnt);
    return std::string_view(p, Cnt);
}

// The text of the field that has Role, or an empty one.
static std::string GetRoleText(Gdb *pDb, VcfOut *pVcf, int Role)
{
    int k = pVcf->Map.FldOfRole[Role];
    return k < 0 ? std::string() : std::string(GetFieldText(pDb, pVcf, k));
}

static void PutLine(VcfOut *pVcf)
{
    WriteVcfLine(pVcf->pOut, pVcf->Line, &pVcf->Folded);
}

// A property whose value is the text of code page 850 Text, escaped.
static void PutTextProp(VcfOut *pVcf, const char *pHead, std::string_view Text)
{
    if (Text.empty())
        return;
    pVcf->Line = pHead;
    pVcf->Line += ':';
    AppendVcfText(&pVcf->Line, Text.data(), Text.size(), false);
    PutLine(pVcf);
}

// A TYPE list in the case each version writes it: upper in 3.0, lower in
// 4.0, as RFC 6350 writes it.
static std::string GetTypeParam(const VcfOut &Vcf, const char *pTypes)
{
    std::string Param = ";TYPE=";
    Param += Vcf.Version == Vcard40 ? GetLowerAscii(pTypes) : std::string(pTypes);
    return Param;
}

// The name of a record that shows none, as a copy of the field, so that
// the FN that stands in for it does not come back as its name.
static void PutEmptyName(Gdb *pDb, VcfOut *pVcf)
{
    std::string Name = GetRoleText(pDb, pVcf, RoleName);
    pVcf->Line = "X-HP100LX-FIELD;NAME=";
    AppendVcfParamValue(&pVcf->Line, GetVcfFieldName(pDb, pVcf->Map.FldOfRole[RoleName]));
    pVcf->Line += ':';
    AppendVcfText(&pVcf->Line, Name.data(), Name.size(), true);
    PutLine(pVcf);
}

// FN, the name as it stands, and N from the name as a person wrote it:
// "Last, First" is split at its first comma, "First Last" before its
// last word, and a name of one word is a given name.  A contact must
// have a name that shows: a record without one gets the company's, or
// "(no name)", and its own empty name as a copy of the field.
static void PutName(Gdb *pDb, VcfOut *pVcf, bool *pEmptyName)
{
    std::string Name = GetRoleText(pDb, pVcf, RoleName);
    std::string Shown = Name;
    if (Shown.find_first_not_of(' ') == std::string::npos)
        Shown = GetRoleText(pDb, pVcf, RoleOrg);
    if (Shown.find_first_not_of(' ') == std::string::npos)
        Shown = "(no name)";
    *pEmptyName = Shown != Name && pVcf->Map.FldOfRole[RoleName] >= 0;
    pVcf->Line = "FN:";
    AppendVcfText(&pVcf->Line, Shown.data(), Shown.size(), false);
    PutLine(pVcf);
    size_t First = Name.find_first_not_of(' '), Last = Name.find_last_not_of(' ');
    std::string Trimmed = First == std::string::npos ? std::string()
                                                     : Name.substr(First, Last + 1 - First);
    std::string Family, Given;
    size_t Comma = Trimmed.find(',');
    size_t Blank = Trimmed.rfind(' ');
    if (Comma != std::string::npos) {
        Family = Trimmed.substr(0, Comma);
        Given = Trimmed.substr(Comma + 1);
    } else if (Blank != std::string::npos) {
        Family = Trimmed.substr(Blank + 1);
        Given = Trimmed.substr(0, Blank);
    } else {
        Given = Trimmed;
    }
    for (std::string *pPart : {&Family, &Given}) {
        size_t From = pPart->find_first_not_of(' '), To = pPart->find_last_not_of(' ');
        *pPart = From == std::string::npos ? std::string() : pPart->substr(From, To + 1 - From);
    }
    pVcf->Line = "N:";
    AppendVcfText(&pVcf->Line, Family.data(), Family.size(), false);
    pVcf->Line += ';';
    AppendVcfText(&pVcf->Line, Given.data(), Given.size(), false);
    pVcf->Line += ";;;";
    PutLine(pVcf);
}

// The TYPE each phone role writes.
static const char *GetTelTypes(int Role)
{
    switch (Role) {
    case RoleTelWork:
        return "WORK,VOICE";
    case RoleTelHome:
        return "HOME,VOICE";
    case RoleTelCell:
        return "CELL";
    case RoleTelFax:
        return "WORK,FAX";
    default:
        return "VOICE";
    }
}

static bool IsTelRole(int Role)
{
    return Role >= RoleTelWork && Role <= RoleTelOther;
}

// The parameter that names field k, when its role does not tell it.
static void AppendFieldParam(Gdb *pDb, const VcfOut &Vcf, int k, std::string *pLine)
{
    if (!Vcf.Map.NamedOfFld[size_t(k)])
        return;
    *pLine += ";X-HP100LX-FIELD=";
    AppendVcfParamValue(pLine, GetVcfFieldName(pDb, k));
}

// A TEL for each phone field, the fax numbers first and then the others
// in field order: a reader that keeps the last number of a TYPE that
// holds WORK as its work number (abook) so keeps the business number.  A
// phone number is no TEXT, so it goes out unescaped.
static void PutPhones(Gdb *pDb, VcfOut *pVcf)
{
    for (int i = 0; i < 2 * pDb->DataFldCnt; i++) {
        int k = i % pDb->DataFldCnt;
        int Role = pVcf->Map.RoleOfFld[size_t(k)];
        if (!IsTelRole(Role) || (Role == RoleTelFax) != (i < pDb->DataFldCnt))
            continue;
        std::string_view Text = GetFieldText(pDb, pVcf, k);
        if (Text.empty())
            continue;
        pVcf->Line = "TEL" + GetTypeParam(*pVcf, GetTelTypes(Role));
        AppendFieldParam(pDb, *pVcf, k, &pVcf->Line);
        pVcf->Line += ':';
        for (char c : Text)
            if (static_cast<uint8_t>(c) >= 0x20 && c != 0x7F)
                AppendUtf8FromCp850(&pVcf->Line, &c, 1);
        PutLine(pVcf);
    }
}

static void PutEmails(Gdb *pDb, VcfOut *pVcf)
{
    for (int k = 0; k < pDb->DataFldCnt; k++) {
        if (pVcf->Map.RoleOfFld[size_t(k)] != RoleEmail)
            continue;
        std::string_view Text = GetFieldText(pDb, pVcf, k);
        if (Text.empty())
            continue;
        pVcf->Line = pVcf->Version == Vcard40 ? "EMAIL" : "EMAIL;TYPE=INTERNET";
        AppendFieldParam(pDb, *pVcf, k, &pVcf->Line);
        pVcf->Line += ':';
        AppendVcfText(&pVcf->Line, Text.data(), Text.size(), false);
        PutLine(pVcf);
    }
}

// One ADR;TYPE=WORK of the address fields: the street of its two lines,
// the second after a line break when it holds a text, then locality,
// region, postal code and country.
static void PutAddress(Gdb *pDb, VcfOut *pVcf)
{
    std::string Street = GetRoleText(pDb, pVcf, RoleStreet1);
    std::string Second = GetRoleText(pDb, pVcf, RoleStreet2);
    if (!Second.empty())
        Street += "\r\n" + Second;
    std::string Parts[] = {Street, GetRoleText(pDb, pVcf, RoleCity),
                           GetRoleText(pDb, pVcf, RoleRegion), GetRoleText(pDb, pVcf, RolePostal),
                           GetRoleText(pDb, pVcf, RoleCountry)};
    bool Any = false;
    for (const std::string &Part : Parts)
        Any = Any || !Part.empty();
    if (!Any)
        return;
    pVcf->Line = "ADR" + GetTypeParam(*pVcf, "WORK") + ":;;";
    for (size_t i = 0; i < std::size(Parts); i++) {
        if (i > 0)
            pVcf->Line += ';';
        AppendVcfText(&pVcf->Line, Parts[i].data(), Parts[i].size(), false);
    }
    PutLine(pVcf);
}

// CATEGORIES, a list: the names of the category text, which semicolons
// part, each name escaped, commas between them.
static void PutCategories(Gdb *pDb, VcfOut *pVcf)
{
    std::string Text = GetRoleText(pDb, pVcf, RoleCategories);
    if (Text.empty())
        return;
    pVcf->Line = "CATEGORIES:";
    for (size_t Start = 0, End; Start <= Text.size(); Start = End + 1) {
        End = Text.find(';', Start);
        if (End == std::string::npos)
            End = Text.size();
        if (Start > 0)
            pVcf->Line += ',';
        AppendVcfText(&pVcf->Line, Text.data() + Start, End - Start, false);
    }
    PutLine(pVcf);
}

// True when the standard property of field k would not give back its
// text byte for byte: a control byte that a value cannot hold, a
// backslash in a phone number, which is not unescaped, or a line break in
// the street's first line, where the import parts the street's lines;
// the second line then needs its own copy too, empty or not.
static bool IsMappingChanged(Gdb *pDb, VcfOut *pVcf, int Role, std::string_view Text)
{
    if (IsVcfTextChanged(Text.data(), Text.size()))
        return true;
    if (IsTelRole(Role))
        return Text.find('\\') != std::string_view::npos;
    if (Role != RoleStreet1 && Role != RoleStreet2)
        return false;
    std::string First = Role == RoleStreet1 ? std::string(Text)
                                            : GetRoleText(pDb, pVcf, RoleStreet1);
    return First.find_first_of("\r\n") != std::string::npos;
}

// X-HP100LX-FIELD for each field that maps to no standard property, and
// for each whose exact text its property does not carry: its value as
// the CSV form writes it, a text with every byte kept.
static void PutFieldCopies(Gdb *pDb, VcfOut *pVcf)
{
    for (int k = 0; k < pDb->DataFldCnt; k++) {
        int Role = pVcf->Map.RoleOfFld[size_t(k)];
        std::string Text(GetFieldText(pDb, pVcf, k));
        if (Role == RoleField ? Text.empty() : !IsMappingChanged(pDb, pVcf, Role, Text))
            continue;
        pVcf->Line = "X-HP100LX-FIELD;NAME=";
        AppendVcfParamValue(&pVcf->Line, GetVcfFieldName(pDb, k));
        pVcf->Line += ':';
        AppendVcfText(&pVcf->Line, Text.data(), Text.size(), true);
        PutLine(pVcf);
    }
}

static void PutCard(Gdb *pDb, VcfOut *pVcf, int Nbr)
{
    pVcf->Line = "BEGIN:VCARD";
    PutLine(pVcf);
    pVcf->Line = pVcf->Version == Vcard40 ? "VERSION:4.0" : "VERSION:3.0";
    PutLine(pVcf);
    pVcf->Line = "PRODID:-//lxport//HP 100LX database//EN";
    PutLine(pVcf);
    pVcf->Line = (pVcf->Version == Vcard40 ? "UID;VALUE=text:" : "UID:") + pVcf->UidBase
                 + std::to_string(Nbr);
    PutLine(pVcf);
    bool EmptyName;
    PutName(pDb, pVcf, &EmptyName);
    PutTextProp(pVcf, "ORG", GetRoleText(pDb, pVcf, RoleOrg));
    PutTextProp(pVcf, "TITLE", GetRoleText(pDb, pVcf, RoleTitle));
    PutPhones(pDb, pVcf);
    PutEmails(pDb, pVcf);
    PutAddress(pDb, pVcf);
    PutCategories(pDb, pVcf);
    int NoteFld = pVcf->Map.FldOfRole[RoleNote];
    if (NoteFld >= 0)
        PutTextProp(pVcf, "NOTE", GetFieldText(pDb, pVcf, NoteFld));
    PutFieldCopies(pDb, pVcf);
    if (EmptyName)
        PutEmptyName(pDb, pVcf);
    pVcf->Line = "END:VCARD";
    PutLine(pVcf);
}

// The fields no address book shows, named once.
static void WarnUnmapped(const Gdb *pDb, const VcfMap &Map, const MsgReport *pReport)
{
    std::string List;
    for (int k = 0; k < pDb->DataFldCnt; k++)
        if (Map.RoleOfFld[size_t(k)] == RoleField)
            List += (List.empty() ? "\"" : ", \"") + GetVcfFieldName(pDb, k) + "\"";
    if (!List.empty())
        Warn(pReport, AboutDb, "fields that no standard property holds, written as "
                               "X-HP100LX-FIELD: %s",
             List.c_str());
}

void ExportVcf(Gdb *pDb, const char *pDbName, int Version, FILE *pOut, const MsgReport *pReport)
{
    VcfOut Vcf;
    Vcf.pOut = pOut;
    Vcf.Version = Version;
    Vcf.UidBase = MakeUidBase(pDbName);
    MapVcfFields(pDb, &Vcf.Map);
    WarnUnmapped(pDb, Vcf.Map, pReport);
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    for (int i = 0; i < RecCnt; i++) {
        if (!ReadRecordCells(pDb, static_cast<int16_t>(i), &Vcf.Cells))
            continue;
        PutCard(pDb, &Vcf, i);
        CheckOutput(pOut);
    }
}
