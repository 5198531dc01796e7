// End-to-end: contacts as vCards (--vcf), both ways.  The phone books
// of the English and the German application, built from the layout the
// notes on the Phone Book give, are written as vCards and read back;
// vCards as phones and address books write them are read in; damaged
// and hostile inputs end with a message, leave no file and take little
// memory.  The programs that read and write vCards themselves are run by
// vcf_clients.py.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "lxtest.h"
#include "phonebook.h"

namespace {

Bytes EnglishBook()
{
    return SamplePhoneBook(PhoneBookEnglish);
}

Bytes GermanBook()
{
    return SamplePhoneBook(PhoneBookGerman);
}

const std::string English30 =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//lxport//HP 100LX database//EN\r\n"
    "UID:hp100lx-PHONE.PDB-0\r\n"
    "FN:Smith\\, John\r\n"
    "N:Smith;John;;;\r\n"
    "ORG:ACME\\, Inc.\\; Sales\r\n"
    "TITLE:Sales Manager\r\n"
    "TEL;TYPE=WORK,FAX:555-1235\r\n"
    "TEL;TYPE=WORK,VOICE:555-1234\r\n"
    "TEL;TYPE=HOME,VOICE:555-9876\r\n"
    "TEL;TYPE=CELL:0171 5551234\r\n"
    "ADR;TYPE=WORK:;;1 Main St\\nSuite 5;Z\xC3\xBC" "rich;ZH;8001;\r\n"
    "CATEGORIES:Business,Personal\r\n"
    "NOTE:Call about the order\\nBring the catalogue\\; \"soon\"\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//lxport//HP 100LX database//EN\r\n"
    "UID:hp100lx-PHONE.PDB-1\r\n"
    "FN:Anna M\xC3\xBC" "ller\r\n"
    "N:M\xC3\xBC" "ller;Anna;;;\r\n"
    "TEL;TYPE=CELL:+49 171 5551234\r\n"
    "CATEGORIES:Personal\r\n"
    "NOTE:Gr\xC3\xBC" "\xC3\x9F" "e\\n\\nline three\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//lxport//HP 100LX database//EN\r\n"
    "UID:hp100lx-PHONE.PDB-2\r\n"
    "FN:(no name)\r\n"
    "N:;;;;\r\n"
    "X-HP100LX-FIELD;NAME=\"Name\":\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//lxport//HP 100LX database//EN\r\n"
    "UID:hp100lx-PHONE.PDB-3\r\n"
    "FN:Madonna\r\n"
    "N:;Madonna;;;\r\n"
    "TEL;TYPE=HOME,VOICE:555-0000\r\n"
    "ADR;TYPE=WORK:;;\\nc/o Studio 9;;;;\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//lxport//HP 100LX database//EN\r\n"
    "UID:hp100lx-PHONE.PDB-4\r\n"
    "FN:Jean-Luc Picard\r\n"
    "N:Picard;Jean-Luc;;;\r\n"
    "ORG:Starfleet\r\n"
    "TITLE:Captain\r\n"
    "TEL;TYPE=WORK,VOICE:555\\9\r\n"
    "ADR;TYPE=WORK:;;Deck 1\\nBridge;;;;\r\n"
    "X-HP100LX-FIELD;NAME=\"Business\":555\\\\9\r\n"
    "X-HP100LX-FIELD;NAME=\"Title\":Captain\\x07\r\n"
    "X-HP100LX-FIELD;NAME=\"Address1\":Deck 1\\nBridge\r\n"
    "X-HP100LX-FIELD;NAME=\"Address2\":\r\n"
    "END:VCARD\r\n";

const std::string German40 =
    "BEGIN:VCARD\r\n"
    "VERSION:4.0\r\n"
    "PRODID:-//lxport//HP 100LX database//EN\r\n"
    "UID;VALUE=text:hp100lx-TELEFON.PDB-0\r\n"
    "FN:Smith\\, John\r\n"
    "N:Smith;John;;;\r\n"
    "ORG:ACME\\, Inc.\\; Sales\r\n"
    "TITLE:Sales Manager\r\n"
    "TEL;TYPE=work,fax:555-1235\r\n"
    "TEL;TYPE=work,voice:555-1234\r\n"
    "TEL;TYPE=home,voice:555-9876\r\n"
    "TEL;TYPE=cell:0171 5551234\r\n"
    "ADR;TYPE=work:;;1 Main St\\nSuite 5;Z\xC3\xBC" "rich;ZH;8001;\r\n"
    "CATEGORIES:Gesch\xC3\xA4" "ft,Privat\r\n"
    "NOTE:Call about the order\\nBring the catalogue\\; \"soon\"\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:4.0\r\n"
    "PRODID:-//lxport//HP 100LX database//EN\r\n"
    "UID;VALUE=text:hp100lx-TELEFON.PDB-1\r\n"
    "FN:Anna M\xC3\xBC" "ller\r\n"
    "N:M\xC3\xBC" "ller;Anna;;;\r\n"
    "TEL;TYPE=cell:+49 171 5551234\r\n"
    "CATEGORIES:Privat\r\n"
    "NOTE:Gr\xC3\xBC" "\xC3\x9F" "e\\n\\nline three\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:4.0\r\n"
    "PRODID:-//lxport//HP 100LX database//EN\r\n"
    "UID;VALUE=text:hp100lx-TELEFON.PDB-2\r\n"
    "FN:(no name)\r\n"
    "N:;;;;\r\n"
    "X-HP100LX-FIELD;NAME=\"Name    \":\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:4.0\r\n"
    "PRODID:-//lxport//HP 100LX database//EN\r\n"
    "UID;VALUE=text:hp100lx-TELEFON.PDB-3\r\n"
    "FN:Madonna\r\n"
    "N:;Madonna;;;\r\n"
    "TEL;TYPE=home,voice:555-0000\r\n"
    "ADR;TYPE=work:;;\\nc/o Studio 9;;;;\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:4.0\r\n"
    "PRODID:-//lxport//HP 100LX database//EN\r\n"
    "UID;VALUE=text:hp100lx-TELEFON.PDB-4\r\n"
    "FN:Jean-Luc Picard\r\n"
    "N:Picard;Jean-Luc;;;\r\n"
    "ORG:Starfleet\r\n"
    "TITLE:Captain\r\n"
    "TEL;TYPE=work,voice:555\\9\r\n"
    "ADR;TYPE=work:;;Deck 1\\nBridge;;;;\r\n"
    "X-HP100LX-FIELD;NAME=\"B\xC3\xBC" "ro\":555\\\\9\r\n"
    "X-HP100LX-FIELD;NAME=\"Titel   \":Captain\\x07\r\n"
    "X-HP100LX-FIELD;NAME=\"Anschrift1\":Deck 1\\nBridge\r\n"
    "X-HP100LX-FIELD;NAME=\"Anschrift2\":\r\n"
    "END:VCARD\r\n";

struct ExportCase {
    const char *pName;
    Bytes (*pBook)();
    const char *pFile;
    std::vector<std::string> Args;
    const std::string *pWant;
};

void PrintTo(const ExportCase &c, std::ostream *os)
{
    *os << c.pName;
}

class VcfExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(VcfExport, WritesEveryRecordAsAContact)
{
    const ExportCase &c = GetParam();
    ScratchDir Dir;
    WriteFile(Dir / c.pFile, c.pBook());
    std::vector<std::string> Args = c.Args;
    Args.push_back(c.pFile);
    RunResult r = RunLxportProcess(Dir, Args);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, *c.pWant);
}

