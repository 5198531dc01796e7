"""lxport's workbooks (--xlsx) read and written by real spreadsheet programs.

  xlsx_check.py LXPORT MKTEXTDB SOURCE-DIR REALDATA-DIR

openpyxl (Debian's python3-openpyxl) reads every cell of the workbook of
the sample, of a database with a field of every type, of one of texts
that a spreadsheet would take for numbers, dates or formulas, of an
appointment book and of every file the palmtop wrote, and finds each with the type
its field gives it and the value the --csv export writes; a workbook it
writes with typed cells imports to the expected records.  LibreOffice
Calc (soffice, headless) opens each of those workbooks and saves it
again, and the saved workbook imports with --replace into a database
whose --csv export is the same bytes as the first.  Each part skips,
saying why, where its program is not installed; the whole script exits
77 when neither is.
"""
import csv
import datetime
import io
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

LXPORT, MKTEXTDB, SOURCE_DIR, REALDATA_DIR = sys.argv[1:5]
# An emulator that runs the built programs, for a build for another machine.
WRAPPER = [os.environ["LXTEST_WRAPPER"]] if os.environ.get("LXTEST_WRAPPER") else []

try:
    import openpyxl
except ImportError:
    openpyxl = None
SOFFICE = shutil.which("soffice")

SAMPLE = os.path.join(SOURCE_DIR, "examples", "sample.gdb")
EVERY_TYPE = os.path.join(SOURCE_DIR, "fuzz", "seeds", "gdb", "everytype.gdb")
EVERY_KIND_BOOK = os.path.join(SOURCE_DIR, "fuzz", "seeds", "gdb", "everykind.adb")
REAL_DATABASES = ["TEST.GDB", "LEER.NDB", "RADIO.GDB", "SMS.SDB"]
# Texts of the database that mktextdb builds: Name, Phone, Amount, Group
# (a category field) and Remark; each stays a string cell.
TEXT_ROWS = [
    ["+491727226399", "0815", "=1+1", "Business", "_x0041_ stays as written"],
    ["  lead and trail  ", "tab\there", "1e5", "", "two\r\nlines"],
    ["M\u00fcller Stra\u00dfe \u00bd", "00049", "-0", "Personal;Travel", "4711.0"],
    ["TRUE", "12:30", "1995-03-15", "", "'quoted"],
]
REAL_BOOK = "APPT.ADB"

# The kind of cell each field type's values take.
KIND_OF_TYPE = {"bytebool": "bool", "wordbool": "bool", "time": "time", "date": "date",
                "radio": "number"}
# The number format of a column of each kind; the others' is General.
COLUMN_FORMATS = {"text": "@", "date": "yyyy-mm-dd", "time": "hh:mm"}
BOOK_KINDS = {"Start Date": "date", "End Date": "date", "Due Date": "date",
              "Completion Date": "date", "Start Time": "time", "End Time": "time",
              "Leadtime": "number", "Alarm": "bool", "Week View": "bool", "Month View": "bool",
              "Completed": "bool", "Carry Forward": "bool"}


def make_text_db(folder):
    """The database of TEXT_ROWS, written by mktextdb into folder."""
    rows = os.path.join(folder, "rows")
    with open(rows, "wb") as f:
        f.write(b"".join("\x1f".join(row).encode("cp850") + b"\x1e" for row in TEXT_ROWS))
    path = os.path.join(folder, "texts.gdb")
    subprocess.run([*WRAPPER, MKTEXTDB, path, rows], check=True)
    return path


TEXT_DIR = tempfile.mkdtemp(prefix="xlsx_check_texts.")


def databases():
    """The databases every check runs on: name and path."""
    found = [("sample.gdb", SAMPLE), ("everytype.gdb", EVERY_TYPE),
             ("texts.gdb", make_text_db(TEXT_DIR))]
    for name in REAL_DATABASES:
        path = os.path.join(REALDATA_DIR, name)
        if os.path.exists(path):
            found.append((name, path))
    return found


def books():
    found = [("everykind.adb", EVERY_KIND_BOOK)]
    path = os.path.join(REALDATA_DIR, REAL_BOOK)
    if os.path.exists(path):
        found.append((REAL_BOOK, path))
    return found


