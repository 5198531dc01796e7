// vcfread.cpp -- vCards into a new database: each vCard becomes one
// record's field values, by the mapping of the database's fields
// (vcfmap.h), and is fed to the import pipeline; what the database
// cannot hold is named per contact.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "import/importsteps.h"
#include "text/cp850.h"
#include "text/shown.h"
#include "values/sheetvalue.h"
#include "vcf/vcf.h"
#include "vcf/vcfline.h"
#include "vcf/vcfmap.h"

// The properties whose values the import reads, in the order of
// ReadNames, as VcfProp::Named gives them; every other one is passed over
// as it is read.
enum {
    PropVersion, PropUid, PropFn, PropN, PropTel, PropEmail, PropAdr, PropOrg, PropTitle,
    PropCategories, PropNote, PropField, ReadNameCnt
};
static const char *const ReadNames[] = {"VERSION", "UID", "FN", "N", "TEL", "EMAIL", "ADR",
                                        "ORG", "TITLE", "CATEGORIES", "NOTE", "X-HP100LX-FIELD",
                                        nullptr};
static_assert(sizeof ReadNames / sizeof ReadNames[0] == ReadNameCnt + 1, "a name for each");

// Properties that say what a vCard is, or how another property is
// shown, and hold nothing of their own that a record could keep: they
// are passed over without a word.
static const char *const QuietNames[] = {"VERSION", "PRODID", "REV", "UID", "LABEL",
                                         "SORT-STRING", "KIND", "CLIENTPIDMAP", "X-ABUID",
                                         "X-ABLABEL", "X-ABSHOWAS", "X-ABADR", nullptr};

// What a message quotes of a value it names.
static const size_t ShownCnt = 40;

// Where a field's text comes from.
enum { TextNone = 0, TextOfProp, TextExact };

// A TEL of the vCard, before the phone fields take them.
struct VcfTel {
    const VcfProp *pProp;
    int Role;            // the kind of number its TYPE says
    bool Pref;
};

// The import while it runs: the mapping, the reader, and what one vCard
// gives, held here so that each vCard uses the buffers again.
struct VcfImport {
    const VcfImportOpts *pOpts = nullptr;
    VcfMap Map;
    std::string UidBase;             // of the database's records, in lower case
    VcfInput In;
    VcfCard Card;
    int Version = Vcard30;
    std::string Shown;               // the contact, as messages name it
    std::vector<std::string> Texts;  // per data field, UTF-8
    std::vector<int> TextFrom;       // per data field, TextNone, TextOfProp or TextExact
    std::vector<const VcfProp *> PropOf;   // per data field, the property its text is of
    std::vector<VcfTel> Tels;
    std::vector<std::string> LeftOut;      // what the database cannot hold
    std::string Msg;
};

static std::string GetUnescaped(const VcfImport &Imp, std::string_view Value)
{
    std::string Text;
    AppendVcfUnescaped(&Text, Value, Imp.Version, false);
    return Text;
}

static bool IsNameIn(const char *const *ppNames, const std::string &Name)
{
    for (const char *const *pp = ppNames; *pp; pp++)
        if (Name == *pp)
            return true;
    return false;
}

// What the warning names a property by: its name, and for one whose
// value says which it was, the value too.
static void LeaveOut(VcfImport *pImp, const VcfProp &Prop)
{
    std::string What = Prop.Name;
    if (Prop.Kept && !Prop.Value.empty() && Prop.Named != PropNote) {
        std::string Value = GetUnescaped(*pImp, Prop.Value);
        if (Value.size() > ShownCnt)
            Value = Value.substr(0, ShownCnt) + "...";
        What += " \"" + GetShownText(Value) + "\"";
    }
    pImp->LeftOut.push_back(What);
}

// Gives the first field of Role the text, when the database has one and
// no property gave it a text yet; else the property is left out.
static void SetRoleText(VcfImport *pImp, int Role, const VcfProp &Prop, const std::string &Text)
{
    int k = pImp->Map.FldOfRole[Role];
    if (k < 0 || pImp->TextFrom[size_t(k)] != TextNone) {
        LeaveOut(pImp, Prop);
        return;
    }
    pImp->Texts[size_t(k)] = Text;
    pImp->TextFrom[size_t(k)] = TextOfProp;
    pImp->PropOf[size_t(k)] = &Prop;
}

