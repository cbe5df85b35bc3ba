"""QCellLattice: construction, headers, counts, selection, cell text, clearing
and the shape of the table. State is read back through Qt itself."""
import enum
import json
import sys
import warnings

import pytest
from PyQt6 import sip
from PyQt6.QtCore import QItemSelectionModel, Qt
from PyQt6.QtGui import QBrush, QColor, QStandardItem, QStandardItemModel
from PyQt6.QtWidgets import QComboBox, QTableView, QWidget
from support import Proxy, header, result_of, shape


def texts(model):
    """Cell texts by row; None for a cell without an item."""
    return [[None if model.item(r, c) is None else model.item(r, c).text()
             for c in range(model.columnCount())]
            for r in range(model.rowCount())]


def pyqt_error(call):
    """The message PyQt6 itself gives for `call`, to compare error lines with."""
    with pytest.raises(Exception) as info:
        call()
    return str(info.value)


@pytest.fixture
def filled(view):
    """A 3 x 2 table with a text in every cell."""
    for r in range(3):
        for c in range(2):
            view.model.setItem(r, c, QStandardItem("r%dc%d" % (r, c)))
    return view


# ---------------------------------------------------------------- construction

def test_new_view(cl, view):
    assert cl.QCellLattice.__bases__ == (QTableView,)
    model = QTableView.model(view)
    assert type(model) is QStandardItemModel
    assert view.model is model
    assert view.horizontalHeader().model() is model
    assert shape(model) == (0, 0)
    assert header(model, 0) is None
    assert view.contextMenuPolicy() == Qt.ContextMenuPolicy.CustomContextMenu
    assert view.getRowCount() == 0 and view.getColumnCount() == 0
    assert view.getHeaderText(0) is None
    with pytest.raises(TypeError):
        view.model()


def test_parent_by_position_and_keyword(cl, qtbot):
    host = QWidget()
    qtbot.addWidget(host)
    a = cl.QCellLattice(host)
    b = cl.QCellLattice(parent=host)
    assert a.parent() is host and b.parent() is host
    assert QTableView.model(a) is not QTableView.model(b)


def test_overrides_run_during_construction(cl, qtbot):
    seen = []

    class Signals(cl.QCellLattice):
        def setupSignals(self):
            seen.append(("setupSignals", self.model is QTableView.model(self),
                         self.contextMenuPolicy()))

    class Init(cl.QCellLattice):
        def initialize(self):
            seen.append(("initialize", self.model is QTableView.model(self)))

    s = Signals()
    i = Init()
    qtbot.addWidget(s)
    qtbot.addWidget(i)
    assert seen == [
        ("setupSignals", True, Qt.ContextMenuPolicy.CustomContextMenu),
        ("initialize", True),
    ]
    # the override replaced the base initialize: the policy stays Qt's default
    assert i.contextMenuPolicy() == Qt.ContextMenuPolicy.DefaultContextMenu


def test_failing_setup_signals_prints_and_construction_completes(cl, qtbot,
                                                                  capsys):
    class Failing(cl.QCellLattice):
        def setupSignals(self):
            raise ValueError("no signals today")

    v = Failing()
    qtbot.addWidget(v)
    assert capsys.readouterr().out == (
        "ERROR: QCellLattice.initialize(): no signals today\n")
    assert v.model is QTableView.model(v)


def test_initialize_without_qt_global(cl, qtbot, monkeypatch, capsys):
    calls = []

    class Recording(cl.QCellLattice):
        def setupSignals(self):
            calls.append(self)

    monkeypatch.delattr(cl, "Qt")
    v = Recording()
    qtbot.addWidget(v)
    assert capsys.readouterr().out == (
        "ERROR: QCellLattice.initialize(): name 'Qt' is not defined\n")
    assert calls == []
    assert v.contextMenuPolicy() == Qt.ContextMenuPolicy.DefaultContextMenu
    monkeypatch.undo()
    assert v.initialize() is None          # the host may run it again
    assert calls == [v]
    assert v.contextMenuPolicy() == Qt.ContextMenuPolicy.CustomContextMenu
    assert capsys.readouterr().out == ""


