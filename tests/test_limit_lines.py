"""QCellLatticeLimitLines: the seven-column limit-lines table."""
import fractions

import pytest
from PyQt6.QtCore import QObject, Qt
from PyQt6.QtGui import QStandardItemModel
from PyQt6.QtWidgets import QTableView, QWidget
from support import cells, headers

HEADERS = ["Xmin", "Xmax", "Ymin", "Ymax", "Label", "Color", "Equation"]
DEFAULT_ROW = ["x", "x", "t", "t", "asdf", "255,0,0", ""]
BLANK_ROW = [None] * 7

CLEAR = "ERROR: QCellLatticeLimitLines.clearTable(): "
READ = "ERROR: QCellLatticeLimitLines.getListAllRows(): "
INIT = "ERROR: QCellLatticeLimitLines.initialize(): "
CTOR = "ERROR: QCellLatticeLimitLines.__init__(): "
APPEND = "ERROR: QCellLatticeLimitLines.insertNewRow(): "
BLANK = "ERROR: QCellLatticeLimitLines.insertNewRowBlank(): "
WRITE = "ERROR: QCellLatticeLimitLines.setTextAtIndex(): "


def shown(view):
    return QTableView.model(view)


def row_cells(model, row):
    return [model.index(row, c).data() for c in range(7)]


def float_error(value):
    """The message Python's own float() gives for value."""
    try:
        float(value)
    except Exception as ex:
        return ex.args[0] if ex.args and isinstance(ex.args[0], str) else str(ex)
    raise AssertionError("float(%r) did not fail" % (value,))


def make(qtbot, cls, *args):
    v = cls(*args)
    if "model" in vars(v):
        qtbot.addWidget(v)
    return v


def sections_removed(model):
    """Record each rowsAboutToBeRemoved range the model announces."""
    seen = []
    model.rowsAboutToBeRemoved.connect(lambda parent, first, last: seen.append((first, last)))
    return seen


# --- construction and initialize -------------------------------------------

def test_construction_shows_seven_headed_empty_table(limits, capsys):
    model = limits.model
    assert isinstance(model, QStandardItemModel)
    assert shown(limits) is model
    assert headers(model) == HEADERS
    assert (model.rowCount(), model.columnCount()) == (0, 7)
    assert QObject.parent(model) is None
    header = limits.horizontalHeader()
    assert header.defaultAlignment() == Qt.AlignmentFlag.AlignHCenter
    assert header.stretchLastSection() is True
    assert limits.getListAllRows() == []
    assert capsys.readouterr().out == ""
    # The attribute hides the inherited accessor.
    with pytest.raises(TypeError):
        limits.model()


@pytest.mark.parametrize("by_keyword", [False, True], ids=["positional", "keyword"])
def test_construction_with_parent(cl, qtbot, capsys, by_keyword):
    parent = QWidget()
    qtbot.addWidget(parent)
    v = cl.QCellLatticeLimitLines(parent=parent) if by_keyword else cl.QCellLatticeLimitLines(parent)
    assert v.parentWidget() is parent
    assert shown(v) is v.model
    assert headers(v.model) == HEADERS
    assert capsys.readouterr().out == ""


def test_refused_parent_prints_and_still_returns_an_instance(cl, qtbot, capsys):
    with pytest.raises(TypeError) as info:
        QTableView(42)
    v = cl.QCellLatticeLimitLines(42)
    assert capsys.readouterr().out == CTOR + info.value.args[0] + "\n"
    assert isinstance(v, cl.QCellLatticeLimitLines)
    assert "model" not in vars(v)
    # Without the attribute every later method fails on its own error line.
    assert v.getListAllRows() is None
    assert capsys.readouterr().out.startswith(READ)
    assert v.insertNewRowBlank() is None
    assert capsys.readouterr().out.startswith(BLANK)


def test_constructor_calls_the_subclass_initialize(cl, qtbot, capsys):
    class TwoColumns(cl.QCellLatticeLimitLines):
        def initialize(self):
            m = QStandardItemModel(0, 2)
            self.setModel(m)

    v = make(qtbot, TwoColumns)
    assert v.model.columnCount() == 2
    assert shown(v) is v.model
    assert capsys.readouterr().out == ""


