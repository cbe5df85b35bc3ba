"""Method function objects: attributes, code objects, signatures, argument
binding and its error messages, traceback entries, attribute assignment and
descriptor behaviour.

Nothing here depends on a method body doing its work: binding errors happen
before any body runs, and the one body that is called (`setupSignals`) is
empty. Instances are made without the module's constructors for the same
reason.
"""
import inspect
import linecache
import os
import subprocess
import sys
import traceback
import types
import warnings

import pytest
from PyQt6.QtCore import QAbstractTableModel
from PyQt6.QtGui import QColor
from PyQt6.QtWidgets import QTableView

# The 3.7 build treats self-only methods as one-argument functions and does
# not warn on __defaults__/__kwdefaults__ assignment.
IS_37 = sys.version_info[:2] == (3, 7)

QCL = "QCellLattice"
TM = "TableModel"
QLL = "QCellLatticeLimitLines"

PARENT = "parent"   # defaults (None,)
COLOR = "color"     # one stored QColor(2, 75, 48)
LIMIT = "limit"     # the seven limit-line texts

LIMIT_DEFAULTS = ("x", "x", "t", "t", "asdf", "255,0,0", "")

# class, method, parameters, kind of defaults, def line, further locals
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


def _row_id(row):
    return "%s.%s" % (row[0], row[1])


def _func(cl, cls_name, name):
    return getattr(cl, cls_name).__dict__[name]


def _self_only_37(params):
    return IS_37 and len(params) == 1


def _module_entries(exc):
    """Traceback entries that the module added (its file name starts with cell_lattice)."""
    return [e for e in traceback.extract_tb(exc.__traceback__)
            if os.path.basename(e.filename).startswith("cell_lattice")]


@pytest.fixture
def instances(qtbot, cl):
    """One instance per class, made without running the module's constructors."""
    lattice = cl.QCellLattice.__new__(cl.QCellLattice)
    QTableView.__init__(lattice)
    qtbot.addWidget(lattice)
    lines = cl.QCellLatticeLimitLines.__new__(cl.QCellLatticeLimitLines)
    QTableView.__init__(lines)
    qtbot.addWidget(lines)
    model = cl.TableModel.__new__(cl.TableModel)
    QAbstractTableModel.__init__(model)
    return {QCL: lattice, QLL: lines, TM: model}


@pytest.fixture
def restore():
    """Remembers function attributes and puts them back after the test."""
    saved = []

    def keep(f, *names):
        for n in names:
            saved.append((f, n, getattr(f, n)))

    yield keep
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for f, n, v in reversed(saved):
            setattr(f, n, v)


# --------------------------------------------------------------------------
# Attributes of the 38 function objects


def test_table_covers_every_method(cl):
    ftype = type(cl.QCellLattice.__dict__["clearCell"])
    found = [(c, k) for c in (QCL, TM, QLL)
             for k, v in getattr(cl, c).__dict__.items() if type(v) is ftype]
    assert found == [(c, m) for c, m, _, _, _, _ in METHODS]


def _check_defaults(cl, f, kind):
    d = f.__defaults__
    if kind is None:
        assert d is None
    elif kind == PARENT:
        assert d == (None,)
    elif kind == LIMIT:
        assert d == LIMIT_DEFAULTS
        assert all(type(v) is str for v in d)
    else:
        assert type(d) is tuple and len(d) == 1
        assert isinstance(d[0], QColor)
        assert d[0] == QColor(2, 75, 48)
    # later reads give back the same tuple
    assert f.__defaults__ is d


@pytest.mark.parametrize("row", METHODS, ids=_row_id)
def test_function_attributes(cl, row):
    cls_name, name, params, kind, line, extra = row
    cls = getattr(cl, cls_name)
    f = _func(cl, cls_name, name)
    assert getattr(cls, name) is f
    assert callable(f)
    assert f.__name__ == name
    assert f.__qualname__ == "%s.%s" % (cls_name, name)
    assert f.__module__ == "cell_lattice"
    assert f.__doc__ is None
    assert f.__kwdefaults__ is None
    assert f.__globals__ is vars(cl)
    assert f.__closure__ is None
    ann = f.__annotations__
    assert type(ann) is dict and ann == {}
    assert f.__annotations__ is ann
    assert f.__dict__ == {}
    _check_defaults(cl, f, kind)


