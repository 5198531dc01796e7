"""What a real spreadsheet writes imports back: LibreOffice Calc, headless.

  spreadsheet_check.py LXPORT MKTEXTDB EXAMPLES-DIR REALDATA-DIR

The --csv export of the sample, of a database of texts (umlauts, a phone
number with its +, a number with a leading zero) and of the files the
palmtop wrote is opened and saved again by LibreOffice on each route a
user takes: its default options, its UTF-8 options, a German locale (with
commas and with semicolons), Windows-1252 and UTF-16 with tabs.  Every
file it saves imports with --csv --replace, and the new database exports
the same CSV again, byte for byte, wherever LibreOffice kept the texts as
texts: a value that comes back other than it was exported must be the
text LibreOffice itself wrote there (such as 815 for 0815), which no
import can undo.

One soffice process a route converts every file, three routes side by
side, each with its own profile.  Exits 77, which ctest counts as skipped, when
soffice is not installed.
"""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile

LXPORT, MKTEXTDB, EXAMPLES_DIR, REALDATA_DIR = sys.argv[1:5]
# An emulator that runs the built programs, for a build for another machine.
WRAPPER = [os.environ["LXTEST_WRAPPER"]] if os.environ.get("LXTEST_WRAPPER") else []

REAL_FILES = ["TEST.GDB", "SMS.SDB", "RADIO.GDB", "LEER.NDB"]

# Records of the text database, as mktextdb takes them (code page 850):
# Name, Phone, Amount, Group and Remark.
# A record with no text stands between the others: a spreadsheet saves no
# empty last row.
TEXT_ROWS = [
    ["M\x81ller, J\x81rgen", "+49 89 1234", "0815", "Business", "Gr\x81\xe1e\r\nund mehr"],
    ["", "", "", "", ""],
    ["Smith", "+491727226399", "12.50", "Personal", "say \"hi\""],
]

CSV_FILTER = "Text - txt - csv (StarCalc)"
UTF8_IN = f"{CSV_FILTER}:44,34,76,1"


def save_options(separator, charset):
    """LibreOffice's CSV export options: every text quoted as needed."""
    return f"csv:{CSV_FILTER}:{separator},34,{charset},1,,0,false,true,false,false"


# name: (locale, import filter, export filter, encoding of what it writes,
# separator, lxport's options for the import)
ROUTES = {
    "defaults": (None, None, "csv", "utf-8", ",", []),
    "utf-8": (None, UTF8_IN, save_options(44, 76), "utf-8", ",", []),
    "german": ("de-DE", UTF8_IN, save_options(44, 76), "utf-8", ",", []),
    "german-semicolons": ("de-DE", UTF8_IN, save_options(59, 76), "utf-8", ";", []),
    "windows-1252": (None, UTF8_IN, save_options(44, 1), "cp1252", ",", ["--encoding=cp1252"]),
    "utf-16-tabs": (None, UTF8_IN, save_options(9, 65535), "utf-16", "\t", []),
}

LOCALE_XCU = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" \
xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse">\
<value>{}</value></prop></item>
</oor:items>
"""


def run(args, cwd, stdout=subprocess.PIPE):
    return subprocess.run(WRAPPER + args, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE)


def make_sources(work):
    """The databases to try, by a name for their CSV."""
    sources = {"sample": os.path.join(EXAMPLES_DIR, "sample.gdb")}
    rows = "".join("\x1f".join(r) + "\x1e" for r in TEXT_ROWS).encode("latin-1")
    with open(os.path.join(work, "rows"), "wb") as f:
        f.write(rows)
    text_db = os.path.join(work, "text.gdb")
    made = run([MKTEXTDB, text_db, os.path.join(work, "rows")], work)
    if made.returncode != 0:
        sys.exit("mktextdb failed: " + made.stderr.decode(errors="replace"))
    sources["text"] = text_db
    if os.path.isdir(REALDATA_DIR):
        for name in REAL_FILES:
            sources[name.replace(".", "_")] = os.path.join(REALDATA_DIR, name)
    else:
        print(f"no {REALDATA_DIR}: the palmtop's files are left out")
    return sources


def start_route(work, route, inputs):
    """Starts one soffice that saves every input on the route's way."""
    locale, infilter, outfilter = ROUTES[route][:3]
    profile = os.path.join(work, "profile-" + route)
    os.makedirs(os.path.join(profile, "user"))
    if locale:
        with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as f:
            f.write(LOCALE_XCU.format(locale))
    outdir = os.path.join(work, route)
    args = ["soffice", "-env:UserInstallation=file://" + profile, "--headless"]
    if infilter:
        args.append("--infilter=" + infilter)
    args += ["--convert-to", outfilter, "--outdir", outdir] + inputs
    return subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def read_rows(data, encoding, separator):
    text = data.decode(encoding)
    if text.startswith("\ufeff"):
        text = text[1:]
    return list(csv.reader(io.StringIO(text, newline=""), delimiter=separator))


