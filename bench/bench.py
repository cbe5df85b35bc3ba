"""Time cell_lattice against its pure-Python counterpart (bench/reference.py).

One run measures every case for both sides and prints a table: the time per
operation of the compiled module, of the reference, their ratio
(module / reference, lower is better) and the goal for that ratio. Each case
says what one operation is. Runs of the two sides are interleaved and the best
of several runs is kept, as timeit does; the garbage collector is off while a
run is timed.

    PYTHONPATH=<dir holding the built cell_lattice> QT_QPA_PLATFORM=offscreen \
        python bench/bench.py [-k SUBSTRING] [--rounds N] [--json FILE]
    ... python bench/bench.py --count [-k SUBSTRING]   # instructions per op, under callgrind
    python bench/bench.py --summarize FILE.json ...   # ratio matrix, no Qt

Valid Python 3.7. Not a test: nothing here asserts a timing.
"""
import argparse
import gc
import io
import json
import os
import sys
import time
import timeit

HERE = os.path.dirname(os.path.abspath(__file__))

FRAME_GOAL = 0.8   # cases whose cost is the call itself
BODY_GOAL = 1.0    # cases whose cost is shared with Qt


class _Sink(object):
    """A standard output that costs next to nothing to write to."""
    __slots__ = ()
    write = staticmethod(len)


# --------------------------------------------------------------------------
# How one side of a case is run.

class Stmt(object):
    """A statement timed in a timeit loop; the statement is repeated `unroll`
    times per pass so that the loop itself weighs little."""

    def __init__(self, stmt, namespace, unroll=10):
        self.ops_per_pass = unroll
        self.timer = timeit.Timer("\n".join([stmt] * unroll), globals=namespace)

    def run(self, number):
        """Seconds for `number` passes."""
        return self.timer.timeit(number)


class Op(object):
    """A callable timed on its own, each call after an untimed reset."""

    ops_per_pass = 1

    def __init__(self, fn, reset=None):
        self.fn = fn
        self.reset = reset

    def run(self, number):
        """Seconds for `number` passes, the resets left out."""
        fn, reset, clock = self.fn, self.reset, time.perf_counter
        total = 0.0
        for _ in range(number):
            if reset is not None:
                reset()
            t0 = clock()
            fn()
            total += clock() - t0
        return total


class Side(object):
    def __init__(self, runner, check=None, keep=(), note=None, min_number=1):
        self.runner = runner
        self.check = check      # returns a value that must match the other side's
        self.keep = keep        # Qt objects that must live while the case runs
        self.note = note        # set when this side cannot run the case
        self.min_number = min_number  # least passes per timed run


class Case(object):
    def __init__(self, group, name, goal, build):
        self.group = group
        self.name = name
        self.goal = goal
        self.build = build      # build(impl) -> Side


CASES = []


def case(group, name, goal):
    def register(build):
        CASES.append(Case(group, name, goal, build))
        return build
    return register


# --------------------------------------------------------------------------
# Helpers to fill tables quickly, straight through the item model, so that
# both sides start from the same state.

def _fill_text(model, rows, columns, text="c"):
    from PyQt6.QtGui import QStandardItem
    model.setRowCount(rows)
    model.setColumnCount(columns)
    for r in range(rows):
        for c in range(columns):
            model.setItem(r, c, QStandardItem("%s%d.%d" % (text, r, c)))


def _view(impl, rows=0, columns=0):
    v = impl.QCellLattice()
    if rows or columns:
        _fill_text(v.model, rows, columns)
    return v


def _cell_texts(model, rows, columns):
    return [[model.index(r, c).data() for c in range(columns)] for r in range(rows)]


def _backgrounds(model, cells):
    out = []
    for r, c in cells:
        brush = model.item(r, c).background()
        out.append((brush.color().getRgb(), brush.style().name))
    return out


# --------------------------------------------------------------------------
# The frame: calls whose bodies do (next to) nothing.

@case("frame", "view.setupSignals()", FRAME_GOAL)
def _(impl):
    v = _view(impl)
    return Side(Stmt("v.setupSignals()", {"v": v}), check=lambda: v.setupSignals(), keep=(v,))


@case("frame", "QCellLattice.setupSignals(view)", FRAME_GOAL)
def _(impl):
    v = _view(impl)
    ns = {"v": v, "C": impl.QCellLattice}
    return Side(Stmt("C.setupSignals(v)", ns), check=lambda: impl.QCellLattice.setupSignals(v), keep=(v,))


