"""lxport's comma-delimited text with Python's csv module, both ways.

  csv_interplay.py LXPORT MKTEXTDB EXAMPLES-DIR REALDATA-DIR

Reading: csv.reader (encoding cp850) takes lxport's export of the sample,
of a database of texts and of the files the palmtop wrote with one row per
record and the values as stored.  Writing: files that csv.writer writes
with QUOTE_ALL and with QUOTE_MINIMAL import into the same database file,
byte for byte, as lxport's own export.  The doubled double quote that csv
writers give a text holding a double quote is refused wherever it stands.
lxport runs in a scratch folder with bare names, since it takes every
slash of an argument as an option letter.

Spreadsheet CSV (--csv), both ways: csv.reader (UTF-8) reads lxport's
export with a heading row and every value exactly, quotes, commas and line
breaks included; what csv.writer writes from those rows, with either
quoting, CR LF line ends, a byte-order mark or the columns in another
order, imports with --replace into a database whose export is the same
bytes again.
"""
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

LXPORT, MKTEXTDB, EXAMPLES_DIR, REALDATA_DIR = sys.argv[1:5]
# An emulator that runs the built programs, for a build for another machine.
WRAPPER = [os.environ["LXTEST_WRAPPER"]] if os.environ.get("LXTEST_WRAPPER") else []

# Texts of the database that mktextdb builds: Name, Phone, Amount, Group
# (a category field) and Remark.  None holds a double quote.
TEXT_ROWS = [
    ["Smith, John", "555-0101", "12.50", "Business", "call, then write"],
    ["M\u00fcller", "+49 89 1234", "-3", "Personal;Travel", "Gr\u00fc\u00dfe \u00e0 \u00c5se \u00bd"],
    ["", "", "", "", ""],
    ["  lead and trail  ", "tab\there", "1,000", "", "semi;colon"],
    ["O'Brien", "", "", "business", "last"],
]

SAMPLE_ROWS = [
    ["Smith, John", "T", "T", "09:30", "03/15/95", "2", "Business", ""],
    ["Jones", "T", "F", "", "", "1", "", ""],
]

# The files the palmtop wrote, and how many data records each holds.
REAL_FILES = {"TEST.GDB": 1, "LEER.NDB": 0, "RADIO.GDB": 26, "SMS.SDB": 4}

# One value as the export writes it: quoted, or one of the placeholders.
EXPORTED_VALUE = re.compile(rb'"([^"]*)"|(<CRLF>|<USER>|<UNKNOWN -?\d+>)')


def split_exported_line(line):
    """The values of one exported line, found by the export's own form."""
    values, at = [], 0
    while True:
        m = EXPORTED_VALUE.match(line, at)
        if not m:
            raise AssertionError("not an exported line: %r" % line)
        values.append(m.group(1) if m.group(1) is not None else m.group(2))
        at = m.end()
        if at == len(line):
            return [v.decode("cp850") for v in values]
        if line[at:at + 1] != b",":
            raise AssertionError("no comma after a value: %r" % line)
        at += 1


def read_csv(path):
    with open(path, newline="", encoding="cp850") as f:
        return list(csv.reader(f))