def test_setup_signals_is_empty(cl, view, capsys):
    view.setHorizontalHeaders(["A"])
    view.insertNewRow()
    view.setTextAtIndex(0, 0, "kept")
    shown = QTableView.model(view)

    def seen():
        return (QTableView.model(view), view.model, texts(shown), header(shown, 0),
                view.contextMenuPolicy(), view.horizontalHeader().isHidden())

    before = seen()
    assert view.setupSignals() is None
    # the instance is not checked: the empty body runs with any object
    assert cl.QCellLattice.setupSignals(42) is None
    assert cl.QCellLattice.setupSignals(None) is None
    assert seen() == before
    assert capsys.readouterr().out == ""


# --------------------------------------------------------------------- headers

def test_set_horizontal_headers(view, capsys):
    hh = view.horizontalHeader()
    hh.setStretchLastSection(True)
    assert view.setHorizontalHeaders(["A", "B", "C"]) is None
    model = QTableView.model(view)
    assert [header(model, c) for c in range(3)] == ["A", "B", "C"]
    assert view.getColumnCount() == 3 and view.getRowCount() == 0
    assert view.getHeaderText(1) == "B"
    assert hh.stretchLastSection() is False
    assert hh.defaultAlignment() == Qt.AlignmentFlag.AlignHCenter
    # fewer labels never narrow the model; a later column shows its number
    view.setHorizontalHeaders(["X"])
    assert view.getColumnCount() == 3
    assert [view.getHeaderText(c) for c in range(3)] == ["X", "B", "C"]
    view.insertNewColumn()
    assert view.getHeaderText(3) == 4
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize("bad", [42, None, [1, 2]])
def test_set_horizontal_headers_refused(view, capsys, bad):
    hh = view.horizontalHeader()
    hh.setStretchLastSection(True)
    before = hh.defaultAlignment()
    view.setHorizontalHeaders(["keep"])
    hh.setStretchLastSection(True)
    hh.setDefaultAlignment(before)
    message = pyqt_error(
        lambda: QStandardItemModel().setHorizontalHeaderLabels(bad))
    assert view.setHorizontalHeaders(bad) is None
    assert capsys.readouterr().out == (
        "ERROR: QCellLattice.setHorizontalHeaders(): " + message + "\n")
    assert view.getHeaderText(0) == "keep"
    assert view.getColumnCount() == 1
    assert hh.stretchLastSection() is True
    assert hh.defaultAlignment() == before


def test_hide_horizontal_headers(view, capsys):
    view.setHorizontalHeaders(["A", "B"])
    assert not view.horizontalHeader().isHidden()
    assert view.hideHorizontalHeaders() is None
    assert view.horizontalHeader().isHidden()
    assert [view.getHeaderText(c) for c in range(2)] == ["A", "B"]
    assert capsys.readouterr().out == ""


def test_host_set_model_splits_view_and_attribute(view, qtbot, capsys):
    old = view.model
    view.setHorizontalHeaders(["old"])
    other = QStandardItemModel(5, 2)
    other.setHorizontalHeaderLabels(["new", "second"])
    view.setModel(other)
    assert view.model is old                   # the attribute does not follow
    assert view.getHeaderText(0) == "new"      # the header reads what is shown
    assert view.getRowCount() == 0 and view.getColumnCount() == 1
    view.insertNewRows(2)
    view.clearTable()
    view.setHorizontalHeaders(["renamed"])
    assert shape(other) == (5, 2) and header(other, 0) == "new"
    assert shape(old) == (0, 1) and header(old, 0) == "renamed"
    assert capsys.readouterr().out == ""


# ---------------------------------------------------------------------- counts

class FakeCounts(object):
    def __init__(self, value):
        self.value = value

    def rowCount(self):
        return self.value

    def columnCount(self):
        return self.value


@pytest.mark.parametrize("value,expected", [
    (7, 7), (True, 1), (3.9, 3), ("12", 12), (-2, -2),
])
def test_counts_pass_through_int(view, capsys, value, expected):
    view.model = FakeCounts(value)
    for got in (view.getRowCount(), view.getColumnCount()):
        assert type(got) is int and got == expected
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize("value", ["x", None, [1]])
def test_counts_refused_by_int(view, capsys, value):
    message = pyqt_error(lambda: int(value))
    view.model = FakeCounts(value)
    assert view.getRowCount() is None
    assert view.getColumnCount() is None
    assert capsys.readouterr().out == (
        "ERROR: QCellLattice.getRowCount(): %s\n"
        "ERROR: QCellLattice.getColumnCount(): %s\n" % (message, message))