CO_OPTIMIZED = inspect.CO_OPTIMIZED
CO_NEWLOCALS = inspect.CO_NEWLOCALS
CO_FORBIDDEN = (inspect.CO_VARARGS | inspect.CO_VARKEYWORDS | inspect.CO_GENERATOR
                | inspect.CO_COROUTINE | inspect.CO_ITERABLE_COROUTINE
                | inspect.CO_ASYNC_GENERATOR)


@pytest.mark.parametrize("row", METHODS, ids=_row_id)
def test_code_object(cl, row):
    cls_name, name, params, kind, line, extra = row
    code = _func(cl, cls_name, name).__code__
    assert isinstance(code, types.CodeType)
    assert code.co_name == name
    if hasattr(code, "co_qualname"):
        assert code.co_qualname == name
    assert code.co_firstlineno == line
    assert code.co_argcount == len(params)
    assert code.co_varnames == params + extra
    assert code.co_nlocals == len(params + extra)
    assert getattr(code, "co_posonlyargcount", 0) == 0
    assert code.co_kwonlyargcount == 0
    assert code.co_flags & (CO_OPTIMIZED | CO_NEWLOCALS) == CO_OPTIMIZED | CO_NEWLOCALS
    assert code.co_flags & CO_FORBIDDEN == 0
    assert code.co_consts == ()
    assert code.co_names == ()
    assert code.co_freevars == ()
    assert code.co_cellvars == ()
    base, ext = os.path.splitext(code.co_filename)
    assert base == "cell_lattice" and len(ext) > 1, code.co_filename


def test_code_file_name_points_at_no_source(cl):
    names = {_func(cl, c, m).__code__.co_filename for c, m, _, _, _, _ in METHODS}
    assert len(names) == 1
    fname = names.pop()
    ext = os.path.splitext(fname)[1]
    # Tools that look for the source lines must find none: the extension is
    # carried by no file of the repository or of the installed module.
    assert linecache.getline(fname, 16) == ""
    installed = [n for n in os.listdir(os.path.dirname(cl.__file__))
                 if n.startswith("cell_lattice") and n.endswith(ext)]
    assert installed == []
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    try:
        out = subprocess.run(
            ["git", "ls-files", "--cached", "--others", "--exclude-standard"],
            cwd=root, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            universal_newlines=True, timeout=60)
    except (OSError, subprocess.SubprocessError):
        out = None
    if out is not None and out.returncode == 0:
        assert [p for p in out.stdout.splitlines() if p.endswith(ext)] == []


@pytest.mark.parametrize("row", METHODS, ids=_row_id)
def test_signature(cl, row):
    cls_name, name, params, kind, line, extra = row
    f = _func(cl, cls_name, name)
    sig = inspect.signature(f)
    assert list(sig.parameters) == list(params)
    assert {p.kind for p in sig.parameters.values()} == {
        inspect.Parameter.POSITIONAL_OR_KEYWORD}
    defaults = tuple(p.default for p in sig.parameters.values()
                     if p.default is not inspect.Parameter.empty)
    if kind is None:
        assert defaults == ()
    elif kind == COLOR:
        assert len(defaults) == 1 and defaults[0] is f.__defaults__[0]
    else:
        assert defaults == f.__defaults__
    # the optional parameters are the trailing ones
    if defaults:
        assert list(sig.parameters)[-len(defaults):] == list(params[-len(defaults):])


def test_color_defaults_are_three_equal_objects(cl):
    fs = [cl.QCellLattice.setHighlightCell, cl.QCellLattice.setHighlightRow,
          cl.QCellLattice.setHighlightColumn]
    colors = [f.__defaults__[0] for f in fs]
    assert all(c == QColor(2, 75, 48) for c in colors)
    assert len({id(c) for c in colors}) == 3
    row_color = colors[1]
    row_color.setRgb(1, 2, 3)
    try:
        assert cl.QCellLattice.setHighlightRow.__defaults__[0] is row_color
        assert cl.QCellLattice.setHighlightRow.__defaults__[0] == QColor(1, 2, 3)
        assert colors[0] == QColor(2, 75, 48)
        assert colors[2] == QColor(2, 75, 48)
    finally:
        row_color.setRgb(2, 75, 48)


