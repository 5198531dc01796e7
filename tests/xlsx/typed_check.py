"""Values a person types in LibreOffice Calc come back from lxport's workbook.

  typed_check.py LXPORT SOURCE-DIR

LibreOffice (soffice, headless, driven through Python UNO) opens the
--xlsx export of a database with a field of every type, in an en-US and
a de-DE profile, and takes texts typed into cells (.uno:EnterString, the
path a person's typing takes) in an existing row and in a new row: a
phone number with its +, a code with a leading 0, a date in the locale's
form, a yes/no word, a time.  The sheet is saved as xlsx and as "Text
CSV" with that filter's defaults; lxport imports each with --replace,
and every typed cell comes back as the value typed, with no warning.
Exits 77, saying why, where soffice or python3-uno is missing.
"""
import csv
import io
import os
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
PROFILE_XCU = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry"
 xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse">
<value>%s</value></prop></item>
</oor:items>
"""
# By locale: the cells typed (column letter of everytype.gdb's export,
# text typed) into row 2, which holds a record, and row 4, a new one;
# then the values the --csv export gives for those cells afterwards.
COLUMNS = ["Member", "Name", "Phone", "Count", "Call at", "Since"]
TYPED = {
    "en-US": ([("A", "TRUE"), ("C", "0815"), ("D", "+4930123456"), ("E", "007"),
               ("H", "9:30"), ("I", "12/24/2001")],
              ["T", "0815", "+4930123456", "007", "09:30", "2001-12-24"]),
    "de-DE": ([("A", "WAHR"), ("C", "0815"), ("D", "+4930123456"), ("E", "007"),
               ("H", "9:30"), ("I", "01.01.2000")],
              ["T", "0815", "+4930123456", "007", "09:30", "2000-01-01"]),
}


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

    def test_typed_values_come_back(self):
        shutil.copy(EVERY_TYPE, self.path("everytype.gdb"))
        with open(self.path("everytype.xlsx"), "wb") as f:
            f.write(self.lxport("--xlsx", "everytype.gdb"))
        before = list(csv.reader(io.StringIO(self.lxport("--csv", "everytype.gdb").decode(),
                                             newline="")))
        heading = before[0]
        for locale, (typed, want) in TYPED.items():
            with self.subTest(locale=locale):
                self.start_office(locale)
                doc = self.desktop.loadComponentFromURL(
                    uno.systemPathToFileUrl(self.path("everytype.xlsx")), "_blank", 0,
                    (prop("Hidden", True),))
                # Row 2 holds the first record; row 4 is new.
                self.type_cells(doc, [(col + row, text) for row in ("2", "4")
                                      for col, text in typed])
                saved = {"xlsx": ("Calc MS Excel 2007 XML", "--xlsx"),
                         "csv": ("Text - txt - csv (StarCalc)", "--csv")}
                for ext, (filt, _) in saved.items():
                    doc.storeToURL(uno.systemPathToFileUrl(self.path("typed-%s.%s" % (locale, ext))),
                                   (prop("FilterName", filt),))
                doc.close(True)
                self.stop_office(self.office)
                for ext, (_, form) in saved.items():
                    with self.subTest(saved=ext):
                        self.lxport(form, "--replace", "everytype.gdb", "typed-%s.%s" % (locale, ext),
                                    "new.gdb")
                        rows = list(csv.reader(io.StringIO(self.lxport("--csv", "new.gdb").decode(),
                                                           newline="")))
                        self.assertEqual(len(rows), 4)
                        for r in (1, 3):
                            got = [rows[r][heading.index(c)] for c in COLUMNS]
                            self.assertEqual(got, want, "row %d" % (r + 1))
                        # The cells not typed into stay as they were.
                        self.assertEqual(rows[2], before[2])
                        os.unlink(self.path("new.gdb"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