def write_csv(path, rows, quoting):
    with open(path, "w", newline="", encoding="cp850") as f:
        csv.writer(f, quoting=quoting).writerows(rows)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="lxcsv.")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def lxport(self, *args, status=0, err=b""):
        r = subprocess.run([*WRAPPER, LXPORT, *args], cwd=self.dir, stdin=subprocess.DEVNULL,
                           capture_output=True)
        self.assertEqual((r.returncode, r.stderr), (status, err), args)
        return r.stdout

    def export(self, db, name):
        with open(self.path(name), "wb") as f:
            f.write(self.lxport(db))
        return name

    def text_db(self, rows, name="texts.gdb"):
        data = b"".join(b"\x1f".join(t.encode("cp850") for t in row) + b"\x1e"
                        for row in rows)
        with open(self.path("rows"), "wb") as f:
            f.write(data)
        subprocess.run([*WRAPPER, MKTEXTDB, self.path(name), self.path("rows")], check=True)
        return name

    def copy_in(self, src, name=None):
        name = name or os.path.basename(src)
        shutil.copyfile(src, self.path(name))
        return name

    def read_bytes(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


class ReadByCsv(Scratch):
    def test_sample(self):
        db = self.copy_in(os.path.join(EXAMPLES_DIR, "sample.gdb"))
        self.assertEqual(read_csv(self.path(self.export(db, "sample.cdf"))), SAMPLE_ROWS)

    def test_texts_with_commas_blanks_and_code_page_850(self):
        db = self.text_db(TEXT_ROWS)
        self.assertEqual(read_csv(self.path(self.export(db, "texts.cdf"))), TEXT_ROWS)

    def test_real_files(self):
        if not os.path.isdir(REALDATA_DIR):
            self.skipTest("no " + REALDATA_DIR)
        for name, count in REAL_FILES.items():
            with self.subTest(name):
                db = self.copy_in(os.path.join(REALDATA_DIR, name))
                cdf = self.export(db, name + ".cdf")
                rows = read_csv(self.path(cdf))
                self.assertEqual(len(rows), count)
                lines = self.read_bytes(cdf).split(b"\n")
                self.assertEqual(lines.pop(), b"")
                self.assertEqual(rows, [split_exported_line(l) for l in lines])


class ImportFromCsv(Scratch):
    """What csv.writer writes imports into the same file as the export."""

    def check_same_import(self, db):
        own = self.export(db, "own.cdf")
        rows = read_csv(self.path(own))
        write_csv(self.path("all.cdf"), rows, csv.QUOTE_ALL)
        write_csv(self.path("minimal.cdf"), rows, csv.QUOTE_MINIMAL)
        self.lxport(db, own, "from-own.gdb")
        want = self.read_bytes("from-own.gdb")
        for cdf in ["all.cdf", "minimal.cdf"]:
            out = "from-" + cdf.replace(".cdf", ".gdb")
            self.lxport(db, cdf, out)
            self.assertEqual(self.read_bytes(out), want, cdf)
        # The new file holds the records twice: the source's, then the new.
        self.assertEqual(read_csv(self.path(self.export("from-own.gdb", "twice.cdf"))),
                         rows + rows)
        return rows

    def test_sample(self):
        self.check_same_import(self.copy_in(os.path.join(EXAMPLES_DIR, "sample.gdb")))

    def test_texts(self):
        rows = self.check_same_import(self.text_db(TEXT_ROWS))
        self.assertEqual(rows, TEXT_ROWS)

    def test_real_files(self):
        if not os.path.isdir(REALDATA_DIR):
            self.skipTest("no " + REALDATA_DIR)
        for name in REAL_FILES:
            with self.subTest(name):
                self.check_same_import(self.copy_in(os.path.join(REALDATA_DIR, name), "real.gdb"))

    def test_doubled_double_quote(self):
        """The form csv writers give a text that holds a double quote."""
        db = self.text_db([["x"]])
        for quoting in [csv.QUOTE_ALL, csv.QUOTE_MINIMAL]:
            with self.subTest(quoting=quoting):
                # It is refused, as the last value of its line...
                write_csv(self.path("last.cdf"), [["ok"], ["a", "", "", "", 'say "hi"']], quoting)
                self.lxport(db, "last.cdf", "out.gdb", status=255,
                            err=b"Fatal error: missing comma between fields in line 2\n")
                # ...and before a further value, rather than cut short.
                write_csv(self.path("inner.cdf"), [['say "hi"', "2"]], quoting)
                self.lxport(db, "inner.cdf", "out.gdb", status=255,
                            err=b"Fatal error: missing comma between fields in line 1\n")

    def test_unquoted_blanks_at_the_end_of_a_line_are_lost(self):
        db = self.text_db([["x"]])
        rows = [["a", "", "", "", "ends in blanks  "]]
        write_csv(self.path("minimal.cdf"), rows, csv.QUOTE_MINIMAL)
        write_csv(self.path("all.cdf"), rows, csv.QUOTE_ALL)
        self.lxport(db, "minimal.cdf", "minimal.gdb")
        self.lxport(db, "all.cdf", "all.gdb")
        self.assertEqual(read_csv(self.path(self.export("minimal.gdb", "m.cdf")))[1],
                         ["a", "", "", "", "ends in blanks"])
        self.assertEqual(read_csv(self.path(self.export("all.gdb", "a.cdf")))[1], rows[0])


# Texts for spreadsheet CSV: double quotes, commas and CR LF line breaks
# stored in the texts, as the palmtop stores them.
SHEET_ROWS = [
    ['12" LP, "used"', "555", "1", "Business", 'say "hi"'],
    ["two\r\nlines", "", "", "Personal", "a,b\r\n\r\nc"],
    ["M\u00fcller \u00bd", "", "", "", ""],
]
SHEET_HEADING = ["Name", "Phone", "Amount", "Group", "Remark"]


def read_sheet(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def write_sheet(path, rows, encoding="utf-8", **kw):
    with open(path, "w", newline="", encoding=encoding) as f:
        csv.writer(f, **kw).writerows(rows)


class SpreadsheetCsv(Scratch):
    def export_csv(self, db, name):
        with open(self.path(name), "wb") as f:
            f.write(self.lxport("--csv", db))
        return name

    def test_reader_reads_every_value_exactly(self):
        db = self.text_db(SHEET_ROWS)
        rows = read_sheet(self.path(self.export_csv(db, "texts.csv")))
        self.assertEqual(rows[0], SHEET_HEADING)
        self.assertEqual(rows[1:], [[t.replace("\r\n", "\n") for t in r] for r in SHEET_ROWS])

    def check_writer_imports_the_same(self, db):
        own = self.export_csv(db, "own.csv")
        want = self.read_bytes(own)
        rows = read_sheet(self.path(own))
        order = list(reversed(range(len(rows[0]))))
        forms = {
            "minimal.csv": (rows, {"quoting": csv.QUOTE_MINIMAL}),
            "all.csv": (rows, {"quoting": csv.QUOTE_ALL, "lineterminator": "\n"}),
            "bom.csv": (rows, {"encoding": "utf-8-sig"}),
            "reversed.csv": ([[r[i] if i < len(r) else "" for i in order] for r in rows], {}),
        }
        for name, (form_rows, kw) in forms.items():
            with self.subTest(name):
                write_sheet(self.path(name), form_rows, **kw)
                out = name.replace(".csv", ".gdb")
                self.lxport("--csv", "--replace", db, name, out)
                self.assertEqual(self.lxport("--csv", out), want)

    def test_writer_output_imports_the_same(self):
        self.check_writer_imports_the_same(self.text_db(SHEET_ROWS))
        self.check_writer_imports_the_same(
            self.copy_in(os.path.join(EXAMPLES_DIR, "sample.gdb")))

    def test_real_files(self):
        if not os.path.isdir(REALDATA_DIR):
            self.skipTest("no " + REALDATA_DIR)
        for name in REAL_FILES:
            with self.subTest(name):
                self.check_writer_imports_the_same(
                    self.copy_in(os.path.join(REALDATA_DIR, name), "real.gdb"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[5:])
