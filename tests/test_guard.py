"""The guard around method bodies: error lines, how they are printed, and the
traceback entries that every method adds to an exception passing through it."""
import builtins
import json
import re
import sys
import traceback

import pytest
from PyQt6.QtGui import QStandardItemModel
from PyQt6.QtWidgets import QTableView
from support import PY37, Proxy, RaisingTruth, cells, entry, fill, module_entries, result_of


class Raising(object):
    """Stands in for the model: every attribute lookup raises `exc`."""

    def __init__(self, exc):
        self.exc = exc

    def __getattr__(self, name):
        raise self.exc


class BrokenStdout(object):
    def write(self, text):
        raise OSError("stdout is gone")

    def flush(self):
        pass


# Every guarded method of QCellLattice called with an int as `self`:
# (method, extra args, attribute the body misses first, failing line,
#  print line, error line).
WRONG_SELF = [
    ("clearCell", (0, 0), "model", 19, 22, None),
    ("clearTable", (), "model", 26, 29, None),
    ("getColumnCount", (), "model", 41, 44, None),
    ("getRowCount", (), "model", 51, 54, None),
    ("getSelected", (), "selectedIndexes", 58, 61, None),
    ("hideHorizontalHeaders", (), "horizontalHeader", 65, 68, None),
    ("initialize", (), "setContextMenuPolicy", 73, 78, None),
    ("insertNewColumn", (), "model", 82, 85, None),
    ("insertNewColumns", (2,), "model", 91, 96, None),
    ("insertNewRow", (), "model", 100, 103, None),
    ("insertNewRows", (2,), "model", 109, 114, None),
    ("setHorizontalHeaders", (["a"],), "model", 224, 232, None),
    ("setTextAtIndex", (0, 0, "t"), "model", 245, 248,
     "ERROR: QCellLattice.setTextAtIndex()"),
]
WRONG_SELF_IDS = [row[0] for row in WRONG_SELF]


def expected_line(method, attr, fixed):
    if fixed is not None:
        return fixed
    return ("ERROR: QCellLattice.%s(): 'int' object has no attribute '%s'"
            % (method, attr))


@pytest.mark.parametrize("method,args,attr,step,pline,fixed", WRONG_SELF,
                         ids=WRONG_SELF_IDS)
def test_error_line_of_every_guarded_method(cl, capsys, method, args, attr,
                                            step, pline, fixed):
    result = getattr(cl.QCellLattice, method)(42, *args)
    assert result is None
    assert capsys.readouterr().out == expected_line(method, attr, fixed) + "\n"


@pytest.mark.parametrize("method,args,attr,step,pline,fixed", WRONG_SELF,
                         ids=WRONG_SELF_IDS)
def test_failing_print_reaches_caller_with_entries(cl, monkeypatch, method,
                                                   args, attr, step, pline,
                                                   fixed):
    monkeypatch.setattr(sys, "stdout", BrokenStdout())
    with pytest.raises(OSError, match="stdout is gone") as info:
        getattr(cl.QCellLattice, method)(42, *args)
    monkeypatch.undo()
    err = info.value
    assert module_entries(err) == [entry(method, pline)]
    caught = err.__context__
    assert isinstance(caught, AttributeError)
    assert module_entries(caught) == [entry(method, step)]


def test_printed_traceback_shows_the_entries(cl, monkeypatch):
    monkeypatch.setattr(sys, "stdout", BrokenStdout())
    with pytest.raises(OSError) as info:
        cl.QCellLattice.clearTable(42)
    monkeypatch.undo()
    text = "".join(traceback.format_exception(
        info.type, info.value, info.value.__traceback__))
    entry = r'File "cell_lattice\.\w+", line %d, in cell_lattice\.QCellLattice\.clearTable'
    # The caught exception is shown first, then the one from the handler.
    first = re.search(entry % 26, text)
    second = re.search(entry % 29, text)
    assert first and second and first.start() < second.start()
    assert "AttributeError: 'int' object has no attribute 'model'" in text


