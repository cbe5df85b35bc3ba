"""Reference leaks: a call made a thousand times must leave behind neither
memory blocks nor references to the objects it was handed.

Every case below is one call on the module, on a success path or a failure
path. A case is first run until the interpreter's own caches have settled
(the type attribute caches, the traceback entry the module keeps for each
failing place, the defaults pair and annotations dict made on first read,
the print object the 3.7 build fetches with its first line); then the
number of allocated blocks and the reference counts of the objects the case
works on are read, the case runs CALLS more times, and both are read again.
"""
import gc
import inspect
import sys
import traceback
import warnings

import pytest
from PyQt6.QtCore import QCoreApplication, QEvent, QModelIndex, Qt
from PyQt6.QtGui import QColor
from PyQt6.QtWidgets import QTableView
from support import PY37, Key, Proxy, classic_call, fill, fresh

WARMUP = 50
CALLS = 1000
# A call that leaks one object leaves CALLS blocks behind; a tenth of that is
# room for what the allocator does on its own.
ALLOWED_BLOCKS = CALLS // 10

DISPLAY = Qt.ItemDataRole.DisplayRole
EDIT = Qt.ItemDataRole.EditRole
ROWS = [[1, "two", 3.0], [4, "five"]]          # the second row is short
LIMIT_ROW = (0.0, 10.0, -1.0, 1.0, "upper", "255,0,0", "y=1")


# ------------------------------------------------------------------ doubles

class Out(object):
    """Takes the place of sys.stdout: counts the lines, keeps no text. When
    `broken`, every write fails, as on a closed stream."""

    def __init__(self):
        self.lines = 0
        self.broken = False

    def write(self, text):
        if self.broken:
            raise OSError("stdout is gone")
        self.lines += text.count("\n")
        return len(text)

    def flush(self):
        pass


class Raising(object):
    """Takes the place of a view's model: every attribute lookup raises a new
    `exc_type` (one instance raised again would lengthen its traceback)."""

    def __init__(self, exc_type):
        self.exc_type = exc_type

    def __getattr__(self, name):
        raise self.exc_type()


class Unprintable(Exception):
    """No arguments and no text: the guard's handler has nothing to print."""

    def __str__(self):
        raise LookupError("no text either")


class ListedArgs(Exception):
    """An exception whose args is a list rather than a tuple."""

    @property
    def args(self):
        return ["listed reason"]


class Unsized(object):
    """Rows that have neither a first row nor a length."""

    def __getitem__(self, i):
        raise IndexError("no rows")

    def __len__(self):
        raise TypeError("no length")


ROW, COLUMN, TEXT = fresh("row"), fresh("column"), fresh("text")
# More keywords than the binding keeps on its stack.
MANY_KEYWORDS = {"k%d" % i: i for i in range(20)}


def raises(exc_type, fn, *args, **kwargs):
    """Calls fn and drops the exc_type it must raise."""
    try:
        fn(*args, **kwargs)
    except exc_type:
        return
    raise AssertionError("%r did not raise %s" % (fn, exc_type.__name__))


def entries_of(exc_type, fn, *args):
    """The traceback entries of the exc_type that fn raises and of the
    exceptions it was raised during, read as a debugger reads them (the
    interpreter's formatting of source lines keeps caches of its own)."""
    try:
        fn(*args)
    except exc_type as exc:
        entries, texts = [], []
        while exc is not None:
            entries += [(entry.filename, entry.name, entry.lineno)
                        for entry in traceback.extract_tb(exc.__traceback__)]
            texts += traceback.format_exception_only(type(exc), exc)
            exc = exc.__context__
        assert any(name.startswith("cell_lattice.") for _, name, _ in entries), entries
        return entries, texts
    raise AssertionError("%r did not raise %s" % (fn, exc_type.__name__))