def test_constructor_defaults_are_one_tuple(cl):
    a = cl.QCellLattice.__init__.__defaults__
    b = cl.QCellLatticeLimitLines.__init__.__defaults__
    assert a == (None,)
    assert a is b


# --------------------------------------------------------------------------
# Descriptor behaviour


def test_function_is_a_non_data_descriptor(cl, instances):
    inst = instances[QCL]
    f = cl.QCellLattice.__dict__["clearCell"]
    ftype = type(f)
    assert hasattr(ftype, "__get__")
    assert not hasattr(ftype, "__set__")
    assert not hasattr(ftype, "__delete__")
    assert cl.QCellLattice.clearCell is f
    assert f.__get__(None, cl.QCellLattice) is f

    m = inst.clearCell
    assert type(m) is types.MethodType
    assert m.__func__ is f
    assert m.__self__ is inst
    assert m == inst.clearCell
    assert list(inspect.signature(m).parameters) == ["row", "column"]

    hc = inst.setHighlightCell
    sig = inspect.signature(hc)
    assert list(sig.parameters) == ["row", "column", "color"]
    assert sig.parameters["color"].default is cl.QCellLattice.setHighlightCell.__defaults__[0]

    inst.clearCell = "hidden"
    try:
        assert inst.clearCell == "hidden"
        assert cl.QCellLattice.clearCell is f
    finally:
        del inst.clearCell
    assert inst.clearCell.__func__ is f


def test_all_functions_share_one_type(cl):
    types_seen = {type(_func(cl, c, m)) for c, m, _, _, _, _ in METHODS}
    assert len(types_seen) == 1


# --------------------------------------------------------------------------
# Argument binding


INST = object()   # stands for an instance of the method's class


class Key(str):
    pass


def fresh(name):
    """An equal text that is not the interned parameter name."""
    s = "".join(list(name))
    assert s is not sys.intern(name)
    return s


E3 = "clearCell() takes exactly 3 positional arguments (%d given)"
HC_LEAST = "setHighlightCell() takes at least 3 positional arguments (%d given)"
HC_MOST = "setHighlightCell() takes at most 4 positional arguments (%d given)"