INSTANTIATE_TEST_SUITE_P(Books, VcfExport, ::testing::Values(
    ExportCase{"English30", EnglishBook, "PHONE.PDB", {"--vcf"}, &English30},
    ExportCase{"English30AsAsked", EnglishBook, "PHONE.PDB", {"--vcf", "-x", "--vcard-version=3.0"},
               &English30},
    ExportCase{"German40", GermanBook, "TELEFON.PDB", {"--vcard-version=4.0", "--vcf"}, &German40}),
    [](const ::testing::TestParamInfo<ExportCase> &i) { return std::string(i.param.pName); });

// A note of 300 two-byte letters and a long name: no line passes 75
// octets, none is cut inside a letter, each goes on with one blank, and
// joined again they are the lines as they were.
TEST(VcfExport, FoldsLongLinesAt75OctetsBetweenLetters)
{
    PhoneEntry Long;
    Long.Name = std::string(87, 'n');
    for (int i = 0; i < 300; i++)
        Long.Note += "\x81";
    ScratchDir Dir;
    WriteFile(Dir / "PHONE.PDB", PhoneBookDb(PhoneBookEnglish, {Long}, ""));
    RunResult r = RunLxportProcess(Dir, {"--vcf", "PHONE.PDB"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string Joined;
    for (size_t At = 0; At < r.Out.size();) {
        size_t End = r.Out.find("\r\n", At);
        ASSERT_NE(End, std::string::npos);
        std::string Line = r.Out.substr(At, End - At);
        EXPECT_LE(Line.size(), 75u) << Line;
        EXPECT_NE(static_cast<uint8_t>(Line[0]) & 0xC0, 0x80u) << "cut inside a letter";
        if (Line[0] == ' ')
            Joined += Line.substr(1);
        else
            Joined += (Joined.empty() ? "" : "\n") + Line;
        At = End + 2;
    }
    std::string Note = "NOTE:";
    for (int i = 0; i < 300; i++)
        Note += "\xC3\xBC";
    EXPECT_NE(Joined.find("\nFN:" + std::string(87, 'n') + "\n"), std::string::npos) << Joined;
    EXPECT_NE(Joined.find("\n" + Note + "\n"), std::string::npos) << Joined;
}

// The records of two files but the header and the lookup table: field
// definitions, category list, data records and notes, byte for byte.
void ExpectSameRecords(const Bytes &Want, const Bytes &Got)
{
    auto WantRecs = RecordsOf(Want), GotRecs = RecordsOf(Got);
    EXPECT_EQ(WantRecs.size(), GotRecs.size());
    for (const auto &Rec : WantRecs) {
        auto At = GotRecs.find(Rec.first);
        ASSERT_NE(At, GotRecs.end()) << "no record of type " << Rec.first.first << " number "
                                     << Rec.first.second;
        EXPECT_EQ(At->second, Rec.second) << "record of type " << Rec.first.first << " number "
                                          << Rec.first.second;
    }
}

struct BookCase {
    const char *pName;
    Bytes (*pBook)();
    const char *pFile;
    const char *pVersion;
};

void PrintTo(const BookCase &c, std::ostream *os)
{
    *os << c.pName;
}

class VcfRoundTrip : public ::testing::TestWithParam<BookCase> {};

// Export, import with --replace into a book of the same name, export
// again: the same vCards, and the records of the book byte for byte.
// Imported without --replace into the book itself, every vCard's UID
// names its record, which it replaces: a second import adds nothing.
TEST_P(VcfRoundTrip, GivesBackTheSameCardsAndRecords)
{
    const BookCase &c = GetParam();
    ScratchDir Dir;
    mkdir((Dir / "new").c_str(), 0755);
    mkdir((Dir / "again").c_str(), 0755);
    WriteFile(Dir / c.pFile, c.pBook());
    std::string Version = std::string("--vcard-version=") + c.pVersion;
    RunResult First = RunLxportProcess(Dir, {"--vcf", Version, c.pFile});
    ASSERT_EQ(First.Status, 0) << First.Err;
    WriteFile(Dir / "cards.vcf", First.Out);
    std::string New = std::string("new/") + c.pFile, Again = std::string("again/") + c.pFile;
    RunResult Import = RunLxportProcess(Dir, {"--vcf", "--replace", c.pFile, "cards.vcf", New});
    ASSERT_EQ(Import.Status, 0) << Import.Err;
    EXPECT_EQ(Import.Err, "");
    RunResult Second = RunLxportProcess(Dir, {"--vcf", Version, New});
    EXPECT_EQ(Second.Out, First.Out);
    ExpectSameRecords(c.pBook(), ReadBytes(Dir / New));
    RunResult Merge = RunLxportProcess(Dir, {"--vcf", c.pFile, "cards.vcf", Again});
    ASSERT_EQ(Merge.Status, 0) << Merge.Err;
    EXPECT_EQ(Merge.Err, "");
    ExpectSameRecords(c.pBook(), ReadBytes(Dir / Again));
}

INSTANTIATE_TEST_SUITE_P(Books, VcfRoundTrip, ::testing::Values(
    BookCase{"English30", EnglishBook, "PHONE.PDB", "3.0"},
    BookCase{"English40", EnglishBook, "PHONE.PDB", "4.0"},
    BookCase{"German30", GermanBook, "TELEFON.PDB", "3.0"},
    BookCase{"German40", GermanBook, "TELEFON.PDB", "4.0"}),
    [](const ::testing::TestParamInfo<BookCase> &i) { return std::string(i.param.pName); });

const std::string CsvHeading = "\"Name\",\"Business\",\"Home\",\"Alternate\",\"Fax\",\"Title\","
                               "\"Category\",\"Company\",\"Address1\",\"Address2\",\"City\",\"State\","
                               "\"Zip\",\"Note\"\n";

// A vCard whose UID names a record of the book takes that record's
// place and number, and the note only that record named goes with it;
// one of another file's UID, and one whose record an earlier vCard
// took, are added after the book's records.
TEST(VcfMerge, AVcardOfTheBooksUidTakesItsRecordsPlace)
{
    ScratchDir Dir;
    WriteFile(Dir / "PHONE.PDB", EnglishBook());
    WriteFile(Dir / "in.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:hp100lx-phone.pdb-1\r\n"
                              "FN:Anna Schmidt\r\nTEL;TYPE=CELL:+49 171 7654321\r\nEND:VCARD\r\n"
                              "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:hp100lx-OTHER.PDB-1\r\n"
                              "FN:Bob\r\nEND:VCARD\r\n"
                              "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:hp100lx-PHONE.PDB-1\r\n"
                              "FN:Anna Again\r\nEND:VCARD\r\n");
    RunResult r = RunLxportProcess(Dir, {"--vcf", "PHONE.PDB", "in.vcf", "NEW.PDB"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "lxport: in.vcf:12: warning: contact \"Anna Again\": its UID names record 1, "
                     "which the database lacks or an earlier contact replaced: added as a new "
                     "record\n");
    Bytes Old = EnglishBook(), New = ReadBytes(Dir / "NEW.PDB");
    auto OldRecs = RecordsOf(Old), NewRecs = RecordsOf(New);
    for (int n : {0, 2, 3, 4})
        EXPECT_EQ(NewRecs[std::make_pair(int(DataRec), n)], OldRecs[std::make_pair(int(DataRec), n)])
            << "data record " << n;
    auto Note = [](int n) { return std::make_pair(int(NoteRec), n); };
    EXPECT_EQ(NewRecs.count(Note(1)), 0u) << "the note of the replaced record is left";
    EXPECT_EQ(NewRecs[Note(0)], OldRecs[Note(0)]);
    RunResult Csv = RunLxportProcess(Dir, {"--csv", "NEW.PDB"});
    EXPECT_EQ(Csv.Out.substr(Csv.Out.find("\"Anna")),
              "\"Anna Schmidt\",\"\",\"\",\"+49 171 7654321\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
              "\"\"\n"
              "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n"
              "\"Madonna\",\"\",\"555-0000\",\"\",\"\",\"\",\"\",\"\",\"\",\"c/o Studio 9\",\"\",\"\","
              "\"\",\"\"\n"
              "\"Jean-Luc Picard\",\"555\\9\",\"\",\"\",\"\",\"Captain\x07\",\"\",\"Starfleet\","
              "\"Deck 1\nBridge\",\"\",\"\",\"\",\"\",\"\"\n"
              "\"Bob\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n"
              "\"Anna Again\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n");
}

struct CardsCase {
    const char *pName;
    std::string Cards;
    std::string Csv;        // the new book's records as --csv writes them, after the heading
    std::string Err;
};

void PrintTo(const CardsCase &c, std::ostream *os)
{
    *os << c.pName;
}

class VcfImport : public ::testing::TestWithParam<CardsCase> {};

TEST_P(VcfImport, TakesCardsAsAddressBooksWriteThem)
{
    const CardsCase &c = GetParam();
    ScratchDir Dir;
    WriteFile(Dir / "PHONE.PDB", EnglishBook());
    WriteFile(Dir / "in.vcf", c.Cards);
    RunResult r = RunLxportProcess(Dir, {"--vcf", "--replace", "PHONE.PDB", "in.vcf", "NEW.PDB"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "NEW.PDB"}).Out, CsvHeading + c.Csv);
}

// The lines of a vCard, each ended with CR LF.
std::string CardLines(const std::vector<std::string> &Lines)
{
    std::string Text;
    for (const std::string &Line : Lines)
        Text += Line + "\r\n";
    return Text;
}

INSTANTIATE_TEST_SUITE_P(Writers, VcfImport, ::testing::Values(
    // Android's export, vCard 2.1: every text of letters beyond ASCII in
    // quoted-printable, a soft line break, bare TYPE words, a photo in
    // base64 that ends with an empty line, a property of its own.
    CardsCase{"Android21", CardLines({
        "BEGIN:VCARD", "VERSION:2.1",
        "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=4D=C3=BC=6C=6C=65=72;=41=6E=6E=61;;;",
        "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=41=6E=6E=61=20=4D=C3=BC=6C=6C=65=72",
        "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Anni;1;;;;;;;;;;;;;",
        "TEL;CELL;PREF:+491715551234", "TEL;WORK:+49305551234", "TEL;HOME:030 5559876",
        "TEL;WORK;FAX:030 5551235", "EMAIL;HOME:anna@example.org",
        "ADR;WORK;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;=48=61=75=70=74=73=74=72=2E=20=31;"
        "=42=65=72=6C=69=6E;;10115;Deutschland",
        "ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=42=65=69=73=70=69=65=6C=20=47=6D=62=48",
        "TITLE:Leiterin",
        "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=45=72=73=74=65=20=5A=65=69=6C=65=0D=0A=5A=",
        "=77=65=69=74=65 Zeile=3B C:\\temp",
        "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEB",
        " AgGBgUGCQgKCgkICQkKDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwM", "",
        "END:VCARD"}),
        "\"Anna M\xC3\xBCller\",\"+49305551234\",\"030 5559876\",\"+491715551234\",\"030 5551235\","
        "\"Leiterin\",\"\",\"Beispiel GmbH\",\"Hauptstr. 1\",\"\",\"Berlin\",\"Deutschland\",\"10115\","
        "\"Erste Zeile\nZweite Zeile; C:\\temp\"\n",
        "lxport: in.vcf:1: warning: contact \"Anna M\xC3\xBCller\": left out: X-ANDROID-CUSTOM, EMAIL "
        "\"anna@example.org\", PHOTO\n"},
    // iOS's export, vCard 3.0: TYPE words in lower case, one by one,
    // grouped properties with Apple's labels, a second mobile number, an
    // organisation with a unit, a country.
    CardsCase{"Ios30", CardLines({
        "BEGIN:VCARD", "VERSION:3.0", "PRODID:-//Apple Inc.//iPhone OS 17.0//EN",
        "N:Picard;Jean-Luc;;;", "FN:Jean-Luc Picard", "ORG:Starfleet;Enterprise", "TITLE:Captain",
        "item1.EMAIL;type=INTERNET;type=pref:picard@example.org",
        "TEL;type=IPHONE;type=CELL;type=VOICE:+1 555 0101",
        "TEL;type=CELL;type=VOICE;type=pref:+1 555 0100", "TEL;type=WORK;type=VOICE:+1 555 0102",
        "TEL;type=HOME;type=FAX:+1 555 0103",
        "item2.ADR;type=WORK;type=pref:;;1 Starfleet Way;San Francisco;CA;94129;United States",
        "item2.X-ABADR:us", "NOTE:Tea\\, Earl Grey\\, hot\\n\"Make it so\"",
        "item3.URL;type=pref:http://example.org", "item3.X-ABLabel:_$!<HomePage>!$_",
        "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD", "CATEGORIES:Business,Friends",
        "END:VCARD"}),
        "\"Jean-Luc Picard\",\"+1 555 0102\",\"\",\"+1 555 0100\",\"+1 555 0103\",\"Captain\","
        "\"Business;Friends\",\"Starfleet, Enterprise\",\"1 Starfleet Way\",\"\",\"San Francisco\","
        "\"CA\",\"94129\",\"Tea, Earl Grey, hot\n\"\"Make it so\"\"\"\n",
        "lxport: in.vcf:1: warning: contact \"Jean-Luc Picard\": left out: TEL \"+1 555 0101\", the "
        "country of ADR \"United States\", EMAIL \"picard@example.org\", URL, PHOTO\n"},
    // Google Contacts' export, vCard 3.0: TYPE=, a TEL of no type, a home
    // address of two street lines and a country without a region.
    CardsCase{"Google30", CardLines({
        "BEGIN:VCARD", "VERSION:3.0", "FN:Li Wei", "N:Li;Wei;;;",
        "item1.EMAIL;TYPE=INTERNET:wei@example.com", "item1.X-ABLabel:",
        "TEL;TYPE=CELL:138 0013 8000", "TEL;TYPE=WORK:010 5550 1234", "TEL;TYPE=HOME:010 5550 9999",
        "TEL:555 777", "ADR;TYPE=HOME:;;Chaoyang Rd 1\\nBuilding 2;Beijing;;100020;China",
        "ORG:Example Co.", "TITLE:Engineer", "CATEGORIES:myContacts,Work", "NOTE:first\\nsecond",
        "END:VCARD"}),
        "\"Li Wei\",\"010 5550 1234\",\"010 5550 9999\",\"138 0013 8000\",\"\",\"Engineer\","
        "\"myContacts;Work\",\"Example Co.\",\"Chaoyang Rd 1\",\"Building 2\",\"Beijing\",\"China\","
        "\"100020\",\"first\nsecond\"\n",
        "lxport: in.vcf:1: warning: contact \"Li Wei\": left out: TEL \"555 777\", EMAIL "
        "\"wei@example.com\"\n"},
    // vCard 4.0 as RFC 6350 writes it: N without FN, TYPE lists between
    // quotes, PREF=1, tel: URIs, two addresses of which the work one
    // counts, an extended address after the street, folded lines, LF line
    // ends.
    CardsCase{"Rfc6350", "BEGIN:VCARD\nVERSION:4.0\nN:Doe;Jane;Q.;Dr.;PhD\n"
        "TEL;VALUE=uri;TYPE=cell:tel:+45-555-0101\n"
        "TEL;VALUE=uri;TYPE=\"voice,work\";PREF=1:tel:+45-555-0100\n"
        "TEL;VALUE=uri;TYPE=work:tel:+45-555-0102\n"
        "ADR;TYPE=home:;;Home St 2;Aarhus;;8000;Danmark\n"
        "ADR;TYPE=work:;Floor 3;Str\xC3\xB8get 1;K\xC3\xB8\n benhavn;;1100;Danmark\n"
        "KIND:individual\nEND:VCARD\n",
        "\"Doe PhD, Dr. Jane Q.\",\"+45-555-0100\",\"\",\"+45-555-0101\",\"\",\"\",\"\",\"\","
        "\"Str\xC3\xB8get 1\",\"Floor 3\",\"K\xC3\xB8" "benhavn\",\"Danmark\",\"1100\",\"\"\n",
        "lxport: in.vcf:1: warning: contact \"Doe PhD, Dr. Jane Q.\": left out: TEL "
        "\"tel:+45-555-0102\", ADR \";;Home St 2;Aarhus;;8000;Danmark\"\n"},
    // lxport's own copies of fields, which a program that sorts the
    // properties may put first, and their names in any case: each wins
    // over its field's standard property, and nothing is left out.
    CardsCase{"CopiesWinWhereverTheyStand", CardLines({
        "BEGIN:VCARD", "VERSION:3.0", "X-HP100LX-FIELD;NAME=\"company\":ACME\\x07",
        "X-HP100LX-FIELD;NAME=Zip:", "ADR;TYPE=WORK:;;;;;8001;", "FN:A", "ORG:ACME",
        "END:VCARD"}),
        "\"A\",\"\",\"\",\"\",\"\",\"\",\"\",\"ACME\x07\",\"\",\"\",\"\",\"\",\"\",\"\"\n", ""}),
    [](const ::testing::TestParamInfo<CardsCase> &i) { return std::string(i.param.pName); });

struct BadCase {
    const char *pName;
    std::vector<std::string> Opts;
    std::string Cards;
    std::string Err;
};

void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.pName;
}

class VcfBadInput : public ::testing::TestWithParam<BadCase> {};

// Each ends the import with its message, and no file is written.
TEST_P(VcfBadInput, IsRefusedAndNothingIsWritten)
{
    const BadCase &c = GetParam();
    ScratchDir Dir;
    WriteFile(Dir / "PHONE.PDB", EnglishBook());
    WriteFile(Dir / "in.vcf", c.Cards);
    std::vector<std::string> Args = {"--vcf"};
    Args.insert(Args.end(), c.Opts.begin(), c.Opts.end());
    Args.insert(Args.end(), {"PHONE.PDB", "in.vcf", "NEW.PDB"});
    RunResult r = RunLxportProcess(Dir, Args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"PHONE.PDB", "in.vcf"}));
}