def keyword_not_text(e, classic):
    # The dict goes straight into the call: a helper taking **kwargs on the
    # way would refuse the key itself.
    f = e.QCL.clearCell
    try:
        if classic:
            type(f).__call__(f, e.view, 0, 1, **{1: 2})
        else:
            f(e.view, 0, 1, **{1: 2})
    except TypeError:
        return
    raise AssertionError("a keyword that is not text was accepted")


# --------------------------------------------------------------- the objects

class Env(object):
    """The objects the cases work on, each made when a case first asks for it
    (during the warm-up). Every object made here is watched for references
    that the calls leave behind."""

    def __init__(self, cl, qtbot):
        self.cl = cl
        self.qtbot = qtbot
        self.out = Out()
        self.QCL = cl.QCellLattice
        self.TM = cl.TableModel
        self.QLL = cl.QCellLatticeLimitLines
        self.made = []
        # The functions and what they hold, as they are before any case ran
        # (a case may replace what __defaults__ reports).
        self.held = [self.QCL, self.TM, self.QLL, self.out]
        for cls in (self.QCL, self.TM, self.QLL):
            for f in vars(cls).values():
                if type(f) is type(self.QCL.clearCell):
                    self.held += [f, f.__code__, f.__globals__]
                    d = f.__defaults__
                    if d is not None:
                        # None and the texts are shared far beyond the module.
                        self.held += [d] + [v for v in d if isinstance(v, QColor)]

    def __getattr__(self, name):
        make = getattr(type(self), "make_" + name, None)
        if make is None:
            raise AttributeError(name)
        value = make(self)
        setattr(self, name, value)
        self.made.append(value)
        return value

    def _widget(self, w):
        self.qtbot.addWidget(w)
        return w

    def _failing(self, exc_type):
        v = self._widget(self.QCL())
        v.model = Raising(exc_type)
        return v

    def make_view(self):
        """3 x 3 texts, a check box at (0, 1), a combo box at (0, 2), all selected."""
        v = self._widget(self.QCL())
        fill(v, 3, 3)
        v.setHorizontalHeaders(["a", "b", "c"])
        v.setCheckboxOnCell(0, 1)
        v.setComboboxOnCell(0, 2, ["fast", "slow"])
        v.selectAll()
        return v

    def make_spare(self):
        return self._widget(self.QCL())

    def make_broken(self):
        """A view whose model attribute holds no model."""
        v = self._widget(self.QCL())
        v.model = None
        return v

    def make_interrupted(self):
        return self._failing(KeyboardInterrupt)

    def make_unprintable(self):
        return self._failing(Unprintable)

    def make_no_args(self):
        return self._failing(ValueError)

    def make_numbered(self):
        return self._failing(lambda: OSError(2, "No such file"))

    def make_listed(self):
        return self._failing(ListedArgs)

    def make_counts_interrupted(self):
        """A view whose model's rowCount alone raises KeyboardInterrupt."""
        v = self._widget(self.QCL())
        v.model = Proxy(v.model, rowCount=KeyboardInterrupt)
        return v

    def make_color(self):
        return QColor(160, 40, 40)

    def make_not_a_color(self):
        return object()

    def make_limits(self):
        lim = self._widget(self.QLL())
        lim.insertNewRow(*LIMIT_ROW)
        lim.insertNewRow("1", "2", "3", "4", "lower", "0,0,255", "")
        return lim

    def make_limits_unreadable(self):
        """A row of the default values, whose ranges are no numbers."""
        lim = self._widget(self.QLL())
        lim.insertNewRow()
        return lim

    def make_limits_spare(self):
        return self._widget(self.QLL())

    def make_model(self):
        return self.TM([list(r) for r in ROWS])

    def make_cell(self):
        return self.model.index(0, 1)

    def make_past_row_end(self):
        return self.model.index(1, 2)

    def make_parent_index(self):
        return QModelIndex()

    def make_empty_model(self):
        return self.TM([])

    def make_unsized_model(self):
        return self.TM(Unsized())

    def make_rowless_model(self):
        return self.TM(None)

    def make_shown(self):
        """A plain view that paints the model."""
        tv = self._widget(QTableView())
        tv.setModel(self.model)
        tv.resize(320, 160)
        return tv

    # Function objects whose attributes the cases read or write; the env
    # fixture puts every attribute back afterwards. The attributes of this
    # one are set to objects of the test's own, watched like the rest.
    def make_fn(self):
        f = self.QCL.getSelected
        f.__name__ = fresh("getSelected")
        f.__qualname__ = fresh("QCellLattice.getSelected")
        f.__doc__ = fresh("doc")
        f.__annotations__ = {}
        f.__dict__ = {}
        self.made += [f.__name__, f.__qualname__, f.__doc__, f.__annotations__, f.__dict__]
        return f

    def make_hc(self):
        return self.QCL.setHighlightCell

    def make_ll_insert(self):
        return self.QLL.insertNewRow

    def watched(self):
        """Objects whose reference counts no call may change, once each."""
        seen = {}
        for obj in self.held + self.made:
            seen.setdefault(id(obj), obj)
        return list(seen.values())


