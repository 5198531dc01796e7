"""lxport's OpenDocument spreadsheets (--ods) opened by LibreOffice and gnumeric.

  ods_check.py LXPORT SOURCE-DIR REALDATA-DIR

LibreOffice Calc (soffice, headless) opens the .ods of the sample, of a
database with a field of every type and of every database the palmtop
wrote, and saves it as xlsx and as its "Text CSV" with the defaults; each
imports back (--xlsx, --csv) into a database whose --csv export is the
same bytes as the first.  LibreOffice also saves lxport's workbook of
each as .ods, which --ods (and --xlsx) import back the same.  gnumeric's
ssconvert does the same conversions where it is installed.  Each part
skips, saying why, where its program is not installed; the whole script
exits 77 when neither is.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

LXPORT, SOURCE_DIR, REALDATA_DIR = sys.argv[1:4]
WRAPPER = [os.environ["LXTEST_WRAPPER"]] if os.environ.get("LXTEST_WRAPPER") else []
SOFFICE = shutil.which("soffice")
SSCONVERT = shutil.which("ssconvert")

DATABASES = [os.path.join(SOURCE_DIR, "examples", "sample.gdb"),
             os.path.join(SOURCE_DIR, "fuzz", "seeds", "gdb", "everytype.gdb")]
DATABASES += [os.path.join(REALDATA_DIR, name)
              for name in ["TEST.GDB", "LEER.NDB", "RADIO.GDB", "SMS.SDB"]
              if os.path.exists(os.path.join(REALDATA_DIR, name))]


def lxport(*args, stdout=subprocess.PIPE):
    return subprocess.run(WRAPPER + [LXPORT] + list(args), stdout=stdout,
                          stderr=subprocess.PIPE, check=False)


def csv_of(db):
    r = lxport("--csv", db)
    assert r.returncode == 0, r.stderr
    return r.stdout


def soffice_convert(folder, target, files):
    env = dict(os.environ, HOME=folder)
    subprocess.run([SOFFICE, "--headless", "--convert-to", target, "--outdir",
                    os.path.join(folder, target)] + files, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    return os.path.join(folder, target)


class Converted(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.ods = []
        self.xlsx = []
        for db in DATABASES:
            base = os.path.join(self.dir, os.path.splitext(os.path.basename(db))[0])
            for opt, ext, names in (("--ods", ".ods", self.ods), ("--xlsx", ".xlsx", self.xlsx)):
                with open(base + ext, "wb") as f:
                    self.assertEqual(lxport(opt, db, stdout=f).returncode, 0)
                names.append(base + ext)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def expect_imports(self, opt, folder, ext):
        for db in DATABASES:
            name = os.path.splitext(os.path.basename(db))[0] + ext
            out = os.path.join(self.dir, "out.gdb")
            r = lxport(opt, "--replace", db, os.path.join(folder, name), out)
            self.assertEqual(r.returncode, 0, (opt, name, r.stderr))
            self.assertEqual(csv_of(out), csv_of(db), (opt, name))
            os.remove(out)

    @unittest.skipUnless(SOFFICE, "LibreOffice (soffice) not installed")
    def test_libreoffice(self):
        self.expect_imports("--xlsx", soffice_convert(self.dir, "xlsx", self.ods), ".xlsx")
        self.expect_imports("--csv", soffice_convert(self.dir, "csv", self.ods), ".csv")
        saved = soffice_convert(self.dir, "ods", self.xlsx)
        self.expect_imports("--ods", saved, ".ods")
        self.expect_imports("--xlsx", saved, ".ods")

    @unittest.skipUnless(SSCONVERT, "gnumeric (ssconvert) not installed")
    def test_gnumeric(self):
        for target in ("xlsx", "ods"):
            folder = os.path.join(self.dir, "gnumeric-" + target)
            os.mkdir(folder)
            for name in self.ods if target == "xlsx" else self.xlsx:
                stem = os.path.splitext(os.path.basename(name))[0]
                subprocess.run([SSCONVERT, name, os.path.join(folder, stem + "." + target)],
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=300)
            self.expect_imports("--ods", folder, "." + target)


if __name__ == "__main__":
    if not SOFFICE and not SSCONVERT:
        print("neither LibreOffice (soffice) nor gnumeric (ssconvert) is installed")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)
