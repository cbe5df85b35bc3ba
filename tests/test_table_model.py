"""TableModel (the read-only list-of-rows model) and QCellLattice.setTable."""
import json

import pytest
from PyQt6.QtCore import QAbstractTableModel, QModelIndex, Qt
from PyQt6.QtWidgets import QTableView
from support import Equals, entry, module_entries

DISPLAY = Qt.ItemDataRole.DisplayRole
OTHER_ROLES = [role for role in Qt.ItemDataRole if role != DISPLAY]

SET_TABLE_LINE = "ERROR: QCellLattice.setTable()\n"


class Idx(object):
    """Duck-typed model index: the model only asks an index for row() and column()."""

    def __init__(self, row, column):
        self._row = row
        self._column = column

    def row(self):
        return self._row

    def column(self):
        return self._column


class UnreadableIdx(object):
    """An index that fails as soon as it is looked at."""

    def row(self):
        raise AssertionError("index looked at")

    column = row


def cells_of(rows):
    return [(r, c) for r in range(len(rows)) for c in range(len(rows[0]))]


# --- TableModel -------------------------------------------------------------

@pytest.mark.parametrize("rows", [
    [[1, 2, 3], [4, 5, 6]],
    ((1.5, "b"), (None, "d"), (True, -7)),
    ["abc", "def"],  # text rows: each character is a cell
], ids=["lists", "tuples", "text-rows"])
def test_model_serves_rows_through_qt(cl, qapp, rows):
    m = cl.TableModel(rows)
    assert isinstance(m, QAbstractTableModel)
    assert m.tableData is rows
    # Qt's own index() asks the model for its counts, so valid indexes prove
    # that Qt sees the shape the rows give.
    for parent in (QModelIndex(), m.index(0, 0)):
        assert m.rowCount(parent) == len(rows)
        assert m.columnCount(parent) == len(rows[0])
        assert type(m.rowCount(parent)) is int
        assert type(m.columnCount(parent)) is int
    for r, c in cells_of(rows):
        index = m.index(r, c)
        assert index.isValid()
        assert m.data(index, DISPLAY) == rows[r][c]
        assert index.data() == rows[r][c]
    assert not m.index(len(rows), 0).isValid()
    assert not m.index(0, len(rows[0])).isValid()


def test_model_has_no_qt_parent_and_default_headers(cl, qapp):
    m = cl.TableModel([[1, 2]])
    assert m.parent() is None
    # Header data is the base class's: section numbers counted from 1.
    assert m.headerData(0, Qt.Orientation.Horizontal) == 1
    assert m.headerData(1, Qt.Orientation.Vertical) == 2
    # Read-only: the base class refuses writes and the rows stay as they were.
    assert m.setData(m.index(0, 0), 99) is False
    assert m.tableData == [[1, 2]]


def test_data_hands_back_the_cell_object_itself(cl, qapp):
    cell = object()
    nested = [1, 2]
    m = cl.TableModel([[cell, nested]])
    assert m.data(Idx(0, 0), DISPLAY) is cell
    assert m.data(m.index(0, 1), DISPLAY) is nested


@pytest.mark.parametrize("role", OTHER_ROLES + [256, 1000, -1],
                         ids=lambda r: getattr(r, "name", str(r)))
def test_data_answers_only_the_display_role(cl, qapp, role):
    m = cl.TableModel([[1, 2], [3, 4]])
    assert m.data(m.index(1, 1), role) is None
    # The index is not even looked at for another role.
    assert m.data(UnreadableIdx(), role) is None


@pytest.mark.parametrize("role, expected", [
    (0, "v"),
    (0.0, "v"),
    (DISPLAY, "v"),
    ("0", None),
    (None, None),
    (Equals("yes"), "v"),   # any true result of == counts
    (Equals(1), "v"),
    (Equals(0), None),
    (Equals([]), None),
], ids=["int-0", "float-0", "enum", "text-0", "None",
        "eq-truthy-text", "eq-1", "eq-0", "eq-empty-list"])
def test_role_is_compared_by_python_equality(cl, qapp, role, expected):
    m = cl.TableModel([["v"]])
    assert m.data(Idx(0, 0), role) == expected


def test_role_comparison_error_reaches_the_caller(cl, qapp):
    m = cl.TableModel([["v"]])
    with pytest.raises(ZeroDivisionError, match="role compare") as info:
        m.data(Idx(0, 0), Equals(ZeroDivisionError("role compare")))
    assert module_entries(info.value) == [entry("data", 256, "TableModel")]