def settle():
    # Qt deletes a replaced cell widget (a cell's old combo box) at the next
    # turn of the event loop; there is none here, so ask for it, as a running
    # program would, before each count.
    QCoreApplication.sendPostedEvents(None, QEvent.Type.DeferredDelete.value)
    QCoreApplication.processEvents()
    gc.collect()


# --------------------------------------------------------------- the cases

def clear_lattice(e):
    e.spare.model.insertRow(0)
    e.spare.clearTable()


def clear_limits(e):
    e.limits_spare.model.insertRow(0)
    e.limits_spare.clearTable()


def append_limit_row(e):
    e.limits_spare.insertNewRow(*LIMIT_ROW)
    e.limits_spare.model.setRowCount(0)


def append_default_limit_row(e):
    e.limits_spare.insertNewRow()
    e.limits_spare.model.setRowCount(0)


def append_limit_row_by_keyword(e):
    e.limits_spare.insertNewRow(label="a", equation="y=2")
    e.limits_spare.model.setRowCount(0)


def append_blank_limit_row(e):
    e.limits_spare.insertNewRowBlank()
    e.limits_spare.model.setRowCount(0)


def read_limits(e):
    assert len(e.limits.getListAllRows()) == 2


def inside_except(e):
    try:
        raise RuntimeError("the caller's own")
    except RuntimeError:
        e.broken.getRowCount()


FAILS = "fails"   # printing raises: the handler itself fails