class Scratch:
    """A scratch folder where lxport runs on bare names."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="xlsx_check.")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def lxport(self, *args):
        r = subprocess.run([*WRAPPER, LXPORT, *args], cwd=self.dir, stdin=subprocess.DEVNULL,
                           capture_output=True)
        self.assertEqual((r.returncode, r.stderr), (0, b""), args)
        return r.stdout

    def export_xlsx(self, name, src):
        shutil.copy(src, self.path(name))
        data = self.lxport("--xlsx", name)
        out = self.path(os.path.splitext(name)[0] + ".xlsx")
        with open(out, "wb") as f:
            f.write(data)
        return out

    def csv_rows(self, name):
        return list(csv.reader(io.StringIO(self.lxport("--csv", name).decode(), newline="")))


def unescape(text):
    """A string cell's text as Excel and LibreOffice read it: openpyxl
    leaves the escapes _xHHHH_ (_x005F_ for an underscore) undecoded."""
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def column_kinds(structure):
    """The kind of each column, from lxport -s: its field's type."""
    kinds = {}
    for line in structure.decode("cp850").splitlines():
        m = re.match(r"^\s*(\d+) .{20} (\w+)", line)
        if m:
            kinds[int(m.group(1)) - 1] = KIND_OF_TYPE.get(m.group(2), "text")
    return [kinds[i] for i in range(len(kinds))]


@unittest.skipIf(openpyxl is None, "python3-openpyxl not installed")
class ReadByOpenpyxl(Scratch, unittest.TestCase):
    def check_cells(self, xlsx, rows, kinds, sheet):
        wb = openpyxl.load_workbook(xlsx)
        self.assertEqual(wb.sheetnames, [sheet])
        ws = wb.worksheets[0]
        self.assertEqual(ws.freeze_panes, "A2")
        self.assertEqual(ws.auto_filter.ref, "A1:%s%d" % (
            openpyxl.utils.get_column_letter(len(rows[0])), len(rows)))
        # Each column's format holds for its every cell, those of new rows
        # too, so that a typed value is read as the field's type.
        for c, kind in enumerate(kinds):
            letter = openpyxl.utils.get_column_letter(c + 1)
            with self.subTest(column=letter):
                self.assertEqual(ws.column_dimensions[letter].number_format,
                                 COLUMN_FORMATS.get(kind, "General"))
        got = list(ws.iter_rows())
        self.assertEqual(len(got), len(rows))
        self.assertEqual([c.value for c in got[0]], rows[0])
        self.assertTrue(all(c.font.b for c in got[0]))
        for r, (cells, values) in enumerate(zip(got[1:], rows[1:]), start=2):
            for cell, value, kind in zip(cells, values, kinds):
                with self.subTest(cell=cell.coordinate, value=value):
                    self.check_cell(cell, value, kind)

    def check_cell(self, cell, value, kind):
        if value == "":
            self.assertIsNone(cell.value)
        elif kind == "bool":
            self.assertIs(cell.value, value == "T")
        elif kind == "date":
            self.assertIsInstance(cell.value, datetime.datetime)
            self.assertEqual(cell.value.strftime("%Y-%m-%d"), value)
            self.assertEqual(cell.number_format, "yyyy-mm-dd")
        elif kind == "time":
            self.assertIsInstance(cell.value, datetime.time)
            self.assertEqual(cell.value.strftime("%H:%M"), value)
            self.assertEqual(cell.number_format, "hh:mm")
        elif kind == "number":
            self.assertEqual((type(cell.value), cell.value), (int, int(value)))
        else:
            self.assertEqual((cell.data_type, unescape(cell.value)), ("s", value))
            self.assertEqual(cell.number_format, "@")
            self.assertEqual(bool(cell.alignment.wrap_text), "\n" in value)

    def test_database_cells_have_their_fields_types(self):
        for name, src in databases():
            with self.subTest(database=name):
                xlsx = self.export_xlsx(name, src)
                self.check_cells(xlsx, self.csv_rows(name), column_kinds(self.lxport("-s", name)),
                                 os.path.splitext(name)[0])

    def test_book_cells_have_their_columns_types(self):
        for name, src in books():
            with self.subTest(book=name):
                xlsx = self.export_xlsx(name, src)
                rows = self.csv_rows(name)
                self.check_cells(xlsx, rows, [BOOK_KINDS.get(h, "text") for h in rows[0]],
                                 os.path.splitext(name)[0])

    def test_drop_down_lists_of_category_and_radio_columns(self):
        ws = openpyxl.load_workbook(self.export_xlsx("everytype.gdb", EVERY_TYPE)).worksheets[0]
        lists = {str(v.sqref): (v.type, v.formula1) for v in ws.data_validations.dataValidation}
        self.assertEqual(lists, {"G2:G1048576": ("list", '"Work,Home"'),
                                 "J2:J1048576": ("list", '"1,2,0"')})
        # A category text may name several categories, or a new one: only
        # a radio value outside its list is refused.  Absent, the
        # attribute is false (openpyxl reads it as true).
        with zipfile.ZipFile(self.path("everytype.xlsx")) as z:
            sheet = z.read("xl/worksheets/sheet1.xml").decode()
        refused = {re.search(r'sqref="([^"]*)"', attrs).group(1): 'showErrorMessage="1"' in attrs
                   for attrs in re.findall(r"<dataValidation ([^>]*)>", sheet)}
        self.assertEqual(refused, {"G2:G1048576": False, "J2:J1048576": True})

    def test_typed_cells_written_by_openpyxl_import(self):
        shutil.copy(SAMPLE, self.path("sample.gdb"))
        # The first day of each date system, and half a day into it.
        for epoch, first in ((openpyxl.utils.datetime.WINDOWS_EPOCH, "1900-01-01"),
                             (openpyxl.utils.datetime.MAC_EPOCH, "1904-01-01")):
            with self.subTest(epoch=first):
                wb = openpyxl.Workbook()
                wb.epoch = epoch
                ws = wb.active
                ws.append(["Name", "Member", "Paid", "Call at", "Since", "Size", "Category",
                           "Note", "", ""])
                ws.append([4711, True, 1, datetime.time(14, 0, 20), datetime.date(2001, 12, 24),
                           2, "Personal;Travel", "two\nlines"])
                ws.append(["", "", None, None, None, None, None, None, "", ""])
                ws.append(["0815", False, 0, 0.5,
                           datetime.datetime.fromisoformat(first + "T12:00"), 1, None, 3.25])
                ws.append(["=1+1", None, None, datetime.time(23, 59, 29),
                           datetime.date(2154, 12, 31), None, None, None, None])
                ws["A5"].data_type = "s"
                wb.save(self.path("typed.xlsx"))
                self.lxport("--xlsx", "--replace", "sample.gdb", "typed.xlsx", "new.gdb")
                self.assertEqual(self.lxport("--csv", "new.gdb").decode(), "".join([
                    '"Name","Member","Paid","Call at","Since","Size","Category","Note"\n',
                    '"4711","T","T","14:00","2001-12-24","2","Personal;Travel","two\nlines"\n',
                    '"0815","F","F","12:00","%s","1","","3.25"\n' % first,
                    '"=1+1","F","F","23:59","2154-12-31","0","",""\n']))

    def test_terminal_is_refused(self):
        shutil.copy(SAMPLE, self.path("sample.gdb"))
        leader, follower = pty.openpty()
        r = subprocess.run([*WRAPPER, LXPORT, "--xlsx", "sample.gdb"], cwd=self.dir,
                           stdout=follower, stderr=subprocess.PIPE)
        os.close(follower)
        os.close(leader)
        self.assertEqual((r.returncode, r.stderr),
                         (1, b"lxport: not writing a workbook to a terminal\n"))


