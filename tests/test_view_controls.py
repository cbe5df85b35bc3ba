"""Check boxes, combo boxes and reading cell text back on QCellLattice.

Everything a method did is read back through Qt: the item in the view's
model, and the index widget the view holds over a cell.
"""
import types

import pytest
from PyQt6.QtCore import Qt
from PyQt6.QtWidgets import QComboBox, QLineEdit
from support import Equals, RaisingTruth, entry, fill, module_entries, shape, widget_at

CHECKBOX_PREFIX = "ERROR: QCellLattice.setCheckboxOnCell(): "
STATE_PREFIX = "ERROR: QCellLattice.setCheckboxStateOnCell(): "
CHECKED_PREFIX = "ERROR: QCellLattice.isCellChecked(): "
COMBO_PREFIX = "ERROR: QCellLattice.setComboboxOnCell(): "
NOT_A_LIST = "ERROR: QCellLattice.setComboboxOnCell(): invalid list of items"

Checked = Qt.CheckState.Checked
Unchecked = Qt.CheckState.Unchecked


# ---------------------------------------------------------------- helpers

def combo_texts(combo):
    return [combo.itemText(i) for i in range(combo.count())]


def cell_state(view, row, column):
    """Everything Qt holds for one cell: its model item and its index widget."""
    item = view.model.item(row, column)
    widget = widget_at(view, row, column)
    item_state = None if item is None else (
        item.text(), item.isCheckable(), item.checkState())
    widget_state = None
    if isinstance(widget, QComboBox):
        widget_state = (combo_texts(widget), widget.currentText())
    elif widget is not None:
        widget_state = type(widget).__name__
    return item_state, widget_state


def printed(capsys):
    return capsys.readouterr().out


# Ways a cell at (0, 0) of a 2 x 2 table can start out. The table's other
# cells hold no item, apart from (1, 1), which holds a text that must survive.
def _text(v):
    v.setTextAtIndex(0, 0, "old")


def _no_item(v):
    pass


def _cleared(v):
    v.setTextAtIndex(0, 0, "old")
    v.clearCell(0, 0)


def _checkbox(v):
    v.setCheckboxOnCell(0, 0)


def _checked(v):
    v.setCheckboxOnCell(0, 0)
    v.setCheckboxStateOnCell(0, 0, True)


def _combo(v):
    v.setComboboxOnCell(0, 0, ["p", "q"])


def _combo_over_checkbox(v):
    v.setCheckboxOnCell(0, 0)
    v.setCheckboxStateOnCell(0, 0, True)
    v.setComboboxOnCell(0, 0, ["p", "q"])


START = {
    "text": _text,
    "no item": _no_item,
    "cleared": _cleared,
    "checkbox": _checkbox,
    "checked": _checked,
    "combo": _combo,
    "combo over checkbox": _combo_over_checkbox,
}
CHECKBOX_KINDS = ("checkbox", "checked", "combo over checkbox")
COMBO_KINDS = ("combo", "combo over checkbox")


@pytest.fixture(params=sorted(START))
def start(request, view, capsys):
    view.insertNewColumns(2)
    view.insertNewRows(2)
    view.setTextAtIndex(1, 1, "keep")
    START[request.param](view)
    capsys.readouterr()
    return request.param


# ------------------------------------------------------- reading back

READ_BACK = {
    # kind: (isCellChecked, getCellText)
    "text": (None, "old"),
    "no item": (None, None),
    "cleared": (None, ""),
    "checkbox": (False, ""),
    "checked": (True, "Enabled"),
    "combo": (None, "p"),
    "combo over checkbox": (True, "p"),
}


def test_checked_state_and_text_read_back_for_every_kind_of_cell(view, start, capsys):
    checked, text = READ_BACK[start]
    got = view.isCellChecked(0, 0)
    assert got is checked
    assert view.getCellText(0, 0) == text
    assert type(view.getCellText(0, 0)) is type(text)
    assert printed(capsys) == ""