@pytest.mark.parametrize("rows, index, expected", [
    ([[1, 2, 3], [4]], Idx(1, 0), 4),
    ([[1, 2, 3], [4]], Idx(1, 2), None),        # short row
    ([[1, 2, 3], [4]], Idx(2, 0), None),        # no such row
    ([[1, 2, 3], [4]], Idx(0, 3), None),        # no such column
    ([[1, 2, 3], [4, 5, 6]], QModelIndex(), 6),  # invalid index: row, column -1
    ([[1, 2, 3], [4, 5, 6]], Idx(-1, 0), 4),
    ([[1, 2, 3], [4, 5, 6]], Idx(-2, -1), 3),
    ([[1, 2, 3], [4, 5, 6]], Idx(-3, 0), None),
    ([], Idx(0, 0), None),
    ((), QModelIndex(), None),
], ids=["ragged-inside", "ragged-past-end", "row-past-end", "column-past-end",
        "invalid-index", "negative-row", "negative-both", "negative-past-start",
        "empty-list", "empty-tuple"])
def test_data_lookup_follows_python_indexing(cl, qapp, rows, index, expected):
    m = cl.TableModel(rows)
    assert m.data(index, DISPLAY) == expected
    assert m.data(index, Qt.ItemDataRole.EditRole) is None


@pytest.mark.parametrize("rows", [[], ()], ids=["list", "tuple"])
def test_empty_rows_make_an_empty_table(cl, qapp, rows):
    m = cl.TableModel(rows)
    assert m.rowCount(QModelIndex()) == 0
    assert m.columnCount(QModelIndex()) == 0
    assert not m.index(0, 0).isValid()


def test_counts_use_the_first_row_only(cl, qapp):
    m = cl.TableModel([[1, 2, 3], [4], [5, 6, 7, 8, 9]])
    assert m.rowCount(QModelIndex()) == 3
    assert m.columnCount(QModelIndex()) == 3
    # Cells past the first row's length lie outside what Qt sees.
    assert not m.index(2, 3).isValid()


@pytest.mark.parametrize("rows, call, error, where", [
    (None, lambda m: m.rowCount(QModelIndex()), TypeError, ("rowCount", 261)),
    (None, lambda m: m.columnCount(QModelIndex()), TypeError, ("columnCount", 266)),
    (None, lambda m: m.data(Idx(0, 0), DISPLAY), TypeError, ("data", 257)),
    (42, lambda m: m.rowCount(QModelIndex()), TypeError, ("rowCount", 261)),
    ([5], lambda m: m.columnCount(QModelIndex()), TypeError, ("columnCount", 266)),
    ([5], lambda m: m.data(Idx(0, 0), DISPLAY), TypeError, ("data", 257)),
    ({0: [1, 2]}, lambda m: m.data(Idx(1, 0), DISPLAY), KeyError, ("data", 257)),
], ids=["none-rows", "none-columns", "none-data", "int-rows",
        "unmeasurable-row", "unindexable-row", "dict-missing-key"])
def test_rows_that_cannot_be_measured_or_indexed_raise(cl, qapp, rows, call, error, where):
    m = cl.TableModel(rows)
    with pytest.raises(error) as info:
        call(m)
    assert module_entries(info.value) == [entry(where[0], where[1], "TableModel")]
    assert m.tableData is rows


def test_model_reads_the_callers_rows_afresh(cl, qapp):
    rows = [[1, 2]]
    m = cl.TableModel(rows)
    assert (m.rowCount(QModelIndex()), m.columnCount(QModelIndex())) == (1, 2)
    rows.append([3, 4])
    rows[0].append(9)
    assert (m.rowCount(QModelIndex()), m.columnCount(QModelIndex())) == (2, 3)
    rows[1][0] = "new"
    assert m.data(m.index(1, 0), DISPLAY) == "new"
    assert m.data(m.index(0, 2), DISPLAY) == 9
    del rows[:]
    assert (m.rowCount(QModelIndex()), m.columnCount(QModelIndex())) == (0, 0)
    assert m.tableData is rows


def test_keyword_arguments_bind_by_name(cl, qapp):
    rows = [[1, 2], [3, 4]]
    m = cl.TableModel(data=rows)
    assert m.tableData is rows
    assert m.rowCount(index=QModelIndex()) == 2
    assert m.columnCount(index=QModelIndex()) == 2
    assert m.data(role=DISPLAY, index=Idx(1, 0)) == 3
    assert cl.TableModel.data(m, Idx(0, 1), role=DISPLAY) == 2


# --- QCellLattice.setTable --------------------------------------------------

