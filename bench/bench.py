#!/usr/bin/env python3
"""Times lxport and memosplit as whole processes on generated databases.

    bench.py BUILD_DIR [RUNS]

Makes three sets of files with gdbgen in BUILD_DIR/bench (small, a tenth
of the largest, and the largest the format has room for), checks once
that every operation gives what the generator expects, then runs each
operation RUNS times (default 7).  Each run of an operation is followed
by its floor: one cat of its input files to /dev/null and one cat of the
files it wrote into a new file, each timed on its own.  memosplit writes
one file per record, so it gets a second floor too: the same cat of its
input plus cp -r of the folder it filled.

Every program runs under benchrun, which forks it, waits for it with
wait4 and reports its wall time, user and system time and peak resident
memory as the kernel counted them.  The table shows medians; a ratio is
the median of the ratios of each run to the floor measured right after
it.  Nothing here is a test: no figure makes the command fail.

Each set also has its files with a password (NAME-pw*.gdb): the report,
the exports and the import are timed on them too, and the table beside
it shows their wall time and peak memory against the same operation on
the file without one.

The export with notes (N) and the CSV export (csv-X) also run on the
same records with their notes stored elsewhere (gdbgen's -after, -first
and -apart files): N-after, N-first, N-apart and csv-X-after and so on.

The workbook form is timed on its own sets of the small and the largest
size (wb-small, wb-large), whose longest notes are cut to the 32 767
characters a workbook cell holds: the export (xlsx-X) and the import with
--replace (xlsx-import), each beside the CSV form's on the same files,
with the ratio of their times and their peak memory.
"""

import os
import shutil
import statistics
import subprocess
import sys

SIZES = [("small", 54), ("tenth", 544), ("largest", 5440)]
# The same records with their notes elsewhere: each just after its record,
# all before the data records, and far from them (after all of them, in
# reverse order).  gdbgen's own file holds each note just before its
# record.
LAYOUTS = ["after", "first", "apart"]
LAYOUT_TARGET = 1.35
# The sets the workbook form runs on, and the longest note they hold.
CELL_SIZES = [("wb-small", 54), ("wb-large", 5440)]
CELL_CHARS = 32767
RATIO_TARGET = 3.0
RSS_TARGET_KB = 1024


class Cost:
    """What one run cost, as benchrun reports it."""

    def __init__(self, Line):
        Fields = Line.split()
        self.Wall, self.User, self.Sys = (float(f) for f in Fields[:3])
        self.Peak, self.Status = int(Fields[3]), int(Fields[4])


class Op:
    """One operation: its program and arguments, run in Dir with standard
    output into Out.  Inputs, Out and the files that Written lists are
    what its floor reads and writes; Fresh, when set, is the folder that
    it fills, emptied before every run."""

    def __init__(self, Label, Argv, Dir, Out, Inputs, Check, Written=lambda: [], Fresh=None,
                 Env=None):
        self.Label = Label
        self.Env = Env           # settings of the environment it runs with
        self.Argv = Argv
        self.Dir = Dir
        self.Out = Out
        self.Inputs = Inputs
        self.Check = Check       # None when the result is right, else why not
        self.Written = Written
        self.Fresh = Fresh
        self.Runs = []           # a Cost per run
        self.Floors = []         # the cat floor's wall seconds per run
        self.Copies = []         # the cp floor's, for an operation with Fresh


def GetOutputs(o):
    return [o.Out] + o.Written()


class Bench:
    """The programs and the folder the runs take place in."""

    def __init__(self, Build):
        self.Lxport = os.path.join(Build, "lxport")
        self.Memosplit = os.path.join(Build, "memosplit")
        self.Gdbgen = os.path.join(Build, "obj", "bench", "gdbgen")
        self.Benchrun = os.path.join(Build, "obj", "bench", "benchrun")
        self.Cat = shutil.which("cat")
        self.Cp = shutil.which("cp")
        self.Dir = os.path.join(Build, "bench")


def RunTimed(b, Argv, Dir, OutPath, ErrPath=os.devnull, Env=None):
    """Runs Argv in Dir, standard output into OutPath, with the
    environment's settings and those of Env; returns its Cost."""
    Done = subprocess.run([b.Benchrun, Dir, OutPath, ErrPath] + Argv,
                          stdout=subprocess.PIPE, check=True, text=True,
                          env=dict(os.environ, **Env) if Env else None)
    return Cost(Done.stdout)