@unittest.skipIf(SOFFICE is None, "LibreOffice (soffice) not installed")
class ResavedByLibreOffice(Scratch, unittest.TestCase):
    def test_resaved_workbook_imports_to_the_same_export(self):
        sources = databases()
        for name, src in sources:
            self.export_xlsx(name, src)
        os.mkdir(self.path("saved"))
        profile = "file://" + self.path("profile")
        subprocess.run([SOFFICE, "-env:UserInstallation=" + profile, "--headless",
                        "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir",
                        self.path("saved")]
                       + [os.path.splitext(name)[0] + ".xlsx" for name, _ in sources],
                       cwd=self.dir, check=True, capture_output=True, timeout=300)
        for name, _ in sources:
            with self.subTest(database=name):
                saved = os.path.join("saved", os.path.splitext(name)[0] + ".xlsx")
                self.lxport("--xlsx", "--replace", name, saved, "new.gdb")
                self.assertEqual(self.lxport("--csv", "new.gdb").decode(),
                                 self.lxport("--csv", name).decode())


if __name__ == "__main__":
    if openpyxl is None and SOFFICE is None:
        print("neither python3-openpyxl nor LibreOffice (soffice) installed")
        sys.exit(77)
    try:
        unittest.main(argv=sys.argv[:1], verbosity=2)
    finally:
        shutil.rmtree(TEXT_DIR)