@pytest.mark.parametrize("rows, shape", [
    ([[1, 2, 3], [4, 5, 6]], (2, 3)),
    ((("a", "b"),), (1, 2)),
    ([[1, 2, 3], [4]], (2, 3)),
    ([], (0, 0)),
], ids=["lists", "tuples", "ragged", "empty"])
def test_setTable_shows_a_model_over_the_callers_rows(cl, view, capsys, rows, shape):
    assert view.setTable(rows) is None
    assert capsys.readouterr().out == ""
    assert isinstance(view.model, cl.TableModel)
    assert view.model.tableData is rows
    shown = QTableView.model(view)
    assert shown is view.model
    assert (view.verticalHeader().count(), view.horizontalHeader().count()) == shape
    for r in range(shape[0]):
        for c in range(shape[1]):
            expected = rows[r][c] if c < len(rows[r]) else None
            assert shown.index(r, c).data() == expected


def test_second_setTable_replaces_the_model(cl, view, capsys):
    first_rows, second_rows = [[1]], [["a", "b"], ["c", "d"]]
    view.setTable(first_rows)
    first = view.model
    view.setTable(second_rows)
    assert capsys.readouterr().out == ""
    assert view.model is not first
    assert isinstance(view.model, cl.TableModel)
    assert view.model.tableData is second_rows
    assert QTableView.model(view) is view.model
    assert view.horizontalHeader().count() == 2


def test_view_methods_work_on_the_table_model_after_setTable(cl, view, capsys):
    rows = [[1, 2, 3]]
    view.setTable(rows)
    capsys.readouterr()
    assert view.getRowCount() is None
    assert capsys.readouterr().out == (
        "ERROR: QCellLattice.getRowCount(): "
        "rowCount() takes exactly 2 positional arguments (1 given)\n")
    assert view.getColumnCount() is None
    assert capsys.readouterr().out == (
        "ERROR: QCellLattice.getColumnCount(): "
        "columnCount() takes exactly 2 positional arguments (1 given)\n")
    # The read-only model refuses the write quietly.
    assert view.setTextAtIndex(0, 0, "z") is None
    assert capsys.readouterr().out == ""
    assert rows == [[1, 2, 3]]


@pytest.mark.parametrize("bad_rows", [None, 42, [5], [object()]],
                         ids=["None", "int", "unmeasurable-row", "object-row"])
def test_setTable_with_uncountable_rows_keeps_the_shown_model(cl, view, capsys, bad_rows):
    before = QTableView.model(view)
    assert view.setTable(bad_rows) is None
    assert capsys.readouterr().out == SET_TABLE_LINE
    assert QTableView.model(view) is before
    # The working model was already replaced when the count failed.
    assert isinstance(view.model, cl.TableModel)
    assert view.model.tableData is bad_rows


def test_setTable_failure_after_a_good_table_keeps_showing_it(cl, view, capsys):
    good = [[1, 2]]
    view.setTable(good)
    shown = QTableView.model(view)
    view.setTable(None)
    assert capsys.readouterr().out == SET_TABLE_LINE
    assert QTableView.model(view) is shown
    assert shown.tableData is good
    assert view.model is not shown


def test_setTable_without_module_TableModel_leaves_model_alone(cl, view, capsys, monkeypatch):
    before = view.model
    monkeypatch.delattr(cl, "TableModel")
    assert view.setTable([[1]]) is None
    assert capsys.readouterr().out == SET_TABLE_LINE
    assert view.model is before
    assert QTableView.model(view) is before


def test_setTable_uses_module_QModelIndex_at_call_time(cl, view, capsys, monkeypatch):
    before = QTableView.model(view)
    monkeypatch.delattr(cl, "QModelIndex")
    view.setTable([[1]])
    assert capsys.readouterr().out == SET_TABLE_LINE
    assert QTableView.model(view) is before
    assert isinstance(view.model, cl.TableModel)


def test_setTable_uses_module_TableModel_at_call_time(cl, view, capsys, monkeypatch):
    class Counting(cl.TableModel):
        made = 0

        # With the global rebound, the module's own constructor would hand
        # super() this class; initialise the Qt base directly instead.
        def __init__(self, data):
            Counting.made += 1
            QAbstractTableModel.__init__(self)
            self.tableData = data

    monkeypatch.setattr(cl, "TableModel", Counting)
    rows = [[1, 2]]
    view.setTable(rows)
    assert capsys.readouterr().out == ""
    assert Counting.made == 1
    assert type(view.model) is Counting
    assert QTableView.model(view) is view.model


# --- painting, with Qt calling the model (subprocess: an abort must not
# take the test run with it) ------------------------------------------------