@case("frame", "f(view), f = QCellLattice.setupSignals fetched once", FRAME_GOAL)
def _(impl):
    # The call alone: the attribute lookup through PyQt6's types, which costs
    # both sides the same, is left out.
    v = _view(impl)
    f = impl.QCellLattice.setupSignals
    return Side(Stmt("f(v)", {"v": v, "f": f}), check=lambda: f(v), keep=(v,))


@case("frame", "QCellLattice.setupSignals(self=view)", FRAME_GOAL)
def _(impl):
    v = _view(impl)
    try:
        impl.QCellLattice.setupSignals(self=v)
    except TypeError as ex:
        return Side(None, keep=(v,), note="refused: %s" % ex)
    ns = {"v": v, "C": impl.QCellLattice}
    return Side(Stmt("C.setupSignals(self=v)", ns),
                check=lambda: impl.QCellLattice.setupSignals(self=v), keep=(v,))


@case("frame", "view.setHighlightCell(row='x', column=0)", FRAME_GOAL)
def _(impl):
    v = _view(impl, 2, 2)
    return Side(Stmt("v.setHighlightCell(row='x', column=0)", {"v": v}),
                check=lambda: v.setHighlightCell(row="x", column=0), keep=(v,))


@case("frame", "view.setHighlightRow('x')  (default taken)", FRAME_GOAL)
def _(impl):
    v = _view(impl, 2, 2)
    return Side(Stmt("v.setHighlightRow('x')", {"v": v}),
                check=lambda: v.setHighlightRow("x"), keep=(v,))


# --------------------------------------------------------------------------
# Counts, cells and table shape.

@case("shape", "getRowCount()  (100 x 20 table)", FRAME_GOAL)
def _(impl):
    v = _view(impl, 100, 20)
    return Side(Stmt("v.getRowCount()", {"v": v}), check=v.getRowCount, keep=(v,))


@case("shape", "getColumnCount()  (100 x 20 table)", FRAME_GOAL)
def _(impl):
    v = _view(impl, 100, 20)
    return Side(Stmt("v.getColumnCount()", {"v": v}), check=v.getColumnCount, keep=(v,))


@case("shape", "setTextAtIndex, op = all cells of 100 x 20", BODY_GOAL)
def _(impl):
    v = _view(impl, 100, 20)
    texts = ["alpha", "beta"]
    state = [0]

    def sweep():
        # A new text on every pass, so that each call really changes the cell.
        text = texts[state[0] & 1]
        state[0] += 1
        for r in range(100):
            for c in range(20):
                v.setTextAtIndex(r, c, text)

    def check():
        sweep()
        return _cell_texts(v.model, 100, 20)
    return Side(Op(sweep), check=check, keep=(v,))


@case("shape", "insertNewRows(10000)  (5 columns, emptied before)", BODY_GOAL)
def _(impl):
    v = _view(impl, 0, 5)
    model = v.model

    def check():
        model.setRowCount(0)
        v.insertNewRows(10000)
        return (model.rowCount(), model.columnCount())
    return Side(Op(lambda: v.insertNewRows(10000), reset=lambda: model.setRowCount(0)),
                check=check, keep=(v,))


@case("shape", "clearCell, op = the 20 cells of a row", BODY_GOAL)
def _(impl):
    v = _view(impl, 100, 20)

    def sweep():
        for c in range(20):
            v.clearCell(7, c)

    def check():
        sweep()
        return _cell_texts(v.model, 100, 20)
    return Side(Op(sweep), check=check, keep=(v,))


@case("shape", "guard failure: QCellLattice.clearTable(42)", FRAME_GOAL)
def _(impl):
    C = impl.QCellLattice

    class Quiet(Stmt):
        def run(self, number):
            saved = sys.stdout
            sys.stdout = _Sink()
            try:
                return Stmt.run(self, number)
            finally:
                sys.stdout = saved

    def check():
        saved = sys.stdout
        sys.stdout = out = io.StringIO()
        try:
            C.clearTable(42)
        finally:
            sys.stdout = saved
        return out.getvalue()
    return Side(Quiet("C.clearTable(42)", {"C": C}), check=check)


# --------------------------------------------------------------------------
# Check boxes, cell text and highlighting.

