"""Helpers and tables shared by several test files."""

import json
import os
import re
import subprocess
import sys
import textwrap
import traceback

from PyQt6.QtCore import Qt

# The 3.7 build binds the methods that take only `self` as one-argument
# functions (no keywords, a count message of their own, no traceback entry),
# fetches `print` with its first error line and does not warn when
# __defaults__ or __kwdefaults__ is assigned.
PY37 = sys.version_info[:2] == (3, 7)


# --------------------------------------------------------------------------
# The methods, written out independently of the module: the tests compare the
# module's function objects, code objects and binding with this table.

QCL = "QCellLattice"
TM = "TableModel"
QLL = "QCellLatticeLimitLines"

PARENT = "parent"   # defaults (None,)
COLOR = "color"     # one stored QColor(2, 75, 48)
LIMIT = "limit"     # the seven limit-line texts

LIMIT_DEFAULTS = ("x", "x", "t", "t", "asdf", "255,0,0", "")

# class, method, parameters, kind of defaults, def line, further locals;
# in source order
METHODS = [
    (QCL, "__init__", ("self", "parent"), PARENT, 9, ("model",)),
    (QCL, "clearCell", ("self", "row", "column"), None, 16, ("item", "ex")),
    (QCL, "clearTable", ("self",), None, 24, ("ex",)),
    (QCL, "getCellText", ("self", "row", "column"), None, 31, ("index", "widget")),
    (QCL, "getColumnCount", ("self",), None, 39, ("ex",)),
    (QCL, "getHeaderText", ("self", "column"), None, 46, ()),
    (QCL, "getRowCount", ("self",), None, 49, ("ex",)),
    (QCL, "getSelected", ("self",), None, 56, ("ex",)),
    (QCL, "hideHorizontalHeaders", ("self",), None, 63, ("ex",)),
    (QCL, "initialize", ("self",), None, 70, ("ex",)),
    (QCL, "insertNewColumn", ("self",), None, 80, ("ex",)),
    (QCL, "insertNewColumns", ("self", "column_count"), None, 87, ("count", "ex")),
    (QCL, "insertNewRow", ("self",), None, 98, ("ex",)),
    (QCL, "insertNewRows", ("self", "row_count"), None, 105, ("count", "ex")),
    (QCL, "isCellChecked", ("self", "row", "column"), None, 116, ("item", "ex")),
    (QCL, "setupSignals", ("self",), None, 129, ()),
    (QCL, "setCheckboxOnCell", ("self", "row", "column"), None, 132, ("item", "ex")),
    (QCL, "setCheckboxStateOnCell", ("self", "row", "column", "is_checked"), None, 142,
     ("item", "ex")),
    (QCL, "setComboboxOnCell", ("self", "row", "column", "list_items"), None, 157,
     ("item", "index", "combobox", "ex")),
    (QCL, "setHighlightTableDefault", ("self",), None, 172, ("row",)),
    (QCL, "setHighlightCell", ("self", "row", "column", "color"), COLOR, 176,
     ("item", "index", "widget", "r", "g", "b", "a", "rgb", "brush")),
    (QCL, "setHighlightRow", ("self", "row", "color"), COLOR, 191, ("column",)),
    (QCL, "setHighlightColumn", ("self", "column", "color"), COLOR, 197, ("row",)),
    (QCL, "setTextOnCell", ("self", "row", "column", "text"), None, 214,
     ("index", "widget", "indexCombobox")),
    (QCL, "setHorizontalHeaders", ("self", "list_headers"), None, 222, ("header", "ex")),
    (QCL, "setTable", ("self", "data"), None, 234, ("ex",)),
    (QCL, "setTextAtIndex", ("self", "row", "column", "text"), None, 243, ("ex",)),
    (TM, "__init__", ("self", "data"), None, 251, ()),
    (TM, "data", ("self", "index", "role"), None, 255, ()),
    (TM, "rowCount", ("self", "index"), None, 259, ()),
    (TM, "columnCount", ("self", "index"), None, 263, ()),
    (QLL, "__init__", ("self", "parent"), PARENT, 269, ("ex",)),
    (QLL, "clearTable", ("self",), None, 278, ("ex",)),
    (QLL, "getListAllRows", ("self",), None, 286,
     ("listTableRows", "rowCount", "row", "listRow", "ex")),
    (QLL, "initialize", ("self",), None, 307, ("listHeader", "newModel", "header", "ex")),
    (QLL, "insertNewRow",
     ("self", "x_min", "x_max", "y_min", "y_max", "label", "color", "equation"), LIMIT, 324,
     ("ex",)),
    (QLL, "insertNewRowBlank", ("self",), None, 342, ("ex",)),
    (QLL, "setTextAtIndex", ("self", "row", "column", "text"), None, 349, ("ex",)),
]

