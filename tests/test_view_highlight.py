"""Highlighting cells, rows and columns of QCellLattice.

Backgrounds are read back from the model's items (brush colour and style),
combo-box highlights from the combo box's style sheet.
"""
import pytest
from PyQt6.QtCore import Qt
from PyQt6.QtGui import QBrush, QColor
from PyQt6.QtWidgets import QComboBox
from support import entry, fill, module_entries, widget_at

SOLID = Qt.BrushStyle.SolidPattern
PLAIN = (Qt.BrushStyle.NoBrush, (0, 0, 0, 255))
DEFAULT_RGBA = (2, 75, 48, 255)
TABLE_RGBA = (64, 64, 64, 255)
ROW_COUNT_LINE = ("ERROR: QCellLattice.getRowCount(): "
                  "rowCount() takes exactly 2 positional arguments (1 given)\n")
COLUMN_COUNT_LINE = ("ERROR: QCellLattice.getColumnCount(): "
                     "columnCount() takes exactly 2 positional arguments (1 given)\n")
NO_ITEM = "'NoneType' object has no attribute 'setBackground'"


def style_sheet(rgb):
    return "QComboBox { background-color: rgb(" + rgb + "); color: white; }"


# ---------------------------------------------------------------- helpers

def paint(view, row, column):
    brush = view.model.item(row, column).background()
    return brush.style(), brush.color().getRgb()


def paints(view):
    """Brush of every cell that holds an item, by address."""
    m = view.model
    return {(r, c): paint(view, r, c)
            for r in range(m.rowCount()) for c in range(m.columnCount())
            if m.item(r, c) is not None}


def painted_with(view, cells, rgba):
    """What paints() should give after `cells` were painted solid with rgba."""
    expected = {key: PLAIN for key in paints(view)}
    for key in cells:
        expected[key] = (SOLID, rgba)
    return expected