@case("cells", "setHighlightRow(2), op = a row of 200 columns", BODY_GOAL)
def _(impl):
    v = _view(impl, 5, 200)

    def check():
        v.setHighlightRow(2)
        return _backgrounds(v.model, [(r, c) for r in (1, 2) for c in range(200)])
    return Side(Op(lambda: v.setHighlightRow(2)), check=check, keep=(v,))


@case("cells", "setHighlightTableDefault(), op = 500 x 5 table", BODY_GOAL)
def _(impl):
    v = _view(impl, 500, 5)

    def check():
        v.setHighlightTableDefault()
        return _backgrounds(v.model, [(r, c) for r in range(500) for c in range(5)])
    return Side(Op(v.setHighlightTableDefault), check=check, keep=(v,))


@case("cells", "isCellChecked, op = 1,000 check-box cells", BODY_GOAL)
def _(impl):
    from PyQt6.QtCore import Qt
    from PyQt6.QtGui import QStandardItem
    v = _view(impl)
    model = v.model
    model.setRowCount(100)
    model.setColumnCount(10)
    for r in range(100):
        for c in range(10):
            item = QStandardItem("")
            item.setCheckable(True)
            if (r + c) % 2:
                item.setCheckState(Qt.CheckState.Checked)
            model.setItem(r, c, item)

    def sweep():
        out = None
        for r in range(100):
            for c in range(10):
                out = v.isCellChecked(r, c)
        return out

    def check():
        return [[v.isCellChecked(r, c) for c in range(10)] for r in range(100)]
    return Side(Op(sweep), check=check, keep=(v,))


@case("cells", "getCellText, op = 1,000 cells (one column of combo boxes)", BODY_GOAL)
def _(impl):
    from PyQt6.QtWidgets import QComboBox
    v = _view(impl, 100, 10)
    for r in range(100):
        combo = QComboBox(editable=False)
        combo.addItems(["one", "two", "three"])
        combo.setCurrentIndex(r % 3)
        v.setIndexWidget(v.model.index(r, 9), combo)

    def sweep():
        out = None
        for r in range(100):
            for c in range(10):
                out = v.getCellText(r, c)
        return out

    def check():
        return [[v.getCellText(r, c) for c in range(10)] for r in range(100)]
    return Side(Op(sweep), check=check, keep=(v,))


# --------------------------------------------------------------------------
# The read-only model and the limit-lines table.

def _limit_rows(n):
    return [[float(i), i + 0.5, str(i * 2), " %d " % (i * 3), "label %d" % i, "255,0,0", "y=%d*x" % i]
            for i in range(n)]


@case("limits", "getListAllRows(), op = 10,000 rows", BODY_GOAL)
def _(impl):
    v = impl.QCellLatticeLimitLines()
    model = v.model
    rows = _limit_rows(10000)
    model.setRowCount(len(rows))
    for r, values in enumerate(rows):
        for c, value in enumerate(values):
            model.setData(model.index(r, c), value)
    return Side(Op(v.getListAllRows), check=v.getListAllRows, keep=(v,))


@case("limits", "insertNewRow(7 values), op = 10 calls into an emptied table", BODY_GOAL)
def _(impl):
    # Every call fits all row heights (resizeRowsToContents), whose cost grows
    # with the table: 1,000 calls into one table would time Qt alone. Each
    # operation starts from an empty table instead, and a timed run makes at
    # least 100 operations, so 1,000 calls.
    v = impl.QCellLatticeLimitLines()
    v.resize(600, 400)
    model = v.model

    def fill():
        for i in range(10):
            v.insertNewRow(1.5, 2.5, -3.0, 4.0, "label", "255,0,0", "y=x")

    def check():
        model.setRowCount(0)
        fill()
        return v.getListAllRows()
    return Side(Op(fill, reset=lambda: model.setRowCount(0)), check=check, keep=(v,), min_number=100)


@case("limits", "QTableView showing TableModel 2,000 x 10, op = grab()", BODY_GOAL)
def _(impl):
    from PyQt6.QtWidgets import QTableView
    rows = [["r%dc%d" % (r, c) if c % 2 else r * 10 + c for c in range(10)] for r in range(2000)]
    model = impl.TableModel(rows)
    tv = QTableView()
    tv.setModel(model)
    tv.resize(1200, 900)

    def check():
        image = tv.grab().toImage()
        return (image.width(), image.height(), bytes(image.constBits().asstring(image.sizeInBytes())))
    return Side(Op(tv.grab), check=check, keep=(tv, model))


# --------------------------------------------------------------------------

