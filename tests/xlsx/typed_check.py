"""Values a person types in LibreOffice Calc come back from lxport's workbook.

  typed_check.py LXPORT SOURCE-DIR REALDATA-DIR

LibreOffice (soffice, headless, driven through Python UNO) opens the
--xlsx export of a database with a field of every type and of every
palmtop file there is, in an en-US and a de-DE profile, and takes texts
typed into cells (.uno:EnterString, the path a person's typing takes) in
an existing row and in a new row: in the text columns a code with a
leading 0, a phone number with its +, a number with leading zeros; a
date in the locale's form, a yes/no word, a time.  The sheet is saved as xlsx and as "Text
CSV" with that filter's defaults; lxport imports each with --replace,
and every typed cell comes back as the value typed, with no warning.
Exits 77, saying why, where soffice or python3-uno is missing.
"""
import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

LXPORT, SOURCE_DIR = sys.argv[1:3]
WRAPPER = [os.environ["LXTEST_WRAPPER"]] if os.environ.get("LXTEST_WRAPPER") else []
SOFFICE = shutil.which("soffice")
try:
    import uno
    from com.sun.star.beans import PropertyValue
except ImportError:
    uno = None
if SOFFICE is None or uno is None:
    print("skipped: LibreOffice (soffice) or its Python bridge (python3-uno) not installed")
    sys.exit(77)

EVERY_TYPE = os.path.join(SOURCE_DIR, "fuzz", "seeds", "gdb", "everytype.gdb")
REALDATA_DIR = sys.argv[3] if len(sys.argv) > 3 else ""
REAL_DATABASES = ["TEST.GDB", "LEER.NDB", "RADIO.GDB", "SMS.SDB"]
PROFILE_XCU = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry"
 xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse">
<value>%s</value></prop></item>
</oor:items>
"""
# What is typed into a column of each kind, by locale, and what the --csv
# export then gives: the text columns take the three texts in turn.
TEXT_TYPES = ("string", "phone", "number", "currency", "combo", "user")
TEXTS = ["0815", "+4930123456", "007"]
TYPED = {
    "en-US": {"date": ("12/24/2001", "2001-12-24"), "time": ("9:30", "09:30"),
              "bool": ("TRUE", "T")},
    "de-DE": {"date": ("01.01.2000", "2000-01-01"), "time": ("9:30", "09:30"),
              "bool": ("WAHR", "T")},
}


def databases():
    found = [EVERY_TYPE]
    for name in REAL_DATABASES:
        path = os.path.join(REALDATA_DIR, name)
        if REALDATA_DIR and os.path.exists(path):
            found.append(path)
    return found


def column_types(structure):
    """The type of each column, from lxport -s."""
    types = {}
    for line in structure.decode("cp850").splitlines():
        m = re.match(r"^\s*(\d+) .{20} (\w+)", line)
        if m:
            types.setdefault(int(m.group(1)) - 1, m.group(2))
    return [types[i] for i in range(len(types))]


def typed_cells(types, locale):
    """(column, text typed, value exported) for each column typed into."""
    cells, texts = [], 0
    for c, t in enumerate(types):
        kind = {"date": "date", "time": "time", "bytebool": "bool", "wordbool": "bool"}.get(t)
        if kind:
            cells.append((c, *TYPED[locale][kind]))
        elif t in TEXT_TYPES:
            cells.append((c, TEXTS[texts % 3], TEXTS[texts % 3]))
            texts += 1
    return cells


def prop(name, value):
    return PropertyValue(Name=name, Value=value)


class TypedInLibreOffice(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="typed_check.")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def lxport(self, *args):
        r = subprocess.run([*WRAPPER, LXPORT, *args], cwd=self.dir, stdin=subprocess.DEVNULL,
                           capture_output=True)
        self.assertEqual((r.returncode, r.stderr.decode()), (0, ""), args)
        return r.stdout

    def start_office(self, locale):
        """soffice in a profile of its own for locale, and its desktop."""
        profile = self.path("profile-" + locale)
        os.makedirs(os.path.join(profile, "user"))
        with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as f:
            f.write(PROFILE_XCU % locale)
        pipe = "lxport_typed_%d_%s" % (os.getpid(), locale)
        office = subprocess.Popen(
            [SOFFICE, "-env:UserInstallation=file://" + profile, "--headless", "--invisible",
             "--norestore", "--nologo", "--accept=pipe,name=%s;urp;" % pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop_office, office)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        for _ in range(600):
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                time.sleep(0.1)
        else:
            self.fail("soffice did not answer on its pipe")
        self.ctx = ctx
        self.desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        self.office = office

    def stop_office(self, office):
        try:
            self.desktop.terminate()
        except Exception:
            pass
        try:
            office.wait(timeout=30)
        except subprocess.TimeoutExpired:
            office.kill()
            office.wait()

    def type_cells(self, doc, cells):
        """Types each text into its cell as a person would."""
        dispatcher = self.ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.DispatchHelper", self.ctx)
        controller = doc.getCurrentController()
        sheet = doc.Sheets.getByIndex(0)
        for ref, text in cells:
            controller.select(sheet.getCellRangeByName(ref))
            dispatcher.executeDispatch(controller.getFrame(), ".uno:EnterString", "", 0,
                                       (prop("StringName", text),))

    def csv_rows(self, name):
        return list(csv.reader(io.StringIO(self.lxport("--csv", name).decode(), newline="")))

    def test_typed_values_come_back(self):
        sources = []
        for src in databases():
            name = os.path.basename(src)
            shutil.copy(src, self.path(name))
            with open(self.path(name + ".xlsx"), "wb") as f:
                f.write(self.lxport("--xlsx", name))
            sources.append((name, self.csv_rows(name), column_types(self.lxport("-s", name))))
        saved = {"xlsx": ("Calc MS Excel 2007 XML", "--xlsx"),
                 "csv": ("Text - txt - csv (StarCalc)", "--csv")}
        for locale in TYPED:
            self.start_office(locale)
            for name, before, types in sources:
                doc = self.desktop.loadComponentFromURL(
                    uno.systemPathToFileUrl(self.path(name + ".xlsx")), "_blank", 0,
                    (prop("Hidden", True),))
                # Row 2 holds the first record, where there is one; the row
                # after the last is new.
                rows = ([2] if len(before) > 1 else []) + [len(before) + 1]
                cells = typed_cells(types, locale)
                self.type_cells(doc, [(get_column_letter(c) + str(r), text)
                                      for r in rows for c, text, _ in cells])
                for ext, (filt, _) in saved.items():
                    doc.storeToURL(uno.systemPathToFileUrl(self.path("%s-%s.%s" % (name, locale, ext))),
                                   (prop("FilterName", filt),))
                doc.close(True)
                for ext, (_, form) in saved.items():
                    with self.subTest(database=name, locale=locale, saved=ext):
                        self.lxport(form, "--replace", name, "%s-%s.%s" % (name, locale, ext),
                                    "new.gdb")
                        after = self.csv_rows("new.gdb")
                        os.unlink(self.path("new.gdb"))
                        self.assertEqual(len(after), len(before) + 1)
                        for r in rows:
                            self.assertEqual([after[r - 1][c] for c, _, _ in cells],
                                             [value for _, _, value in cells], "row %d" % r)
                        # The rows not typed into stay as they were.
                        self.assertEqual(after[2:len(before)], before[2:])
            self.stop_office(self.office)


def get_column_letter(c):
    letters = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        letters = chr(65 + r) + letters
    return letters


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