DEF_LINE = {(c, m): line for c, m, _, _, line, _ in METHODS}
PARAMS = {(c, m): params for c, m, params, _, _, _ in METHODS}


def method_names(cls_name):
    """The methods of one class, in source order."""
    return [m for c, m, _, _, _, _ in METHODS if c == cls_name]


def self_only_37(cls_name, name):
    """Whether the running build binds this method as a one-argument function."""
    return PY37 and PARAMS[cls_name, name] == ("self",)


# --------------------------------------------------------------------------
# Traceback entries

# Entries that the module adds carry the file name "cell_lattice" plus an
# extension; the interpreter's own frames (the test files) never match.
_ENTRY_FILE = re.compile(r"cell_lattice\.\w+\Z")


def module_entries(exc):
    """(function name, line) of the module's traceback entries of `exc`,
    outermost first."""
    return [(f.name, f.lineno)
            for f in traceback.extract_tb(exc.__traceback__)
            if _ENTRY_FILE.match(f.filename)]


def entry(method, line, cls_name=QCL):
    """The traceback entry that a method of the module adds at `line`."""
    return ("cell_lattice.%s.%s" % (cls_name, method), line)


# --------------------------------------------------------------------------
# Calls and keywords

class Key(str):
    """A keyword name of a subclass of str."""


def fresh(name):
    """An equal text that is not the interned parameter name."""
    s = "".join(list(name))
    assert s is not sys.intern(name)
    return s


def classic_call(f, *args, **kwargs):
    """The classic convention: the type's call slot with an argument tuple and
    a dict."""
    return type(f).__call__(f, *args, **kwargs)


# --------------------------------------------------------------------------
# Doubles

class Proxy(object):
    """Forwards to a real model, except for the names in `fail`, which raise."""

    def __init__(self, real, **fail):
        self._real = real
        self._fail = fail

    def __getattr__(self, name):
        if name in self._fail:
            raise self._fail[name]
        return getattr(self._real, name)


class Equals(object):
    """Compares equal to anything by `answer`, or raises it when it is an
    exception: a stand-in for a Qt constant or a role."""

    def __init__(self, answer):
        self.answer = answer

    def __eq__(self, other):
        if isinstance(self.answer, BaseException):
            raise self.answer
        return self.answer

    __hash__ = object.__hash__


class RaisingTruth(object):
    """A value whose truth test raises `exc`, such as a check-box state."""

    def __init__(self, exc):
        self.exc = exc

    def __bool__(self):
        raise self.exc


# --------------------------------------------------------------------------
# Tables read back through Qt

def fill(view, rows, cols):
    """A rows x cols table whose every cell holds the text 'r<row>c<col>'."""
    view.insertNewColumns(cols)
    view.insertNewRows(rows)
    for r in range(rows):
        for c in range(cols):
            view.setTextAtIndex(r, c, "r%dc%d" % (r, c))


def shape(model):
    return model.rowCount(), model.columnCount()


def cells(model):
    """What every cell shows, by row; None for a cell without an item."""
    return [[model.index(r, c).data() for c in range(model.columnCount())]
            for r in range(model.rowCount())]


def header(model, column):
    return model.headerData(column, Qt.Orientation.Horizontal)


def headers(model):
    return [header(model, c) for c in range(model.columnCount())]


def widget_at(view, row, column):
    """The index widget over a cell of the view's working model."""
    return view.indexWidget(view.model.index(row, column))


# --------------------------------------------------------------------------
# Child processes

def run_python(code, *, timeout=120, env=None):
    """Run `code` in a fresh interpreter of this environment (offscreen Qt)."""
    full_env = dict(os.environ)
    full_env["QT_QPA_PLATFORM"] = "offscreen"
    if env:
        full_env.update(env)
    return subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code)],
        capture_output=True, text=True, timeout=timeout, env=full_env,
    )


def result_of(proc):
    """The JSON that a child process wrote to stderr after "RESULT "."""
    found = [line[len("RESULT "):] for line in proc.stderr.splitlines()
             if line.startswith("RESULT ")]
    assert len(found) == 1, proc.stderr
    return json.loads(found[0])
