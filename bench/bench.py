#!/usr/bin/env python3
"""Times lxport and memosplit as whole processes on generated databases.

    bench.py BUILD_DIR [RUNS]

Makes three sets of files with gdbgen in BUILD_DIR/bench (small, a tenth
of the largest, the largest the format has room for), checks once that
every operation gives what the generator expects, then runs each
operation RUNS times (default 7).  Each run of an operation is followed
by its floor: one cat of its input files to /dev/null and one cat of the
files it wrote into a new file, each timed on its own.  Wall time is
taken around the process from the outside; user time and peak resident
memory come from the kernel's rusage of the ended process (wait4).  The
table shows medians; the ratio is the median of the ratios of each run to
its own floor, measured side by side.  Nothing here is a test: no figure
makes the command fail.
"""

import os
import shutil
import statistics
import subprocess
import sys

SIZES = [("small", 54), ("tenth", 544), ("largest", 5440)]
RATIO_TARGET = 3.0
RSS_TARGET_KB = 1024
BENCHRUN = None          # set by main: the path of benchrun


class Op:
    """One operation: its program and arguments, run in Dir with standard
    output into Out.  Inputs, Out and the files that Written lists make
    its floor; Fresh, when set, is a folder emptied before every run."""

    def __init__(self, Label, Argv, Dir, Out, Inputs, Check, Written=lambda: [], Fresh=None):
        self.Label = Label
        self.Argv = Argv
        self.Dir = Dir
        self.Out = Out
        self.Inputs = Inputs
        self.Check = Check       # None when the result is right, else why not
        self.Written = Written
        self.Fresh = Fresh
        self.Runs = []
        self.Floors = []

    def Outputs(self):
        return [self.Out] + self.Written()


class Cost:
    """What one run cost: wall, user and system seconds, peak resident KB."""

    def __init__(self, Line):
        Fields = Line.split()
        self.Wall, self.User, self.Sys = (float(f) for f in Fields[:3])
        self.Peak, self.Status = int(Fields[3]), int(Fields[4])


def RunTimed(Argv, Dir, OutPath, ErrPath=os.devnull):
    """Runs Argv in Dir through benchrun, standard output into OutPath."""
    Done = subprocess.run([BENCHRUN, Dir, OutPath, ErrPath] + Argv, stdout=subprocess.PIPE,
                          check=True, text=True)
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


def SameAs(OutPath, ExpectPath):
    if ReadAll(OutPath) != ReadAll(ExpectPath):
        return "differs from " + os.path.basename(ExpectPath)
    return None


def MakeOps(Lxport, Memosplit, Dir, Name, Count):
    """The operations on one set of generated files."""

    def Path(Suffix):
        return os.path.join(Dir, Name + Suffix)

    def Lx(Label, Args, Inputs, Check, Written=lambda: []):
        return Op(Label, [Lxport] + Args, Dir, Path("." + Label + ".out"), Inputs, Check, Written)

    # The new database holds the base's notes and the imported records:
    # exported again, it must give the comma-delimited file back.
    def CheckImport():
        Again = Path(".again.out")
        Status = RunTimed([Lxport, Name + "-new.gdb/x"], Dir, Again).Status
        if Status != 0 or ReadAll(Again) != ReadAll(Path(".cdf")):
            return "the new database does not export as " + Name + ".cdf"
        return None

    # memosplit writes its note files into a folder of their own.
    SplitDir = os.path.join(Dir, Name + "-split")

    def CheckSplit():
        Names = ReadAll(os.path.join(SplitDir, Name + ".mdf")).decode().split("\n")
        Expect = ["note%d.ntf" % (i + 1) for i in range(Count)] + [""]
        if Names != Expect or len(os.listdir(SplitDir)) != Count + 1:
            return "the list file does not name %d note files" % Count
        return None

    return [
        Lx("S", [Name + ".gdb/s"], [Path(".gdb")], lambda: None),
        Lx("S-scan", [Name + "-scan.gdb/s"], [Path("-scan.gdb")],
           lambda: SameAs(Path(".S-scan.out"), Path(".S.out"))),
        Lx("X", [Name + ".gdb/x"], [Path(".gdb")], lambda: SameAs(Path(".X.out"), Path(".cdf"))),
        Lx("N", [Name + ".gdb/n"], [Path(".gdb")],
           lambda: SameAs(Path(".N.out"), Path("-notes.cdf"))),
        Lx("import", [Name + "-base.gdb", Name + ".cdf", Name + "-new.gdb"],
           [Path("-base.gdb"), Path(".cdf")], CheckImport, lambda: [Path("-new.gdb")]),
        Op("memosplit", [Memosplit, "../" + Name + "-notes.cdf", Name + ".mdf"], SplitDir,
           Path(".memosplit.out"), [Path("-notes.cdf")], CheckSplit,
           lambda: sorted(os.path.join(SplitDir, f) for f in os.listdir(SplitDir)), SplitDir),
    ]