# What the body raised -> what follows the prefix in the error line: the
# exception's first argument when that is text, else the exception's own text.
REASONS = [
    (lambda: ValueError("plain reason"), "plain reason"),
    (lambda: LookupError("first", "second"), "first"),
    (lambda: KeyError("key"), "key"),          # the argument, not str() = "'key'"
    (lambda: KeyError(3), "3"),
    (lambda: RuntimeError(), ""),              # no arguments: str(ex)
    (lambda: ValueError(5), "5"),              # not text: str(ex)
    (lambda: ValueError(3, "x"), "(3, 'x')"),
    (lambda: OSError(2, "No such file"), "[Errno 2] No such file"),
    (lambda: LookupError(None), "None"),
]
REASON_IDS = [repr(m()) for m, _ in REASONS]


class WriteRaises(QStandardItemModel):
    """A one-row limit-lines model that refuses every write by raising `exc`."""

    def __init__(self, exc):
        QStandardItemModel.__init__(self, 1, 7)
        self.exc = exc

    def setData(self, *args):
        raise self.exc


# Ways to make a guarded method's body raise a given exception, at different
# steps: each gives the call and what it must leave unchanged, read through Qt.
def _model_raises(method):
    def arrange(cl, qtbot, exc):
        v = cl.QCellLattice()
        qtbot.addWidget(v)
        fill(v, 2, 2)
        shown = QTableView.model(v)
        v.model = Raising(exc)
        return (lambda: getattr(v, method)()), lambda: cells(shown)
    return arrange


def _truth_test_raises(cl, qtbot, exc):
    v = cl.QCellLattice()
    qtbot.addWidget(v)
    fill(v, 1, 1)
    v.setCheckboxOnCell(0, 0)
    v.setCheckboxStateOnCell(0, 0, True)

    def read():
        item = v.model.item(0, 0)
        return item.checkState(), item.text()
    return (lambda: v.setCheckboxStateOnCell(0, 0, RaisingTruth(exc))), read


def _write_raises(cl, qtbot, exc):
    v = cl.QCellLatticeLimitLines()
    qtbot.addWidget(v)
    v.model = WriteRaises(exc)
    return (lambda: v.setTextAtIndex(0, 0, "v")), lambda: cells(v.model)


REASON_ROUTES = {
    "QCellLattice.getRowCount": _model_raises("getRowCount"),
    "QCellLattice.clearTable": _model_raises("clearTable"),
    "QCellLattice.setCheckboxStateOnCell": _truth_test_raises,
    "QCellLatticeLimitLines.setTextAtIndex": _write_raises,
}


@pytest.mark.parametrize("make,reason", REASONS, ids=REASON_IDS)
@pytest.mark.parametrize("method", sorted(REASON_ROUTES))
def test_error_line_reason(cl, qtbot, capsys, method, make, reason):
    call, read = REASON_ROUTES[method](cl, qtbot, make())
    capsys.readouterr()
    before = read()
    assert call() is None
    assert capsys.readouterr().out == "ERROR: %s(): %s\n" % (method, reason)
    assert read() == before


@pytest.mark.parametrize("make", [m for m, _ in REASONS], ids=REASON_IDS)
def test_fixed_line_ignores_the_exception(view, capsys, make):
    fill(view, 1, 1)
    shown = QTableView.model(view)
    capsys.readouterr()
    view.model = Raising(make())
    assert view.setTextAtIndex(0, 0, "x") is None
    assert capsys.readouterr().out == "ERROR: QCellLattice.setTextAtIndex()\n"
    assert cells(shown) == [["r0c0"]]


class Custom(BaseException):
    pass


@pytest.mark.parametrize("exc_type", [KeyboardInterrupt, SystemExit,
                                      GeneratorExit, Custom])
@pytest.mark.parametrize("method,args,line", [
    ("getRowCount", (), 51),
    ("clearTable", (), 26),
    ("setTextAtIndex", (0, 0, "t"), 245),
    ("insertNewRows", (3,), 109),
    ("setHorizontalHeaders", (["a"],), 224),
])
def test_non_exception_passes_unprinted(view, capsys, exc_type, method, args,
                                        line):
    view.model = Raising(exc_type("stop"))
    with pytest.raises(exc_type) as info:
        getattr(view, method)(*args)
    assert capsys.readouterr().out == ""
    assert module_entries(info.value) == [entry(method, line)]