// The version the vCard says it is of: 3.0 when it says none.
static bool GetCardVersion(VcfImport *pImp, InputFaults *pFaults)
{
    pImp->Version = Vcard30;
    for (const VcfProp &Prop : pImp->Card.Props) {
        if (Prop.Named != PropVersion)
            continue;
        size_t First = Prop.Value.find_first_not_of(" \t"), Last = Prop.Value.find_last_not_of(" \t");
        std::string Value = First == std::string::npos ? "" : Prop.Value.substr(First, Last + 1 - First);
        if (Value == "2.1")
            pImp->Version = Vcard21;
        else if (Value == "4.0")
            pImp->Version = Vcard40;
        else if (Value != "3.0") {
            AddInputFault(pFaults, Prop.Line, "VERSION %s is not read: 2.1, 3.0 or 4.0",
                          GetShownText(Value.substr(0, ShownCnt)).c_str());
            return false;
        }
        return true;
    }
    return true;
}

// The parts of a structured value, unescaped; missing parts are empty.
static std::vector<std::string> GetParts(const VcfImport &Imp, const std::string &Value,
                                         size_t Cnt)
{
    std::vector<std::string_view> Raw;
    SplitVcfValue(Value, ';', &Raw);
    std::vector<std::string> Parts(std::max(Cnt, Raw.size()));
    for (size_t i = 0; i < Raw.size(); i++)
        Parts[i] = GetUnescaped(Imp, Raw[i]);
    return Parts;
}

// Texts joined by Sep, the empty ones left out.
static std::string JoinTexts(const std::vector<std::string> &Texts, const char *pSep)
{
    std::string Joined;
    for (const std::string &Text : Texts)
        if (!Text.empty())
            Joined += (Joined.empty() ? "" : pSep) + Text;
    return Joined;
}

// The name of a vCard that has no FN, as the palmtop's users wrote names:
// "Last, First", the suffix after the family name and the prefix and
// additional names around the given name.
static std::string GetNameOfN(const VcfImport &Imp, const VcfProp &Prop)
{
    std::vector<std::string> Parts = GetParts(Imp, Prop.Value, 5);
    std::string Family = JoinTexts({Parts[0], Parts[4]}, " ");
    std::string Given = JoinTexts({Parts[3], Parts[1], Parts[2]}, " ");
    return JoinTexts({Family, Given}, ", ");
}

// The name of the contact: its first FN, or else its N.
static void TakeName(VcfImport *pImp)
{
    const VcfProp *pFn = nullptr, *pN = nullptr;
    for (const VcfProp &Prop : pImp->Card.Props) {
        if (Prop.Named == PropFn && !pFn)
            pFn = &Prop;
        else if (Prop.Named == PropFn)
            LeaveOut(pImp, Prop);
        else if (Prop.Named == PropN && !pN)
            pN = &Prop;
    }
    std::string Name;
    if (pFn)
        Name = GetUnescaped(*pImp, pFn->Value);
    else if (pN)
        Name = GetNameOfN(*pImp, *pN);
    pImp->Shown = Name.empty() ? std::string("(no name)") : GetShownText(Name);
    if (pFn || pN)
        SetRoleText(pImp, RoleName, pFn ? *pFn : *pN, Name);
}

// The kind of number a TEL's TYPE says.
static int GetTelRole(const VcfProp &Prop)
{
    if (HasVcfParamValue(Prop, "TYPE", "FAX"))
        return RoleTelFax;
    for (const char *pCell : {"CELL", "MOBILE", "IPHONE"})
        if (HasVcfParamValue(Prop, "TYPE", pCell))
            return RoleTelCell;
    if (HasVcfParamValue(Prop, "TYPE", "HOME"))
        return RoleTelHome;
    if (HasVcfParamValue(Prop, "TYPE", "WORK"))
        return RoleTelWork;
    return RoleTelOther;
}

// A TEL's number: its text, without the "tel:" of a URI.
static std::string GetTelNumber(const VcfImport &Imp, const VcfProp &Prop)
{
    std::string Number = GetUnescaped(Imp, Prop.Value);
    if (GetLowerAscii(Number.substr(0, 4)) == "tel:")
        Number.erase(0, 4);
    return Number;
}