# id, lines printed per call, call
FAMILIES = [
    # QCellLattice: cell text, clearing, counts, headers
    ("QCellLattice.setTextAtIndex", 0, lambda e: e.view.setTextAtIndex(1, 1, "text")),
    ("QCellLattice.getCellText-item", 0, lambda e: e.view.getCellText(1, 1)),
    ("QCellLattice.getCellText-combo", 0, lambda e: e.view.getCellText(0, 2)),
    ("QCellLattice.clearCell", 0, lambda e: e.view.clearCell(2, 2)),
    ("QCellLattice.clearTable", 0, clear_lattice),
    ("QCellLattice.getRowCount", 0, lambda e: e.view.getRowCount()),
    ("QCellLattice.getColumnCount", 0, lambda e: e.view.getColumnCount()),
    ("QCellLattice.getSelected", 0, lambda e: e.view.getSelected()),
    ("QCellLattice.getHeaderText", 0, lambda e: e.view.getHeaderText(1)),
    ("QCellLattice.setHorizontalHeaders", 0,
     lambda e: e.view.setHorizontalHeaders(["x", "y", "z"])),
    ("QCellLattice.hideHorizontalHeaders", 0, lambda e: e.view.hideHorizontalHeaders()),
    ("QCellLattice.insertNewRow", 0, lambda e: e.spare.insertNewRow()),
    ("QCellLattice.insertNewRows", 0, lambda e: e.spare.insertNewRows(2)),
    ("QCellLattice.insertNewColumn", 0, lambda e: e.spare.insertNewColumn()),
    ("QCellLattice.insertNewColumns", 0, lambda e: e.spare.insertNewColumns(2)),
    ("QCellLattice.initialize", 0, lambda e: e.view.initialize()),
    ("QCellLattice.setupSignals", 0, lambda e: e.view.setupSignals()),
    ("QCellLattice()", 0, lambda e: e.QCL()),
    # check boxes and combo boxes
    ("QCellLattice.setCheckboxOnCell", 0, lambda e: e.view.setCheckboxOnCell(1, 0)),
    ("QCellLattice.setCheckboxStateOnCell-on", 0,
     lambda e: e.view.setCheckboxStateOnCell(0, 1, True)),
    ("QCellLattice.setCheckboxStateOnCell-off", 0,
     lambda e: e.view.setCheckboxStateOnCell(0, 1, 0)),
    ("QCellLattice.isCellChecked", 0, lambda e: e.view.isCellChecked(0, 1)),
    ("QCellLattice.isCellChecked-plain-item", 0, lambda e: e.view.isCellChecked(1, 1)),
    ("QCellLattice.setComboboxOnCell", 0,
     lambda e: e.view.setComboboxOnCell(2, 0, ["fast", "slow"])),
    ("QCellLattice.setTextOnCell", 0, lambda e: e.view.setTextOnCell(0, 2, "slow")),
    ("QCellLattice.setTextOnCell-no-match", 0, lambda e: e.view.setTextOnCell(0, 2, "none")),
    # highlighting
    ("QCellLattice.setHighlightCell-default", 0, lambda e: e.view.setHighlightCell(1, 1)),
    ("QCellLattice.setHighlightCell-color", 0,
     lambda e: e.view.setHighlightCell(1, 1, e.color)),
    ("QCellLattice.setHighlightCell-combo-style-sheet", 0,
     lambda e: e.view.setHighlightCell(0, 2, e.color)),
    ("QCellLattice.setHighlightCell-outside", 0, lambda e: e.view.setHighlightCell(7, 0)),
    ("QCellLattice.setHighlightRow", 0, lambda e: e.view.setHighlightRow(0)),
    ("QCellLattice.setHighlightColumn", 0, lambda e: e.view.setHighlightColumn(1, e.color)),
    ("QCellLattice.setHighlightTableDefault", 0, lambda e: e.view.setHighlightTableDefault()),
    ("QCellLattice.setTable", 0, lambda e: e.spare.setTable([[1, 2], [3, 4]])),

    # TableModel
    ("TableModel()", 0, lambda e: e.TM([[1, 2]])),
    ("TableModel.data-display", 0, lambda e: e.model.data(e.cell, DISPLAY)),
    ("TableModel.data-other-role", 0, lambda e: e.model.data(e.cell, EDIT)),
    ("TableModel.data-past-row-end", 0, lambda e: e.model.data(e.past_row_end, DISPLAY)),
    ("TableModel.rowCount", 0, lambda e: e.model.rowCount(e.parent_index)),
    ("TableModel.columnCount", 0, lambda e: e.model.columnCount(e.parent_index)),
    ("TableModel.columnCount-empty", 0, lambda e: e.empty_model.columnCount(e.parent_index)),
    ("TableModel-painted-by-a-view", 0, lambda e: e.shown.grab()),

    # QCellLatticeLimitLines
    ("QCellLatticeLimitLines()", 0, lambda e: e.QLL()),
    ("QCellLatticeLimitLines.insertNewRow-values", 0, append_limit_row),
    ("QCellLatticeLimitLines.insertNewRow-defaults", 0, append_default_limit_row),
    ("QCellLatticeLimitLines.insertNewRow-keywords", 0, append_limit_row_by_keyword),
    ("QCellLatticeLimitLines.insertNewRowBlank", 0, append_blank_limit_row),
    ("QCellLatticeLimitLines.setTextAtIndex", 0,
     lambda e: e.limits.setTextAtIndex(1, 4, "renamed")),
    ("QCellLatticeLimitLines.getListAllRows", 0, read_limits),
    ("QCellLatticeLimitLines.clearTable", 0, clear_limits),
    ("QCellLatticeLimitLines.initialize", 0, lambda e: e.limits_spare.initialize()),
]