def test_keyboard_interrupt_after_earlier_passes_keeps_them(cl, qtbot, capsys):
    class Counting(cl.QCellLattice):
        calls = 0

        def getRowCount(self):
            Counting.calls += 1
            if Counting.calls == 3:
                raise KeyboardInterrupt
            return cl.QCellLattice.getRowCount(self)

    v = Counting()
    qtbot.addWidget(v)
    with pytest.raises(KeyboardInterrupt) as info:
        v.insertNewRows(5)
    assert capsys.readouterr().out == ""
    assert v.model.rowCount() == 2
    assert module_entries(info.value) == [entry("insertNewRows", 109)]


def test_entries_of_each_method_passed_through(view, capsys):
    real = view.model
    view.model = Proxy(real, rowCount=KeyboardInterrupt())
    with pytest.raises(KeyboardInterrupt) as info:
        view.insertNewRow()
    assert module_entries(info.value) == [entry("insertNewRow", 100),
                                   entry("getRowCount", 51)]
    view.model = Proxy(real, columnCount=SystemExit())
    with pytest.raises(SystemExit) as info:
        view.insertNewColumns(4)
    assert module_entries(info.value) == [entry("insertNewColumns", 91),
                                   entry("getColumnCount", 41)]
    assert capsys.readouterr().out == ""
    assert real.rowCount() == 0 and real.columnCount() == 0


def test_entries_repeat_and_hold_no_caller(view, cl):
    """Each failure at one place gets its own entry there, and the entry
    keeps no frame of whoever called the method."""
    def call_from_here():
        view.getHeaderText(object())

    seen = []
    for _ in range(3):
        with pytest.raises(TypeError) as info:
            call_from_here()
        tb = info.value.__traceback__
        assert module_entries(info.value) == [entry("getHeaderText", 47)]
        last = tb
        while last.tb_next is not None:
            last = last.tb_next
        assert last.tb_frame.f_back is None
        seen.append(last)
        traceback.clear_frames(tb)
    assert [t.tb_lineno for t in seen] == [47, 47, 47]
    with pytest.raises(AttributeError) as info:
        cl.QCellLattice.getHeaderText(42, 0)
    assert module_entries(info.value) == [entry("getHeaderText", 47)]


def test_entries_through_construction(cl, capsys):
    class Interrupted(cl.QCellLattice):
        def setupSignals(self):
            raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt) as info:
        Interrupted()
    assert module_entries(info.value) == [entry("__init__", 14), entry("initialize", 75)]
    assert capsys.readouterr().out == ""


def test_construction_fails_only_when_initialize_handler_fails(cl,
                                                                monkeypatch):
    class Failing(cl.QCellLattice):
        def setupSignals(self):
            raise ValueError("no signals")

    monkeypatch.setattr(sys, "stdout", BrokenStdout())
    with pytest.raises(OSError) as info:
        Failing()
    monkeypatch.undo()
    assert module_entries(info.value) == [entry("__init__", 14), entry("initialize", 78)]
    caught = info.value.__context__
    assert isinstance(caught, ValueError)
    assert module_entries(caught) == [entry("initialize", 75)]


def _raise_in_init_step(step, cl, monkeypatch):
    if step == 10:
        cl.QCellLattice(42)
    elif step == 11:
        monkeypatch.delattr(cl, "QStandardItemModel")
        cl.QCellLattice()
    elif step == 12:
        class BadSetModel(cl.QCellLattice):
            def setModel(self, model):
                raise ValueError("no model for you")
        BadSetModel()
    elif step == 13:
        class BadAccessor(cl.QCellLattice):
            def model(self):
                raise ValueError("no accessor")
        BadAccessor()
    elif step == 14:
        class BadInitialize(cl.QCellLattice):
            def initialize(self):
                raise ValueError("no initialize")
        BadInitialize()