const std::string Card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nEND:VCARD\r\n";

INSTANTIATE_TEST_SUITE_P(Inputs, VcfBadInput, ::testing::Values(
    BadCase{"Empty", {}, "\r\n\r\n", "lxport: in.vcf: no vCard: the input holds no BEGIN:VCARD\n"},
    BadCase{"NeverEnds", {}, Card + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:B\r\n",
            "lxport: in.vcf:5: the vCard that begins here has no END:VCARD: the input ends inside "
            "it\n"},
    BadCase{"Nested", {}, "BEGIN:VCARD\r\nFN:A\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n"
                          "END:VCARD\r\n",
            "lxport: in.vcf:4: BEGIN:VCARD inside the vCard that begins at line 1: a vCard within a "
            "vCard is not read\n"},
    BadCase{"OtherEnd", {}, "BEGIN:VCARD\r\nFN:A\r\nEND:VCALENDAR\r\n",
            "lxport: in.vcf:3: END:VCALENDAR inside the vCard that begins at line 1\n"},
    BadCase{"Calendar", {}, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n",
            "lxport: in.vcf:1: not a vCard file: BEGIN:VCALENDAR outside BEGIN:VCARD and END:VCARD\n"},
    BadCase{"TextOutside", {}, Card + "hello\r\n",
            "lxport: in.vcf:5: not a vCard file: \"hello\" outside BEGIN:VCARD and END:VCARD\n"},
    BadCase{"NoColon", {}, "BEGIN:VCARD\r\nFN:A\r\nsome text\r\nEND:VCARD\r\n",
            "lxport: in.vcf:3: \"some text\": a line without a colon, which is no property\n"},
    BadCase{"NulByte", {}, std::string("BEGIN:VCARD\r\nFN:A\0B\r\nEND:VCARD\r\n", 30),
            "lxport: in.vcf:2: a NUL byte: not a vCard file in UTF-8 (a file in UTF-16 must be saved "
            "as UTF-8)\n"},
    BadCase{"UnknownVersion", {}, "BEGIN:VCARD\r\nVERSION:5.0\r\nFN:A\r\nEND:VCARD\r\n",
            "lxport: in.vcf:2: VERSION 5.0 is not read: 2.1, 3.0 or 4.0\n"},
    BadCase{"UnknownCharset", {}, "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=SHIFT_JIS:A\r\nEND:VCARD\r\n",
            "lxport: in.vcf:3: FN: CHARSET=SHIFT_JIS is not read: UTF-8, ISO-8859-1 or "
            "Windows-1252\n"},
    // Every fault of the values is named, each contact by its name.
    BadCase{"NotUtf8AndNoCodePage850", {},
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\xFF\r\nEND:VCARD\r\n" + Card +
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:B\r\nNOTE:smile \xF0\x9F\x98\x80\r\nEND:VCARD\r\n",
            "lxport: in.vcf:3: contact \"A\\xff\": FN: bytes that are not UTF-8 (0xFF at byte 2 of "
            "the text)\n"
            "lxport: in.vcf:12: contact \"B\": NOTE: character U+1F600 (\"\xF0\x9F\x98\x80\") has no "
            "code in code page 850\n"},
    BadCase{"StrictRefusesWhatTheBookLacks", {"--strict"},
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nEMAIL:a@example.org\r\nTEL;TYPE=CELL:1\r\n"
            "TEL;TYPE=CELL:2\r\nEND:VCARD\r\n",
            "lxport: in.vcf:1: contact \"A\": the database cannot hold TEL \"2\", EMAIL "
            "\"a@example.org\" (--strict)\n"}),
    [](const ::testing::TestParamInfo<BadCase> &i) { return std::string(i.param.pName); });

