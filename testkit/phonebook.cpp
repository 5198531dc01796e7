// phonebook.cpp -- the phone books of the English and the German
// application.
#include "phonebook.h"

// The fixed area: thirteen text slots of two bytes from 0x00, the note's
// at 0x1A, then the empty text that every empty text field shares.
static const size_t PhoneFixedSize = 0x1D;

// A field of the application's card: its type, slot, flags and
// Reserved word, and its name in each version; a field of one version
// alone has no name (null) in the other.
struct PhoneField {
    int8_t FieldType;
    // A Relative field's slot holds the offset of its text, not the text; FlagNoData rows put 0
    // here without laying claim to the slot at 0x00.
    int16_t DataOffset;
    uint8_t Flags;
    int16_t Reserved;
    const char *pEnglish;
    const char *pGerman;
};

// Row order gives the field numbers. The German book's list row makes the fields after it count
// one higher there: Company is field 8 in the English book and 9 in the German. The slots are the
// same in both, which is why PhoneBookRec takes no language.
static const PhoneField PhoneFields[] = {
    {FtString, 0x00, FlagRelative, 0, "Name", "Name    "},
    {FtPhone, 0x02, FlagRelative, 0, "Business", "B\x81ro"},
    {FtPhone, 0x04, FlagRelative, 0, "Home", "Priv."},
    {FtStatic, 0, FlagNoData, 0, "Phone:", "Tel-Nr"},
    {FtPhone, 0x06, FlagRelative, 0, "Alternate", "Alternativ-Nr"},
    {FtPhone, 0x08, FlagRelative, 0, "Fax", "Fax"},
    {FtString, 0x0A, FlagRelative, 0, "Title", "Titel   "},
    {FtCategory, 0x0C, FlagRelative, 5, "Category", "Kategorie"},
    {FtList, 0, FlagNoData, 0, nullptr, ""},
    {FtString, 0x0E, FlagRelative, 0, "Company", "Firma   "},
    {FtString, 0x10, FlagRelative, 0, "Address1", "Anschrift1"},
    {FtString, 0x12, FlagRelative, 0, "Address2", "Anschrift2"},
    {FtString, 0x14, FlagRelative, 0, "City", "Ort     "},
    {FtString, 0x16, FlagRelative, 0, "State", "Land"},
    {FtString, 0x18, FlagRelative, 0, "Zip", "PLZ"},
    {FtNote, 0x1A, 0, 0, "Note", "Notiz"},
};

std::vector<Bytes> PhoneBookFields(PhoneBookLanguage Language)
{
    std::vector<Bytes> Defs;
    for (const PhoneField &Field : PhoneFields) {
        const char *pName = Language == PhoneBookEnglish ? Field.pEnglish : Field.pGerman;
        // Null skips the row, while the list field's empty German name still makes a definition.
        // Numbering by Defs.size() leaves no gap where a row was skipped.
        if (pName)
            Defs.push_back(MakeFieldDef(int16_t(Defs.size()), {Field.FieldType, Field.DataOffset,
                                                               Field.Flags, Field.Reserved, pName}));
    }
    return Defs;
}

Bytes PhoneBookRec(int16_t Nbr, const PhoneEntry &Entry, uint16_t NoteNbr)
{
    DataImage Data = NewData(PhoneFixedSize);
    // The order must follow the slots, since text i goes to slot 2 * i: Category is at index 6, so
    // it lands at 0x0C as PhoneFields says.
    const std::string *pTexts[] = {&Entry.Name,    &Entry.Business, &Entry.Home,
                                   &Entry.Alternate, &Entry.Fax,    &Entry.Title,
                                   &Entry.Category, &Entry.Company, &Entry.Address1,
                                   &Entry.Address2, &Entry.City,    &Entry.State,
                                   &Entry.Zip};
    for (size_t i = 0; i < sizeof pTexts / sizeof pTexts[0]; i++)
        PutText(&Data, 2 * i, *pTexts[i]);
    // 0xFFFF marks a card without a note, so NoteNbr is ignored then and the caller may pass
    // whatever number comes next.
    PutWord(&Data, 0x1A, Entry.Note.empty() ? 0xFFFF : NoteNbr);
    return MakeDataRec(Nbr, Data);
}

Bytes PhoneBookDb(PhoneBookLanguage Language, const std::vector<PhoneEntry> &Entries,
                  const std::string &Categories)
{
    std::vector<Bytes> Records = PhoneBookFields(Language);
    Records.push_back(MakeCategoryRec(Categories));
    // Counts notes, not entries: a card without a note uses up no number.
    uint16_t NoteNbr = 0;
    for (size_t i = 0; i < Entries.size(); i++) {
        if (!Entries[i].Note.empty())
            Records.push_back(MakeNoteRec(int16_t(NoteNbr), Entries[i].Note));
        Records.push_back(PhoneBookRec(int16_t(i), Entries[i], NoteNbr));
        // Raised only after the data record is built, because the note and the card that refers to
        // it must carry the same number.
        if (!Entries[i].Note.empty())
            NoteNbr++;
    }
    return BuildGdb(Records);
}

// Code page 850: 0x81 u umlaut, 0x84 a umlaut, 0xE1 sharp s.
std::vector<PhoneEntry> SamplePhoneEntries(PhoneBookLanguage Language)
{
    bool German = Language == PhoneBookGerman;
    // Some literals are split after a hex escape because the next letter is itself a hex digit:
    // unsplit, \x84 followed by f would be read as one longer escape.
    return {
        {"Smith, John", "555-1234", "555-9876", "0171 5551234", "555-1235", "Sales Manager",
         German ? "Gesch\x84" "ft;Privat" : "Business;Personal", "ACME, Inc.; Sales", "1 Main St",
         "Suite 5", "Z\x81rich", "ZH", "8001", "Call about the order\r\nBring the catalogue; \"soon\""},
        {"Anna M\x81ller", "", "", "+49 171 5551234", "", "", German ? "Privat" : "Personal", "", "",
         "", "", "", "", "Gr\x81\xE1" "e\r\n\r\nline three"},
        {},
        {"Madonna", "", "555-0000", "", "", "", "", "", "", "c/o Studio 9", "", "", "", ""},
        {"Jean-Luc Picard", "555\\9", "", "", "", "Captain\x07", "", "Starfleet", "Deck 1\r\nBridge",
         "", "", "", "", ""},
    };
}

Bytes SamplePhoneBook(PhoneBookLanguage Language)
{
    // The list repeats the first card's category text in the same language, so each name the cards
    // use is in the book's list.
    return PhoneBookDb(Language, SamplePhoneEntries(Language),
                       Language == PhoneBookGerman ? "Gesch\x84" "ft;Privat" : "Business;Personal");
}