FAILURES = [
    # guarded methods print their error line
    ("QCellLattice.getRowCount-no-model", 1, lambda e: e.broken.getRowCount()),
    ("QCellLattice.clearCell-no-model", 1, lambda e: e.broken.clearCell(0, 0)),
    ("QCellLattice.clearTable-wrong-self", 1, lambda e: e.QCL.clearTable(42)),
    ("QCellLattice.isCellChecked-no-model", 1, lambda e: e.broken.isCellChecked(0, 0)),
    ("QCellLattice.setCheckboxOnCell-no-model", 1, lambda e: e.broken.setCheckboxOnCell(0, 0)),
    ("QCellLattice.setComboboxOnCell-no-model", 1,
     lambda e: e.broken.setComboboxOnCell(0, 0, ["a"])),
    ("QCellLattice.insertNewRows-no-model", 1, lambda e: e.broken.insertNewRows(2)),
    ("QCellLattice.setHorizontalHeaders-no-model", 1,
     lambda e: e.broken.setHorizontalHeaders(["a"])),
    ("QCellLattice.hideHorizontalHeaders-wrong-self", 1,
     lambda e: e.QCL.hideHorizontalHeaders(42)),
    ("QCellLattice.getRowCount-inside-callers-except", 1, inside_except),
    # the reason when the first argument is missing, no text, or args no tuple
    ("QCellLattice.getRowCount-exception-without-args", 1, lambda e: e.no_args.getRowCount()),
    ("QCellLattice.getRowCount-number-argument", 1, lambda e: e.numbered.getRowCount()),
    ("QCellLattice.getRowCount-args-not-a-tuple", 1, lambda e: e.listed.getRowCount()),
    # fixed lines: the two handlers, and the body's own argument checks
    ("QCellLattice.setTextAtIndex-fixed-line", 1, lambda e: e.broken.setTextAtIndex(0, 0, "x")),
    ("QCellLattice.setTable-fixed-line", 1, lambda e: e.spare.setTable(5)),
    ("QCellLattice.insertNewRows-not-an-integer", 1, lambda e: e.view.insertNewRows("3")),
    ("QCellLattice.insertNewColumns-not-an-integer", 1, lambda e: e.view.insertNewColumns(2.0)),
    ("QCellLattice.setComboboxOnCell-not-a-list", 1,
     lambda e: e.view.setComboboxOnCell(1, 2, ("a", "b"))),
    # the handler itself fails and its exception reaches the caller
    ("QCellLattice.getRowCount-print-fails", FAILS,
     lambda e: raises(OSError, e.broken.getRowCount)),
    ("QCellLattice.setTextAtIndex-fixed-line-print-fails", FAILS,
     lambda e: raises(OSError, e.broken.setTextAtIndex, 0, 0, "x")),
    ("QCellLattice.insertNewRows-body-print-fails", FAILS,
     lambda e: raises(OSError, e.view.insertNewRows, "3")),
    ("QCellLattice.getRowCount-exception-without-text", 0,
     lambda e: raises(LookupError, e.unprintable.getRowCount)),
    # what the guard does not catch passes through it
    ("QCellLattice.getRowCount-KeyboardInterrupt", 0,
     lambda e: raises(KeyboardInterrupt, e.interrupted.getRowCount)),
    ("QCellLattice.clearTable-KeyboardInterrupt", 0,
     lambda e: raises(KeyboardInterrupt, e.interrupted.clearTable)),
    ("QCellLattice.insertNewRow-KeyboardInterrupt-two-methods", 0,
     lambda e: raises(KeyboardInterrupt, e.counts_interrupted.insertNewRow)),
    # unguarded methods raise with their traceback entry
    ("QCellLattice.getCellText-no-model", 0,
     lambda e: raises(AttributeError, e.broken.getCellText, 0, 0)),
    ("QCellLattice.getHeaderText-not-an-integer", 0,
     lambda e: raises(TypeError, e.view.getHeaderText, "one")),
    ("QCellLattice.setTextOnCell-no-text-on-combo", 0,
     lambda e: raises(TypeError, e.view.setTextOnCell, 0, 2, 5)),
    ("QCellLattice.setHighlightCell-combo-no-color", 0,
     lambda e: raises(AttributeError, e.view.setHighlightCell, 0, 2, e.not_a_color)),
    ("QCellLattice.setHighlightCell-item-no-color", 0,
     lambda e: raises(TypeError, e.view.setHighlightCell, 1, 1, e.not_a_color)),
    ("QCellLattice.setHighlightTableDefault-no-model", 1,
     lambda e: raises(TypeError, e.broken.setHighlightTableDefault)),
    ("QCellLattice()-wrong-parent", 0, lambda e: raises(TypeError, e.QCL, 42)),
    ("TableModel.data-not-an-index", 0,
     lambda e: raises(AttributeError, e.model.data, e.not_a_color, DISPLAY)),
    ("TableModel.rowCount-no-rows", 0,
     lambda e: raises(TypeError, e.rowless_model.rowCount, e.parent_index)),
    ("TableModel.columnCount-unsized-rows", 0,
     lambda e: raises(IndexError, e.unsized_model.columnCount, e.parent_index)),
    # QCellLatticeLimitLines: every method is guarded
    ("QCellLatticeLimitLines()-wrong-parent", 1, lambda e: e.QLL(42)),
    ("QCellLatticeLimitLines.getListAllRows-not-a-number", 1,
     lambda e: e.limits_unreadable.getListAllRows()),
    ("QCellLatticeLimitLines.setTextAtIndex-not-an-integer", 1,
     lambda e: e.limits.setTextAtIndex("a", 0, "x")),
    ("QCellLatticeLimitLines.clearTable-wrong-self", 1, lambda e: e.QLL.clearTable(42)),
    ("QCellLatticeLimitLines.insertNewRowBlank-wrong-self", 1,
     lambda e: e.QLL.insertNewRowBlank(42)),
    ("QCellLatticeLimitLines.getListAllRows-print-fails", FAILS,
     lambda e: raises(OSError, e.limits_unreadable.getListAllRows)),
    # the traceback entries read back
    ("traceback-of-a-binding-error", 0,
     lambda e: entries_of(TypeError, e.view.clearCell, 1)),
    ("traceback-of-an-unguarded-failure", 0,
     lambda e: entries_of(AttributeError, e.broken.getCellText, 0, 0)),
    ("traceback-of-a-failed-handler", 0,
     lambda e: entries_of(LookupError, e.unprintable.clearTable)),
]


