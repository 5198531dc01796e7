// vcfmap.cpp -- the data fields of a database as the properties of a
// contact: the phone book's by its layout and names, any other by type
// and name.
#include "vcf/vcfmap.h"

#include <cstdio>
#include <cstring>

#include "text/cp850.h"
#include "values/values.h"

// A field of the Phone Book application, in the order of its card: its
// type, what it stands for, the longest text the card takes, and its
// name in the English and the German application (code page 850).  The
// German one also has a list field after the category, which holds no
// data, and its static text stands where the English one's does; data
// fields are the same in both.
struct PhoneBookField {
    int8_t FieldType;
    int Role;
    size_t MaxLen;
    const char *pEnglish;
    const char *pGerman;
};

static const PhoneBookField PhoneBook[] = {
    {FtString, RoleName, 87, "name", "name"},
    {FtPhone, RoleTelWork, 30, "business", "b\x81ro"},
    {FtPhone, RoleTelHome, 30, "home", "priv."},
    {FtPhone, RoleTelCell, 30, "alternate", "alternativ-nr"},
    {FtPhone, RoleTelFax, 30, "fax", "fax"},
    {FtString, RoleTitle, 39, "title", "titel"},
    {FtCategory, RoleCategories, 128, "category", "kategorie"},
    {FtString, RoleOrg, 83, "company", "firma"},
    {FtString, RoleStreet1, 83, "address1", "anschrift1"},
    {FtString, RoleStreet2, 83, "address2", "anschrift2"},
    {FtString, RoleCity, 35, "city", "ort"},
    {FtString, RoleRegion, 40, "state", "land"},
    {FtString, RolePostal, 17, "zip", "plz"},
    {FtNote, RoleNote, 0, "note", "notiz"},
};
static const size_t PhoneBookCnt = sizeof PhoneBook / sizeof PhoneBook[0];

// Names of other databases' fields that say what they hold, lower case,
// code page 850; "*" at the end of one: a name that begins so.
struct NamedRole {
    int Role;
    const char *pNames[8];
};

static const NamedRole TextRoles[] = {
    {RoleName, {"name", "full name", "fullname", "contact", "kontakt", nullptr}},
    {RoleOrg, {"company", "firma", "organization", "organisation", "org", "unternehmen", nullptr}},
    {RoleTitle, {"title", "titel", "job title", "position", nullptr}},
    {RoleStreet1, {"address*", "adresse*", "anschrift*", "street*", "strasse*", "stra\xE1" "e*",
                   nullptr}},
    {RoleCity, {"city", "town", "ort", "stadt", nullptr}},
    {RoleRegion, {"state", "region", "province", "bundesland", "land", nullptr}},
    {RolePostal, {"zip", "zip code", "postal code", "postcode", "plz", nullptr}},
    {RoleCountry, {"country", "staat", nullptr}},
};

// Parts of a phone field's name that tell the kind of its number.
static const NamedRole PhoneRoles[] = {
    {RoleTelFax, {"fax", nullptr}},
    {RoleTelCell, {"cell", "mobil", "handy", "alternat", nullptr}},
    {RoleTelHome, {"home", "priv", "heim", nullptr}},
    {RoleTelWork, {"work", "business", "office", "b\x81ro", "buero", "gesch", "dienst", nullptr}},
};

// The roles that more than one field may have.
static bool IsSharedRole(int Role)
{
    return Role == RoleField || Role == RoleTelOther || Role == RoleEmail;
}

std::string GetVcfFieldName(const Gdb *pDb, int k)
{
    std::string Name = GetColumnName(pDb, pDb->DataFlds[size_t(k)]), Utf8;
    AppendUtf8FromCp850(&Utf8, Name.data(), Name.size());
    return Utf8;
}

// Name in lower case, without the blanks around it.
static std::string GetTrimmedLower(const std::string &Name)
{
    size_t First = Name.find_first_not_of(' '), Last = Name.find_last_not_of(' ');
    return First == std::string::npos ? std::string()
                                      : GetLowerAscii(Name.substr(First, Last + 1 - First));
}

// A field's name as the tables above give it: without the marks of a
// hot key, the blanks around it and a colon after it, in lower case.
static std::string GetNameKey(const Gdb *pDb, int k)
{
    std::string Key = GetTrimmedLower(GetColumnName(pDb, pDb->DataFlds[size_t(k)]));
    if (!Key.empty() && Key.back() == ':')
        Key = GetTrimmedLower(Key.substr(0, Key.size() - 1));
    return Key;
}

static bool IsNameOf(const NamedRole &Named, const std::string &Key, bool PartOpt)
{
    for (const char *const *pp = Named.pNames; *pp; pp++) {
        size_t Len = strlen(*pp);
        if (PartOpt && Key.find(*pp) != std::string::npos)
            return true;
        if ((*pp)[Len - 1] == '*' && Key.compare(0, Len - 1, *pp, Len - 1) == 0)
            return true;
        if (Key == *pp)
            return true;
    }
    return false;
}

// True when the data fields' types are those of the phone book, in its
// order.
static bool HasPhoneBookLayout(const Gdb *pDb)
{
    if (size_t(pDb->DataFldCnt) != PhoneBookCnt)
        return false;
    for (size_t k = 0; k < PhoneBookCnt; k++)
        if (pDb->DataFlds[k]->FieldType != PhoneBook[k].FieldType)
            return false;
    return true;
}