def check_file(work, route, name, source, original):
    """Imports what LibreOffice saved; returns a list of faults."""
    encoding, separator, opts = ROUTES[route][3:]
    saved_path = os.path.join(work, route, name + ".csv")
    if not os.path.exists(saved_path):
        return [f"{route}/{name}: LibreOffice saved nothing"]
    new_db = os.path.join(work, route, name + ".gdb")
    imported = run([LXPORT, "--csv", "--replace"] + opts + [source, saved_path, new_db], work)
    if imported.returncode != 0 or imported.stderr:
        return [f"{route}/{name}: import failed: " + imported.stderr.decode(errors="replace")]
    again = run([LXPORT, "--csv", new_db], work)
    if again.returncode != 0:
        return [f"{route}/{name}: export of the new database failed"]
    with open(saved_path, "rb") as f:
        saved = read_rows(f.read(), encoding, separator)
    first = read_rows(original, "utf-8", ",")
    back = read_rows(again.stdout, "utf-8", ",")
    if len(back) != len(first) or len(saved) != len(first):
        return [f"{route}/{name}: {len(first)} rows exported, {len(saved)} saved, {len(back)} back"]
    faults, changed = [], 0
    for r, (want, got, lo) in enumerate(zip(first, back, saved)):
        lo = lo + [""] * (len(want) - len(lo))
        for c, (w, g) in enumerate(zip(want, got)):
            if g == w:
                continue
            if g == lo[c].replace("\r\n", "\n"):
                changed += 1
                continue
            faults.append(f"{route}/{name}: row {r + 1} column {c + 1}: exported {w!r}, "
                          f"LibreOffice wrote {lo[c]!r}, imported as {g!r}")
    if not faults and not changed and again.stdout != original:
        faults.append(f"{route}/{name}: the values came back, but not the same bytes")
    if changed:
        print(f"{route}/{name}: {changed} texts LibreOffice changed (numbers it guessed)")
    return faults


def main():
    if shutil.which("soffice") is None:
        print("soffice not found: LibreOffice Calc is not installed "
              "(.ci/install-tools office installs it)")
        return 77
    with tempfile.TemporaryDirectory() as work:
        sources = make_sources(work)
        originals, inputs = {}, []
        os.makedirs(os.path.join(work, "in"))
        for name, source in sources.items():
            exported = run([LXPORT, "--csv", source], work)
            if exported.returncode != 0:
                sys.exit(f"export of {source} failed: " + exported.stderr.decode(errors="replace"))
            originals[name] = exported.stdout
            path = os.path.join(work, "in", name + ".csv")
            with open(path, "wb") as f:
                f.write(exported.stdout)
            inputs.append(path)
        # Three at a time: the machine runs the rest of the suite beside it.
        routes = list(ROUTES)
        runs = {route: start_route(work, route, inputs) for route in routes[:3]}
        faults = []
        for k, route in enumerate(routes):
            proc = runs[route]
            if k + 3 < len(routes):
                runs[routes[k + 3]] = start_route(work, routes[k + 3], inputs)
            try:
                _, err = proc.communicate(timeout=240)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.communicate()
                faults.append(f"{route}: soffice did not finish")
                continue
            if proc.returncode != 0:
                faults.append(f"{route}: soffice failed: " + err.decode(errors="replace"))
                continue
            for name, source in sources.items():
                faults += check_file(work, route, name, source, originals[name])
        for fault in faults:
            print(fault)
        print(f"{len(ROUTES)} routes, {len(sources)} files: {len(faults)} faults")
        return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