def RemoveFile(Path):
    if os.path.exists(Path):
        os.remove(Path)


def EmptyDir(Dir):
    shutil.rmtree(Dir, ignore_errors=True)
    os.makedirs(Dir)


def ReadAll(Path):
    with open(Path, "rb") as f:
        return f.read()


def CheckSame(OutPath, ExpectPath):
    if ReadAll(OutPath) != ReadAll(ExpectPath):
        return "differs from " + os.path.basename(ExpectPath)
    return None


def MakeOps(b, Name, Count):
    """The operations on one set of generated files."""

    def GetPath(Suffix):
        return os.path.join(b.Dir, Name + Suffix)

    def MakeLxOp(Label, Args, Inputs, Check, Written=lambda: []):
        return Op(Label, [b.Lxport] + Args, b.Dir, GetPath("." + Label + ".out"), Inputs, Check,
                  Written)

    # The new database holds the base's notes and the imported records:
    # exported again, it must give the comma-delimited file back.
    def CheckImport():
        Again = GetPath(".again.out")
        if RunTimed(b, [b.Lxport, Name + "-new.gdb/x"], b.Dir, Again).Status != 0:
            return "the new database does not open"
        return CheckSame(Again, GetPath(".cdf"))

    # memosplit writes its note files into a folder of their own.
    SplitDir = os.path.join(b.Dir, Name + "-split")

    def CheckSplit():
        Names = ReadAll(os.path.join(SplitDir, Name + ".mdf")).decode().split("\n")
        if Names != ["note%d.ntf" % (i + 1) for i in range(Count)] + [""]:
            return "the list file does not name %d note files" % Count
        if len(os.listdir(SplitDir)) != Count + 1:
            return "the folder does not hold %d note files" % Count
        return None

    def CheckExport(Label, Expect):
        return lambda: CheckSame(GetPath("." + Label + ".out"), GetPath(Expect))

    # The CSV import replaces the records of the file it was exported from:
    # exported again, the new database must give the CSV back.
    def CheckCsvImport():
        Again = GetPath(".csv-again.out")
        if RunTimed(b, [b.Lxport, "--csv", Name + "-csvnew.gdb"], b.Dir, Again).Status != 0:
            return "the new database does not open"
        return CheckSame(Again, GetPath(".csv"))

    # The exports that read the notes, on each other layout: what they
    # write is what they write from the generator's own file.
    def MakeLayoutOps(Layout):
        Db = Name + "-" + Layout + ".gdb"
        return [
            MakeLxOp("N-" + Layout, [Db + "/n"], [GetPath("-" + Layout + ".gdb")],
                     CheckExport("N-" + Layout, "-notes.cdf")),
            MakeLxOp("csv-X-" + Layout, ["--csv", Db], [GetPath("-" + Layout + ".gdb")],
                     CheckExport("csv-X-" + Layout, ".csv")),
        ]

    return [
        MakeLxOp("S", [Name + ".gdb/s"], [GetPath(".gdb")], lambda: None),
        MakeLxOp("S-scan", [Name + "-scan.gdb/s"], [GetPath("-scan.gdb")],
                 CheckExport("S-scan", ".S.out")),
        MakeLxOp("X", [Name + ".gdb/x"], [GetPath(".gdb")], CheckExport("X", ".cdf")),
        MakeLxOp("N", [Name + ".gdb/n"], [GetPath(".gdb")], CheckExport("N", "-notes.cdf")),
        MakeLxOp("import", [Name + "-base.gdb", Name + ".cdf", Name + "-new.gdb"],
                 [GetPath("-base.gdb"), GetPath(".cdf")], CheckImport,
                 lambda: [GetPath("-new.gdb")]),
        MakeLxOp("csv-X", ["--csv", Name + ".gdb"], [GetPath(".gdb")],
                 CheckExport("csv-X", ".csv")),
        MakeLxOp("csv-import", ["--csv", "--replace", Name + ".gdb", Name + ".csv",
                                Name + "-csvnew.gdb"],
                 [GetPath(".gdb"), GetPath(".csv")], CheckCsvImport,
                 lambda: [GetPath("-csvnew.gdb")]),
    ] + MakePasswordOps(b, Name, CheckExport, GetPath) + [
        Op("memosplit", [b.Memosplit, "../" + Name + "-notes.cdf", Name + ".mdf"], SplitDir,
           GetPath(".memosplit.out"), [GetPath("-notes.cdf")], CheckSplit,
           lambda: sorted(os.path.join(SplitDir, f) for f in os.listdir(SplitDir)), SplitDir),
    ] + [o for Layout in LAYOUTS for o in MakeLayoutOps(Layout)]