// A text longer than the phone book's card holds is cut to it, named in
// a warning; --strict refuses it instead.
TEST(VcfImport, TooLongATextIsCutOrRefused)
{
    ScratchDir Dir;
    WriteFile(Dir / "PHONE.PDB", EnglishBook());
    WriteFile(Dir / "in.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + std::string(90, 'n')
                                  + "\r\nTEL;TYPE=WORK:" + std::string(31, '5') + "\r\nEND:VCARD\r\n");
    RunResult Strict = RunLxportProcess(Dir, {"--vcf", "--strict", "PHONE.PDB", "in.vcf", "NEW.PDB"});
    EXPECT_EQ(Strict.Status, 1);
    EXPECT_EQ(Strict.Err, "lxport: in.vcf:1: contact \"" + std::string(90, 'n') + "\": the database "
                          "cannot hold \"Name\" past its first 87 characters, \"Business\" past its "
                          "first 30 characters (--strict)\n");
    RunResult r = RunLxportProcess(Dir, {"--vcf", "--replace", "PHONE.PDB", "in.vcf", "NEW.PDB"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "lxport: in.vcf:1: warning: contact \"" + std::string(90, 'n') + "\": left "
                     "out: \"Name\" past its first 87 characters, \"Business\" past its first 30 "
                     "characters\n");
    EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "NEW.PDB"}).Out,
              CsvHeading + "\"" + std::string(87, 'n') + "\",\"" + std::string(30, '5')
                  + "\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n");
}