// The field a TEL goes into: the one it names, else the first free one
// of its kind; a kind the database has no field for goes into its other
// numbers, and then into the cell phone's, as the phone book's Alternate
// takes every other number.  -1: none is free.
static int FindTelField(const VcfImport &Imp, const Gdb *pDb, const VcfTel &Tel)
{
    const VcfParam *pNamed = FindVcfParam(*Tel.pProp, "X-HP100LX-FIELD");
    if (pNamed && !pNamed->Values.empty()) {
        int k = FindVcfField(pDb, pNamed->Values[0]);
        if (k >= 0 && Imp.TextFrom[size_t(k)] == TextNone
            && pDb->DataFlds[size_t(k)]->FieldType == FtPhone)
            return k;
    }
    int Roles[] = {Tel.Role, RoleTelOther, RoleTelCell};
    size_t RoleCnt = Imp.Map.FldOfRole[Tel.Role] >= 0 ? 1 : 3;
    for (size_t r = 0; r < RoleCnt; r++)
        for (size_t k = 0; k < Imp.Map.RoleOfFld.size(); k++)
            if (Imp.Map.RoleOfFld[k] == Roles[r] && Imp.TextFrom[k] == TextNone)
                return int(k);
    return -1;
}

// The TELs into the phone fields, the preferred ones first, each of the
// others in the order of the vCard.
static void TakeTels(VcfImport *pImp, const Gdb *pDb)
{
    pImp->Tels.clear();
    for (const VcfProp &Prop : pImp->Card.Props)
        if (Prop.Named == PropTel)
            pImp->Tels.push_back({&Prop, GetTelRole(Prop),
                                  HasVcfParamValue(Prop, "TYPE", "PREF")
                                      || FindVcfParam(Prop, "PREF") != nullptr});
    std::stable_sort(pImp->Tels.begin(), pImp->Tels.end(),
                     [](const VcfTel &a, const VcfTel &b) { return a.Pref && !b.Pref; });
    for (const VcfTel &Tel : pImp->Tels) {
        int k = FindTelField(*pImp, pDb, Tel);
        if (k < 0) {
            LeaveOut(pImp, *Tel.pProp);
            continue;
        }
        pImp->Texts[size_t(k)] = GetTelNumber(*pImp, *Tel.pProp);
        pImp->TextFrom[size_t(k)] = TextOfProp;
        pImp->PropOf[size_t(k)] = Tel.pProp;
    }
}

// Each EMAIL into the e-mail field it names, or else the next free one.
static void TakeEmail(VcfImport *pImp, const Gdb *pDb, const VcfProp &Prop)
{
    int k = -1;
    const VcfParam *pNamed = FindVcfParam(Prop, "X-HP100LX-FIELD");
    if (pNamed && !pNamed->Values.empty())
        k = FindVcfField(pDb, pNamed->Values[0]);
    if (k < 0 || pImp->TextFrom[size_t(k)] != TextNone || pImp->Map.RoleOfFld[size_t(k)] != RoleEmail)
        for (k = 0; k < pDb->DataFldCnt; k++)
            if (pImp->Map.RoleOfFld[size_t(k)] == RoleEmail && pImp->TextFrom[size_t(k)] == TextNone)
                break;
    if (k >= pDb->DataFldCnt) {
        LeaveOut(pImp, Prop);
        return;
    }
    pImp->Texts[size_t(k)] = GetUnescaped(*pImp, Prop.Value);
    pImp->TextFrom[size_t(k)] = TextOfProp;
    pImp->PropOf[size_t(k)] = &Prop;
}

// Line a, then line b, with a line break between them when both hold a
// text.
static std::string JoinLines(const std::string &a, const std::string &b)
{
    return a.empty() ? b : b.empty() ? a : a + "\n" + b;
}