# The same operations on the files with a password, each beside the one
# without: they must give the same bytes.
PASSWORD_PAIRS = [("S", "pw-S"), ("S-scan", "pw-S-scan"), ("X", "pw-X"), ("N", "pw-N"),
                  ("import", "pw-import"), ("csv-X", "pw-csv-X")]


def MakePasswordOps(b, Name, CheckExport, GetPath):
    """The reports, exports and import of the -pw files, in the form of
    the command line their twins without a password run in: the old form
    with the word in LXPORT_PASSWORD, the Unix form with --password."""
    Env = {"LXPORT_PASSWORD": "bench"}
    Word = "--password=bench"

    def MakePwOp(Label, Args, Inputs, Check, Written=lambda: [], OpEnv=None):
        return Op(Label, [b.Lxport] + Args, b.Dir, GetPath("." + Label + ".out"), Inputs, Check,
                  Written, Env=OpEnv)

    def CheckImport():
        Again = GetPath(".pw-again.out")
        if RunTimed(b, [b.Lxport, Name + "-pwnew.gdb/x"], b.Dir, Again, Env=Env).Status != 0:
            return "the new database does not open"
        return CheckSame(Again, GetPath(".cdf"))

    return [
        MakePwOp("pw-S", [Name + "-pw.gdb/s"], [GetPath("-pw.gdb")],
                 CheckExport("pw-S", ".S.out"), OpEnv=Env),
        MakePwOp("pw-S-scan", [Name + "-pw-scan.gdb/s"], [GetPath("-pw-scan.gdb")],
                 CheckExport("pw-S-scan", ".S.out"), OpEnv=Env),
        MakePwOp("pw-X", [Name + "-pw.gdb/x"], [GetPath("-pw.gdb")],
                 CheckExport("pw-X", ".cdf"), OpEnv=Env),
        MakePwOp("pw-N", [Name + "-pw.gdb/n"], [GetPath("-pw.gdb")],
                 CheckExport("pw-N", "-notes.cdf"), OpEnv=Env),
        MakePwOp("pw-import", [Name + "-pw-base.gdb", Name + ".cdf", Name + "-pwnew.gdb"],
                 [GetPath("-pw-base.gdb"), GetPath(".cdf")], CheckImport,
                 lambda: [GetPath("-pwnew.gdb")], OpEnv=Env),
        MakePwOp("pw-csv-X", [Word, "--csv", Name + "-pw.gdb"], [GetPath("-pw.gdb")],
                 CheckExport("pw-csv-X", ".csv")),
    ]


def ShowPassword(Table):
    """Each operation on the largest file with a password beside the same
    without one."""
    Large = SIZES[-1][0]
    Ops = {o.Label: o for Size, o in Table if Size == Large}
    print("\nWith a password, on %s, beside the same file without one:" % Large)
    for Plain, Pw in PASSWORD_PAIRS:
        p, q = Ops.get(Plain), Ops.get(Pw)
        if not (p and q):
            continue
        Wall = statistics.median(r.Wall for r in q.Runs) / statistics.median(r.Wall for r in p.Runs)
        Peak = (statistics.median(r.Peak for r in q.Runs)
                - statistics.median(r.Peak for r in p.Runs))
        print("  %-10s %5.2fx the wall time of %-7s peak memory %+5d KB" % (Pw, Wall, Plain, Peak))