// Inputs far larger than any contact: each is read in the memory of one
// contact, under a limit of 64 MB of address space where a program can
// run under one (not in the sanitizer build, which still checks the
// outcome).
class VcfLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(Dir / "PHONE.PDB", EnglishBook());
    }

    RunResult RunLimited(const std::string &Cards)
    {
        WriteFile(Dir / "in.vcf", Cards);
        RunExtras Extras;
        std::string Why;
        if (CanLimitAddressSpace(&Why))
            Extras.AddressSpace = size_t(64) << 20;
        return RunProgram({LXPORT_BIN, "--vcf", "--replace", "PHONE.PDB", "in.vcf", "NEW.PDB"},
                          Dir.Path, "", Extras);
    }

    ScratchDir Dir;
};

const size_t HugeCnt = size_t(100) << 20;

TEST_F(VcfLimits, ALineOf100MegabytesIsRefused)
{
    RunResult r = RunLimited("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nNOTE:" + std::string(HugeCnt, 'x')
                             + "\r\nEND:VCARD\r\n");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: in.vcf:4: a value of more than 1048576 bytes: more than a record of "
                     "the database can hold\n");
    r = RunLimited("BEGIN:VCARD\r\n" + std::string(HugeCnt, 'x') + "\r\nEND:VCARD\r\n");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: in.vcf:2: no colon in the first 8192 bytes of a line: no property of "
                     "a vCard\n");
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"PHONE.PDB", "in.vcf"}));
}