def test_constructor_guard_catches_a_failing_initialize(cl, qtbot, capsys):
    class Failing(cl.QCellLatticeLimitLines):
        def initialize(self):
            raise LookupError("no header today")

    v = Failing()
    qtbot.addWidget(v)
    assert capsys.readouterr().out == CTOR + "no header today\n"
    assert "model" not in vars(v)


def test_model_is_none_when_initialize_installs_nothing(cl, qtbot, capsys):
    class Lazy(cl.QCellLatticeLimitLines):
        def initialize(self):
            pass

    v = make(qtbot, Lazy)
    assert capsys.readouterr().out == ""
    assert v.model is None
    assert v.clearTable() is None
    assert capsys.readouterr().out == (
        CLEAR + "'NoneType' object has no attribute 'rowCount'\n")


def test_initialize_again_parts_the_view_from_model(limits, capsys):
    limits.insertNewRow(1, 2, 3, 4, "a", "0,0,0", "y=1")
    first = limits.model
    limits.horizontalHeader().setStretchLastSection(False)
    limits.horizontalHeader().setDefaultAlignment(Qt.AlignmentFlag.AlignLeft)

    assert limits.initialize() is None
    second = shown(limits)
    assert second is not first
    assert limits.model is first
    assert headers(second) == HEADERS and second.rowCount() == 0
    assert limits.horizontalHeader().stretchLastSection() is True
    assert limits.horizontalHeader().defaultAlignment() == Qt.AlignmentFlag.AlignHCenter

    # Every other method keeps working on the first model.
    assert limits.getListAllRows() == [[1.0, 2.0, 3.0, 4.0, "a", "0,0,0", "y=1"]]
    limits.setTextAtIndex(0, 4, "b")
    assert first.index(0, 4).data() == "b"
    limits.insertNewRowBlank()
    limits.insertNewRow()
    assert first.rowCount() == 3 and second.rowCount() == 0
    limits.clearTable()
    assert first.rowCount() == 0 and headers(first) == HEADERS
    assert capsys.readouterr().out == ""

    limits.initialize()
    assert shown(limits) is not second


def test_initialize_uses_module_model_class_at_call_time(cl, limits, monkeypatch):
    class Marked(QStandardItemModel):
        pass

    monkeypatch.setattr(cl, "QStandardItemModel", Marked)
    limits.initialize()
    assert type(shown(limits)) is Marked
    assert headers(shown(limits)) == HEADERS
    assert type(limits.model) is QStandardItemModel


def test_initialize_failure_keeps_the_steps_already_done(cl, limits, capsys, monkeypatch):
    before = shown(limits)
    limits.horizontalHeader().setStretchLastSection(False)
    monkeypatch.delattr(cl, "Qt")
    assert limits.initialize() is None
    assert capsys.readouterr().out == INIT + "name 'Qt' is not defined\n"
    # The new model was installed before the alignment step failed; the
    # stretch step after it never ran.
    assert shown(limits) is not before
    assert headers(shown(limits)) == HEADERS
    assert limits.horizontalHeader().stretchLastSection() is False


# --- clearTable --------------------------------------------------------------

def test_clearTable_on_empty_table_does_nothing(limits, capsys):
    removed = sections_removed(limits.model)
    assert limits.clearTable() is None
    assert removed == []
    assert headers(limits.model) == HEADERS
    assert shown(limits) is limits.model
    assert capsys.readouterr().out == ""


def test_clearTable_removes_rows_from_the_top(limits, capsys):
    for i in range(4):
        limits.insertNewRow(i, i, i, i, "r%d" % i)
    limits.insertNewRowBlank()
    removed = sections_removed(limits.model)
    model = limits.model
    assert limits.clearTable() is None
    assert removed == [(0, 0)] * 5
    assert (model.rowCount(), model.columnCount()) == (0, 7)
    assert headers(model) == HEADERS
    assert shown(limits) is model
    assert capsys.readouterr().out == ""
    limits.insertNewRow(7, 8, 9, 10)
    assert limits.getListAllRows() == [[7.0, 8.0, 9.0, 10.0, "asdf", "255,0,0", ""]]


