"""pandas reads and writes lxport's workbook and CSV the way the manual says.

  pandas_check.py LXPORT SOURCE-DIR REALDATA-DIR

For the sample, a database with a field of every type and every palmtop
file there is: read_excel(dtype=str) then to_excel of the --xlsx export,
and read_csv(dtype=str, keep_default_na=False) then to_csv of the --csv
export, import with --replace into a database whose --csv export is the
first one, byte for byte, with no message (pandas gives a date cell as
"YYYY-MM-DD 00:00:00", which the import takes as its date).  Exits 77,
saying why, without pandas (python3-pandas) or openpyxl.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import warnings

LXPORT, SOURCE_DIR, REALDATA_DIR = sys.argv[1:4]
WRAPPER = [os.environ["LXTEST_WRAPPER"]] if os.environ.get("LXTEST_WRAPPER") else []
try:
    import openpyxl  # noqa: F401  (pandas' workbook engine)
    import pandas
except ImportError:
    print("skipped: pandas (python3-pandas) or openpyxl (python3-openpyxl) not installed")
    sys.exit(77)

SOURCES = [os.path.join(SOURCE_DIR, "examples", "sample.gdb"),
           os.path.join(SOURCE_DIR, "fuzz", "seeds", "gdb", "everytype.gdb")]
SOURCES += [os.path.join(REALDATA_DIR, n) for n in ("TEST.GDB", "LEER.NDB", "RADIO.GDB", "SMS.SDB")
            if os.path.exists(os.path.join(REALDATA_DIR, n))]


class PandasRoundTrip(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pandas_check.")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def lxport(self, *args):
        r = subprocess.run([*WRAPPER, LXPORT, *args], cwd=self.dir, stdin=subprocess.DEVNULL,
                           capture_output=True)
        self.assertEqual((r.returncode, r.stderr.decode()), (0, ""), args)
        return r.stdout

    def test_texts_kept_come_back(self):
        warnings.simplefilter("ignore")
        for src in SOURCES:
            name = os.path.basename(src)
            shutil.copy(src, os.path.join(self.dir, name))
            before = self.lxport("--csv", name)
            with open(os.path.join(self.dir, "a.xlsx"), "wb") as f:
                f.write(self.lxport("--xlsx", name))
            with open(os.path.join(self.dir, "a.csv"), "wb") as f:
                f.write(before)
            os.chdir(self.dir)
            pandas.read_excel("a.xlsx", dtype=str).to_excel("b.xlsx", index=False)
            pandas.read_csv("a.csv", dtype=str, keep_default_na=False).to_csv("b.csv", index=False)
            for form, edited in (("--xlsx", "b.xlsx"), ("--csv", "b.csv")):
                with self.subTest(database=name, form=form):
                    self.lxport(form, "--replace", name, edited, "new.gdb")
                    self.assertEqual(self.lxport("--csv", "new.gdb").decode(), before.decode())
                    os.unlink("new.gdb")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