// A photo of 100 MB is passed over as it is read, and named.
TEST_F(VcfLimits, APhotoOf100MegabytesIsPassedOver)
{
    std::string Photo = " " + std::string(74, 'A') + "\r\n";
    std::string Cards = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nPHOTO;ENCODING=b;TYPE=JPEG:\r\n";
    for (size_t Cnt = 0; Cnt < HugeCnt; Cnt += Photo.size())
        Cards += Photo;
    RunResult r = RunLimited(Cards + "END:VCARD\r\n");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "lxport: in.vcf:1: warning: contact \"A\": left out: PHOTO\n");
}

// 100 000 contacts: the first the new file's lookup table has no room
// for is named, and nothing is written.
TEST_F(VcfLimits, ContactsPastTheEntryLimitAreRefused)
{
    std::string Cards;
    for (int i = 0; i < 100000; i++)
        Cards += "BEGIN:VCARD\r\nFN:C" + std::to_string(i) + "\r\nEND:VCARD\r\n";
    RunResult r = RunLimited(Cards);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lxport: in.vcf:24520: contact \"C8173\": the new database has no room for more "
                     "records (8191 lookup entries at most)\n");
    EXPECT_EQ(ListDir(Dir.Path), (std::vector<std::string>{"PHONE.PDB", "in.vcf"}));
}