# (class, method, positional args, keyword args, message, message of the 3.7 build)
BINDING_CASES = [
    # exactly: too few, too many
    (QCL, "clearCell", (INST, 1), {}, E3 % 2, None),
    (QCL, "clearCell", (INST,), {}, E3 % 1, None),
    (QCL, "clearCell", (INST, 1, 2, 3), {}, E3 % 4, None),
    (QCL, "clearCell", (), {}, E3 % 0, None),
    # a missing required parameter is reported before any keyword is examined
    (QCL, "clearCell", (INST, 0), {"colum": 1}, E3 % 2, None),
    (QCL, "clearCell", (INST,), {"colour": 5}, E3 % 1, None),
    (QCL, "clearCell", (INST,), {"column": 1}, E3 % 1, None),
    (QCL, "clearCell", (), {"row": 0, "column": 1}, E3 % 0, None),
    # too many positional arguments win over keywords
    (QCL, "clearCell", (INST, 0, 1, 2), {"row": 1}, E3 % 4, None),
    # keyword errors: the first offending keyword in call order decides
    (QCL, "clearCell", (INST, 0, 1), {"row": 5},
     "clearCell() got multiple values for keyword argument 'row'", None),
    (QCL, "clearCell", (INST, 0, 1), {"colour": 5},
     "clearCell() got an unexpected keyword argument 'colour'", None),
    (QCL, "clearCell", (INST, 0, 1), {"colour": 5, "row": 3},
     "clearCell() got an unexpected keyword argument 'colour'", None),
    (QCL, "clearCell", (INST, 0, 1), {"row": 3, "colour": 5},
     "clearCell() got multiple values for keyword argument 'row'", None),
    (QCL, "clearCell", (INST, 0), {"column": 1, "self": INST},
     "clearCell() got multiple values for keyword argument 'self'", None),
    (QCL, "clearCell", (INST,), {"column": 1, "row": 0, "foo": 1},
     "clearCell() got an unexpected keyword argument 'foo'", None),
    # keywords match by text, not only by identity
    (QCL, "clearCell", (INST, 0, 1), {fresh("row"): 5},
     "clearCell() got multiple values for keyword argument 'row'", None),
    (QCL, "clearCell", (INST, 0, 1), {Key("row"): 5},
     "clearCell() got multiple values for keyword argument 'row'", None),
    (QCL, "setHighlightCell", (INST, 0), {fresh("column"): 1, "colour": 2},
     "setHighlightCell() got an unexpected keyword argument 'colour'", None),
    # at least / at most
    (QCL, "setHighlightCell", (INST, 0), {}, HC_LEAST % 2, None),
    (QCL, "setHighlightCell", (INST,), {}, HC_LEAST % 1, None),
    (QCL, "setHighlightCell", (INST, 0, 1, 2, 3), {}, HC_MOST % 5, None),
    (QCL, "setHighlightCell", (INST, 0, 1, 2, 3, 4), {}, HC_MOST % 6, None),
    (QCL, "setHighlightCell", (INST, 0), {"color": 1, "colum": 1}, HC_LEAST % 2, None),
    (QCL, "setHighlightCell", (INST, 0, 1), {"row": 2},
     "setHighlightCell() got multiple values for keyword argument 'row'", None),
    (QCL, "setHighlightCell", (INST, 0, 1), {"colour": 2},
     "setHighlightCell() got an unexpected keyword argument 'colour'", None),
    (QCL, "setHighlightCell", (INST, 0, 1, 2), {"color": 3},
     "setHighlightCell() got multiple values for keyword argument 'color'", None),
    (QCL, "setHighlightRow", (INST,), {"color": 1},
     "setHighlightRow() takes at least 2 positional arguments (1 given)", None),
    (QCL, "setHighlightRow", (INST, 0, 1, 2), {},
     "setHighlightRow() takes at most 3 positional arguments (4 given)", None),
    (QCL, "setHighlightColumn", (INST,), {"colum": 0},
     "setHighlightColumn() takes at least 2 positional arguments (1 given)", None),
    (QCL, "__init__", (), {},
     "__init__() takes at least 1 positional argument (0 given)", None),
    (QCL, "__init__", (INST, 1, 2), {},
     "__init__() takes at most 2 positional arguments (3 given)", None),
    (QCL, "__init__", (INST,), {"parent": None, "parnt": 1},
     "__init__() got an unexpected keyword argument 'parnt'", None),
    (QLL, "__init__", (INST,), {"self": INST},
     "__init__() got multiple values for keyword argument 'self'", None),
    (QLL, "insertNewRow", (INST, 1, 2, 3, 4, 5, 6, 7, 8), {},
     "insertNewRow() takes at most 8 positional arguments (9 given)", None),
    (QLL, "insertNewRow", (), {},
     "insertNewRow() takes at least 1 positional argument (0 given)", None),
    (QLL, "insertNewRow", (INST, 1), {"x_min": 2},
     "insertNewRow() got multiple values for keyword argument 'x_min'", None),
    (QLL, "insertNewRow", (INST,), {"lable": "a"},
     "insertNewRow() got an unexpected keyword argument 'lable'", None),
    (QLL, "insertNewRow", (INST,), {"label": "a", "self": 1},
     "insertNewRow() got multiple values for keyword argument 'self'", None),
    (QLL, "setTextAtIndex", (INST, 0, 1), {},
     "setTextAtIndex() takes exactly 4 positional arguments (3 given)", None),
    (TM, "data", (INST, 1), {},
     "data() takes exactly 3 positional arguments (2 given)", None),
    (TM, "rowCount", (INST,), {},
     "rowCount() takes exactly 2 positional arguments (1 given)", None),
    (TM, "rowCount", (INST,), {"index": 1, "parent": 2},
     "rowCount() got an unexpected keyword argument 'parent'", None),
    (TM, "columnCount", (INST,), {"parent": 1},
     "columnCount() takes exactly 2 positional arguments (1 given)", None),
    (TM, "__init__", (INST, 1, 2), {},
     "__init__() takes exactly 2 positional arguments (3 given)", None),
    # methods taking only the instance
    (QCL, "clearTable", (INST, 1), {},
     "clearTable() takes exactly 1 positional argument (2 given)",
     "clearTable() takes exactly one argument (2 given)"),
    (QCL, "clearTable", (), {},
     "clearTable() takes exactly 1 positional argument (0 given)",
     "clearTable() takes exactly one argument (0 given)"),
    (QCL, "clearTable", (INST,), {"self": INST},
     "clearTable() got multiple values for keyword argument 'self'",
     "clearTable() takes no keyword arguments"),
    (QCL, "setupSignals", (INST,), {"x": 1},
     "setupSignals() got an unexpected keyword argument 'x'",
     "setupSignals() takes no keyword arguments"),
    (QCL, "getRowCount", (), {"x": 1},
     "getRowCount() takes exactly 1 positional argument (0 given)",
     "getRowCount() takes no keyword arguments"),
    (QLL, "getListAllRows", (INST, 2), {},
     "getListAllRows() takes exactly 1 positional argument (2 given)",
     "getListAllRows() takes exactly one argument (2 given)"),
    # more keywords than an ordinary call brings
    (QLL, "insertNewRow", (INST,),
     dict([(p, 0) for p in ("x_min", "x_max", "y_min", "y_max", "label", "color", "equation")]
          + [("extra%d" % i, i) for i in range(12)]),
     "insertNewRow() got an unexpected keyword argument 'extra0'", None),
]