@pytest.mark.parametrize("row, column", [(1, 0), (0, 1), (2, 0), (0, 2), (50, 50), (-1, 0), (0, -1)])
def test_cells_without_item_read_as_none(view, row, column):
    view.insertNewColumns(2)
    view.insertNewRows(2)
    view.setTextAtIndex(0, 0, "only")
    assert view.isCellChecked(row, column) is None
    assert view.getCellText(row, column) is None


@pytest.mark.parametrize("value", [42, 2.5, "text", True])
def test_get_cell_text_returns_the_stored_value_in_its_own_type(view, value):
    fill(view, 1, 1)
    view.setTextAtIndex(0, 0, value)
    got = view.getCellText(0, 0)
    assert got == value and type(got) is type(value)


def test_partially_checked_item_is_not_checked(view):
    fill(view, 1, 1)
    view.setCheckboxOnCell(0, 0)
    view.model.item(0, 0).setCheckState(Qt.CheckState.PartiallyChecked)
    assert view.isCellChecked(0, 0) is False


@pytest.mark.parametrize("answer, expected", [
    ("yes", True), (1, True), ("", False), (0, False), (None, False),
])
def test_is_cell_checked_gives_bools_whatever_the_comparison_returns(
        view, cl, monkeypatch, answer, expected):
    fill(view, 1, 1)
    view.setCheckboxOnCell(0, 0)
    fake_qt = types.SimpleNamespace(CheckState=types.SimpleNamespace(Checked=Equals(answer)))
    monkeypatch.setattr(cl, "Qt", fake_qt)
    assert view.isCellChecked(0, 0) is expected


def test_is_cell_checked_failing_comparison_prints_its_error_line(view, cl, monkeypatch, capsys):
    fill(view, 1, 1)
    view.setCheckboxOnCell(0, 0)
    capsys.readouterr()
    fake_qt = types.SimpleNamespace(
        CheckState=types.SimpleNamespace(Checked=Equals(LookupError("cannot compare"))))
    monkeypatch.setattr(cl, "Qt", fake_qt)
    assert view.isCellChecked(0, 0) is None
    assert printed(capsys) == CHECKED_PREFIX + "cannot compare\n"


# ------------------------------------------------------------ check boxes

def test_set_checkbox_from_every_kind_of_cell(view, start, capsys):
    before_widget = cell_state(view, 0, 0)[1]
    assert view.setCheckboxOnCell(0, 0) is None
    item = view.model.item(0, 0)
    assert item.isCheckable()
    assert item.text() == ""
    assert item.checkState() == Unchecked
    assert item.textAlignment() == Qt.AlignmentFlag.AlignHCenter
    assert view.isCellChecked(0, 0) is False
    # an index widget over the cell is not touched
    assert cell_state(view, 0, 0)[1] == before_widget
    assert view.getCellText(0, 0) == ("p" if start in COMBO_KINDS else "")
    assert shape(view.model) == (2, 2)
    assert view.model.item(1, 1).text() == "keep"
    assert printed(capsys) == ""


@pytest.mark.parametrize("row, column, grown, new_cell", [
    (2, 0, (3, 2), (2, 1)),
    (0, 4, (2, 5), (0, 2)),
    (5, 6, (6, 7), (5, 0)),
    (1000, 2, (1001, 3), (1000, 0)),
])
def test_set_checkbox_beyond_the_table_grows_it(view, row, column, grown, new_cell, capsys):
    fill(view, 2, 2)
    view.setCheckboxOnCell(row, column)
    assert shape(view.model) == grown
    assert view.model.item(row, column).isCheckable()
    assert view.isCellChecked(row, column) is False
    # the other cells the growth made hold no item
    assert view.model.item(*new_cell) is None
    assert view.getCellText(0, 0) == "r0c0"
    assert printed(capsys) == ""