_PAINT_HELPERS = r"""
import json, sys
from PyQt6.QtCore import Qt, QModelIndex
from PyQt6.QtGui import QStandardItem, QStandardItemModel
from PyQt6.QtWidgets import QApplication, QTableView
import cell_lattice as cl

assert sys.excepthook is sys.__excepthook__
app = QApplication([])


def uniform(img, rect):
    # Inset so that grid lines do not count.
    first = None
    for x in range(rect.left() + 2, rect.right() - 1):
        for y in range(rect.top() + 2, rect.bottom() - 1):
            p = img.pixel(x, y)
            if first is None:
                first = p
            elif p != first:
                return False
    return True


def painted(v, model, n_rows, n_cols):
    # No focus and no selection: the current-cell frame would spoil blank cells.
    v.setFocusPolicy(Qt.FocusPolicy.NoFocus)
    v.resize(420, 200)
    v.show()
    app.processEvents()
    v.selectionModel().clear()
    app.processEvents()
    img = v.viewport().grab().toImage()
    return [[not uniform(img, v.visualRect(model.index(r, c)))
             for c in range(n_cols)] for r in range(n_rows)]


def control():
    # Plain Qt items: tells whether this machine can draw text at all.
    sm = QStandardItemModel(2, 3)
    for r in range(2):
        for c in range(3):
            sm.setItem(r, c, QStandardItem("77"))
    v = QTableView()
    v.setModel(sm)
    return painted(v, sm, 2, 3)
"""


def _run_paint(run_py, body):
    proc = run_py(_PAINT_HELPERS + body)
    assert proc.returncode == 0, "exit %r\nstdout:\n%s\nstderr:\n%s" % (
        proc.returncode, proc.stdout, proc.stderr)
    lines = proc.stdout.splitlines()
    result = json.loads(lines[-1])
    if not all(all(row) for row in result["control"]):
        pytest.skip("Qt draws no text on this machine")
    return lines[:-1], result


def test_view_paints_table_model_values(run_py):
    body = r"""
ROWS = [[11, 22, 33], [44, 55, 66]]
asked = set()


class Recording(cl.TableModel):
    def data(self, index, role):
        if role == Qt.ItemDataRole.DisplayRole:
            asked.add((index.row(), index.column()))
        return cl.TableModel.data(self, index, role)


out = {"control": control()}
for name, model in [("plain", cl.TableModel(ROWS)),
                    ("recording", Recording(ROWS)),
                    ("blank", cl.TableModel([["", "", ""], ["", "", ""]])),
                    ("ragged", cl.TableModel([[1, 2, 3], [4]]))]:
    v = QTableView()
    v.setModel(model)
    out[name] = painted(v, model, 2, 3)
    v.hide()
empty = cl.TableModel([])
v = QTableView()
v.setModel(empty)
v.show()
app.processEvents()
v.viewport().grab()
out["empty_shape"] = [v.verticalHeader().count(), v.horizontalHeader().count()]
out["asked"] = sorted(asked)
print(json.dumps(out))
"""
    printed, out = _run_paint(run_py, body)
    assert printed == []
    everything = [[True] * 3, [True] * 3]
    assert out["plain"] == everything
    assert out["recording"] == everything
    assert out["asked"] == [[r, c] for r in range(2) for c in range(3)]
    assert out["blank"] == [[False] * 3, [False] * 3]
    # Cells past the end of a short row are drawn empty.
    assert out["ragged"] == [[True, True, True], [True, False, False]]
    assert out["empty_shape"] == [0, 0]


def test_setTable_view_paints_values_and_survives_bad_rows(run_py):
    body = r"""
out = {"control": control()}
v = cl.QCellLattice()
v.setTable([[11, 22, 33], [44, 55, 66]])
out["table"] = painted(v, v.model, 2, 3)
shown = QTableView.model(v)
out["shown_is_model"] = shown is v.model
for bad in (None, [5]):
    v.setTable(bad)
    app.processEvents()
    v.viewport().repaint()
    app.processEvents()
out["still_shown"] = QTableView.model(v) is shown
out["after_bad"] = painted(v, shown, 2, 3)
v.setTable([])
app.processEvents()
v.viewport().grab()
out["empty_shape"] = [v.verticalHeader().count(), v.horizontalHeader().count()]
v.setTable([[1, 2, 3], [4]])
out["ragged"] = painted(v, v.model, 2, 3)
print(json.dumps(out))
"""
    printed, out = _run_paint(run_py, body)
    assert printed == ["ERROR: QCellLattice.setTable()"] * 2
    assert out["table"] == [[True] * 3, [True] * 3]
    assert out["shown_is_model"] is True
    assert out["still_shown"] is True
    assert out["after_bad"] == [[True] * 3, [True] * 3]
    assert out["empty_shape"] == [0, 0]
    assert out["ragged"] == [[True, True, True], [True, False, False]]