// The ADR the address fields take: the first of TYPE WORK, where the
// phone book's address belongs, else the first; the others are left out.
// Its street's first line is the first address line and the rest the
// second; the extended address (a suite, a second line, as abook and
// Outlook write it) and a post office box come after the street.  A
// country goes into its own field, or into the region's when that has
// none.
static void TakeAddress(VcfImport *pImp)
{
    const VcfProp *pChosen = nullptr;
    for (const VcfProp &Prop : pImp->Card.Props)
        if (Prop.Named == PropAdr && (!pChosen || (HasVcfParamValue(Prop, "TYPE", "WORK")
                                                && !HasVcfParamValue(*pChosen, "TYPE", "WORK"))))
            pChosen = &Prop;
    for (const VcfProp &Prop : pImp->Card.Props)
        if (Prop.Named == PropAdr && &Prop != pChosen)
            LeaveOut(pImp, Prop);
    if (!pChosen)
        return;
    std::vector<std::string> Parts = GetParts(*pImp, pChosen->Value, 7);
    size_t Break = Parts[2].find('\n');
    std::string First = Parts[2].substr(0, Break);
    std::string Second = Break == std::string::npos ? std::string() : Parts[2].substr(Break + 1);
    for (const std::string *pMore : {&Parts[1], &Parts[0]}) {
        if (pMore->empty())
            continue;
        if (First.empty() && Second.empty())
            First = *pMore;
        else
            Second = JoinLines(Second, *pMore);
    }
    const std::string *pRegion = &Parts[4];
    if (pImp->Map.FldOfRole[RoleCountry] < 0 && Parts[4].empty())
        pRegion = &Parts[6];
    else if (pImp->Map.FldOfRole[RoleCountry] < 0 && !Parts[6].empty())
        pImp->LeftOut.push_back("the country of ADR \"" + GetShownText(Parts[6].substr(0, ShownCnt))
                                + "\"");
    const std::pair<int, const std::string *> Roles[] = {
        {RoleStreet1, &First}, {RoleStreet2, &Second}, {RoleCity, &Parts[3]},
        {RoleRegion, pRegion}, {RolePostal, &Parts[5]}, {RoleCountry, &Parts[6]}};
    for (const auto &Role : Roles)
        if (!Role.second->empty() && (Role.first != RoleCountry || pImp->Map.FldOfRole[RoleCountry] >= 0))
            SetRoleText(pImp, Role.first, *pChosen, *Role.second);
}

// Every CATEGORIES, its names in the category text, parted by
// semicolons as in a database's category list.
static void TakeCategories(VcfImport *pImp)
{
    std::string Text;
    const VcfProp *pFirst = nullptr;
    std::vector<std::string_view> Names;
    for (const VcfProp &Prop : pImp->Card.Props) {
        if (Prop.Named != PropCategories)
            continue;
        SplitVcfValue(Prop.Value, ',', &Names);
        for (std::string_view Name : Names) {
            if (pFirst)
                Text += ';';
            pFirst = pFirst ? pFirst : &Prop;
            Text += GetUnescaped(*pImp, Name);
        }
    }
    if (pFirst)
        SetRoleText(pImp, RoleCategories, *pFirst, Text);
}

// X-HP100LX-FIELD: the exact text of the field it names, which wins
// over what a standard property gave that field.
static void TakeFieldCopy(VcfImport *pImp, const Gdb *pDb, const VcfProp &Prop)
{
    const VcfParam *pName = FindVcfParam(Prop, "NAME");
    std::string Name;
    if (pName)
        for (const std::string &Value : pName->Values)
            Name += (Name.empty() ? "" : ",") + Value;
    int k = FindVcfField(pDb, Name);
    if (k < 0) {
        pImp->LeftOut.push_back("X-HP100LX-FIELD of \"" + GetShownText(Name) + "\", no field here");
        return;
    }
    std::string &Text = pImp->Texts[size_t(k)];
    Text.clear();
    AppendVcfUnescaped(&Text, Prop.Value, Vcard30, true);
    pImp->TextFrom[size_t(k)] = TextExact;
    pImp->PropOf[size_t(k)] = &Prop;
}