# Argument binding, on three routes: the bound method, the function with the
# instance first, and the type's call slot with an argument tuple and a dict.
ROUTES = {
    "bound": lambda e, name, args, kwargs: getattr(e.view, name)(*args, **kwargs),
    "function": lambda e, name, args, kwargs: getattr(e.QCL, name)(e.view, *args, **kwargs),
    "classic": lambda e, name, args, kwargs: classic_call(
        getattr(e.QCL, name), e.view, *args, **kwargs),
}

# id, method, arguments after the instance, keywords; None: binds and runs
BINDINGS = [
    ("positional", "setTextAtIndex", (2, 0, "a"), {}, None),
    ("keywords", "setTextAtIndex", (), {"row": 2, "column": 0, "text": "a"}, None),
    ("keywords-not-interned", "setTextAtIndex", (2,), {COLUMN: 0, TEXT: "a"}, None),
    ("keyword-of-a-str-subclass", "setTextAtIndex", (2, 0), {Key("text"): "a"}, None),
    ("default-used", "setHighlightCell", (1, 0), {}, None),
    ("default-by-keyword", "setHighlightCell", (1, 0), {"color": QColor(1, 2, 3)}, None),
    ("self-only", "getRowCount", (), {}, None),
    ("count-exactly", "clearCell", (1,), {}, TypeError),
    ("count-at-most", "setHighlightCell", (0, 1, 2, 3), {}, TypeError),
    ("count-with-keywords", "clearCell", (0,), {"colum": 1}, TypeError),
    ("unexpected-keyword", "setTextAtIndex", (0, 0), {"text": "a", "colour": 1}, TypeError),
    ("multiple-values", "insertNewColumns", (1,), {"column_count": 2}, TypeError),
    ("multiple-values-not-interned", "clearCell", (0, 1), {ROW: 5}, TypeError),
    ("self-only-count", "getRowCount", (1,), {}, TypeError),
    ("self-only-keyword", "getRowCount", (), {"x": 1}, TypeError),
]