@pytest.mark.parametrize("row, column", [(-1, 0), (0, -1), (-5, -5)])
def test_set_checkbox_at_negative_address_changes_nothing(view, row, column, capsys):
    fill(view, 2, 2)
    assert view.setCheckboxOnCell(row, column) is None
    assert shape(view.model) == (2, 2)
    assert all(view.isCellChecked(r, c) is None for r in range(2) for c in range(2))
    assert printed(capsys) == ""


@pytest.mark.parametrize("value, state, text", [
    (True, Checked, "Enabled"),
    (1, Checked, "Enabled"),
    ("no", Checked, "Enabled"),
    ([0], Checked, "Enabled"),
    (False, Unchecked, "Disabled"),
    (0, Unchecked, "Disabled"),
    (None, Unchecked, "Disabled"),
    ("", Unchecked, "Disabled"),
    ([], Unchecked, "Disabled"),
])
@pytest.mark.parametrize("before", [True, False])
def test_set_checkbox_state_follows_python_truth(view, value, state, text, before, capsys):
    fill(view, 1, 2)
    view.setCheckboxOnCell(0, 1)
    view.setCheckboxStateOnCell(0, 1, before)
    assert view.setCheckboxStateOnCell(0, 1, value) is None
    item = view.model.item(0, 1)
    assert (item.checkState(), item.text()) == (state, text)
    assert view.isCellChecked(0, 1) is (state == Checked)
    assert view.getCellText(0, 1) == text
    assert view.getCellText(0, 0) == "r0c0"
    assert printed(capsys) == ""


def test_set_checkbox_state_writes_the_state_before_the_text(view):
    fill(view, 1, 1)
    view.setCheckboxOnCell(0, 0)
    changes = []
    view.model.itemChanged.connect(lambda item: changes.append((item.checkState(), item.text())))
    view.setCheckboxStateOnCell(0, 0, True)
    view.setCheckboxStateOnCell(0, 0, False)
    assert changes == [(Checked, ""), (Checked, "Enabled"),
                       (Unchecked, "Enabled"), (Unchecked, "Disabled")]


@pytest.mark.parametrize("is_checked", [True, False])
def test_set_checkbox_state_acts_only_on_check_box_cells(view, start, is_checked, capsys):
    before = cell_state(view, 0, 0)
    assert view.setCheckboxStateOnCell(0, 0, is_checked) is None
    after = cell_state(view, 0, 0)
    if start in CHECKBOX_KINDS:
        assert after[0] == ("Enabled" if is_checked else "Disabled", True,
                            Checked if is_checked else Unchecked)
        # a combo box over the cell keeps its entries and its current text
        assert after[1] == before[1]
    else:
        assert after == before
    assert view.model.item(1, 1).text() == "keep"
    assert printed(capsys) == ""


@pytest.mark.parametrize("row, column", [(5, 5), (-1, 0)])
def test_set_checkbox_state_outside_the_table_changes_nothing(view, row, column, capsys):
    fill(view, 2, 2)
    assert view.setCheckboxStateOnCell(row, column, True) is None
    assert shape(view.model) == (2, 2)
    assert [view.getCellText(r, c) for r in range(2) for c in range(2)] == \
        ["r0c0", "r0c1", "r1c0", "r1c1"]
    assert printed(capsys) == ""


def test_set_checkbox_state_lets_keyboard_interrupt_through(view, capsys):
    fill(view, 1, 1)
    view.setCheckboxOnCell(0, 0)
    capsys.readouterr()
    with pytest.raises(KeyboardInterrupt) as excinfo:
        view.setCheckboxStateOnCell(0, 0, RaisingTruth(KeyboardInterrupt()))
    assert module_entries(excinfo.value) == [entry("setCheckboxStateOnCell", 147)]
    assert printed(capsys) == ""
    assert view.model.item(0, 0).checkState() == Unchecked


# ------------------------------------------------------------ combo boxes

class _ListSub(list):
    pass