class ScriptedModel(object):
    """A host model whose row count goes through `counts` as rows are removed."""

    def __init__(self, counts):
        self.counts = list(counts)
        self.removed = []

    def rowCount(self):
        return self.counts[0]

    def removeRow(self, row):
        self.removed.append(row)
        if len(self.removed) > 20:
            raise RuntimeError("still removing")
        if len(self.counts) > 1:
            self.counts.pop(0)
        return False


@pytest.mark.parametrize("counts, removals", [
    ([3], 1),          # refuses every removal
    ([3, 2, 2], 2),    # removes one row, then refuses
    ([2, 1, 0], 2),    # removes as asked
    (list(range(2, 40)), 1),             # grows with every removal
    ([5, 4] + list(range(6, 40)), 2),    # falls once, then grows
], ids=["refuses", "stalls", "complies", "grows", "falls-then-grows"])
def test_clearTable_stops_when_the_model_stops_removing(limits, capsys, counts, removals):
    host = ScriptedModel(counts)
    limits.model = host
    assert limits.clearTable() is None
    assert capsys.readouterr().out == ""
    assert host.removed == [0] * removals


# --- guarded failures on a model that is not one -----------------------------

@pytest.mark.parametrize("call, line", [
    (lambda v: v.clearTable(), CLEAR + "'object' object has no attribute 'rowCount'"),
    (lambda v: v.insertNewRow(), APPEND + "'object' object has no attribute 'insertRow'"),
    (lambda v: v.insertNewRowBlank(), BLANK + "'object' object has no attribute 'insertRow'"),
    (lambda v: v.setTextAtIndex(0, 0, "a"), WRITE + "'object' object has no attribute 'setData'"),
    (lambda v: v.getListAllRows(), READ + "'object' object has no attribute 'rowCount'"),
], ids=["clearTable", "insertNewRow", "insertNewRowBlank", "setTextAtIndex", "getListAllRows"])
def test_methods_print_their_error_line_and_return_none(limits, capsys, call, line):
    limits.model = object()
    assert call(limits) is None
    assert capsys.readouterr().out == line + "\n"


# --- insertNewRow ------------------------------------------------------------

@pytest.mark.parametrize("args, kwargs, expected", [
    ((), {}, DEFAULT_ROW),
    ((1, 2.5, -3, 4e10, "peak", "0,128,255", "y=2*x"), {},
     [1, 2.5, -3, 4e10, "peak", "0,128,255", "y=2*x"]),
    ((), {"label": "only"}, ["x", "x", "t", "t", "only", "255,0,0", ""]),
    ((0.5,), {"equation": "y=x", "y_max": 9}, [0.5, "x", "t", 9, "asdf", "255,0,0", "y=x"]),
    ((), {"color": "1,2,3", "x_max": True, "x_min": None},
     [None, True, "t", "t", "asdf", "1,2,3", ""]),
], ids=["defaults", "all-positional", "label-only", "mixed", "keywords"])
def test_insertNewRow_stores_values_or_defaults(limits, capsys, args, kwargs, expected):
    assert limits.insertNewRow(*args, **kwargs) is None
    row = row_cells(limits.model, 0)
    assert row == expected
    assert [type(c) for c in row] == [type(e) for e in expected]
    assert limits.model.rowCount() == 1
    assert capsys.readouterr().out == ""


def test_insertNewRow_stores_objects_unconverted(limits):
    label = object()
    limits.insertNewRow(label=label, equation=[1, 2])
    assert limits.model.index(0, 4).data() is label
    assert limits.model.index(0, 6).data() == [1, 2]


def test_insertNewRow_writes_the_row_it_appends(limits, capsys):
    limits.insertNewRowBlank()
    for i in range(1, 4):
        limits.insertNewRow(i, i + 0.5, -i, 10 * i, "L%d" % i)
    assert cells(limits.model) == [BLANK_ROW] + [
        [i, i + 0.5, -i, 10 * i, "L%d" % i, "255,0,0", ""] for i in range(1, 4)]
    assert capsys.readouterr().out == ""