def test_counts_follow_the_model(view):
    view.model.setRowCount(4)
    view.model.setColumnCount(6)
    assert (view.getRowCount(), view.getColumnCount()) == (4, 6)


def test_model_without_counts(view, capsys):
    view.model = object()
    assert view.getRowCount() is None
    assert view.getColumnCount() is None
    assert capsys.readouterr().out == (
        "ERROR: QCellLattice.getRowCount(): "
        "'object' object has no attribute 'rowCount'\n"
        "ERROR: QCellLattice.getColumnCount(): "
        "'object' object has no attribute 'columnCount'\n")


# ------------------------------------------------------------------- selection

def test_get_selected(filled, capsys):
    assert filled.getSelected() == []
    sel = filled.selectionModel()
    model = QTableView.model(filled)
    for r, c in [(0, 1), (2, 0)]:
        sel.select(model.index(r, c), QItemSelectionModel.SelectionFlag.Select)
    got = filled.getSelected()
    assert isinstance(got, list)
    assert sorted((i.row(), i.column()) for i in got) == [(0, 1), (2, 0)]
    assert all(i.model() is model for i in got)
    filled.selectAll()
    assert len(filled.getSelected()) == 6
    assert capsys.readouterr().out == ""


# -------------------------------------------------------------- setTextAtIndex

def test_set_text_at_index(filled, capsys):
    model = QTableView.model(filled)
    assert filled.setTextAtIndex(1, 0, "hello") is None
    assert model.item(1, 0).text() == "hello"
    assert model.data(model.index(1, 0), Qt.ItemDataRole.DisplayRole) == "hello"
    filled.setTextAtIndex(row=2, column=1, text="by name")
    assert model.item(2, 1).text() == "by name"
    filled.setTextAtIndex(0, 0, 42)
    assert model.data(model.index(0, 0)) == 42
    assert shape(model) == (3, 2)
    assert capsys.readouterr().out == ""


def test_set_text_on_appended_row_creates_item(view):
    view.insertNewColumns(2)
    view.insertNewRow()
    assert view.model.item(0, 1) is None
    view.setTextAtIndex(0, 1, "new")
    assert view.model.item(0, 1).text() == "new"


@pytest.mark.parametrize("row,column", [(3, 0), (0, 2), (-1, 0), (0, -1),
                                        (100, 100)])
def test_set_text_outside_the_table_changes_nothing(filled, capsys, row,
                                                    column):
    before = texts(filled.model)
    assert filled.setTextAtIndex(row, column, "out") is None
    assert texts(filled.model) == before
    assert capsys.readouterr().out == ""


# (Floats are left out: older PyQt6 releases take them for an int.)
@pytest.mark.parametrize("row,column", [("1", 0), (0, None), (object(), 0)])
def test_set_text_with_bad_address_prints_fixed_line(filled, capsys, row,
                                                     column):
    before = texts(filled.model)
    assert filled.setTextAtIndex(row, column, "x") is None
    assert capsys.readouterr().out == "ERROR: QCellLattice.setTextAtIndex()\n"
    assert texts(filled.model) == before


# ------------------------------------------------------------------- clearCell

def test_clear_cell(filled, capsys):
    model = filled.model
    assert filled.clearCell(1, 1) is None
    assert model.item(1, 1).text() == ""
    assert model.data(model.index(1, 1)) == ""
    assert texts(model)[0] == ["r0c0", "r0c1"]
    assert shape(model) == (3, 2)
    assert capsys.readouterr().out == ""


def test_clear_cell_drops_check_box_and_background(filled):
    item = filled.model.item(0, 0)
    item.setCheckable(True)
    item.setCheckState(Qt.CheckState.Checked)
    filled.model.item(0, 1).setBackground(QBrush(QColor(1, 2, 3)))
    filled.clearCell(0, 0)
    filled.clearCell(0, 1)
    assert not filled.model.item(0, 0).isCheckable()
    assert filled.model.data(filled.model.index(0, 0),
                             Qt.ItemDataRole.CheckStateRole) is None
    assert filled.model.item(0, 1).background().style() == Qt.BrushStyle.NoBrush