// The properties of the vCard into the texts of the fields.
static void TakeProps(VcfImport *pImp, const Gdb *pDb)
{
    size_t FldCnt = size_t(pDb->DataFldCnt);
    pImp->Texts.assign(FldCnt, std::string());
    pImp->TextFrom.assign(FldCnt, TextNone);
    pImp->PropOf.assign(FldCnt, nullptr);
    pImp->LeftOut.clear();
    TakeName(pImp);
    TakeTels(pImp, pDb);
    TakeAddress(pImp);
    TakeCategories(pImp);
    for (const VcfProp &Prop : pImp->Card.Props) {
        if (Prop.Named == PropOrg)
            SetRoleText(pImp, RoleOrg, Prop, JoinTexts(GetParts(*pImp, Prop.Value, 1), ", "));
        else if (Prop.Named == PropTitle)
            SetRoleText(pImp, RoleTitle, Prop, GetUnescaped(*pImp, Prop.Value));
        else if (Prop.Named == PropNote)
            SetRoleText(pImp, RoleNote, Prop, GetUnescaped(*pImp, Prop.Value));
        else if (Prop.Named == PropEmail)
            TakeEmail(pImp, pDb, Prop);
        else if (!Prop.Kept && !IsNameIn(QuietNames, Prop.Name)
                 && Prop.Name.compare(0, 10, "X-HP100LX-") != 0)
            LeaveOut(pImp, Prop);
    }
    // Last, wherever they stand in the vCard: an exact copy wins.
    for (const VcfProp &Prop : pImp->Card.Props)
        if (Prop.Named == PropField)
            TakeFieldCopy(pImp, pDb, Prop);
}

// The text of field k in code page 850 into *pData, cut to what the
// field holds; a character that code page 850 has no code for, or bytes
// that are not UTF-8, are a fault of the property's line.
static void PutStoredText(VcfImport *pImp, const Gdb *pDb, int k, FieldData *pData,
                          InputFaults *pFaults)
{
    const FieldDef *pFld = pDb->DataFlds[size_t(k)];
    const VcfProp &Prop = *pImp->PropOf[size_t(k)];
    const std::string &Text = pImp->Texts[size_t(k)];
    std::string &Stored = pData->Str;
    Stored.clear();
    size_t BadOff;
    uint32_t BadChar;
    bool Ok = pImp->TextFrom[size_t(k)] == TextExact
                  ? Cp850FromUtf8(Text, &Stored, &BadOff, &BadChar)
                  : AppendStoredFromUtf8(&Stored, Text.data(), Text.size(), &BadOff, &BadChar);
    if (!Ok && BadChar == NotUtf8Char) {
        AddInputFault(pFaults, Prop.Line, "contact \"%s\": %s: bytes that are not UTF-8 (0x%02X at "
                                          "byte %zu of the text)",
                      pImp->Shown.c_str(), Prop.Name.c_str(), unsigned(uint8_t(Text[BadOff])),
                      BadOff + 1);
        return;
    }
    if (!Ok) {
        uint8_t Lead = static_cast<uint8_t>(Text[BadOff]);
        size_t CharLen = Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
        AddInputFault(pFaults, Prop.Line, "contact \"%s\": %s: character U+%04X (\"%s\") has no "
                                          "code in code page 850",
                      pImp->Shown.c_str(), Prop.Name.c_str(), unsigned(BadChar),
                      Text.substr(BadOff, CharLen).c_str());
        return;
    }
    size_t MaxLen = pImp->Map.MaxLenOfFld[size_t(k)];
    if (pFld->FieldType == FtNote)
        MaxLen = MaxSheetNote;
    if (!MaxLen || Stored.size() <= MaxLen)
        return;
    pImp->LeftOut.push_back("\"" + GetVcfFieldName(pDb, k) + "\" past its first "
                            + std::to_string(MaxLen) + " characters");
    Stored.resize(MaxLen);
    if (!Stored.empty() && Stored.back() == '\r')
        Stored.pop_back();
}

// The record's values from the texts: a text or note as it is, any
// other value (only X-HP100LX-FIELD gives one) as the CSV form reads it.
static void PutFieldValues(VcfImport *pImp, const Gdb *pDb, FieldData *pDataArray,
                           InputFaults *pFaults)
{
    for (int k = 0; k < pDb->DataFldCnt; k++) {
        const FieldDef *pFld = pDb->DataFlds[size_t(k)];
        DefaultData(pFld, &pDataArray[k]);
        if (pImp->TextFrom[size_t(k)] == TextNone)
            continue;
        if (IsTextType(pFld->FieldType) || pFld->FieldType == FtNote) {
            PutStoredText(pImp, pDb, k, &pDataArray[k], pFaults);
            continue;
        }
        SheetValueResult Got;
        AllocOrFatal("Out of memory for string field", [&] {
            Got = ParseSheetValue(pDb, pFld, pImp->Texts[size_t(k)], &pDataArray[k], &pImp->Msg);
        });
        if (Got != SheetValueOk)
            AddInputFault(pFaults, pImp->PropOf[size_t(k)]->Line, "contact \"%s\": \"%s\": %s",
                          pImp->Shown.c_str(), GetVcfFieldName(pDb, k).c_str(), pImp->Msg.c_str());
    }
}

