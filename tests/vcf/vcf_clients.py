"""vCards between lxport and the programs that read and write them.

  vcf_clients.py LXPORT MKPDB

The sample phone books that mkpdb writes (the English and the German
application's) are exported with lxport --vcf as vCard 3.0 and 4.0 and
read by Python's vobject, by khard (its list, phone and address
commands over an address book folder of the exported cards) and by
abook (--convert --informat vcard): each name, number and address must
stand where the program keeps it.  Then vCards that khard, abook and
vobject write are imported into a phone book with lxport --vcf
--replace, and the book's records must hold each value in its field.
Each program that is not installed skips its tests, saying so
(.ci/install-tools vcard installs them); when none is, the script exits
77, counted as skipped.
"""
import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

try:
    import vobject
except ImportError:
    vobject = None
KHARD = shutil.which("khard")
ABOOK = shutil.which("abook")
if not (vobject or KHARD or ABOOK):
    print("skipped: neither python3-vobject nor khard nor abook is installed "
          "(.ci/install-tools vcard installs them)")
    sys.exit(77)

LXPORT, MKPDB = sys.argv[1:3]
WRAPPER = [os.environ["LXTEST_WRAPPER"]] if os.environ.get("LXTEST_WRAPPER") else []

# The sample's cards as an address book should show them: FN, N (family,
# given), the numbers by the TYPE each is written with, the address
# (street, locality, region, code), the categories of each book, the note.
CATEGORIES = {"english": [["Business", "Personal"], ["Personal"]],
              "german": [["Geschäft", "Privat"], ["Privat"]]}
CARDS = [
    {"fn": "Smith, John", "n": ("Smith", "John"), "org": "ACME, Inc.; Sales",
     "title": "Sales Manager",
     "tel": {"WORK,VOICE": "555-1234", "HOME,VOICE": "555-9876", "CELL": "0171 5551234",
             "WORK,FAX": "555-1235"},
     "adr": ("1 Main St\nSuite 5", "Zürich", "ZH", "8001"), "cat": 0,
     "note": "Call about the order\nBring the catalogue; \"soon\""},
    {"fn": "Anna Müller", "n": ("Müller", "Anna"), "tel": {"CELL": "+49 171 5551234"},
     "cat": 1, "note": "Grüße\n\nline three"},
    {"fn": "(no name)", "n": ("", "")},
    {"fn": "Madonna", "n": ("", "Madonna"), "tel": {"HOME,VOICE": "555-0000"},
     "adr": ("\nc/o Studio 9", "", "", "")},
    {"fn": "Jean-Luc Picard", "n": ("Picard", "Jean-Luc"), "org": "Starfleet",
     "title": "Captain", "tel": {"WORK,VOICE": "555\\9"}, "adr": ("Deck 1\nBridge", "", "", "")},
]


class Folder:
    """A scratch folder with the sample phone books, PHONE.PDB and TELEFON.PDB."""

    def __init__(self):
        self.path = tempfile.mkdtemp()
        self.books = {"english": "PHONE.PDB", "german": "TELEFON.PDB"}
        for language, name in self.books.items():
            subprocess.run(WRAPPER + [MKPDB, self.file(name), language], check=True)

    def file(self, name):
        return os.path.join(self.path, name)

    def lxport(self, *args):
        return subprocess.run(WRAPPER + [LXPORT] + list(args), cwd=self.path, capture_output=True)

    def export(self, language, version):
        run = self.lxport("--vcf", "--vcard-version=" + version, self.books[language])
        assert run.returncode == 0 and run.stderr == b"", run.stderr
        return run.stdout

    def import_cards(self, data):
        """Reads data into a copy of PHONE.PDB: its records as CSV rows, and the warnings."""
        with open(self.file("in.vcf"), "wb") as f:
            f.write(data)
        run = self.lxport("--vcf", "--replace", "PHONE.PDB", "in.vcf", "NEW.PDB")
        assert run.returncode == 0, run.stderr
        back = self.lxport("--csv", "NEW.PDB")
        assert back.returncode == 0, back.stderr
        rows = list(csv.DictReader(io.StringIO(back.stdout.decode())))
        return rows, run.stderr.decode().splitlines()

    def remove(self):
        shutil.rmtree(self.path)


def split_cards(data):
    """The vCards of an export, each whole."""
    return re.findall(rb"BEGIN:VCARD\r\n.*?END:VCARD\r\n", data, re.S)


def exports(folder):
    """Every export of the sample: (language, version, bytes)."""
    return [(language, version, folder.export(language, version))
            for language in ("english", "german") for version in ("3.0", "4.0")]


class ClientTest(unittest.TestCase):
    def setUp(self):
        self.folder = Folder()

    def tearDown(self):
        self.folder.remove()