def test_clear_cell_keeps_combo_box(filled):
    combo = QComboBox()
    combo.addItems(["a", "b"])
    combo.setCurrentIndex(1)
    index = filled.model.index(2, 1)
    filled.setIndexWidget(index, combo)
    filled.clearCell(2, 1)
    assert filled.indexWidget(filled.model.index(2, 1)) is combo
    assert combo.currentText() == "b"


def test_clear_cell_beyond_the_table_grows_it(view, capsys):
    view.clearCell(2, 3)
    model = QTableView.model(view)
    assert shape(model) == (3, 4)
    assert model.item(2, 3).text() == ""
    assert all(model.item(r, c) is None
               for r in range(3) for c in range(4) if (r, c) != (2, 3))
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize("row,column", [(-1, 0), (0, -1), (-5, 10)])
def test_clear_cell_negative_places_nothing(filled, capsys, row, column):
    before = texts(filled.model)
    assert filled.clearCell(row, column) is None
    assert texts(filled.model) == before
    assert capsys.readouterr().out == ""


class IndexTwo(object):
    def __index__(self):
        return 2


@pytest.mark.parametrize("row,column,where", [
    (True, 1, (1, 1)), (0, False, (0, 0)), (IndexTwo(), 0, (2, 0)), (2.0, 1, (2, 1)),
])
def test_clear_cell_integer_like_address(filled, capsys, row, column, where):
    # Whatever this PyQt6 release makes of the address, clearCell does the same
    # (older releases refuse an object that only has __index__; those for
    # Python 3.9 and before take a float by its __int__).
    probe = QStandardItemModel(3, 2)
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            probe.setItem(row, column, QStandardItem("probe"))
        refused = None
    except TypeError as exc:
        refused = str(exc)
    before = texts(filled.model)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        assert filled.clearCell(row, column) is None
    if refused is None:
        assert probe.item(*where).text() == "probe"
        assert filled.model.item(*where).text() == ""
        assert capsys.readouterr().out == ""
    else:
        assert texts(filled.model) == before
        assert capsys.readouterr().out == (
            "ERROR: QCellLattice.clearCell(): " + refused + "\n")


@pytest.mark.parametrize("row,column", [("1", 0), (0, object()), (None, 0)])
def test_clear_cell_bad_address(filled, capsys, row, column):
    before = texts(filled.model)
    message = pyqt_error(
        lambda: QStandardItemModel().setItem(row, column, QStandardItem("")))
    assert filled.clearCell(row, column) is None
    assert capsys.readouterr().out == (
        "ERROR: QCellLattice.clearCell(): " + message + "\n")
    assert texts(filled.model) == before


def test_clear_cell_reads_item_class_at_call_time(cl, filled, monkeypatch,
                                                  capsys):
    made = []

    def marked(text):
        made.append(text)
        return QStandardItem("marked")

    monkeypatch.setattr(cl, "QStandardItem", marked)
    filled.clearCell(0, 0)
    assert made == [""]
    assert filled.model.item(0, 0).text() == "marked"
    monkeypatch.delattr(cl, "QStandardItem")
    filled.clearCell(0, 1)
    assert capsys.readouterr().out == (
        "ERROR: QCellLattice.clearCell(): name 'QStandardItem' is not defined\n")
    assert filled.model.item(0, 1).text() == "r0c1"


def test_clear_cell_makes_item_before_model_fails(cl, view, monkeypatch,
                                                  capsys):
    made = []
    monkeypatch.setattr(cl, "QStandardItem", lambda text: made.append(text))
    view.model = object()
    assert view.clearCell(0, 0) is None
    assert made == [""]
    assert capsys.readouterr().out == (
        "ERROR: QCellLattice.clearCell(): "
        "'object' object has no attribute 'setItem'\n")