def _case_id(case):
    cls_name, name, args, kwargs, _, _ = case
    pos = ", ".join("inst" if a is INST else repr(a) for a in args)
    kws = ", ".join("%s%s=%s" % ("Key:" if type(k) is Key else "", k,
                                 "inst" if v is INST else repr(v))
                    for k, v in kwargs.items())
    return "%s.%s(%s)" % (cls_name, name, ", ".join(x for x in (pos, kws) if x))


def _cases_with_routes():
    for case in BINDING_CASES:
        routes = ["function", "classic"]
        if case[2] and case[2][0] is INST:
            routes.insert(0, "bound")
        for r in routes:
            yield pytest.param(case, r, id="%s-%s" % (_case_id(case), r))


def _call(route, f, name, args, kwargs, inst):
    args = [inst if a is INST else a for a in args]
    kwargs = {k: (inst if v is INST else v) for k, v in kwargs.items()}
    if route == "bound":
        return getattr(args[0], name)(*args[1:], **kwargs)
    if route == "function":
        return f(*args, **kwargs)
    # the classic convention: the type's call slot with an argument tuple and a dict
    return type(f).__call__(f, *args, **kwargs)


@pytest.mark.parametrize("case, route", list(_cases_with_routes()))
def test_binding_error(cl, instances, capsys, case, route):
    cls_name, name, args, kwargs, msg, msg37 = case
    f = _func(cl, cls_name, name)
    with pytest.raises(TypeError) as ei:
        _call(route, f, name, args, kwargs, instances[cls_name])
    entries = _module_entries(ei.value)
    params = f.__code__.co_varnames[:f.__code__.co_argcount]
    if _self_only_37(params) and msg37 is not None:
        assert str(ei.value) == msg37
        assert entries == []
    else:
        assert str(ei.value) == msg
        assert [(e.name, e.lineno) for e in entries] == [
            ("cell_lattice.%s.%s" % (cls_name, name), DEF_LINE[cls_name, name])]
    # a binding error never reaches a method's guard: nothing is printed
    assert capsys.readouterr().out == ""


def _count_message(name, params, kind, given):
    """The count error for a call with `given` positional arguments."""
    most = len(params)
    least = most if kind is None else most - (7 if kind == LIMIT else 1)
    if kind is None:
        word, n = "exactly", most
    elif given < least:
        word, n = "at least", least
    else:
        word, n = "at most", most
    return "%s() takes %s %d positional argument%s (%d given)" % (
        name, word, n, "" if n == 1 else "s", given)


@pytest.mark.parametrize("too", ["few", "many"])
@pytest.mark.parametrize("row", METHODS, ids=_row_id)
def test_every_method_counts_its_arguments(cl, row, too):
    cls_name, name, params, kind, line, extra = row
    f = _func(cl, cls_name, name)
    given = 0 if too == "few" else len(params) + 1
    with pytest.raises(TypeError) as ei:
        f(*[None] * given)
    entries = _module_entries(ei.value)
    if _self_only_37(params):
        assert str(ei.value) == "%s() takes exactly one argument (%d given)" % (name, given)
        assert entries == []
    else:
        assert str(ei.value) == _count_message(name, params, kind, given)
        assert [(e.name, e.lineno) for e in entries] == [
            ("cell_lattice.%s.%s" % (cls_name, name), line)]