@unittest.skipUnless(vobject, "python3-vobject is not installed")
class VobjectReads(ClientTest):
    def test_every_export(self):
        for language, version, data in exports(self.folder):
            with self.subTest(language=language, version=version):
                cards = list(vobject.readComponents(data.decode()))
                self.assertEqual(len(cards), len(CARDS))
                for card, want in zip(cards, CARDS):
                    self.assertEqual(card.fn.value, want["fn"])
                    self.assertEqual((card.n.value.family, card.n.value.given), want["n"])
                    tels = {",".join(t.params["TYPE"]).upper(): t.value
                            for t in card.contents.get("tel", [])}
                    self.assertEqual(tels, want.get("tel", {}))
                    if "adr" in want:
                        adr = card.adr.value
                        self.assertEqual((adr.street, adr.city, adr.region, adr.code), want["adr"])
                    else:
                        self.assertNotIn("adr", card.contents)
                    if "cat" in want:
                        self.assertEqual(card.categories.value, CATEGORIES[language][want["cat"]])
                    self.assertEqual(card.note.value if "note" in card.contents else None,
                                     want.get("note"))
                    self.assertEqual(card.org.value[0] if "org" in card.contents else None,
                                     want.get("org"))
                    self.assertEqual(card.title.value if "title" in card.contents else None,
                                     want.get("title"))


def khard(folder, config, *args):
    run = subprocess.run([KHARD, "-c", config] + list(args), cwd=folder, capture_output=True,
                         text=True)
    assert run.returncode == 0, run.stderr
    return run.stdout


def khard_config(folder):
    """A configuration of one address book, the folder book/ in folder."""
    os.makedirs(os.path.join(folder, "book"), exist_ok=True)
    config = os.path.join(folder, "khard.conf")
    with open(config, "w") as f:
        f.write("[addressbooks]\n[[palm]]\npath = %s\n[general]\neditor = true\n"
                "merge_editor = true\n[contact table]\ndisplay = formatted_name\n"
                % os.path.join(folder, "book"))
    return config


@unittest.skipUnless(KHARD, "khard is not installed")
class KhardReads(ClientTest):
    def test_every_export(self):
        for language, version, data in exports(self.folder):
            with self.subTest(language=language, version=version):
                shutil.rmtree(self.folder.file("book"), ignore_errors=True)
                config = khard_config(self.folder.path)
                for i, card in enumerate(split_cards(data)):
                    with open(self.folder.file("book/%d.vcf" % i), "wb") as f:
                        f.write(card)
                phones = sorted(khard(self.folder.path, config, "phone", "--parsable").splitlines())
                want = sorted("%s\t%s\t%s" % (number, card["fn"], ", ".join(kind.split(",")))
                              for card in CARDS for kind, number in card.get("tel", {}).items())
                self.assertEqual([p.upper() for p in phones], [w.upper() for w in want])
                listed = khard(self.folder.path, config, "list", "--parsable").splitlines()
                self.assertEqual(sorted(line.split("\t")[1] for line in listed),
                                 sorted(card["fn"] for card in CARDS))
                addresses = khard(self.folder.path, config, "postaddress", "--parsable")
                for card in CARDS:
                    if "adr" in card:
                        street, city, region, code = card["adr"]
                        self.assertIn("'street': %r" % street, addresses)
                        self.assertIn("'city': %r" % city, addresses)
                        self.assertIn("'region': %r" % region, addresses)
                        self.assertIn("'code': %r" % code, addresses)

    def test_cards_it_writes_come_in(self):
        template = ("Formatted name: Müller, Anna\nFirst name: Anna\nLast name: Müller\n"
                    "Organisation: Beispiel GmbH\nTitle: Leiterin\n"
                    "Phone:\n    cell: +49 171 5551234\n    home: 030 5559876\n"
                    "    work: 030 5551234\n    work, fax: 030 5551235\n"
                    "Email:\n    work: anna@example.org\n"
                    "Address:\n    work:\n        Street: Hauptstr. 1\n        Code: '10115'\n"
                    "        City: Berlin\n        Region: Berlin\n        Country: Deutschland\n"
                    "Categories:\n    - Business\n    - Friends\n"
                    "Note: \"line one\\nline two\"\n")
        for version in ("3.0", "4.0"):
            with self.subTest(version=version):
                shutil.rmtree(self.folder.file("book"), ignore_errors=True)
                config = khard_config(self.folder.path)
                run = subprocess.run([KHARD, "-c", config, "new", "-a", "palm",
                                      "--vcard-version", version], input=template, text=True,
                                     capture_output=True)
                self.assertEqual(run.returncode, 0, run.stderr)
                written = os.listdir(self.folder.file("book"))
                with open(self.folder.file("book/" + written[0]), "rb") as f:
                    rows, warnings = self.folder.import_cards(f.read())
                self.assertEqual(rows, [{
                    "Name": "Müller, Anna", "Business": "030 5551234", "Home": "030 5559876",
                    "Alternate": "+49 171 5551234", "Fax": "030 5551235", "Title": "Leiterin",
                    "Category": "Business;Friends", "Company": "Beispiel GmbH",
                    "Address1": "Hauptstr. 1", "Address2": "", "City": "Berlin",
                    "State": "Berlin", "Zip": "10115", "Note": "line one\nline two"}])
                self.assertEqual(warnings, [
                    'lxport: in.vcf:1: warning: contact "Müller, Anna": left out: the country '
                    'of ADR "Deutschland", EMAIL "anna@example.org"'])