def _fmt_time(seconds):
    if seconds is None:
        return "-"
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if seconds >= scale:
            return "%.3g %s" % (seconds / scale, unit)
    return "%.1f ns" % (seconds / 1e-9)


def _calibrate(runner, target):
    """Number of passes for one timed run of about `target` seconds."""
    number = 1
    while True:
        t = runner.run(number)
        if t >= target / 10 or number >= 10 ** 7:
            break
        number *= 10
    if t <= 0:
        return number
    return max(1, min(10 ** 7, int(number * target / t)))


def _measure(case, impls, rounds, target):
    sides = [case.build(impl) for impl in impls]
    result = {"group": case.group, "case": case.name, "goal": case.goal,
              "times": [None, None], "noise": None, "notes": [s.note for s in sides],
              "mismatch": False}
    if any(s.runner is None for s in sides):
        return result
    if sides[0].check is not None and sides[1].check is not None:
        if sides[0].check() != sides[1].check():
            result["mismatch"] = True
    gc_was_on = gc.isenabled()
    try:
        numbers = []
        for s in sides:
            s.runner.run(1)     # warm up
            gc.disable()
            numbers.append(max(s.min_number, _calibrate(s.runner, target)))
            if gc_was_on:
                gc.enable()
        samples = [[], []]
        for k in range(rounds):
            order = (0, 1) if k % 2 == 0 else (1, 0)
            for i in order:
                gc.collect()
                gc.disable()
                runner = sides[i].runner
                samples[i].append(runner.run(numbers[i]) / (numbers[i] * runner.ops_per_pass))
                if gc_was_on:
                    gc.enable()
        best = [min(s) for s in samples]
        # How far the median run lies above the best one, the larger of the
        # two sides: ratios closer to the goal than this are within noise.
        result["noise"] = max((sorted(s)[len(s) // 2] - b) / b if b > 0 else 0.0
                              for s, b in zip(samples, best))
        result["times"] = best
    finally:
        if gc_was_on:
            gc.enable()
    return result


def _print_table(results, header):
    print(header)
    rows = [("case", "module", "reference", "ratio", "noise", "goal", "")]
    for r in results:
        mod, ref = r["times"]
        goal = "<= %.1f" % r["goal"]
        if mod is None or ref is None:
            note = "; ".join("%s %s" % (side, n) for side, n in zip(("module", "reference"), r["notes"]) if n)
            rows.append((r["case"], _fmt_time(mod), _fmt_time(ref), "n/a", "", goal, note))
            continue
        ratio = mod / ref
        if ratio <= r["goal"]:
            verdict = "ok"
        elif ratio <= r["goal"] * (1.0 + r["noise"]):
            verdict = "above goal, within noise"
        else:
            verdict = "SLOWER THAN GOAL"
        if r["mismatch"]:
            verdict += "  (RESULTS DIFFER)"
        rows.append((r["case"], _fmt_time(mod), _fmt_time(ref), "%.2f" % ratio,
                     "%.0f%%" % (100 * r["noise"]), goal, verdict))
    n_cols = len(rows[0]) - 1
    widths = [max(len(row[i]) for row in rows) for i in range(n_cols)]
    for n, row in enumerate(rows):
        print("  ".join([row[0].ljust(widths[0])] + [row[i].rjust(widths[i]) for i in range(1, n_cols)]
                        + [row[n_cols]]))
        if n == 0:
            print("  ".join("-" * w for w in widths))
    print("noise: how far the median run lay above the best one (the larger side)")


def _summarize(paths):
    runs = []
    for p in paths:
        with open(p) as f:
            runs.append(json.load(f))
    runs.sort(key=lambda r: tuple(int(p) for p in r["python"].split(".")))
    names = []
    for run in runs:
        for r in run["results"]:
            if r["case"] not in names:
                names.append(r["case"])
    cols = ["goal"] + [run["python"] for run in runs]
    unit = "instructions" if any(run.get("unit") == "instructions" for run in runs) else "time"
    table = [["ratio module/reference (%s)" % unit] + cols]
    slow = []
    for name in names:
        line = [name]
        goal = None
        for run in runs:
            cell = "-"
            for r in run["results"]:
                if r["case"] == name:
                    goal = r["goal"]
                    mod, ref = r["times"]
                    if mod is not None and ref is not None:
                        ratio = mod / ref
                        cell = "%.2f%s" % (ratio, "*" if ratio > r["goal"] else "")
                        if ratio > r["goal"]:
                            slow.append("%s on %s: %.2f (goal <= %.1f)" % (name, run["python"], ratio, r["goal"]))
                    else:
                        cell = "n/a"
            line.append(cell)
        line.insert(1, "<= %.1f" % goal if goal is not None else "-")
        table.append(line)
    widths = [max(len(row[i]) for row in table) for i in range(len(table[0]))]
    for n, row in enumerate(table):
        print("  ".join([row[0].ljust(widths[0])] + [row[i].rjust(widths[i]) for i in range(1, len(row))]))
        if n == 0:
            print("  ".join("-" * w for w in widths))
    print("(* = slower than the goal)")
    if slow:
        print("Slower than the goal:")
        for s in slow:
            print("  " + s)
    else:
        print("Every case met its goal on every interpreter.")


def _load():
    """QApplication, the module and the reference; returns them."""
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    if HERE not in sys.path:
        sys.path.insert(0, HERE)
    from PyQt6.QtWidgets import QApplication
    app = QApplication.instance() or QApplication([])
    import cell_lattice
    import reference
    return app, cell_lattice, reference


def _chosen(only):
    return [(n, c) for n, c in enumerate(CASES) if not only or only in c.name]


# --------------------------------------------------------------------------
# Counting mode: instructions per operation under callgrind. Timings on a
# shared machine drift; instruction counts do not, so two builds of the
# module can be compared to the last percent. Each count runs the case in a
# child process twice with different numbers of passes; the difference
# leaves start-up, set-up and warm-up out. The untimed resets of a case are
# counted the same way and taken off.

def _child(args):
    app, cell_lattice, reference = _load()
    impl = cell_lattice if args.child_side == "module" else reference
    side = CASES[args.child_case].build(impl)
    runner = side.runner
    if runner is None:
        return 3
    runner.run(1)
    if args.child_resets:
        for _ in range(args.child_passes):
            runner.reset()
    else:
        runner.run(args.child_passes)
    return 0


def _count_once(index, side, passes, resets, python):
    import re
    import subprocess
    import tempfile
    with tempfile.NamedTemporaryFile(prefix="bench-cg-", delete=False) as f:
        out = f.name
    cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
           python, os.path.abspath(__file__), "--child-case", str(index), "--child-side", side,
           "--child-passes", str(passes)] + (["--child-resets"] if resets else [])
    # Both hash seeds fixed, so that a count repeats to the instruction.
    env = dict(os.environ, PYTHONHASHSEED="0", QT_HASH_SEED="0", QT_QPA_PLATFORM="offscreen")
    try:
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=env, universal_newlines=True)
        if proc.returncode == 3:
            return None
        found = re.findall(r"Collected : (\d+)", proc.stderr)
        if proc.returncode != 0 or not found:
            raise RuntimeError("child failed (%s): %s" % (proc.returncode, proc.stderr[-2000:]))
        return int(found[-1])
    finally:
        try:
            os.unlink(out)
        except OSError:
            pass