def test_insertNewRow_fits_row_heights(limits):
    limits.insertNewRow(label="one\ntwo\nthree\nfour")
    assert limits.rowHeight(0) > limits.verticalHeader().defaultSectionSize()


class Recorder(object):
    """Methods a limit-lines subclass reports through."""

    def __init__(self):
        self.writes = []
        self.resizes = 0


def recording_class(cl, grow=False):
    class Recording(cl.QCellLatticeLimitLines):
        def setTextAtIndex(self, row, column, text):
            self.rec.writes.append((row, column, text))
            if grow:
                self.model.insertRow(self.model.rowCount())
            return cl.QCellLatticeLimitLines.setTextAtIndex(self, row, column, text)

        def resizeRowsToContents(self):
            self.rec.resizes += 1

    return Recording


def test_insertNewRow_goes_through_the_subclass_methods(cl, qtbot, capsys):
    v = make(qtbot, recording_class(cl))
    v.rec = Recorder()
    v.insertNewRowBlank()
    assert v.rec.writes == [] and v.rec.resizes == 0
    v.insertNewRow(1, 2, 3, 4)
    assert v.rec.writes == [(1, c, value) for c, value in
                            enumerate([1, 2, 3, 4, "asdf", "255,0,0", ""])]
    assert v.rec.resizes == 1
    assert capsys.readouterr().out == ""


def test_insertNewRow_asks_the_row_count_for_every_cell(cl, qtbot):
    # A writer that appends a row each time shows where each cell is aimed.
    v = make(qtbot, recording_class(cl, grow=True))
    v.rec = Recorder()
    v.insertNewRow()
    assert [(r, c) for r, c, _ in v.rec.writes] == [(c, c) for c in range(7)]


class StuckModel(QStandardItemModel):
    """Seven columns, and appending a row does nothing."""

    def __init__(self):
        QStandardItemModel.__init__(self, 0, 7)
        self.appends = []

    def insertRow(self, row, *rest):
        self.appends.append(row)
        return False


def test_insertNewRow_skips_the_cells_when_nothing_was_appended(cl, qtbot, capsys):
    v = make(qtbot, recording_class(cl))
    v.rec = Recorder()
    v.model = StuckModel()
    v.insertNewRow(1, 2, 3, 4)
    assert v.model.appends == [0]
    assert v.rec.writes == []
    assert v.rec.resizes == 1
    assert capsys.readouterr().out == ""


class PickyModel(QStandardItemModel):
    """Refuses labels by raising."""

    def setData(self, index, value, *rest):
        if index.column() == 4:
            raise ValueError("labels are not welcome")
        return QStandardItemModel.setData(self, index, value, *rest)


def test_cell_write_failure_inside_insertNewRow_does_not_stop_it(cl, qtbot, capsys):
    v = make(qtbot, recording_class(cl))
    v.rec = Recorder()
    model = PickyModel(0, 7)
    v.model = model
    assert v.insertNewRow(1, 2, 3, 4, "lbl", "9,9,9", "e") is None
    assert capsys.readouterr().out == WRITE + "labels are not welcome\n"
    assert row_cells(model, 0) == [1, 2, 3, 4, None, "9,9,9", "e"]
    assert v.rec.resizes == 1


# --- insertNewRowBlank and setTextAtIndex ------------------------------------

def test_insertNewRowBlank_appends_an_empty_row(limits, capsys):
    limits.insertNewRow(1, 2, 3, 4, "a", "b", "c")
    assert limits.insertNewRowBlank() is None
    assert limits.insertNewRowBlank() is None
    assert cells(limits.model) == [[1, 2, 3, 4, "a", "b", "c"], BLANK_ROW, BLANK_ROW]
    assert limits.model.item(1, 0) is None
    assert capsys.readouterr().out == ""