@pytest.mark.parametrize("items, current", [
    (["a", "b", "c"], "a"),
    (["only"], "only"),
    ([], ""),
    (_ListSub(["x", "y"]), "x"),
    (["", "b"], ""),
])
def test_set_combobox_installs_a_fixed_choice_combo(view, items, current, capsys):
    fill(view, 2, 2)
    assert view.setComboboxOnCell(1, 0, items) is None
    combo = widget_at(view, 1, 0)
    assert isinstance(combo, QComboBox)
    assert combo_texts(combo) == list(items)
    assert combo.currentText() == current
    assert not combo.isEditable()
    assert view.getCellText(1, 0) == current
    # the model item under the combo box is left alone
    assert view.model.item(1, 0).text() == "r1c0"
    assert widget_at(view, 0, 0) is None
    assert printed(capsys) == ""


def test_set_combobox_from_every_kind_of_cell(view, start, capsys):
    item_before = cell_state(view, 0, 0)[0]
    view.setComboboxOnCell(0, 0, ["u", "v", "w"])
    item_after, combo = cell_state(view, 0, 0)
    assert combo == (["u", "v", "w"], "u")
    assert item_after == item_before
    assert view.getCellText(0, 0) == "u"
    assert view.model.item(1, 1).text() == "keep"
    assert printed(capsys) == ""


def test_second_combobox_replaces_the_first(view, qtbot):
    from PyQt6 import sip
    fill(view, 1, 1)
    view.setComboboxOnCell(0, 0, ["a", "b"])
    first = widget_at(view, 0, 0)
    view.setTextOnCell(0, 0, "b")
    view.setComboboxOnCell(0, 0, ["c", "d", "e"])
    second = widget_at(view, 0, 0)
    assert second is not first
    assert combo_texts(second) == ["c", "d", "e"]
    assert view.getCellText(0, 0) == "c"
    qtbot.waitUntil(lambda: sip.isdeleted(first), timeout=3000)


@pytest.mark.parametrize("items", [("a", "b"), "ab", None, {"a": 1}, range(2), iter(["a"])],
                         ids=["tuple", "text", "None", "dict", "range", "iterator"])
@pytest.mark.parametrize("with_combo", [False, True])
def test_set_combobox_refuses_what_is_not_a_list(view, items, with_combo, capsys):
    fill(view, 1, 2)
    if with_combo:
        view.setComboboxOnCell(0, 1, ["keep", "me"])
    before = cell_state(view, 0, 1)
    capsys.readouterr()
    assert view.setComboboxOnCell(0, 1, items) is None
    assert printed(capsys) == NOT_A_LIST + "\n"
    assert cell_state(view, 0, 1) == before


@pytest.mark.parametrize("with_combo", [False, True])
def test_set_combobox_with_items_qt_refuses_installs_nothing(view, with_combo, capsys):
    fill(view, 1, 1)
    if with_combo:
        view.setComboboxOnCell(0, 0, ["keep"])
    before = cell_state(view, 0, 0)
    capsys.readouterr()
    assert view.setComboboxOnCell(0, 0, ["a", 3]) is None
    out = printed(capsys)
    assert out.startswith(COMBO_PREFIX) and len(out) > len(COMBO_PREFIX) + 1
    assert out != NOT_A_LIST + "\n" and out.count("ERROR: ") == 1
    assert cell_state(view, 0, 0) == before


def test_cell_with_check_box_and_combo_box(view, capsys):
    fill(view, 1, 1)
    view.setCheckboxOnCell(0, 0)
    view.setComboboxOnCell(0, 0, ["p", "q"])
    view.setCheckboxStateOnCell(0, 0, True)
    assert view.isCellChecked(0, 0) is True
    assert view.model.item(0, 0).text() == "Enabled"
    assert view.getCellText(0, 0) == "p"
    view.setTextOnCell(0, 0, "q")
    assert view.getCellText(0, 0) == "q"
    assert view.model.item(0, 0).text() == "Enabled"
    # clearing the cell takes the check box and leaves the combo box
    view.clearCell(0, 0)
    assert view.isCellChecked(0, 0) is None
    assert not view.model.item(0, 0).isCheckable()
    assert view.getCellText(0, 0) == "q"
    assert printed(capsys) == ""