# The model numbers cells with a signed 32-bit integer: an address whose grown
# table would hold 2**31 - 1 cells or more is refused before Qt sees it, by
# clearCell and setCheckboxOnCell alike. Run in a child process, since without
# that check Qt takes the process down.
LARGEST_TABLE_PROBE = r"""
import contextlib, io, json, sys
try:
    import resource
    # A missing bound must fail fast rather than let Qt eat the machine; the
    # address sanitizer reserves more address space than this cap allows.
    if "libasan" not in open("/proc/self/maps").read():
        _soft, _hard = resource.getrlimit(resource.RLIMIT_AS)
        resource.setrlimit(resource.RLIMIT_AS, (6 << 30, _hard))
except (ImportError, OSError, ValueError):
    pass
from PyQt6.QtWidgets import QApplication
import cell_lattice

app = QApplication([])


class Idx(object):
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value

    def __repr__(self):
        return "Idx(%d)" % self.value


class Flip(object):
    # `first` the first time it is asked (raised, when it is an exception),
    # the largest row Qt can number after that.
    def __init__(self, first):
        self.answers = [first]

    def __index__(self):
        answer = self.answers.pop() if self.answers else 2 ** 31 - 1
        if isinstance(answer, Exception):
            raise answer
        return answer

    def __repr__(self):
        return "Flip()"


class MyInt(int):
    pass


def make(desc):
    kind, value = desc
    if kind == "flip":
        return Flip(ValueError("no index") if value == "raise" else value)
    return {"int": int, "myint": MyInt, "idx": Idx, "bool": bool, "float": float}[kind](value)


results = []
for method, rows, cols, row, column in json.loads(sys.argv[1]):
    view = cell_lattice.QCellLattice()
    view.model.setRowCount(rows)
    view.model.setColumnCount(cols)
    if rows and cols:
        view.setTextAtIndex(0, 0, "keep")
    sys.stderr.write("calling %s(%r, %r) on a %d x %d table\n" % (method, row, column, rows, cols))
    sys.stderr.flush()
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        result = getattr(view, method)(make(row), make(column))
    cells = [[r, c, view.model.item(r, c).text(), bool(view.model.item(r, c).isCheckable())]
             for r in range(min(view.model.rowCount(), 3))
             for c in range(min(view.model.columnCount(), 3))
             if view.model.item(r, c) is not None]
    results.append({"result": repr(result), "out": out.getvalue(), "cells": cells,
                    "shape": [view.model.rowCount(), view.model.columnCount()]})
print(json.dumps(results))
"""

BOUND = 2 ** 31 - 1
I64 = 2 ** 63 - 1
TOO_LARGE = "is beyond the largest table the model can hold"

# What the binding takes for an int parameter, converting as the interpreter
# does: an object with __index__ from Python 3.8 on, one with __int__ (a
# float too) up to 3.9.
TAKES_INDEX = sys.version_info >= (3, 8)
TAKES_INT = sys.version_info < (3, 10)

# (rows, columns of the table; row, column; what happens): "refused" prints
# the bound's line naming the address as given; "nothing" prints nothing and
# changes nothing (Qt places no negative address); "qt" prints the binding's
# own refusal; ("raised", reason) prints the reason of the address's own
# failure; a (row, column) pair is where the new item lands.
LARGEST_TABLE_CASES = [
    (0, 0, ("int", BOUND), ("int", 0), "refused"),
    (0, 0, ("int", 0), ("int", BOUND - 1), "refused"),
    (0, 0, ("int", 46340), ("int", 46340), "refused"),
    (0, 0, ("int", 1), ("int", 2 ** 30), "refused"),
    (0, 0, ("int", BOUND), ("int", BOUND), "refused"),
    (0, 0, ("int", 2 ** 31), ("int", 0), "refused"),
    # the table's own size counts: 715827883 rows x 3 columns reach the bound
    (2, 3, ("int", 715827882), ("int", 0), "refused"),
    (2, 3, ("int", 1), ("int", 1073741823), "refused"),
    # the end of the signed 64-bit range, where adding one would overflow
    (0, 0, ("int", I64), ("int", 0), "refused"),
    (0, 0, ("int", 0), ("int", I64), "refused"),
    (2, 3, ("int", I64), ("int", I64), "refused"),
    (0, 0, ("idx", I64), ("int", 0), "refused" if TAKES_INDEX else "qt"),
    (0, 0, ("myint", BOUND), ("int", 0), "refused"),
    (0, 0, ("bool", True), ("int", BOUND - 1), "refused"),
    (0, 0, ("float", float(BOUND)), ("int", 0), "refused" if TAKES_INT else "qt"),
    (2, 3, ("float", 1.5), ("int", 2), (1, 2) if TAKES_INT else "qt"),
    (2, 3, ("int", -1), ("int", BOUND - 1), "nothing"),
    (2, 3, ("int", BOUND), ("int", -1), "nothing"),
    (2, 3, ("int", -I64 - 1), ("int", 0), "qt"),
    # beyond 64 bits the binding refuses the address as too large
    (2, 3, ("int", 2 ** 64), ("int", 0), "qt"),
    # an __index__ that answers differently each time is asked once, and its
    # first answer is the one that counts
    (0, 0, ("flip", 0), ("int", 0), (0, 0) if TAKES_INDEX else "qt"),
    (2, 3, ("int", 1), ("flip", 0), (1, 0) if TAKES_INDEX else "qt"),
    (0, 0, ("flip", 2 ** 64), ("int", 0), "qt"),
    (0, 0, ("flip", "raise"), ("int", 0), ("raised", "no index") if TAKES_INDEX else "qt"),
    (2, 3, ("idx", 1), ("idx", 2), (1, 2) if TAKES_INDEX else "qt"),
]