def abook_convert(data, informat, outformat):
    # abook's --infile fails on some output formats; standard input does not.
    run = subprocess.run([ABOOK, "--convert", "--informat", informat, "--outformat", outformat],
                         input=data, capture_output=True)
    assert run.returncode == 0, run.stderr
    return run.stdout


def abook_entries(text):
    """The entries of abook's own format: one dict of its keys per [n] section."""
    entries = []
    for line in text.splitlines():
        if re.fullmatch(r"\[\d+\]", line):
            entries.append({})
        elif entries and "=" in line:
            key, value = line.split("=", 1)
            entries[-1][key] = value
    return entries


def abook_text(value):
    """A value as abook reads it, which keeps a vCard's escapes as they stand."""
    return re.sub(r"\\(.)", lambda m: "\n" if m.group(1) in "nN" else m.group(1), value)


@unittest.skipUnless(ABOOK, "abook is not installed")
class AbookReads(ClientTest):
    def test_every_export(self):
        for language, version, data in exports(self.folder):
            with self.subTest(language=language, version=version):
                rows = abook_entries(abook_convert(data, "vcard", "abook").decode())
                self.assertEqual(len(rows), len(CARDS))
                for row, want in zip(rows, CARDS):
                    tel = want.get("tel", {})
                    self.assertEqual(abook_text(row.get("name", "")), want["fn"])
                    self.assertEqual(row.get("phone", ""), tel.get("HOME,VOICE", ""))
                    # abook takes a TEL whose TYPE holds WORK as its work
                    # number, the last one it reads: lxport writes the fax
                    # first, so that the business number stays.
                    self.assertEqual(row.get("workphone", ""), tel.get("WORK,VOICE", ""))
                    self.assertEqual(row.get("mobile", ""), tel.get("CELL", ""))
                    street, city, region, code = want.get("adr", ("", "", "", ""))
                    self.assertEqual(abook_text(row.get("address", "")), street)
                    self.assertEqual((row.get("city", ""), row.get("state", ""), row.get("zip", "")),
                                     (city, region, code))
                    self.assertEqual(abook_text(row.get("notes", "")), want.get("note", ""))

    def test_cards_it_writes_come_in(self):
        book = ("[format]\nprogram=abook\nversion=0.6.1\n\n[0]\nname=Anna Müller\n"
                "email=anna@example.org\naddress=Hauptstr. 1\naddress2=Hinterhaus\ncity=Berlin\n"
                "state=BE\nzip=10115\nphone=030 5559876\nworkphone=030 5551234\n"
                "fax=030 5551235\nmobile=+49 171 5551234\nnotes=Call her\n")
        rows, warnings = self.folder.import_cards(abook_convert(book.encode(), "abook", "vcard"))
        self.assertEqual(rows, [{
            "Name": "Anna Müller", "Business": "030 5551234", "Home": "030 5559876",
            "Alternate": "+49 171 5551234", "Fax": "030 5551235", "Title": "", "Category": "",
            "Company": "", "Address1": "Hauptstr. 1", "Address2": "Hinterhaus", "City": "Berlin",
            "State": "BE", "Zip": "10115", "Note": "Call her"}])
        self.assertEqual(warnings, ['lxport: in.vcf:1: warning: contact "Anna Müller": left out: '
                                    'EMAIL "anna@example.org"'])


@unittest.skipUnless(vobject, "python3-vobject is not installed")
class VobjectWrites(ClientTest):
    def test_cards_it_writes_come_in(self):
        card = vobject.vCard()
        card.add("fn").value = "Ærø, Søren"
        card.add("n").value = vobject.vcard.Name(family="Ærø", given="Søren")
        for kind, number in (("WORK", "+45 555 0100"), ("CELL", "+45 555 0101"),
                             ("FAX", "+45 555 0102")):
            tel = card.add("tel")
            tel.value = number
            tel.type_param = kind
        card.add("adr").value = vobject.vcard.Address(street="Strøget 1, 2. sal",
                                                      city="København", code="1100")
        card.add("note").value = "Ring før kl. 9; tak\nGod dag"
        card.add("categories").value = ["Venner", "Arbejde"]
        rows, warnings = self.folder.import_cards(card.serialize().encode())
        self.assertEqual(rows, [{
            "Name": "Ærø, Søren", "Business": "+45 555 0100", "Home": "",
            "Alternate": "+45 555 0101", "Fax": "+45 555 0102", "Title": "",
            "Category": "Venner;Arbejde", "Company": "", "Address1": "Strøget 1, 2. sal",
            "Address2": "", "City": "København", "State": "", "Zip": "1100",
            "Note": "Ring før kl. 9; tak\nGod dag"}])
        self.assertEqual(warnings, [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