# ----------------------------------------------------------- setTextOnCell

@pytest.mark.parametrize("text, current", [
    ("b", "b"),
    ("c", "c"),
    ("a", "a"),
    ("B", "a"),      # matching is case-sensitive
    ("b ", "a"),     # and on the whole text
    ("", "a"),
    ("zz", "a"),
])
def test_set_text_on_cell_selects_a_matching_entry(view, text, current, capsys):
    fill(view, 1, 1)
    view.setComboboxOnCell(0, 0, ["a", "b", "c"])
    assert view.setTextOnCell(0, 0, text) is None
    combo = widget_at(view, 0, 0)
    assert combo.currentText() == current
    assert combo_texts(combo) == ["a", "b", "c"]
    assert view.getCellText(0, 0) == current
    assert view.model.item(0, 0).text() == "r0c0"
    assert printed(capsys) == ""


@pytest.mark.parametrize("row, column", [(0, 0), (1, 0), (7, 7), (-1, -1)])
@pytest.mark.parametrize("text", ["new", 5, object()])
def test_set_text_on_cell_without_combo_box_writes_nothing(view, row, column, text, capsys):
    view.insertNewColumns(2)
    view.insertNewRows(2)
    view.setTextAtIndex(0, 0, "old")
    view.setCheckboxOnCell(0, 1)
    assert view.setTextOnCell(row, column, text) is None
    assert shape(view.model) == (2, 2)
    assert view.getCellText(0, 0) == "old"
    assert view.model.item(1, 0) is None
    assert view.getCellText(0, 1) == ""
    assert printed(capsys) == ""


# ---------------------------------------------- unguarded failures and Qt globals

def test_set_text_on_cell_with_non_text_on_combo_box_raises(view):
    fill(view, 1, 1)
    view.setComboboxOnCell(0, 0, ["a", "5"])
    with pytest.raises(TypeError) as excinfo:
        view.setTextOnCell(0, 0, 5)
    assert module_entries(excinfo.value) == [entry("setTextOnCell", 218)]
    assert view.getCellText(0, 0) == "a"


@pytest.mark.parametrize("call, where", [
    (lambda v: v.getCellText("0", 0), entry("getCellText", 32)),
    (lambda v: v.getCellText(0, None), entry("getCellText", 32)),
    (lambda v: v.setTextOnCell(0, "0", "a"), entry("setTextOnCell", 215)),
], ids=["text-row", "none-column", "set-text-on-cell"])
def test_unguarded_methods_raise_on_bad_address(view, call, where, capsys):
    fill(view, 1, 1)
    with pytest.raises(TypeError) as excinfo:
        call(view)
    assert module_entries(excinfo.value) == [where]
    assert printed(capsys) == ""


@pytest.mark.parametrize("call, prefix", [
    (lambda v: v.isCellChecked("0", 0), CHECKED_PREFIX),
    (lambda v: v.setCheckboxOnCell("0", 0), CHECKBOX_PREFIX),
    (lambda v: v.setCheckboxOnCell(0, None), CHECKBOX_PREFIX),
    (lambda v: v.setCheckboxStateOnCell(None, 0, True), STATE_PREFIX),
    (lambda v: v.setComboboxOnCell(0, "0", ["a"]), COMBO_PREFIX),
], ids=["isCellChecked", "setCheckboxOnCell-row", "setCheckboxOnCell-column",
        "setCheckboxStateOnCell", "setComboboxOnCell"])
def test_guarded_methods_print_on_bad_address(view, call, prefix, capsys):
    fill(view, 1, 1)
    view.setCheckboxOnCell(0, 0)
    before = cell_state(view, 0, 0)
    capsys.readouterr()
    assert call(view) is None
    out = printed(capsys)
    assert out.startswith(prefix) and len(out) > len(prefix) + 1
    assert out.count("ERROR: ") == 1
    assert cell_state(view, 0, 0) == before and shape(view.model) == (1, 1)