def MakeSheetOps(b, Name):
    """The CSV and workbook exports and imports on one set of files."""

    def GetPath(Suffix):
        return os.path.join(b.Dir, Name + Suffix)

    def CheckExport(Label, Expect):
        return lambda: CheckSame(GetPath("." + Label + ".out"), GetPath(Expect))

    # Each import replaces the records of the file it was exported from:
    # exported again as CSV, the new database must give the CSV back.
    def CheckImport(New):
        def Check():
            Again = GetPath(".again.out")
            if RunTimed(b, [b.Lxport, "--csv", Name + New], b.Dir, Again).Status != 0:
                return "the new database does not open"
            return CheckSame(Again, GetPath(".csv"))
        return Check

    def MakeLxOp(Label, Args, Inputs, Check, Written=lambda: []):
        return Op(Label, [b.Lxport] + Args, b.Dir, GetPath("." + Label + ".out"), Inputs, Check,
                  Written)

    # The workbook export is checked by what its import gives back.
    return [
        MakeLxOp("csv-X", ["--csv", Name + ".gdb"], [GetPath(".gdb")],
                 CheckExport("csv-X", ".csv")),
        MakeLxOp("xlsx-X", ["--xlsx", Name + ".gdb"], [GetPath(".gdb")], lambda: None),
        MakeLxOp("csv-import", ["--csv", "--replace", Name + ".gdb", Name + ".csv",
                                Name + "-csvnew.gdb"],
                 [GetPath(".gdb"), GetPath(".csv")], CheckImport("-csvnew.gdb"),
                 lambda: [GetPath("-csvnew.gdb")]),
        MakeLxOp("xlsx-import", ["--xlsx", "--replace", Name + ".gdb", Name + ".xlsx",
                                 Name + "-xlsxnew.gdb"],
                 [GetPath(".gdb"), GetPath(".xlsx")], CheckImport("-xlsxnew.gdb"),
                 lambda: [GetPath("-xlsxnew.gdb")]),
    ]


def RunOp(b, o):
    """One run of the operation; the files it writes do not exist before."""
    RemoveFile(o.Out)
    if o.Fresh:
        EmptyDir(o.Fresh)
    for f in o.Written():
        RemoveFile(f)
    o.Runs.append(RunTimed(b, o.Argv, o.Dir, o.Out, o.Out + ".err", o.Env))
    return o.Runs[-1]


def RunFloors(b, o):
    """cat of the inputs to /dev/null, then cat of the outputs into a new
    file; for an operation that fills a folder, also cp -r of it."""
    Copy = o.Out + ".floor"
    RemoveFile(Copy)
    In = RunTimed(b, [b.Cat] + o.Inputs, o.Dir, os.devnull).Wall
    o.Floors.append(In + RunTimed(b, [b.Cat] + GetOutputs(o), o.Dir, Copy).Wall)
    RemoveFile(Copy)
    if o.Fresh:
        shutil.rmtree(Copy, ignore_errors=True)
        o.Copies.append(In + RunTimed(b, [b.Cp, "-r", o.Fresh, Copy], b.Dir, os.devnull).Wall)
        shutil.rmtree(Copy, ignore_errors=True)


def ShowSize(Bytes):
    if Bytes >= 1 << 20:
        return "%.1f MB" % (Bytes / (1 << 20))
    return "%.0f KB" % (Bytes / 1024)


def GetRatio(o, Floors):
    return statistics.median(r.Wall / f for r, f in zip(o.Runs, Floors))


def ShowTable(Table):
    print("%-8s %-12s %8s %8s %8s %8s %8s %8s %9s %6s" % (
        "size", "operation", "input", "output", "wall ms", "user ms", "sys ms", "peak KB",
        "floor ms", "ratio"))
    for Size, o in Table:
        InBytes = sum(os.path.getsize(f) for f in o.Inputs)
        OutBytes = sum(os.path.getsize(f) for f in GetOutputs(o))
        print("%-8s %-12s %8s %8s %8.1f %8.1f %8.1f %8d %9.1f %6.2f" % (
            Size, o.Label, ShowSize(InBytes), ShowSize(OutBytes),
            statistics.median(r.Wall for r in o.Runs) * 1000,
            statistics.median(r.User for r in o.Runs) * 1000,
            statistics.median(r.Sys for r in o.Runs) * 1000,
            statistics.median(r.Peak for r in o.Runs),
            statistics.median(o.Floors) * 1000, GetRatio(o, o.Floors)))
    for Size, o in Table:
        if o.Copies:
            print("%-8s %-12s floor with cp -r of its %d files: %.1f ms, ratio %.2f" % (
                Size, o.Label, len(GetOutputs(o)) - 1, statistics.median(o.Copies) * 1000,
                GetRatio(o, o.Copies)))


def ShowTargets(Table):
    Largest = {o.Label: o for Size, o in Table if Size == SIZES[-1][0]}
    Smallest = {o.Label: o for Size, o in Table if Size == SIZES[0][0]}
    print("\nOn the largest file: within %.0fx of the floor, and peak memory within "
          "%d KB of the small file's:" % (RATIO_TARGET, RSS_TARGET_KB))
    for Label, o in Largest.items():
        if Label not in Smallest:
            continue
        Ratio = GetRatio(o, o.Floors)
        Growth = (statistics.median(r.Peak for r in o.Runs)
                  - statistics.median(r.Peak for r in Smallest[Label].Runs))
        print("  %-12s ratio %5.2f %-4s  memory %+6d KB %s" % (
            Label, Ratio, "ok" if Ratio <= RATIO_TARGET else "OVER", Growth,
            "ok" if Growth <= RSS_TARGET_KB else "OVER"))