def RunOp(o):
    """One run of the operation; the files it writes do not exist before."""
    RemoveFile(o.Out)
    if o.Fresh:
        EmptyDir(o.Fresh)
    for f in o.Written():
        RemoveFile(f)
    return RunTimed(o.Argv, o.Dir, o.Out, o.Out + ".err")


def RunFloor(o, Cat):
    """cat of the inputs to /dev/null, then cat of the outputs into a new
    file: wall seconds and user seconds of both together."""
    Copy = o.Out + ".floor"
    RemoveFile(Copy)
    In = RunTimed([Cat] + o.Inputs, o.Dir, os.devnull)
    Out = RunTimed([Cat] + o.Outputs(), o.Dir, Copy)
    RemoveFile(Copy)
    return In.Wall + Out.Wall, In.User + Out.User


def ShowSize(Bytes):
    if Bytes >= 1 << 20:
        return "%.1f MB" % (Bytes / (1 << 20))
    return "%.0f KB" % (Bytes / 1024)


def main():
    global BENCHRUN
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: bench.py BUILD_DIR [RUNS]")
    Build = os.path.abspath(sys.argv[1])
    RunCnt = int(sys.argv[2]) if len(sys.argv) == 3 else 7
    Lxport = os.path.join(Build, "lxport")
    Memosplit = os.path.join(Build, "memosplit")
    Gdbgen = os.path.join(Build, "obj", "bench", "gdbgen")
    BENCHRUN = os.path.join(Build, "obj", "bench", "benchrun")
    Cat = shutil.which("cat")
    Dir = os.path.join(Build, "bench")
    EmptyDir(Dir)

    Table = []
    for Size, Count in SIZES:
        if RunTimed([Gdbgen, str(Count), Size], Dir, os.path.join(Dir, Size + ".gen")).Status:
            sys.exit("gdbgen failed for " + Size)
        for o in MakeOps(Lxport, Memosplit, Dir, Size, Count):
            Status = RunOp(o).Status
            Problem = "exit status %d" % Status if Status != 0 else o.Check()
            if Problem:
                print("%s %s left out: %s" % (Size, o.Label, Problem))
                continue
            Table.append((Size, o))

    # Side by side: each run of an operation is followed by its floor, and
    # every operation takes its turn once per round.
    for _ in range(RunCnt):
        for _, o in Table:
            o.Runs.append(RunOp(o))
            o.Floors.append(RunFloor(o, Cat))

    print("%d runs each on %d cores, load average %.1f" % (
        RunCnt, os.cpu_count(), os.getloadavg()[0]))
    print("%-8s %-10s %8s %8s %8s %8s %8s %8s %9s %6s" % (
        "size", "operation", "input", "output", "wall ms", "user ms", "sys ms", "peak KB",
        "floor ms", "ratio"))
    Result = {}
    for Size, o in Table:
        InBytes = sum(os.path.getsize(f) for f in o.Inputs)
        OutBytes = sum(os.path.getsize(f) for f in o.Outputs())
        Wall = statistics.median(r.Wall for r in o.Runs)
        User = statistics.median(r.User for r in o.Runs)
        Sys = statistics.median(r.Sys for r in o.Runs)
        Peak = statistics.median(r.Peak for r in o.Runs)
        Floor = statistics.median(f[0] for f in o.Floors)
        Ratio = statistics.median(r.Wall / f[0] for r, f in zip(o.Runs, o.Floors))
        Result[(Size, o.Label)] = (Ratio, Peak)
        print("%-8s %-10s %8s %8s %8.1f %8.1f %8.1f %8d %9.1f %6.2f" % (
            Size, o.Label, ShowSize(InBytes), ShowSize(OutBytes), Wall * 1000, User * 1000,
            Sys * 1000, Peak, Floor * 1000, Ratio))

    Largest, Smallest = SIZES[-1][0], SIZES[0][0]
    print("\nOn the largest file: within %.0fx of the floor, and peak memory within "
          "%d KB of the small file's:" % (RATIO_TARGET, RSS_TARGET_KB))
    for (Size, Label), (Ratio, Peak) in Result.items():
        if Size != Largest or (Smallest, Label) not in Result:
            continue
        Growth = Peak - Result[(Smallest, Label)][1]
        print("  %-10s ratio %5.2f %-4s  memory %+6d KB %s" % (
            Label, Ratio, "ok" if Ratio <= RATIO_TARGET else "OVER", Growth,
            "ok" if Growth <= RSS_TARGET_KB else "OVER"))


if __name__ == "__main__":
    main()