struct UsageCase {
    const char *pName;
    std::vector<std::string> Args;
    const char *pMsg;
};

void PrintTo(const UsageCase &c, std::ostream *os)
{
    *os << c.pName;
}

class VcfUsage : public ::testing::TestWithParam<UsageCase> {};

// What the command line may not ask of the vCard form: the message, the
// usage and status 2, before any file is opened.
TEST_P(VcfUsage, IsAUsageError)
{
    ScratchDir Dir;
    RunResult r = RunLxportProcess(Dir, GetParam().Args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, std::string("lxport: ") + GetParam().pMsg + "\n" + UnixUsageText);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, VcfUsage, ::testing::Values(
    UsageCase{"WithCsv", {"--vcf", "--csv", "db"},
              "--vcf and another form (--csv, --xlsx, --ods, --ics): choose one"},
    UsageCase{"WithIcs", {"--ics", "--vcf", "db"},
              "--vcf and another form (--csv, --xlsx, --ods, --ics): choose one"},
    UsageCase{"WithStructure", {"--vcf", "-s", "db"},
              "--vcf writes or reads the contacts alone: not with -s or -n"},
    UsageCase{"ExportAndImport", {"--vcf", "-x", "db", "in", "out"},
              "--vcf with three names imports: not with -x"},
    UsageCase{"Encoding", {"--vcf", "--encoding=utf-8", "db"},
              "--vcf writes and reads UTF-8: --encoding does not apply"},
    UsageCase{"VersionAlone", {"--vcard-version=4.0", "db"}, "--vcard-version is for --vcf"},
    UsageCase{"VersionOfAnImport", {"--vcf", "--vcard-version=4.0", "db", "in", "out"},
              "--vcard-version is for the export: an import reads vCards of every version"},
    UsageCase{"UnknownVersion", {"--vcf", "--vcard-version=2.1", "db"},
              "unknown vCard version (3.0 or 4.0): --vcard-version=2.1"},
    UsageCase{"StrictExport", {"--vcf", "--strict", "db"},
              "--strict is for an import: --vcf and three names"},
    UsageCase{"Timezone", {"--vcf", "--timezone=UTC", "db", "in", "out"},
              "--timezone is for a calendar's import: not with --vcf"},
    UsageCase{"Separator", {"--vcf", "--separator=;", "db"}, "--separator is for --csv"}),
    [](const ::testing::TestParamInfo<UsageCase> &i) { return std::string(i.param.pName); });