// What the database cannot hold of the contact: named in one warning,
// or with --strict a fault that refuses the import.
static void ReportLeftOut(const VcfImport &Imp, MsgReport *pReport, InputFaults *pFaults)
{
    if (Imp.LeftOut.empty())
        return;
    std::string List;
    for (const std::string &What : Imp.LeftOut)
        List += (List.empty() ? "" : ", ") + What;
    if (Imp.pOpts->StrictOpt)
        AddInputFault(pFaults, Imp.Card.Line, "contact \"%s\": the database cannot hold %s "
                                              "(--strict)",
                      Imp.Shown.c_str(), List.c_str());
    else
        Warn(pReport, AboutInput, "contact \"%s\": left out: %s", Imp.Shown.c_str(), List.c_str());
}

// The number of the database's record that the vCard's UID names; -1:
// none, or a UID of another file.
static int GetUidRecord(const VcfImport &Imp)
{
    for (const VcfProp &Prop : Imp.Card.Props) {
        if (Prop.Named != PropUid)
            continue;
        std::string Uid = GetLowerAscii(GetUnescaped(Imp, Prop.Value));
        if (Uid.compare(0, Imp.UidBase.size(), Imp.UidBase) != 0)
            return -1;
        std::string Digits = Uid.substr(Imp.UidBase.size());
        if (Digits.empty() || Digits.size() > 5
            || Digits.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::stoi(Digits);
    }
    return -1;
}

// One vCard into the import: its values, what is left out, the record
// whose place it takes, and the record itself.
static void ImportCard(VcfImport *pImp, Gdb *pDb, ImportRun *pRun, InputFaults *pFaults)
{
    if (!GetCardVersion(pImp, pFaults))
        return;
    TakeProps(pImp, pDb);
    PutFieldValues(pImp, pDb, pRun->DataArray.data(), pFaults);
    ReportLeftOut(*pImp, pRun->pReport, pFaults);
    int Nbr = pImp->pOpts->ReplaceOpt ? -1 : GetUidRecord(*pImp);
    if (Nbr >= 0 && !TakeSourcePlace(pDb, pRun, Nbr))
        Warn(pRun->pReport, AboutInput, "contact \"%s\": its UID names record %d, which the "
                                        "database lacks or an earlier contact replaced: added as "
                                        "a new record",
             pImp->Shown.c_str(), Nbr);
    if (!pFaults->Cnt && !HasRoomForRecord(pDb, *pRun))
        FatalLine(pImp->Card.Line, "contact \"%s\": the new database has no room for more records "
                                   "(%d lookup entries at most)",
                  pImp->Shown.c_str(), MaxLookupEntries);
    InputPlace Place;
    Place.RowLine = pImp->Card.Line;
    Place.Utf8Opt = true;
    AddImportRecord(pDb, pRun, Place, pFaults);
}

void ImportVcf(Gdb *pDb, FILE *pIn, NewDbFile *pNew, const VcfImportOpts &Opts,
               MsgReport *pReport)
{
    ImportRun Run;
    if (Opts.ReplaceOpt)
        StartImport(pDb, pNew, true, pReport, &Run);
    else
        StartMergeImport(pDb, pNew, pReport, &Run);
    VcfImport Imp;
    Imp.pOpts = &Opts;
    MapVcfFields(pDb, &Imp.Map);
    Imp.UidBase = GetLowerAscii(MakeUidBase(Opts.pDbName));
    AllocOrFatal("Out of memory reading vCards", [&] { StartVcfInput(&Imp.In, pIn); });
    InputFaults Faults;
    size_t CardCnt = 0;
    while (ReadVcfCard(&Imp.In, ReadNames, &Imp.Card)) {
        CardCnt++;
        pReport->Line = Imp.Card.Line;
        ImportCard(&Imp, pDb, &Run, &Faults);
        pReport->Line = 0;
    }
    // With --replace an input of no vCard would silently leave no records.
    if (!CardCnt)
        FatalAbout(AboutInput, "no vCard: the input holds no BEGIN:VCARD");
    if (Faults.Cnt)
        FailInput(&Faults);
    FinishImport(&Run);
}