def _shown(desc):
    kind, value = desc
    if kind == "flip":
        return "Flip(%s)" % value
    if kind == "idx":
        return "Idx(%d)" % value
    return repr(bool(value)) if kind == "bool" else str(value)


@pytest.fixture(scope="module")
def largest_table_results(run_py):
    arg = json.dumps([[method, rows, cols, row, column]
                      for method in LARGEST_TABLE_METHODS
                      for rows, cols, row, column, _ in LARGEST_TABLE_CASES])
    code = "import sys\nsys.argv[1:] = [%r]\n%s" % (arg, LARGEST_TABLE_PROBE)
    proc = run_py(code, timeout=300)
    assert proc.returncode == 0, proc.stderr[-3000:]
    results = json.loads(proc.stdout.strip().splitlines()[-1])
    n = len(LARGEST_TABLE_CASES)
    return {method: results[i * n:(i + 1) * n] for i, method in enumerate(LARGEST_TABLE_METHODS)}


LARGEST_TABLE_METHODS = ["clearCell", "setCheckboxOnCell"]


@pytest.mark.parametrize("method", LARGEST_TABLE_METHODS)
@pytest.mark.parametrize("case", range(len(LARGEST_TABLE_CASES)),
                         ids=["%s,%s" % (_shown(c[2]), _shown(c[3])) for c in LARGEST_TABLE_CASES])
def test_address_beyond_the_largest_table(largest_table_results, method, case):
    rows, cols, row, column, outcome = LARGEST_TABLE_CASES[case]
    got = largest_table_results[method][case]
    prefix = "ERROR: QCellLattice.%s(): " % method
    kept = [[0, 0, "keep", False]] if rows and cols else []
    assert got["result"] == "None"
    if outcome == "refused":
        assert got["out"] == "%scell (%s, %s) %s\n" % (prefix, _shown(row), _shown(column), TOO_LARGE)
    elif outcome == "nothing":
        assert got["out"] == ""
    elif outcome == "qt":
        # one error line, the binding's message (some run over several lines)
        assert got["out"].startswith(prefix) and got["out"].count(prefix) == 1
        assert TOO_LARGE not in got["out"]
    elif outcome[0] == "raised":
        assert got["out"] == prefix + outcome[1] + "\n"
    if isinstance(outcome[0], int):
        r, c = outcome
        assert got["out"] == ""
        assert got["shape"] == [max(rows, r + 1), max(cols, c + 1)]
        assert [r, c, "", method == "setCheckboxOnCell"] in got["cells"]
    else:
        assert got["shape"] == [rows, cols]
        assert got["cells"] == kept


# ------------------------------------------------------------------ clearTable