@pytest.mark.parametrize("step,exc_type,message", [
    (10, TypeError, None),
    (11, NameError, "name 'QStandardItemModel' is not defined"),
    (12, ValueError, "no model for you"),
    (13, ValueError, "no accessor"),
    (14, ValueError, "no initialize"),
])
def test_constructor_failure_entry_at_failing_step(cl, monkeypatch, capsys,
                                                   step, exc_type, message):
    with pytest.raises(exc_type) as info:
        _raise_in_init_step(step, cl, monkeypatch)
    if message is not None:
        assert str(info.value) == message
    assert module_entries(info.value) == [entry("__init__", step)]
    assert capsys.readouterr().out == ""


def test_init_with_wrong_self_fails_in_super(cl):
    with pytest.raises(TypeError) as info:
        cl.QCellLattice.__init__(42)
    assert module_entries(info.value) == [entry("__init__", 10)]


def test_get_header_text_failures_reach_caller(view, cl, monkeypatch, capsys):
    with pytest.raises(TypeError) as info:
        view.getHeaderText("one")
    assert module_entries(info.value) == [entry("getHeaderText", 47)]
    monkeypatch.delattr(cl, "Qt")
    with pytest.raises(NameError, match="name 'Qt' is not defined") as info:
        view.getHeaderText(0)
    assert module_entries(info.value) == [entry("getHeaderText", 47)]
    assert capsys.readouterr().out == ""


def _handled_exception():
    return sys.exc_info()[1]


def test_caller_handled_exception_is_kept(view, monkeypatch, capsys):
    outer = RuntimeError("outer")
    try:
        raise outer
    except RuntimeError:
        assert view.getRowCount() == 0                 # success
        assert _handled_exception() is outer
        view.model = Raising(ValueError("inner"))
        assert view.getRowCount() is None              # printed
        assert _handled_exception() is outer
        monkeypatch.setattr(sys, "stdout", BrokenStdout())
        try:
            view.getRowCount()                         # handler fails
        except OSError:
            pass
        monkeypatch.undo()
        assert _handled_exception() is outer
        view.model = Raising(KeyboardInterrupt())
        try:
            view.clearTable()                          # not caught
        except KeyboardInterrupt:
            pass
        assert _handled_exception() is outer
    assert capsys.readouterr().out == "ERROR: QCellLattice.getRowCount(): inner\n"
    assert _handled_exception() is None


def test_caught_exception_is_handled_while_printing(view, monkeypatch):
    raised = ValueError("seen")
    view.model = Raising(raised)
    seen = []

    class Recorder(object):
        def write(self, text):
            seen.append((text, sys.exc_info()[1]))

        def flush(self):
            pass

    monkeypatch.setattr(sys, "stdout", Recorder())
    assert view.clearTable() is None
    monkeypatch.undo()
    assert "".join(t for t, _ in seen) == "ERROR: QCellLattice.clearTable(): seen\n"
    assert all(exc is raised for _, exc in seen)
    assert module_entries(raised) == [entry("clearTable", 26)]
    assert sys.exc_info()[1] is None


def test_stdout_none_prints_nothing(view, monkeypatch, capsys):
    fill(view, 2, 2)
    shown = QTableView.model(view)
    before = cells(shown)
    view.model = Raising(ValueError("nobody listens"))
    monkeypatch.setattr(sys, "stdout", None)
    results = [view.getRowCount(), view.clearTable(), view.setTextAtIndex(0, 0, "x")]
    monkeypatch.undo()
    assert results == [None, None, None]
    # nothing went anywhere, and nothing changed
    assert capsys.readouterr().out == ""
    assert cells(shown) == before


def test_replacing_print_after_a_line_does_not_divert(cl, view, monkeypatch,
                                                      capsys):
    cl.QCellLattice.clearTable(42)       # at least one line printed already
    capsys.readouterr()
    diverted = []
    monkeypatch.setattr(builtins, "print", lambda *a, **k: diverted.append(a))
    view.model = Raising(ValueError("where"))
    view.getRowCount()
    monkeypatch.undo()
    assert diverted == []
    assert capsys.readouterr().out == "ERROR: QCellLattice.getRowCount(): where\n"