def _count(args):
    from concurrent.futures import ThreadPoolExecutor
    import shutil
    if not shutil.which("valgrind"):
        print("--count needs valgrind (apt-get install valgrind)")
        return 2
    app, cell_lattice, reference = _load()
    chosen = _chosen(args.only)
    # Which cases have resets and how many operations a pass holds.
    shape = {}
    for index, c in chosen:
        side = c.build(cell_lattice)
        if side.runner is None:
            side = c.build(reference)
        r = side.runner
        shape[index] = (r.ops_per_pass, isinstance(r, Op) and r.reset is not None, isinstance(r, Stmt))
    python = sys.executable
    jobs = {}
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for index, c in chosen:
            ops_per_pass, has_reset, is_stmt = shape[index]
            p1, p2 = (200, 1200) if is_stmt else (1, 4)
            for side in ("module", "reference"):
                for resets in ((False, True) if has_reset else (False,)):
                    for p in (p1, p2):
                        key = (index, side, resets, p)
                        jobs[key] = pool.submit(_count_once, index, side, p, resets, python)
        results = []
        for index, c in chosen:
            ops_per_pass, has_reset, is_stmt = shape[index]
            p1, p2 = (200, 1200) if is_stmt else (1, 4)
            per_op = []
            for side in ("module", "reference"):
                a, b = jobs[(index, side, False, p1)].result(), jobs[(index, side, False, p2)].result()
                if a is None or b is None:
                    per_op.append(None)
                    continue
                diff = b - a
                if has_reset:
                    diff -= jobs[(index, side, True, p2)].result() - jobs[(index, side, True, p1)].result()
                per_op.append(diff / float((p2 - p1) * ops_per_pass))
            results.append((c, per_op))
            sys.stderr.write("  counted %s\n" % c.name)
    print("Instructions per operation (callgrind), ratio = module / reference:")
    rows = [("case", "module", "reference", "ratio", "goal")]
    dumped = []
    for c, (mod, ref) in results:
        dumped.append({"group": c.group, "case": c.name, "goal": c.goal, "times": [mod, ref],
                       "noise": 0.0, "notes": [None, None], "mismatch": False})
        if mod is None or ref is None:
            rows.append((c.name, "-" if mod is None else "%.0f" % mod, "-" if ref is None else "%.0f" % ref,
                         "n/a", "<= %.1f" % c.goal))
        else:
            rows.append((c.name, "%.0f" % mod, "%.0f" % ref, "%.2f" % (mod / ref), "<= %.1f" % c.goal))
    widths = [max(len(row[i]) for row in rows) for i in range(5)]
    for n, row in enumerate(rows):
        print("  ".join([row[0].ljust(widths[0])] + [row[i].rjust(widths[i]) for i in range(1, 5)]))
        if n == 0:
            print("  ".join("-" * w for w in widths))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"python": "%d.%d.%d" % sys.version_info[:3], "unit": "instructions",
                       "results": dumped}, f, indent=1)
    return 0