def test_clear_table(filled, capsys):
    filled.setHorizontalHeaders(["A", "B"])
    combo = QComboBox()
    filled.setIndexWidget(filled.model.index(1, 1), combo)
    assert filled.clearTable() is None
    model = QTableView.model(filled)
    assert shape(model) == (0, 2)
    assert [header(model, c) for c in range(2)] == ["A", "B"]
    filled.insertNewRow()
    assert shape(model) == (1, 2)
    assert model.item(0, 0) is None
    assert filled.indexWidget(model.index(0, 1)) is None
    assert capsys.readouterr().out == ""


# ----------------------------------------------------- appending rows, columns

def test_insert_new_column_and_row(view, capsys):
    view.insertNewColumn()
    assert shape(view.model) == (0, 1)
    view.insertNewRow()
    view.insertNewRow()
    assert shape(view.model) == (2, 1)
    assert view.model.item(1, 0) is None
    assert capsys.readouterr().out == ""


def test_append_uses_the_count_override(cl, qtbot):
    class Front(cl.QCellLattice):
        def getRowCount(self):
            return 0

        def getColumnCount(self):
            return 0

    v = Front()
    qtbot.addWidget(v)
    v.model.setItem(0, 0, QStandardItem("first"))
    v.insertNewRow()
    v.insertNewColumn()
    v.insertNewRows(2)
    v.insertNewColumns(1)
    # every insertion went to position 0, pushing the text down and right
    assert shape(v.model) == (4, 3)
    assert v.model.item(3, 2).text() == "first"


class Count(enum.IntEnum):
    TWO = 2


COUNTS = [(3, 3), (0, 0), (-3, 0), (True, 1), (False, 0), (Count.TWO, 2)]


@pytest.mark.parametrize("count,added", COUNTS,
                         ids=[repr(c) for c, _ in COUNTS])
def test_insert_many(view, capsys, count, added):
    view.insertNewColumns(1)
    view.insertNewRows(1)
    assert view.insertNewColumns(count) is None
    assert view.insertNewRows(count) is None
    assert shape(view.model) == (1 + added, 1 + added)
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize("count", [2.0, "2", None, [1]])
def test_insert_many_refuses_non_integers(view, capsys, count):
    assert view.insertNewColumns(count) is None
    assert view.insertNewRows(count) is None
    assert shape(view.model) == (0, 0)
    assert capsys.readouterr().out == (
        "ERROR: column count must be an integer\n"
        "ERROR: row count must be an integer\n")


def test_count_test_comes_before_self(cl, capsys):
    cl.QCellLattice.insertNewColumns(42, "x")
    cl.QCellLattice.insertNewRows(42, 1.0)
    assert capsys.readouterr().out == (
        "ERROR: column count must be an integer\n"
        "ERROR: row count must be an integer\n")


def test_each_pass_reads_the_count(cl, qtbot, capsys):
    class Counting(cl.QCellLattice):
        seen = []

        def getColumnCount(self):
            n = cl.QCellLattice.getColumnCount(self)
            self.seen.append(n)
            return n

    v = Counting()
    qtbot.addWidget(v)
    v.insertNewColumns(3)
    assert v.seen == [0, 1, 2]
    assert v.model.columnCount() == 3
    assert capsys.readouterr().out == ""


def test_failing_pass_keeps_earlier_rows(cl, qtbot, capsys):
    class Limited(cl.QCellLattice):
        def getRowCount(self):
            n = self.model.rowCount()
            if n == 2:
                raise OverflowError("two rows are enough")
            return n

    v = Limited()
    qtbot.addWidget(v)
    assert v.insertNewRows(5) is None
    assert v.model.rowCount() == 2
    assert capsys.readouterr().out == (
        "ERROR: QCellLattice.insertNewRows(): two rows are enough\n")


@pytest.mark.parametrize("method,args,count,insert,prefix", [
    ("insertNewRow", (), "getRowCount", "insertRow", "insertNewRow"),
    ("insertNewRows", (3,), "getRowCount", "insertRow", "insertNewRows"),
    ("insertNewColumn", (), "getColumnCount", "insertColumn",
     "insertNewColumn"),
    ("insertNewColumns", (3,), "getColumnCount", "insertColumn",
     "insertNewColumns"),
])
def test_failed_count_gives_two_lines(view, capsys, method, args, count,
                                      insert, prefix):
    real = view.model
    counter = "rowCount" if count == "getRowCount" else "columnCount"
    view.model = Proxy(real, **{counter: ValueError("count lost")})
    message = pyqt_error(lambda: getattr(QStandardItemModel(), insert)(None))
    assert getattr(view, method)(*args) is None
    assert capsys.readouterr().out == (
        "ERROR: QCellLattice.%s(): count lost\n"
        "ERROR: QCellLattice.%s(): %s\n" % (count, prefix, message))
    assert shape(real) == (0, 0)