@pytest.mark.parametrize("cls_name, args, kwargs, msg", [
    (QCL, (1, 2), {}, "__init__() takes at most 2 positional arguments (3 given)"),
    (QCL, (), {"paren": 1}, "__init__() got an unexpected keyword argument 'paren'"),
    (QLL, (1, 2), {}, "__init__() takes at most 2 positional arguments (3 given)"),
    (QLL, (), {"parent": None, "x": 1}, "__init__() got an unexpected keyword argument 'x'"),
    (TM, (), {}, "__init__() takes exactly 2 positional arguments (1 given)"),
    (TM, (), {"rows": []}, "__init__() takes exactly 2 positional arguments (1 given)"),
])
def test_class_call_binds_constructor_arguments(cl, qtbot, capsys, cls_name, args, kwargs, msg):
    with pytest.raises(TypeError) as ei:
        getattr(cl, cls_name)(*args, **kwargs)
    assert str(ei.value) == msg
    assert [(e.name, e.lineno) for e in _module_entries(ei.value)] == [
        ("cell_lattice.%s.__init__" % cls_name, DEF_LINE[cls_name, "__init__"])]
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize("route", ["bound", "function", "classic"])
def test_binding_error_traceback_entry(cl, instances, route):
    inst = instances[QCL]
    f = cl.QCellLattice.clearCell
    with pytest.raises(TypeError) as ei:
        _call(route, f, "clearCell", (INST, 1), {}, inst)
    exc = ei.value
    entries = traceback.extract_tb(exc.__traceback__)
    last = entries[-1]
    assert last.name == "cell_lattice.QCellLattice.clearCell"
    assert last.lineno == 16
    assert last.filename == f.__code__.co_filename
    assert os.path.basename(last.filename).startswith("cell_lattice.")
    assert not last.line
    # the entry sits directly below the calling frame: one entry per binding error
    assert entries[-2].filename == __file__ or entries[-2].filename.endswith(
        os.path.basename(__file__))
    tb = exc.__traceback__
    while tb.tb_next is not None:
        tb = tb.tb_next
    assert tb.tb_lineno == 16
    assert tb.tb_frame.f_globals is vars(cl)
    assert tb.tb_frame.f_code.co_name == "cell_lattice.QCellLattice.clearCell"
    text = "".join(traceback.format_exception(type(exc), exc, exc.__traceback__))
    assert 'File "%s", line 16, in cell_lattice.QCellLattice.clearCell' % last.filename in text
    assert text.rstrip().endswith(
        "TypeError: clearCell() takes exactly 3 positional arguments (2 given)")


def test_non_text_keyword(cl, instances):
    inst = instances[QCL]
    f = cl.QCellLattice.clearCell
    ours = "clearCell() keywords must be strings"
    # The type's call slot receives the keyword dict as it is, so the binding
    # itself meets the non-text key.
    with pytest.raises(TypeError) as ei:
        type(f).__call__(f, inst, 0, 1, **{1: 2})
    assert str(ei.value) == ours
    assert [(e.name, e.lineno) for e in _module_entries(ei.value)] == [
        ("cell_lattice.QCellLattice.clearCell", 16)]
    # a missing required parameter is still reported first
    with pytest.raises(TypeError) as ei:
        type(f).__call__(f, inst, **{1: 2})
    assert str(ei.value) == E3 % 1
    # An ordinary call may hand the dict to the fast convention; from 3.9 on
    # the interpreter then refuses the key itself, with its own wording.
    with pytest.raises(TypeError) as ei:
        f(inst, 0, 1, **{1: 2})
    if sys.version_info < (3, 9):
        assert str(ei.value) == ours
    else:
        assert str(ei.value) in (ours, "keywords must be strings")


def test_empty_body_binds_any_way(cl, instances):
    inst = instances[QCL]
    f = cl.QCellLattice.setupSignals
    assert inst.setupSignals() is None
    assert f(inst) is None
    assert type(f).__call__(f, inst) is None
    assert f(inst, **{}) is None
    assert inst.setupSignals(**{}) is None
    # the instance's type is not checked
    assert f(42) is None
    assert f(None) is None
    if IS_37:
        with pytest.raises(TypeError) as ei:
            f(self=inst)
        assert str(ei.value) == "setupSignals() takes no keyword arguments"
        return
    assert f(self=inst) is None
    assert f(**{fresh("self"): inst}) is None
    assert f(**{Key("self"): inst}) is None
    assert type(f).__call__(f, self=inst) is None