def test_blank_row_filled_cell_by_cell_reads_back(limits, capsys):
    blank_line = READ + float_error(None) + "\n"
    limits.insertNewRowBlank()
    assert limits.getListAllRows() is None
    assert capsys.readouterr().out == blank_line
    for column, value in enumerate([0, 1.5, "2"]):
        assert limits.setTextAtIndex(0, column, value) is None
    # Ymax is still empty.
    assert limits.getListAllRows() is None
    assert capsys.readouterr().out == blank_line
    limits.setTextAtIndex(0, 3, " 3 ")
    assert limits.getListAllRows() == [[0.0, 1.5, 2.0, 3.0, "None", "None", "None"]]
    for column, value in zip((4, 5, 6), ("lbl", "1,2,3", "y=x")):
        limits.setTextAtIndex(row=0, column=column, text=value)
    assert limits.getListAllRows() == [[0.0, 1.5, 2.0, 3.0, "lbl", "1,2,3", "y=x"]]
    assert capsys.readouterr().out == ""


def test_setTextAtIndex_stores_value_unchanged_and_overwrites(limits):
    limits.insertNewRowBlank()
    marker = object()
    limits.setTextAtIndex(0, 4, marker)
    assert limits.model.index(0, 4).data() is marker
    for value in (7, 2.25, True, "text", 2 ** 70):
        limits.setTextAtIndex(0, 0, value)
        got = limits.model.index(0, 0).data()
        assert got == value and type(got) is type(value)


@pytest.mark.parametrize("row, column", [
    (2, 0),    # the row count
    (-1, 0),
    (0, 7),
    (0, -1),
    (99, 99),
])
def test_setTextAtIndex_outside_the_table_changes_nothing(limits, capsys, row, column):
    limits.insertNewRow(1, 2, 3, 4)
    limits.insertNewRowBlank()
    before = cells(limits.model)
    assert limits.setTextAtIndex(row, column, "new") is None
    assert cells(limits.model) == before
    assert (limits.model.rowCount(), limits.model.columnCount()) == (2, 7)
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize("row, column", [("0", 0), (0, None), (0, [1])])
def test_setTextAtIndex_with_a_non_integer_address_prints(limits, capsys, row, column):
    limits.insertNewRowBlank()
    with pytest.raises(TypeError) as info:
        limits.model.index(row, column)
    assert limits.setTextAtIndex(row, column, "v") is None
    assert capsys.readouterr().out == WRITE + info.value.args[0] + "\n"
    assert row_cells(limits.model, 0) == BLANK_ROW


# --- getListAllRows ----------------------------------------------------------

class FloatLike(object):
    def __init__(self, result):
        self.result = result
        self.calls = 0

    def __repr__(self):
        return "FloatLike(%r)" % (self.result,)

    def __float__(self):
        self.calls += 1
        if isinstance(self.result, BaseException):
            raise self.result
        return self.result


class StrLike(object):
    def __init__(self, result):
        self.result = result

    def __repr__(self):
        return "StrLike(%r)" % (self.result,)

    def __str__(self):
        if isinstance(self.result, BaseException):
            raise self.result
        return self.result


class Plain(object):
    """No float conversion of its own."""

    def __repr__(self):
        return "Plain()"


class MyFloat(float):
    pass


class MyStr(str):
    pass


NUMBER_CELLS = [
    1, -3, 2.5, True, False, 2 ** 70, MyFloat(0.25), fractions.Fraction(3, 4),
    "42", " 1_000.5 ", "\t-2e3\n", "inf", "-Infinity", "nan", "+.5",
    b"2.5", bytearray(b" 7 "), FloatLike(6.5),
]

BAD_NUMBER_CELLS = [
    None, "x", "1__0", "1_", "", "0x10", b"abc", [1], Plain(), 1j,
    FloatLike(ArithmeticError("no float for you")),
    FloatLike(ValueError(7)),
    FloatLike(ValueError()),
    FloatLike(3),                 # __float__ returning a non-float
]

TEXT_CELLS = [None, 5, 2.5, "text", MyStr("sub"), b"raw", [1, "a"], StrLike("own")]


def fill_row(limits, row, values):
    for column, value in enumerate(values):
        limits.setTextAtIndex(row, column, value)