// Another database maps what its types and names tell (its phone field to
// TEL, its category and note), names the rest in a warning and carries
// them in X-HP100LX-FIELD, so that every value comes back.
TEST(VcfExport, AnyDatabaseMapsByTypeAndName)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", EveryTypeDb());
    RunResult r = RunLxportProcess(Dir, {"--vcf", "db.gdb"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "lxport: db.gdb: warning: fields that no standard property holds, written as "
                     "X-HP100LX-FIELD: \"Member\", \"Paid\", \"Count\", \"Price\", \"Call at\", "
                     "\"Since\", \"Size\", \"Lines\", \"Pick\", \"Choice\", \"Own\"\n");
    EXPECT_EQ(r.Out.substr(0, r.Out.find("END:VCARD")),
              "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//lxport//HP 100LX database//EN\r\n"
              "UID:hp100lx-db.gdb-0\r\nFN:Smith\\, John\r\nN:Smith;John;;;\r\n"
              "TEL;TYPE=VOICE:555-1234\r\nCATEGORIES:Work\r\nNOTE:first line\\nsecond line\r\n"
              "X-HP100LX-FIELD;NAME=\"Member\":T\r\nX-HP100LX-FIELD;NAME=\"Paid\":T\r\n"
              "X-HP100LX-FIELD;NAME=\"Count\":12\r\nX-HP100LX-FIELD;NAME=\"Price\":3.50\r\n"
              "X-HP100LX-FIELD;NAME=\"Call at\":12:30\r\n"
              "X-HP100LX-FIELD;NAME=\"Since\":1995-03-15\r\nX-HP100LX-FIELD;NAME=\"Size\":2\r\n"
              "X-HP100LX-FIELD;NAME=\"Lines\":two\\nlines\r\n"
              "X-HP100LX-FIELD;NAME=\"Choice\":blue\r\nX-HP100LX-FIELD;NAME=\"Own\":mine\r\n");
    WriteFile(Dir / "db.vcf", r.Out);
    RunResult Import = RunLxportProcess(Dir, {"--vcf", "--replace", "db.gdb", "db.vcf", "new.gdb"});
    EXPECT_EQ(Import.Status, 0) << Import.Err;
    EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "new.gdb"}).Out,
              RunLxportProcess(Dir, {"--csv", "db.gdb"}).Out);
}

// Two phone fields of no known kind: each TEL names its field, so that a
// number comes back into its own field though the one before is empty.
TEST(VcfExport, NumbersOfOneKindNameTheirFields)
{
    std::vector<Bytes> Records = {MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Who"}),
                                  MakeFieldDef(1, {FtPhone, 2, FlagRelative, 0, "Phone 1"}),
                                  MakeFieldDef(2, {FtPhone, 4, FlagRelative, 0, "Phone 2"})};
    DataImage Data = NewData(7);
    PutText(&Data, 0, "Ann");
    PutText(&Data, 2, "");
    PutText(&Data, 4, "555-2");
    Records.push_back(MakeDataRec(0, Data));
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", BuildGdb(Records));
    RunResult r = RunLxportProcess(Dir, {"--vcf", "db.gdb"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//lxport//HP 100LX database//EN\r\n"
                     "UID:hp100lx-db.gdb-0\r\nFN:Ann\r\nN:;Ann;;;\r\n"
                     "TEL;TYPE=VOICE;X-HP100LX-FIELD=\"Phone 2\":555-2\r\nEND:VCARD\r\n");
    WriteFile(Dir / "db.vcf", r.Out);
    ASSERT_EQ(RunLxportProcess(Dir, {"--vcf", "--replace", "db.gdb", "db.vcf", "new.gdb"}).Status, 0);
    EXPECT_EQ(RunLxportProcess(Dir, {"--csv", "new.gdb"}).Out,
              "\"Who\",\"Phone 1\",\"Phone 2\"\n\"Ann\",\"\",\"555-2\"\n");
}

TEST(VcfExport, AnAppointmentBookHoldsNoContacts)
{
    ScratchDir Dir;
    WriteFile(Dir / "db.gdb", EveryTypeDb(GdbOptions{true, -1, '2', 0x1234}));
    RunResult r = RunLxportProcess(Dir, {"--vcf", "db.gdb"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "lxport: db.gdb: an appointment book holds no contacts: --vcf writes phone "
                     "books and other databases\n");
}

} // namespace