def ShowLayouts(Table):
    """The export with notes on each layout of the largest file."""
    Largest = {o.Label: o for Size, o in Table if Size == SIZES[-1][0]}
    print("\nThe export with notes on the largest file, its notes before, after, first "
          "and apart: within %.2fx of the floor:" % LAYOUT_TARGET)
    for Label in ["N"] + ["N-" + Layout for Layout in LAYOUTS]:
        o = Largest.get(Label)
        if o:
            Ratio = GetRatio(o, o.Floors)
            print("  %-12s ratio %5.2f %s" % (Label, Ratio,
                                            "ok" if Ratio <= LAYOUT_TARGET else "OVER"))


def ShowWorkbook(Table):
    """The workbook form beside the CSV form on the largest set."""
    Ops = {(Size, o.Label): o for Size, o in Table}

    def Wall(o):
        return statistics.median(r.Wall for r in o.Runs)

    def Peak(o):
        return statistics.median(r.Peak for r in o.Runs)

    Large, Small = CELL_SIZES[-1][0], CELL_SIZES[0][0]
    print("\nThe workbook form on %s, beside the CSV form on the same files:" % Large)
    for Xlsx, Csv in (("xlsx-X", "csv-X"), ("xlsx-import", "csv-import")):
        o, c, s = Ops.get((Large, Xlsx)), Ops.get((Large, Csv)), Ops.get((Small, Xlsx))
        if not (o and c and s):
            continue
        print("  %-11s %7.1f ms, %5.1fx the CSV form's %.1f ms; peak %d KB, %+d KB over %s's"
              % (Xlsx, Wall(o) * 1000, Wall(o) / Wall(c), Wall(c) * 1000, Peak(o),
                 Peak(o) - Peak(s), Small))


def MakeFiles(b, Size, GenArgs, Forms):
    """One set of files: gdbgen's, then the database's export in each of
    Forms, which the imports read."""
    if RunTimed(b, [b.Gdbgen] + GenArgs, b.Dir, os.path.join(b.Dir, Size + ".gen")).Status:
        sys.exit("gdbgen failed for " + Size)
    for Form in Forms:
        if RunTimed(b, [b.Lxport, "--" + Form, Size + ".gdb"], b.Dir,
                    os.path.join(b.Dir, Size + "." + Form)).Status:
            sys.exit("the %s export failed for %s" % (Form, Size))


def AddOps(b, Size, Ops, Table):
    """Runs each operation once and adds those that give the right result."""
    for o in Ops:
        Status = RunOp(b, o).Status
        Problem = "exit status %d" % Status if Status != 0 else o.Check()
        if Problem:
            print("%s %s left out: %s" % (Size, o.Label, Problem))
            continue
        o.Runs.clear()
        Table.append((Size, o))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: bench.py BUILD_DIR [RUNS]")
    b = Bench(os.path.abspath(sys.argv[1]))
    RunCnt = int(sys.argv[2]) if len(sys.argv) == 3 else 7
    EmptyDir(b.Dir)

    Table = []
    for Size, Count in SIZES:
        MakeFiles(b, Size, [str(Count), Size], ["csv"])
        AddOps(b, Size, MakeOps(b, Size, Count), Table)
    for Size, Count in CELL_SIZES:
        MakeFiles(b, Size, [str(Count), Size, str(CELL_CHARS)], ["csv", "xlsx"])
        AddOps(b, Size, MakeSheetOps(b, Size), Table)

    # Side by side: each run of an operation is followed by its floor, and
    # every operation takes its turn once per round.
    for _ in range(RunCnt):
        for _, o in Table:
            RunOp(b, o)
            RunFloors(b, o)

    print("%d runs each on %d cores, load average %.1f" % (
        RunCnt, os.cpu_count(), os.getloadavg()[0]))
    ShowTable(Table)
    ShowTargets(Table)
    ShowLayouts(Table)
    ShowPassword(Table)
    ShowWorkbook(Table)


if __name__ == "__main__":
    main()