# --------------------------------------------------------------------------

def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-k", dest="only", default=None,
                        help="run only the cases whose name holds this text")
    parser.add_argument("--rounds", type=int, default=11,
                        help="timed runs per side and case; the best is kept (default 11)")
    parser.add_argument("--target", type=float, default=0.02,
                        help="seconds one timed run should last (default 0.02)")
    parser.add_argument("--cpu", type=int, default=None,
                        help="pin the process to this CPU (default: the last one allowed)")
    parser.add_argument("--no-pin", action="store_true", help="do not pin the process to one CPU")
    parser.add_argument("--json", default=None, help="also write the results to this file")
    parser.add_argument("--summarize", nargs="+", metavar="FILE",
                        help="print the ratio matrix of earlier --json files and exit")
    parser.add_argument("--count", action="store_true",
                        help="count instructions per operation under callgrind instead of timing")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) - 1),
                        help="callgrind processes at once with --count")
    parser.add_argument("--child-case", type=int, default=None, help=argparse.SUPPRESS)
    parser.add_argument("--child-side", default=None, help=argparse.SUPPRESS)
    parser.add_argument("--child-passes", type=int, default=0, help=argparse.SUPPRESS)
    parser.add_argument("--child-resets", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args(argv)

    if args.summarize:
        _summarize(args.summarize)
        return 0
    if args.child_case is not None:
        return _child(args)
    if args.count:
        return _count(args)

    pinned = None
    if not args.no_pin and hasattr(os, "sched_setaffinity"):
        # One CPU for the whole run: no migrations between the two sides.
        allowed = sorted(os.sched_getaffinity(0))
        pinned = args.cpu if args.cpu is not None else allowed[-1]
        os.sched_setaffinity(0, {pinned})

    app, cell_lattice, reference = _load()
    from PyQt6.QtCore import PYQT_VERSION_STR, qVersion

    impls = (cell_lattice, reference)
    python = "%d.%d.%d" % sys.version_info[:3]
    header = "CPython %s, PyQt6 %s, Qt %s, module %s%s" % (
        python, PYQT_VERSION_STR, qVersion(), cell_lattice.__file__,
        "" if pinned is None else ", on CPU %d" % pinned)
    print(header, flush=True)

    started = time.perf_counter()
    results = []
    chosen = _chosen(args.only)
    for n, (index, c) in enumerate(chosen, 1):
        t0 = time.perf_counter()
        results.append(_measure(c, impls, args.rounds, args.target))
        app.processEvents()
        sys.stderr.write("  [%d/%d] %s: %.1f s\n" % (n, len(chosen), c.name, time.perf_counter() - t0))
        sys.stderr.flush()
    elapsed = time.perf_counter() - started

    print()
    _print_table(results, "Time per operation (best of %d), ratio = module / reference:" % args.rounds)
    print("measured in %.1f s" % elapsed)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"python": python, "pyqt": PYQT_VERSION_STR, "qt": qVersion(),
                       "results": results}, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