def binding_call(route, name, args, kwargs, exc_type):
    call = ROUTES[route]
    if exc_type is None:
        return lambda e: call(e, name, args, kwargs)
    return lambda e: raises(exc_type, call, e, name, args, kwargs)


BINDING_CASES = [
    ("binding-%s-%s" % (case_id, route), 0, binding_call(route, name, args, kwargs, exc))
    for case_id, name, args, kwargs, exc in BINDINGS
    for route in ROUTES
] + [
    # self given by keyword: the 3.7 build refuses keywords for self-only methods
    ("binding-self-by-keyword-function", 0,
     lambda e: (raises(TypeError, e.QCL.getRowCount, self=e.view) if PY37
                else e.QCL.getRowCount(self=e.view))),
    ("binding-self-by-keyword-classic", 0,
     lambda e: (raises(TypeError, classic_call, e.QCL.getRowCount, self=e.view)
                if PY37 else classic_call(e.QCL.getRowCount, self=e.view))),
    ("binding-keyword-not-text-classic", 0, lambda e: keyword_not_text(e, True)),
    ("binding-keyword-not-text-function", 0, lambda e: keyword_not_text(e, False)),
    ("binding-many-keywords-classic", 0,
     lambda e: raises(TypeError, classic_call, e.QCL.clearCell, e.view, 0, 1, **MANY_KEYWORDS)),
    ("binding-TableModel()-count", 0, lambda e: raises(TypeError, e.TM, 1, 2)),
    ("binding-QCellLatticeLimitLines()-keyword", 0,
     lambda e: raises(TypeError, e.QLL, parnt=None)),
]


def set_defaults(f, value):
    # Assigning the defaults warns; the test silences warnings once, around
    # the whole run, so that no registry keeps a record per call.
    f.__defaults__ = value


def set_kwdefaults(f, value):
    f.__kwdefaults__ = value


def set_attribute(f, name, value):
    setattr(f, name, value)