// Gives data field k the role, unless another field has it and it is a
// role of one field.
static bool TakeRole(VcfMap *pMap, int k, int Role, size_t MaxLen)
{
    if (!IsSharedRole(Role) && pMap->FldOfRole[Role] >= 0)
        return false;
    pMap->RoleOfFld[size_t(k)] = Role;
    pMap->MaxLenOfFld[size_t(k)] = MaxLen;
    if (pMap->FldOfRole[Role] < 0)
        pMap->FldOfRole[Role] = k;
    return true;
}

// The role of a field that is none of the phone book's, by its type and
// name.
static int GetOtherRole(const FieldDef *pFld, const std::string &Key, const VcfMap &Map)
{
    switch (pFld->FieldType) {
    case FtPhone:
        for (const NamedRole &Named : PhoneRoles)
            if (IsNameOf(Named, Key, true) && Map.FldOfRole[Named.Role] < 0)
                return Named.Role;
        return RoleTelOther;
    case FtNote:
        return RoleNote;
    case FtCategory:
        return RoleCategories;
    case FtString: case FtMultiline: case FtCombo:
        if (Key.find("mail") != std::string::npos)
            return RoleEmail;
        for (const NamedRole &Named : TextRoles)
            if (IsNameOf(Named, Key, false))
                return Named.Role == RoleStreet1 && Map.FldOfRole[RoleStreet1] >= 0 ? RoleStreet2
                                                                                      : Named.Role;
        return RoleField;
    default:
        return RoleField;
    }
}

void MapVcfFields(const Gdb *pDb, VcfMap *pMap)
{
    size_t Cnt = size_t(pDb->DataFldCnt);
    pMap->RoleOfFld.assign(Cnt, -1);
    pMap->MaxLenOfFld.assign(Cnt, 0);
    for (int &Fld : pMap->FldOfRole)
        Fld = -1;
    pMap->IsPhoneBook = HasPhoneBookLayout(pDb);
    std::vector<std::string> Keys;
    for (size_t k = 0; k < Cnt; k++)
        Keys.push_back(GetNameKey(pDb, int(k)));
    // A name of the phone book's fields, with its type, says which one a
    // field is, wherever it stands; the layout gives the others theirs.
    for (size_t k = 0; k < Cnt; k++)
        for (const PhoneBookField &Known : PhoneBook)
            if (pDb->DataFlds[k]->FieldType == Known.FieldType
                && (Keys[k] == Known.pEnglish || Keys[k] == Known.pGerman)
                && TakeRole(pMap, int(k), Known.Role, Known.MaxLen))
                break;
    for (size_t k = 0; k < Cnt && pMap->IsPhoneBook; k++)
        if (pMap->RoleOfFld[k] < 0)
            TakeRole(pMap, int(k), PhoneBook[k].Role, PhoneBook[k].MaxLen);
    for (size_t k = 0; k < Cnt; k++)
        if (pMap->RoleOfFld[k] < 0
            && !TakeRole(pMap, int(k), GetOtherRole(pDb->DataFlds[k], Keys[k], *pMap), 0))
            TakeRole(pMap, int(k), pDb->DataFlds[k]->FieldType == FtPhone ? RoleTelOther : RoleField,
                     0);
    // A contact has a name: without a field that says it holds one, the
    // first string field gives it.
    for (size_t k = 0; k < Cnt && pMap->FldOfRole[RoleName] < 0; k++)
        if (pMap->RoleOfFld[k] == RoleField && pDb->DataFlds[k]->FieldType == FtString)
            TakeRole(pMap, int(k), RoleName, 0);
    std::vector<int> FldsOfRole(RoleCnt, 0);
    for (int Role : pMap->RoleOfFld)
        FldsOfRole[size_t(Role)]++;
    pMap->NamedOfFld.assign(Cnt, false);
    for (size_t k = 0; k < Cnt; k++) {
        int Role = pMap->RoleOfFld[k];
        pMap->NamedOfFld[k] = Role != RoleField && FldsOfRole[size_t(Role)] > 1;
    }
}

int FindVcfField(const Gdb *pDb, const std::string &Name)
{
    for (int k = 0; k < pDb->DataFldCnt; k++)
        if (GetVcfFieldName(pDb, k) == Name)
            return k;
    std::string Key = GetTrimmedLower(Name);
    for (int k = 0; k < pDb->DataFldCnt; k++)
        if (!Key.empty() && GetTrimmedLower(GetVcfFieldName(pDb, k)) == Key)
            return k;
    return -1;
}

std::string MakeUidBase(const char *pFileName)
{
    std::string Name(pFileName);
    size_t Slash = Name.rfind('/');
    if (Slash != std::string::npos)
        Name.erase(0, Slash + 1);
    std::string Base = "hp100lx-";
    for (char c : Name) {
        uint8_t b = static_cast<uint8_t>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')
            || b == '.' || b == '_' || b == '-') {
            Base += c;
        } else {
            char Buf[4];
            snprintf(Buf, sizeof Buf, "%%%02X", b);
            Base += Buf;
        }
    }
    return Base + "-";
}