def test_print_replaced_before_the_first_line(run_py):
    # A fresh process: builtins.print is replaced after the import but before
    # the module has printed anything, then put back.
    proc = run_py(r"""
        import builtins, json, sys
        from PyQt6.QtWidgets import QApplication
        app = QApplication([])
        import cell_lattice
        diverted = []
        real = builtins.print
        builtins.print = lambda *a, **k: diverted.append(list(a))
        cell_lattice.QCellLattice.clearTable(1)
        builtins.print = real
        cell_lattice.QCellLattice.clearTable(2)
        sys.stdout.flush()
        sys.stderr.write("\nRESULT " + json.dumps(diverted) + "\n")
    """)
    assert proc.returncode == 0, proc.stderr
    line = "ERROR: QCellLattice.clearTable(): 'int' object has no attribute 'model'"
    diverted = result_of(proc)
    if PY37:
        # that build fetches print with its first line and keeps it
        assert diverted == [[line], [line]]
        assert proc.stdout == ""
    else:
        assert diverted == []
        assert proc.stdout == line + "\n" + line + "\n"


# Methods that call each other through the instance, rebound on the instance so
# that the call never ends: (class, instance attribute, method it is bound to,
# how the outer call is made).
RECURSION = [
    ("QCellLattice", "getRowCount", "insertNewRow", "v.insertNewRow()"),
    ("QCellLattice", "getColumnCount", "insertNewColumn", "v.insertNewColumn()"),
    ("QCellLattice", "setupSignals", "initialize", "v.initialize()"),
    ("QCellLattice", "getRowCount", "setHighlightTableDefault", "v.setHighlightTableDefault()"),
]


@pytest.fixture(scope="module")
def recursion_results(run_py):
    # A fresh process each time: without a recursion limit on the module's
    # own calls the stack overflows and takes the interpreter down.
    proc = run_py(r"""
        import contextlib, io, json, sys, traceback
        from PyQt6.QtWidgets import QApplication
        app = QApplication([])
        import cell_lattice
        results = []
        for cls, attr, method, call in json.loads(sys.argv[1]):
            v = getattr(cell_lattice, cls)()
            setattr(v, attr, getattr(v, method))
            out = io.StringIO()
            raised = None
            with contextlib.redirect_stdout(out):
                try:
                    returned = repr(eval(call))
                except BaseException as exc:
                    returned = None
                    raised = [type(exc).__name__, str(exc),
                              [f.name for f in traceback.extract_tb(exc.__traceback__)][-3:]]
            results.append([returned, raised, out.getvalue().splitlines()])
        sys.stderr.write("\nRESULT " + json.dumps(results) + "\n")
    """.replace("sys.argv[1]", repr(json.dumps(RECURSION))), timeout=300)
    assert proc.returncode == 0, proc.stderr[-3000:]
    return result_of(proc)


@pytest.mark.parametrize("case", range(len(RECURSION)), ids=[r[3] for r in RECURSION])
def test_endless_recursion_ends_in_recursion_error(recursion_results, case):
    cls, attr, method, call = RECURSION[case]
    returned, raised, lines = recursion_results[case]
    prefix = "ERROR: %s.%s(): " % (cls, method)
    errors = [line for line in lines if line.startswith("ERROR: ")]
    if method == "setHighlightTableDefault":
        # unguarded: the RecursionError reaches the caller through every level
        assert raised[0] == "RecursionError"
        assert "maximum recursion depth exceeded" in raised[1]
        assert raised[2] == ["cell_lattice.QCellLattice.setHighlightTableDefault"] * 3
        assert lines == []
        return
    assert raised is None and returned == "None"
    assert errors and all(line.startswith(prefix) for line in errors)
    if method != "initialize":
        # where printing still works, the innermost guard reports the limit
        assert errors[0] == prefix + "maximum recursion depth exceeded while calling a Python object"