@pytest.mark.parametrize("call, line", [
    (lambda v: v.isCellChecked(0, 0), CHECKED_PREFIX + "'TableModel' object has no attribute 'item'"),
    (lambda v: v.setCheckboxOnCell(0, 0), CHECKBOX_PREFIX + "'TableModel' object has no attribute 'setItem'"),
    (lambda v: v.setCheckboxStateOnCell(0, 0, True), STATE_PREFIX + "'TableModel' object has no attribute 'item'"),
    (lambda v: v.setComboboxOnCell(0, 0, ["a"]), COMBO_PREFIX + "'TableModel' object has no attribute 'item'"),
], ids=["isCellChecked", "setCheckboxOnCell", "setCheckboxStateOnCell", "setComboboxOnCell"])
def test_guarded_methods_after_set_table_print_the_missing_attribute(view, call, line, capsys):
    fill(view, 1, 1)
    view.setTable([["a", "b"], ["c", "d"]])
    capsys.readouterr()
    assert call(view) is None
    assert printed(capsys) == line + "\n"
    assert widget_at(view, 0, 0) is None


def test_combo_box_class_is_looked_up_at_call_time(view, cl, monkeypatch, capsys):
    made = []

    class RecordingCombo(QComboBox):
        def __init__(self, *args, **kwargs):
            made.append((args, kwargs))
            super(RecordingCombo, self).__init__(*args, **kwargs)

    fill(view, 2, 2)
    view.setComboboxOnCell(0, 0, ["a", "b"])
    monkeypatch.setattr(cl, "QComboBox", RecordingCombo)

    # the earlier plain combo box no longer counts as one
    assert view.getCellText(0, 0) == "r0c0"
    view.setTextOnCell(0, 0, "b")
    assert widget_at(view, 0, 0).currentText() == "a"

    view.setComboboxOnCell(1, 1, ["x", "y"])
    combo = widget_at(view, 1, 1)
    assert type(combo) is RecordingCombo
    assert made == [((), {"editable": False})]
    assert view.getCellText(1, 1) == "x"
    view.setTextOnCell(1, 1, "y")
    assert view.getCellText(1, 1) == "y"

    monkeypatch.undo()
    assert view.getCellText(0, 0) == "a"
    assert view.getCellText(1, 1) == "y"
    assert printed(capsys) == ""


def test_another_class_bound_as_combo_box_is_used_as_one(view, cl, monkeypatch):
    fill(view, 1, 1)
    editor = QLineEdit("typed")
    view.setIndexWidget(view.model.index(0, 0), editor)
    assert view.getCellText(0, 0) == "r0c0"
    view.setTextOnCell(0, 0, "x")
    assert editor.text() == "typed"

    monkeypatch.setattr(cl, "QComboBox", QLineEdit)
    with pytest.raises(AttributeError) as excinfo:
        view.getCellText(0, 0)
    assert module_entries(excinfo.value) == [entry("getCellText", 35)]
    with pytest.raises(AttributeError) as excinfo:
        view.setTextOnCell(0, 0, "x")
    assert module_entries(excinfo.value) == [entry("setTextOnCell", 218)]


class _RefusingMeta(type):
    def __instancecheck__(cls, obj):
        raise LookupError("no instance check")


def test_failing_instance_check_reaches_the_caller(view, cl, monkeypatch, capsys):
    fill(view, 1, 1)
    monkeypatch.setattr(cl, "QComboBox", _RefusingMeta("Refusing", (object,), {}))
    with pytest.raises(LookupError) as excinfo:
        view.getCellText(0, 0)
    assert module_entries(excinfo.value) == [entry("getCellText", 34)]
    with pytest.raises(LookupError) as excinfo:
        view.setTextOnCell(0, 0, "x")
    assert module_entries(excinfo.value) == [entry("setTextOnCell", 217)]
    assert printed(capsys) == ""