class IndexLike(object):
    """Usable as an index, yet not an int."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value

    def __lt__(self, other):
        return self.value < other


class Tiny(object):
    """Below any count, yet no number Qt can take."""

    def __lt__(self, other):
        return True


class RgbOnly(object):
    """A colour-like object that only answers getRgb."""

    def __init__(self, *rgb):
        self.rgb = rgb

    def getRgb(self):
        return self.rgb


@pytest.fixture
def logged(qtbot, cl):
    """A QCellLattice that records the count and cell calls its methods make."""

    class Logged(cl.QCellLattice):
        def getRowCount(self):
            self.log.append("rows")
            return super().getRowCount()

        def getColumnCount(self):
            self.log.append("cols")
            return super().getColumnCount()

        def setHighlightCell(self, *args):
            self.log.append(("cell",) + args[:2])
            self.colors.append(args[2] if len(args) > 2 else None)
            return super().setHighlightCell(*args)

    v = Logged()
    qtbot.addWidget(v)
    v.log = []
    v.colors = []
    return v


@pytest.fixture
def grid(logged):
    """Three rows by two columns, every cell holding an item; nothing logged yet."""
    fill(logged, 3, 2)
    del logged.log[:]
    return logged


# ------------------------------------------------------------ single cells

@pytest.mark.parametrize("color, rgba", [
    (None, DEFAULT_RGBA),
    (QColor(10, 20, 30), (10, 20, 30, 255)),
    (QColor(10, 20, 30, 100), (10, 20, 30, 100)),
    (Qt.GlobalColor.red, (255, 0, 0, 255)),
    # a brush is taken as it is, but its pattern is made solid
    (QBrush(QColor(10, 20, 30), Qt.BrushStyle.Dense4Pattern), (10, 20, 30, 255)),
], ids=["default", "opaque", "translucent", "global-colour", "patterned-brush"])
@pytest.mark.parametrize("cleared", [False, True])
def test_highlight_cell_paints_item_background(grid, color, rgba, cleared, capsys):
    if cleared:
        grid.clearCell(2, 1)
    expected = painted_with(grid, [(2, 1)], rgba)
    args = (2, 1) if color is None else (2, 1, color)
    assert grid.setHighlightCell(*args) is None
    assert paints(grid) == expected
    assert widget_at(grid, 2, 1) is None
    assert capsys.readouterr().out == ""


def test_highlight_replaces_an_earlier_highlight(grid):
    grid.setHighlightCell(0, 0, QColor(200, 10, 10))
    grid.setHighlightCell(0, 0, QColor(1, 2, 3))
    assert paint(grid, 0, 0) == (SOLID, (1, 2, 3, 255))


@pytest.mark.parametrize("color, rgb", [
    (None, "2,75,48"),
    (QColor(255, 0, 16), "255,0,16"),
    (QColor(255, 0, 16, 40), "255,0,16"),      # alpha never shows
    (QColor(0, 0, 0, 0), "0,0,0"),
    (RgbOnly(300, -1, 7.5, "alpha"), "300,-1,7.5"),
], ids=["default", "opaque", "translucent", "transparent", "rgb-only"])
@pytest.mark.parametrize("with_item", [True, False])
def test_highlight_cell_styles_a_combo_box(logged, color, rgb, with_item, capsys):
    fill(logged, 2, 2)
    logged.insertNewRow()               # row 2 holds no items
    row = 1 if with_item else 2
    logged.setComboboxOnCell(row, 0, ["a", "b"])
    combo = widget_at(logged, row, 0)
    combo.setStyleSheet("QComboBox { color: red; }")
    expected = paints(logged)
    args = (row, 0) if color is None else (row, 0, color)
    assert logged.setHighlightCell(*args) is None
    assert combo.styleSheet() == style_sheet(rgb)
    # the item under the combo box keeps its background
    assert paints(logged) == expected
    assert capsys.readouterr().out == ""


def test_highlight_row_with_combo_box_and_items(grid):
    grid.setComboboxOnCell(1, 0, ["a"])
    color = QColor(9, 8, 7, 6)
    grid.setHighlightRow(1, color)
    assert widget_at(grid, 1, 0).styleSheet() == style_sheet("9,8,7")
    assert paints(grid) == painted_with(grid, [(1, 1)], (9, 8, 7, 6))


@pytest.mark.parametrize("row, calls", [
    ("0", []), (0.0, []), (None, []), (IndexLike(0), []), (b"0", []),
    (3, ["rows"]), (4, ["rows"]), (10 ** 30, ["rows"]),
])
@pytest.mark.parametrize("column", [0, "x", None])
def test_highlight_cell_skips_rows_not_int_or_past_the_end(grid, row, calls, column, capsys):
    before = paints(grid)
    assert grid.setHighlightCell(row, column, QColor(1, 2, 3)) is None
    assert grid.log == [("cell", row, column)] + calls
    assert paints(grid) == before
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize("column", [2, 3, 10 ** 30])
def test_highlight_cell_skips_columns_past_the_end(grid, column):
    before = paints(grid)
    assert grid.setHighlightCell(0, column) is None
    assert grid.log == [("cell", 0, column), "rows", "cols"]
    assert paints(grid) == before


def test_true_is_row_one(grid):
    grid.setHighlightCell(True, 0)
    assert paints(grid) == painted_with(grid, [(1, 0)], DEFAULT_RGBA)


@pytest.mark.parametrize("row, column", [(-1, 0), (0, -1), (-1, -1), (-3, 1)])
def test_negative_address_is_not_counted_from_the_end(grid, row, column):
    before = paints(grid)
    with pytest.raises(AttributeError) as excinfo:
        grid.setHighlightCell(row, column)
    assert str(excinfo.value) == NO_ITEM
    assert module_entries(excinfo.value) == [entry("setHighlightCell", 189)]
    assert paints(grid) == before


@pytest.mark.parametrize("column, error, line", [
    ("0", TypeError, 178),          # cannot be compared with the count
    (None, TypeError, 178),
    (Tiny(), TypeError, 179),       # compares, but Qt wants an int
])
def test_highlight_cell_column_that_is_not_an_int(grid, column, error, line):
    before = paints(grid)
    with pytest.raises(error) as excinfo:
        grid.setHighlightCell(0, column)
    assert module_entries(excinfo.value) == [entry("setHighlightCell", line)]
    assert paints(grid) == before


def test_highlight_cell_without_item_fails_at_set_background(logged):
    fill(logged, 1, 2)
    logged.insertNewRow()
    before = paints(logged)
    with pytest.raises(AttributeError) as excinfo:
        logged.setHighlightCell(1, 0)
    assert str(excinfo.value) == NO_ITEM
    assert module_entries(excinfo.value) == [entry("setHighlightCell", 189)]
    assert paints(logged) == before
    assert logged.model.item(1, 0) is None


@pytest.mark.parametrize("color, error, line, on_combo", [
    (object(), AttributeError, 183, True),
    (RgbOnly(1, 2, 3), ValueError, 183, True),
    (RgbOnly(1, 2, 3, 4, 5), ValueError, 183, True),
    (object(), TypeError, 187, False),
    (RgbOnly(1, 2, 3, 4), TypeError, 187, False),
])
def test_highlight_cell_colour_failures(grid, color, error, line, on_combo):
    grid.setComboboxOnCell(0, 0, ["a"])
    before = paints(grid)
    with pytest.raises(error) as excinfo:
        grid.setHighlightCell(0, 0 if on_combo else 1, color)
    assert module_entries(excinfo.value) == [entry("setHighlightCell", line)]
    assert widget_at(grid, 0, 0).styleSheet() == ""
    assert paints(grid) == before


# ------------------------------------------------------------ rows and columns

def test_highlight_row_paints_each_cell_through_set_highlight_cell(grid, cl, capsys):
    color = QColor(100, 150, 200)
    assert grid.setHighlightRow(1, color) is None
    assert grid.log == ["rows", "cols",
                        ("cell", 1, 0), "rows", "cols",
                        ("cell", 1, 1), "rows", "cols"]
    assert all(c is color for c in grid.colors) and len(grid.colors) == 2
    assert paints(grid) == painted_with(grid, [(1, 0), (1, 1)], (100, 150, 200, 255))
    assert capsys.readouterr().out == ""


def test_highlight_column_visits_rows_in_order(grid, cl, capsys):
    assert grid.setHighlightColumn(1) is None
    assert grid.log == ["cols", "rows",
                        ("cell", 0, 1), "rows", "cols",
                        ("cell", 1, 1), "rows", "cols",
                        ("cell", 2, 1), "rows", "cols"]
    default = cl.QCellLattice.setHighlightColumn.__defaults__[0]
    assert all(c is default for c in grid.colors) and len(grid.colors) == 3
    assert paints(grid) == painted_with(grid, [(0, 1), (1, 1), (2, 1)], DEFAULT_RGBA)
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize("method, index, calls", [
    ("setHighlightRow", "1", []),
    ("setHighlightRow", 1.0, []),
    ("setHighlightRow", None, []),
    ("setHighlightRow", IndexLike(1), []),
    ("setHighlightRow", 3, ["rows"]),
    ("setHighlightRow", 7, ["rows"]),
    ("setHighlightColumn", "1", []),
    ("setHighlightColumn", 1.0, []),
    ("setHighlightColumn", None, []),
    ("setHighlightColumn", IndexLike(1), []),
    ("setHighlightColumn", 2, ["cols"]),
    ("setHighlightColumn", 7, ["cols"]),
])
def test_row_and_column_skip_indexes_not_int_or_past_the_end(grid, method, index, calls, capsys):
    before = paints(grid)
    assert getattr(grid, method)(index) is None
    assert grid.log == calls
    assert paints(grid) == before
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize("method, index, cells", [
    ("setHighlightRow", True, [(1, 0), (1, 1)]),
    ("setHighlightColumn", True, [(0, 1), (1, 1), (2, 1)]),
    ("setHighlightColumn", False, [(0, 0), (1, 0), (2, 0)]),
])
def test_row_and_column_accept_bools(grid, method, index, cells):
    getattr(grid, method)(index, QColor(5, 5, 5))
    assert paints(grid) == painted_with(grid, cells, (5, 5, 5, 255))


@pytest.mark.parametrize("rows, cols, method, calls", [
    (2, 0, "setHighlightRow", ["rows", "cols"]),
    (0, 2, "setHighlightColumn", ["cols", "rows"]),
])
def test_row_and_column_of_an_empty_dimension_do_nothing(logged, rows, cols, method, calls, capsys):
    logged.insertNewColumns(cols)
    logged.insertNewRows(rows)
    del logged.log[:]
    assert getattr(logged, method)(0) is None
    assert logged.log == calls
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize("method, index, done, outer", [
    # row 1 lacks its item in column 1: column 0 is painted first
    ("setHighlightRow", 1, [(1, 0)], entry("setHighlightRow", 195)),
    # column 1 lacks its item in row 1: row 0 is painted first
    ("setHighlightColumn", 1, [(0, 1)], entry("setHighlightColumn", 201)),
])
def test_failing_cell_stops_row_and_column(logged, method, index, done, outer):
    logged.insertNewColumns(2)
    logged.insertNewRows(3)
    for r, c in [(0, 0), (0, 1), (1, 0), (2, 0), (2, 1)]:
        logged.setTextAtIndex(r, c, "v")
    with pytest.raises(AttributeError) as excinfo:
        getattr(logged, method)(index)
    assert str(excinfo.value) == NO_ITEM
    assert module_entries(excinfo.value) == [outer, entry("setHighlightCell", 189)]
    assert paints(logged) == painted_with(logged, done, DEFAULT_RGBA)


@pytest.mark.parametrize("method, index", [("setHighlightRow", -1), ("setHighlightColumn", -1)])
def test_row_and_column_negative_index_reaches_the_cells(grid, method, index):
    with pytest.raises(AttributeError) as excinfo:
        getattr(grid, method)(index)
    outer = entry(method, 195 if method == "setHighlightRow" else 201)
    assert module_entries(excinfo.value) == [outer, entry("setHighlightCell", 189)]
    assert paints(grid) == painted_with(grid, [], None)


# ------------------------------------------------------------ whole table

@pytest.fixture
def row_logged(qtbot, cl):
    class RowLogged(cl.QCellLattice):
        def setHighlightRow(self, *args):
            self.rows_seen.append(args)
            return super().setHighlightRow(*args)

    v = RowLogged()
    qtbot.addWidget(v)
    v.rows_seen = []
    return v


@pytest.mark.parametrize("rows", [0, 1, 2, 3, 5])
def test_table_default_paints_every_row_but_the_last(row_logged, rows, capsys):
    fill(row_logged, rows, 2)
    assert row_logged.setHighlightTableDefault() is None
    painted = [(r, c) for r in range(rows - 1) for c in range(2)]
    assert paints(row_logged) == painted_with(row_logged, painted, TABLE_RGBA)
    seen = row_logged.rows_seen
    assert [(type(a[0]), a[0]) for a in seen] == [(int, r) for r in range(rows - 1)]
    assert [a[1].getRgb() for a in seen] == [TABLE_RGBA] * (rows - 1)
    # a colour object of its own for every row
    assert len(set(id(a[1]) for a in seen)) == len(seen)
    assert capsys.readouterr().out == ""


def test_table_default_leaves_an_unwritten_last_row_alone(row_logged):
    fill(row_logged, 2, 2)
    row_logged.insertNewRow()
    row_logged.setHighlightTableDefault()
    assert paints(row_logged) == painted_with(
        row_logged, [(0, 0), (0, 1), (1, 0), (1, 1)], TABLE_RGBA)
    assert row_logged.model.item(2, 0) is None


def test_table_default_stops_at_a_cell_without_item(view):
    view.insertNewColumns(2)
    view.insertNewRows(4)
    for r, c in [(0, 0), (0, 1), (1, 0), (2, 0), (2, 1), (3, 0), (3, 1)]:
        view.setTextAtIndex(r, c, "v")
    with pytest.raises(AttributeError) as excinfo:
        view.setHighlightTableDefault()
    assert module_entries(excinfo.value) == [entry("setHighlightTableDefault", 174),
                                       entry("setHighlightRow", 195),
                                       entry("setHighlightCell", 189)]
    assert paints(view) == painted_with(view, [(0, 0), (0, 1), (1, 0)], TABLE_RGBA)


# ------------------------------------------------------------ failures and globals

@pytest.mark.parametrize("call, line, out", [
    (lambda v: v.setHighlightCell(0, 0), entry("setHighlightCell", 178), ROW_COUNT_LINE),
    (lambda v: v.setHighlightRow(0), entry("setHighlightRow", 193), ROW_COUNT_LINE),
    (lambda v: v.setHighlightColumn(0), entry("setHighlightColumn", 199), COLUMN_COUNT_LINE),
    (lambda v: v.setHighlightTableDefault(), entry("setHighlightTableDefault", 173), ROW_COUNT_LINE),
], ids=["cell", "row", "column", "table"])
def test_counts_lost_after_set_table_raise_type_error(view, call, line, out, capsys):
    fill(view, 2, 2)
    view.setTable([[1, 2], [3, 4]])
    capsys.readouterr()
    with pytest.raises(TypeError) as excinfo:
        call(view)
    assert module_entries(excinfo.value) == [line]
    assert capsys.readouterr().out == out


def test_row_type_is_tested_before_the_counts_after_set_table(logged, capsys):
    fill(logged, 2, 2)
    logged.setTable([[1, 2], [3, 4]])
    capsys.readouterr()
    del logged.log[:]
    assert logged.setHighlightCell("0", 0) is None
    assert logged.setHighlightRow(None) is None
    assert logged.setHighlightColumn(0.5) is None
    # no count was asked for, so none of them printed its error line
    assert logged.log == [("cell", "0", 0)]
    assert capsys.readouterr().out == ""


def test_default_colours_are_one_object_per_method(view, cl, monkeypatch):
    fill(view, 3, 3)
    brushed = []
    real_brush = cl.QBrush

    def recording_brush(color):
        brushed.append(color)
        return real_brush(color)

    monkeypatch.setattr(cl, "QBrush", recording_brush)
    view.setHighlightCell(0, 0)
    view.setHighlightCell(1, 1)
    view.setHighlightRow(2)
    view.setHighlightRow(0)
    view.setHighlightColumn(1)
    view.setHighlightColumn(2)
    mine = QColor(1, 1, 1)
    view.setHighlightCell(2, 2, mine)

    cell_default = cl.QCellLattice.setHighlightCell.__defaults__[0]
    row_default = cl.QCellLattice.setHighlightRow.__defaults__[0]
    column_default = cl.QCellLattice.setHighlightColumn.__defaults__[0]
    assert [id(c) for c in brushed] == (
        [id(cell_default)] * 2 + [id(row_default)] * 6
        + [id(column_default)] * 6 + [id(mine)])
    assert len(set(map(id, (cell_default, row_default, column_default)))) == 3
    assert cell_default == row_default == column_default == QColor(2, 75, 48)


def test_combo_box_class_is_looked_up_at_call_time(grid, cl, monkeypatch):
    class SubCombo(QComboBox):
        pass

    grid.setComboboxOnCell(0, 0, ["plain"])
    plain = widget_at(grid, 0, 0)
    monkeypatch.setattr(cl, "QComboBox", SubCombo)
    grid.setComboboxOnCell(1, 0, ["sub"])
    sub = widget_at(grid, 1, 0)
    assert type(sub) is SubCombo

    grid.setHighlightColumn(0, QColor(7, 7, 7))
    # the plain combo box no longer counts as one: its item is painted instead
    assert plain.styleSheet() == ""
    assert sub.styleSheet() == style_sheet("7,7,7")
    assert paints(grid) == painted_with(grid, [(0, 0), (2, 0)], (7, 7, 7, 255))