@pytest.mark.parametrize("value", NUMBER_CELLS, ids=repr)
def test_number_columns_convert_like_float(limits, capsys, value):
    limits.insertNewRowBlank()
    fill_row(limits, 0, [value, value, value, value, "l", "c", "e"])
    got = limits.getListAllRows()
    assert capsys.readouterr().out == ""
    if isinstance(value, FloatLike):
        expected = float(value.result)
    else:
        expected = float(value)
    assert len(got) == 1 and len(got[0]) == 7
    for cell in got[0][:4]:
        assert type(cell) is float
        assert repr(cell) == repr(expected)
    assert got[0][4:] == ["l", "c", "e"]


@pytest.mark.parametrize("value", BAD_NUMBER_CELLS, ids=repr)
@pytest.mark.parametrize("column", [0, 3])
def test_number_cell_that_float_refuses_fails_the_read(limits, capsys, value, column):
    limits.insertNewRow(1, 2, 3, 4)
    limits.insertNewRowBlank()
    fill_row(limits, 1, [5, 6, 7, 8, "l", "c", "e"])
    limits.setTextAtIndex(1, column, value)
    expected = READ + float_error(value) + "\n"
    assert limits.getListAllRows() is None
    assert capsys.readouterr().out == expected


@pytest.mark.parametrize("value", TEXT_CELLS, ids=repr)
def test_text_columns_convert_like_str(limits, capsys, value):
    limits.insertNewRowBlank()
    fill_row(limits, 0, [1, 2, 3, 4, value, value, value])
    got = limits.getListAllRows()
    assert capsys.readouterr().out == ""
    assert got[0][:4] == [1.0, 2.0, 3.0, 4.0]
    for cell in got[0][4:]:
        assert type(cell) is str
        assert cell == str(value)
    if isinstance(value, StrLike):
        assert got[0][4] == "own"


def test_text_cell_whose_str_raises_fails_the_read(limits, capsys):
    # Written cell by cell: fitting row heights would make Qt itself ask
    # for the text.
    limits.insertNewRowBlank()
    fill_row(limits, 0, [1, 2, 3, 4, "l", StrLike(UnicodeError("cannot show")), "e"])
    assert limits.getListAllRows() is None
    assert capsys.readouterr().out == READ + "cannot show\n"


@pytest.mark.parametrize("fill, reason", [
    (lambda v: v.insertNewRow(), "could not convert string to float: 'x'"),
    (lambda v: v.insertNewRowBlank(), None),
], ids=["default-row", "blank-row"])
def test_one_unreadable_row_fails_the_whole_read(limits, capsys, fill, reason):
    limits.insertNewRow(1, 2, 3, 4)
    fill(limits)
    limits.insertNewRow(5, 6, 7, 8)
    if reason is None:
        reason = float_error(None)
    assert limits.getListAllRows() is None
    assert capsys.readouterr().out == READ + reason + "\n"


def test_read_stops_at_the_first_failing_cell(limits, capsys):
    later_same_row = FloatLike(1.0)
    later_row = FloatLike(2.0)
    limits.insertNewRowBlank()
    fill_row(limits, 0, [0, "bad", None, later_same_row, "l", "c", "e"])
    limits.insertNewRow(later_row, 1, 2, 3)
    assert limits.getListAllRows() is None
    assert capsys.readouterr().out == READ + float_error("bad") + "\n"
    assert later_same_row.calls == 0
    assert later_row.calls == 0


def test_rows_read_in_order_into_new_lists(limits, capsys):
    limits.insertNewRow(1, 2, 3, 4, "first", "1,1,1", "y=1")
    limits.insertNewRow("5", "6", "7", "8")
    limits.insertNewRowBlank()
    fill_row(limits, 2, [9, 10, 11, 12])
    expected = [
        [1.0, 2.0, 3.0, 4.0, "first", "1,1,1", "y=1"],
        [5.0, 6.0, 7.0, 8.0, "asdf", "255,0,0", ""],
        [9.0, 10.0, 11.0, 12.0, "None", "None", "None"],
    ]
    first = limits.getListAllRows()
    second = limits.getListAllRows()
    assert first == expected and second == expected
    assert first is not second
    assert all(a is not b for a, b in zip(first, second))
    first[0][0] = "changed"
    first.append("junk")
    assert limits.getListAllRows() == expected
    assert limits.model.index(0, 0).data() == 1
    assert capsys.readouterr().out == ""