ATTRIBUTES = [
    # reads
    ("read-__defaults__-stored-color", 0, lambda e: e.hc.__defaults__),
    ("read-__defaults__-fixed", 0, lambda e: e.ll_insert.__defaults__),
    ("read-__defaults__-none", 0, lambda e: e.fn.__defaults__),
    ("read-__kwdefaults__", 0, lambda e: e.hc.__kwdefaults__),
    ("read-__name__", 0, lambda e: e.fn.__name__),
    ("read-__qualname__", 0, lambda e: e.fn.__qualname__),
    ("read-__doc__", 0, lambda e: e.fn.__doc__),
    ("read-__dict__", 0, lambda e: e.fn.__dict__),
    ("read-__annotations__", 0, lambda e: e.fn.__annotations__),
    ("read-__code__", 0, lambda e: e.fn.__code__),
    ("read-__globals__", 0, lambda e: e.fn.__globals__),
    ("read-__closure__", 0, lambda e: e.fn.__closure__),
    ("read-__module__", 0, lambda e: e.fn.__module__),
    ("read-repr", 0, lambda e: repr(e.fn)),
    ("read-bound-method", 0, lambda e: e.view.clearCell),
    ("read-signature", 0, lambda e: inspect.signature(e.view.setHighlightCell)),
    # writes, each of a new object
    ("write-__defaults__", 0, lambda e: set_defaults(e.hc, (QColor(1, 2, 3),))),
    ("write-__defaults__-none", 0, lambda e: set_defaults(e.ll_insert, None)),
    ("write-__kwdefaults__", 0, lambda e: set_kwdefaults(e.hc, {"row": [1]})),
    ("write-__name__", 0, lambda e: set_attribute(e.fn, "__name__", fresh("renamed"))),
    ("write-__qualname__", 0, lambda e: set_attribute(e.fn, "__qualname__", fresh("A.b"))),
    ("write-__doc__", 0, lambda e: set_attribute(e.fn, "__doc__", fresh("doc"))),
    ("write-__dict__", 0, lambda e: set_attribute(e.fn, "__dict__", {"tag": [1]})),
    ("write-__annotations__", 0,
     lambda e: set_attribute(e.fn, "__annotations__", {"row": [int]})),
    ("write-an-attribute", 0, lambda e: set_attribute(e.fn, "tag", [1])),
    ("write-rejected-__defaults__", 0,
     lambda e: raises(TypeError, set_defaults, e.hc, [QColor(1, 2, 3)])),
    ("write-rejected-__kwdefaults__", 0, lambda e: raises(TypeError, set_kwdefaults, e.hc, [1])),
    ("write-rejected-__name__", 0,
     lambda e: raises(TypeError, set_attribute, e.fn, "__name__", [1])),
    ("write-rejected-__annotations__", 0,
     lambda e: raises(TypeError, set_attribute, e.fn, "__annotations__", [1])),
]

CASES = FAMILIES + FAILURES + BINDING_CASES + ATTRIBUTES


@pytest.fixture
def env(cl, qtbot):
    """The objects of the cases; afterwards every function attribute that a
    case wrote is put back."""
    names = ("__name__", "__qualname__", "__doc__", "__dict__", "__annotations__",
             "__defaults__", "__kwdefaults__")
    functions = [f for cls in (cl.QCellLattice, cl.TableModel, cl.QCellLatticeLimitLines)
                 for f in vars(cls).values() if type(f) is type(cl.QCellLattice.clearCell)]
    saved = [(f, n, getattr(f, n)) for f in functions for n in names]
    yield Env(cl, qtbot)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for f, n, value in saved:
            if getattr(f, n) is not value:
                setattr(f, n, value)


def run(call, e, times):
    for _ in range(times):
        call(e)


@pytest.mark.parametrize("call, printed", [pytest.param(c, p, id=i) for i, p, c in CASES])
def test_repeated_call_leaves_nothing_behind(env, monkeypatch, call, printed):
    env.out.broken = printed == FAILS
    monkeypatch.setattr(sys, "stdout", env.out)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        run(call, env, WARMUP)
        settle()
        watched = env.watched()
        counts = [sys.getrefcount(obj) for obj in watched]
        before = sys.getallocatedblocks()
        run(call, env, CALLS)
        settle()
        grown = sys.getallocatedblocks() - before
        counts_after = [sys.getrefcount(obj) for obj in watched]
    monkeypatch.undo()
    drifted = [(repr(obj)[:80], after - count)
               for obj, count, after in zip(watched, counts, counts_after) if after != count]
    del watched
    lines = 0 if printed == FAILS else printed
    assert env.out.lines == lines * (WARMUP + CALLS), "the case took another path"
    assert grown < ALLOWED_BLOCKS, "%d blocks left by %d calls" % (grown, CALLS)
    assert drifted == [], "references left by %d calls" % CALLS