# --------------------------------------------------------------------------
# Attribute assignment


def _assign(f, attr, value):
    """Sets the attribute; returns the categories of the warnings it issued."""
    with warnings.catch_warnings(record=True) as rec:
        warnings.simplefilter("always")
        setattr(f, attr, value)
    # a warning has to say something
    assert all(str(w.message).strip() for w in rec)
    return [w.category for w in rec]


@pytest.mark.parametrize("cls_name, name, new, call_args, msg", [
    (QCL, "clearCell", (1, 2), (INST,),
     "clearCell() takes exactly 3 positional arguments (1 given)"),
    (QCL, "setHighlightRow", None, (INST,),
     "setHighlightRow() takes at least 2 positional arguments (1 given)"),
    (QCL, "setHighlightCell", (1, 2, 3), (INST,),
     "setHighlightCell() takes at least 3 positional arguments (1 given)"),
    (QLL, "insertNewRow", ("a",), (INST, 1, 2, 3, 4, 5, 6, 7, 8),
     "insertNewRow() takes at most 8 positional arguments (9 given)"),
    (QCL, "__init__", (), (),
     "__init__() takes at least 1 positional argument (0 given)"),
])
def test_defaults_assignment_warns_and_changes_only_the_report(
        cl, instances, restore, cls_name, name, new, call_args, msg):
    f = _func(cl, cls_name, name)
    restore(f, "__defaults__")
    cats = _assign(f, "__defaults__", new)
    assert cats == ([] if IS_37 else [RuntimeWarning])
    assert f.__defaults__ == new
    with pytest.raises(TypeError) as ei:
        _call("function", f, name, call_args, {}, instances[cls_name])
    assert str(ei.value) == msg


def test_kwdefaults_assignment_warns_and_changes_only_the_report(cl, instances, restore):
    f = cl.QCellLattice.clearCell
    restore(f, "__kwdefaults__")
    cats = _assign(f, "__kwdefaults__", {"row": 1, "column": 2})
    assert cats == ([] if IS_37 else [RuntimeWarning])
    assert f.__kwdefaults__ == {"row": 1, "column": 2}
    with pytest.raises(TypeError) as ei:
        instances[QCL].clearCell()
    assert str(ei.value) == E3 % 1
    assert _assign(f, "__kwdefaults__", None) == ([] if IS_37 else [RuntimeWarning])
    assert f.__kwdefaults__ is None


@pytest.mark.parametrize("attr, value", [
    ("__defaults__", [1]),
    ("__defaults__", 5),
    ("__kwdefaults__", ()),
    ("__kwdefaults__", [("row", 1)]),
    ("__name__", 5),
    ("__name__", None),
    ("__qualname__", b"setHighlightCell"),
    ("__dict__", []),
    ("__annotations__", 5),
])
@pytest.mark.parametrize("name", ["setHighlightCell", "clearCell"])
def test_rejected_assignment_keeps_value(cl, restore, name, attr, value):
    f = _func(cl, QCL, name)
    restore(f, attr)
    before = getattr(f, attr)
    with warnings.catch_warnings(record=True) as rec:
        warnings.simplefilter("always")
        with pytest.raises(TypeError):
            setattr(f, attr, value)
    assert rec == []
    assert getattr(f, attr) is before


def test_accepted_assignments(cl, restore):
    f = cl.QCellLattice.getSelected
    restore(f, "__name__", "__qualname__", "__dict__", "__annotations__")
    assert _assign(f, "__name__", "renamed") == []
    assert f.__name__ == "renamed"
    assert _assign(f, "__qualname__", "Other.renamed") == []
    assert f.__qualname__ == "Other.renamed"
    d = {"tag": 1}
    f.__dict__ = d
    assert f.tag == 1
    f.marker = 2
    assert f.__dict__ == {"tag": 1, "marker": 2}
    del f.marker
    assert not hasattr(f, "marker")
    ann = {"row": int}
    f.__annotations__ = ann
    assert f.__annotations__ is ann


def test_attributes_set_on_a_function_stay_on_it(cl, restore):
    f = cl.QCellLattice.getHeaderText
    restore(f, "__dict__")
    f.note = "x"
    assert f.__dict__ == {"note": "x"}
    assert cl.QCellLattice.getCellText.__dict__ == {}