def test_insert_looked_up_before_count(cl, qtbot, capsys):
    calls = []

    class Watch(cl.QCellLattice):
        def getColumnCount(self):
            calls.append("col")
            return 0

        def getRowCount(self):
            calls.append("row")
            return 0

    v = Watch()
    qtbot.addWidget(v)
    v.model = object()
    v.insertNewColumn()
    v.insertNewRows(2)
    assert calls == []
    assert capsys.readouterr().out == (
        "ERROR: QCellLattice.insertNewColumn(): "
        "'object' object has no attribute 'insertColumn'\n"
        "ERROR: QCellLattice.insertNewRows(): "
        "'object' object has no attribute 'insertRow'\n")


# ------------------------------------------------------ Qt objects deleted

DELETED_MODEL = [
    ("getRowCount", ()),
    ("getColumnCount", ()),
    ("clearTable", ()),
    ("clearCell", (0, 0)),
    ("insertNewRow", ()),
    ("insertNewColumns", (2,)),
    ("setHorizontalHeaders", (["a"],)),
]


@pytest.mark.parametrize("method,args", DELETED_MODEL,
                         ids=[m for m, _ in DELETED_MODEL])
def test_deleted_model_prints_error_line(view, capsys, method, args):
    sip.delete(view.model)
    assert getattr(view, method)(*args) is None
    out = capsys.readouterr().out
    # a PyQt6 overload message may run over several lines
    lines = [line for line in out.splitlines() if line.startswith("ERROR: ")]
    assert out.startswith("ERROR: QCellLattice.") and len(lines) <= 2
    assert all(line.startswith("ERROR: QCellLattice.") for line in lines)
    assert "has been deleted" in lines[0]
    assert lines[-1].startswith("ERROR: QCellLattice.%s(): " % method)


def test_deleted_model_set_text_prints_fixed_line(view, capsys):
    sip.delete(view.model)
    assert view.setTextAtIndex(0, 0, "x") is None
    assert capsys.readouterr().out == "ERROR: QCellLattice.setTextAtIndex()\n"


def test_deleted_view(run_py):
    proc = run_py(r"""
        import json, sys
        from PyQt6 import sip
        from PyQt6.QtWidgets import QApplication
        app = QApplication([])
        import cell_lattice
        v = cell_lattice.QCellLattice()
        v.setHorizontalHeaders(["A"])
        sip.delete(v)
        out = {}
        for name, args in [("hideHorizontalHeaders", ()), ("initialize", ()),
                           ("getSelected", ()), ("insertNewRow", ()),
                           ("getRowCount", ()), ("getHeaderText", (0,))]:
            try:
                out[name] = ["returned", repr(getattr(v, name)(*args))]
            except Exception as exc:
                out[name] = ["raised", type(exc).__name__]
        sys.stdout.flush()
        sys.stderr.write("\nRESULT " + json.dumps(out) + "\n")
    """)
    assert proc.returncode == 0, proc.stderr
    out = result_of(proc)
    lines = proc.stdout.splitlines()
    gone = "wrapped C/C++ object of type QCellLattice has been deleted"
    assert lines == [
        "ERROR: QCellLattice.hideHorizontalHeaders(): " + gone,
        "ERROR: QCellLattice.initialize(): " + gone,
        "ERROR: QCellLattice.getSelected(): " + gone,
    ]
    assert out == {
        "hideHorizontalHeaders": ["returned", "None"],
        "initialize": ["returned", "None"],
        "getSelected": ["returned", "None"],
        # the model has no Qt parent and outlives the view
        "insertNewRow": ["returned", "None"],
        "getRowCount": ["returned", "1"],
        "getHeaderText": ["raised", "RuntimeError"],
    }
