"""Method function objects: attributes, code objects, signatures, argument
binding and its error messages, traceback entries, attribute assignment and
descriptor behaviour.

Nothing here depends on a method body doing its work: binding errors happen
before any body runs, and the calls that bind run `clearCell` and
`clearTable`, whose effect on the table shows that the body got the instance
and the arguments. Instances are made without the module's constructors for
the same reason.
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
from PyQt6.QtCore import QAbstractTableModel, QModelIndex, Qt
from PyQt6.QtGui import QColor, QStandardItem, QStandardItemModel
from PyQt6.QtWidgets import QTableView
from support import (
    COLOR, DEF_LINE, LIMIT, LIMIT_DEFAULTS, METHODS, PARENT, PY37, QCL, QLL, TM, Key,
    cells, classic_call, entry, fresh, module_entries, self_only_37,
)


def _row_id(row):
    return "%s.%s" % (row[0], row[1])


def _func(cl, cls_name, name):
    return getattr(cl, cls_name).__dict__[name]


def _shown_table(rows):
    model = QStandardItemModel()
    for row in rows:
        model.appendRow([QStandardItem(text) for text in row])
    return model


@pytest.fixture
def instances(qtbot, cl):
    """One instance per class, made without running the module's constructors,
    each holding a little content of its own, so that `state` can tell whether
    a body ran and what it did."""
    made = {}
    for cls_name, rows in ((QCL, [["a", "b"], ["c", "d"]]),
                           (QLL, [["1", "2", "3", "4", "lbl", "0,0,0", "y=1"]])):
        cls = getattr(cl, cls_name)
        v = cls.__new__(cls)
        QTableView.__init__(v)
        qtbot.addWidget(v)
        model = _shown_table(rows)
        v.setModel(model)
        v.model = model
        made[cls_name] = v
    model = cl.TableModel.__new__(cl.TableModel)
    QAbstractTableModel.__init__(model)
    model.tableData = [[1, 2], [3, 4]]
    made[TM] = model
    return made


def state(inst):
    """What a method body could change on an instance, read back through Qt."""
    if isinstance(inst, QTableView):
        shown = QTableView.model(inst)
        return (id(shown), id(vars(inst).get("model")), cells(shown),
                inst.horizontalHeader().isHidden(), inst.contextMenuPolicy())
    return id(inst.tableData), repr(inst.tableData)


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
IDX = QModelIndex()
DISPLAY = Qt.ItemDataRole.DisplayRole

E3 = "clearCell() takes exactly 3 positional arguments (%d given)"
HC_LEAST = "setHighlightCell() takes at least 3 positional arguments (%d given)"
HC_MOST = "setHighlightCell() takes at most 4 positional arguments (%d given)"
LIMIT_KEYWORDS = ("x_min", "x_max", "y_min", "y_max", "label", "color", "equation")

# (class, method, positional args, keyword args, message, message of the 3.7
# build). Each case runs through every call route that applies: "bound" (the
# method fetched through the instance) when the instance comes first,
# "function" (the function with the instance first), "classic" (the type's
# call slot with an argument tuple and a dict), and for constructors "class"
# (the class called, which hands a new instance to __init__).
BINDING_CASES = [
    # exactly: too few, too many
    (QCL, "clearCell", (INST, 1), {}, E3 % 2, None),
    (QCL, "clearCell", (INST,), {}, E3 % 1, None),
    (QCL, "clearCell", (INST, 1, 2, 3), {}, E3 % 4, None),
    (QCL, "clearCell", (), {}, E3 % 0, None),
    (QCL, "insertNewRows", (INST,), {},
     "insertNewRows() takes exactly 2 positional arguments (1 given)", None),
    (QCL, "getHeaderText", (INST,), {},
     "getHeaderText() takes exactly 2 positional arguments (1 given)", None),
    (QCL, "setTable", (INST,), {},
     "setTable() takes exactly 2 positional arguments (1 given)", None),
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
    (QCL, "setTextAtIndex", (INST, 0, 0), {"text": "a", "colour": 1},
     "setTextAtIndex() got an unexpected keyword argument 'colour'", None),
    (QCL, "insertNewColumns", (INST, 1), {"column_count": 2},
     "insertNewColumns() got multiple values for keyword argument 'column_count'", None),
    (QCL, "setTable", (INST, [[1]]), {"rows": [[2]]},
     "setTable() got an unexpected keyword argument 'rows'", None),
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
    # constructors
    (QCL, "__init__", (), {},
     "__init__() takes at least 1 positional argument (0 given)", None),
    (QCL, "__init__", (INST, 1, 2), {},
     "__init__() takes at most 2 positional arguments (3 given)", None),
    (QCL, "__init__", (INST,), {"paren": 1},
     "__init__() got an unexpected keyword argument 'paren'", None),
    (QCL, "__init__", (INST,), {"parent": None, "parnt": 1},
     "__init__() got an unexpected keyword argument 'parnt'", None),
    (QLL, "__init__", (INST, 1, 2), {},
     "__init__() takes at most 2 positional arguments (3 given)", None),
    (QLL, "__init__", (INST,), {"parent": None, "x": 1},
     "__init__() got an unexpected keyword argument 'x'", None),
    (QLL, "__init__", (INST,), {"self": INST},
     "__init__() got multiple values for keyword argument 'self'", None),
    (TM, "__init__", (INST,), {},
     "__init__() takes exactly 2 positional arguments (1 given)", None),
    (TM, "__init__", (INST,), {"rows": []},
     "__init__() takes exactly 2 positional arguments (1 given)", None),
    (TM, "__init__", (INST, 1, 2), {},
     "__init__() takes exactly 2 positional arguments (3 given)", None),
    (TM, "__init__", (INST, []), {"rows": []},
     "__init__() got an unexpected keyword argument 'rows'", None),
    # the limit-lines table
    (QLL, "insertNewRow", (INST, 1, 2, 3, 4, 5, 6, 7, 8), {},
     "insertNewRow() takes at most 8 positional arguments (9 given)", None),
    (QLL, "insertNewRow", (), {},
     "insertNewRow() takes at least 1 positional argument (0 given)", None),
    (QLL, "insertNewRow", (INST, 1), {"x_min": 2},
     "insertNewRow() got multiple values for keyword argument 'x_min'", None),
    (QLL, "insertNewRow", (INST,), {"lable": "a"},
     "insertNewRow() got an unexpected keyword argument 'lable'", None),
    (QLL, "insertNewRow", (INST,), {"xmin": 1},
     "insertNewRow() got an unexpected keyword argument 'xmin'", None),
    (QLL, "insertNewRow", (INST,), {"label": "a", "self": 1},
     "insertNewRow() got multiple values for keyword argument 'self'", None),
    (QLL, "setTextAtIndex", (INST, 0, 1), {},
     "setTextAtIndex() takes exactly 4 positional arguments (3 given)", None),
    (QLL, "setTextAtIndex", (INST, 0), {"text": "a", "colum": 1},
     "setTextAtIndex() takes exactly 4 positional arguments (2 given)", None),
    # the table model
    (TM, "data", (INST, 1), {},
     "data() takes exactly 3 positional arguments (2 given)", None),
    (TM, "data", (INST, IDX), {"rol": 0},
     "data() takes exactly 3 positional arguments (2 given)", None),
    (TM, "data", (INST, IDX, DISPLAY), {"index": IDX},
     "data() got multiple values for keyword argument 'index'", None),
    (TM, "rowCount", (INST,), {},
     "rowCount() takes exactly 2 positional arguments (1 given)", None),
    (TM, "rowCount", (INST,), {"parent": IDX},
     "rowCount() takes exactly 2 positional arguments (1 given)", None),
    (TM, "rowCount", (INST,), {"index": 1, "parent": 2},
     "rowCount() got an unexpected keyword argument 'parent'", None),
    (TM, "rowCount", (INST, IDX), {"parent": None},
     "rowCount() got an unexpected keyword argument 'parent'", None),
    (TM, "columnCount", (INST,), {},
     "columnCount() takes exactly 2 positional arguments (1 given)", None),
    (TM, "columnCount", (INST,), {"parent": 1},
     "columnCount() takes exactly 2 positional arguments (1 given)", None),
    (TM, "columnCount", (INST, IDX, IDX), {},
     "columnCount() takes exactly 2 positional arguments (3 given)", None),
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
    (QLL, "insertNewRowBlank", (INST, 0), {},
     "insertNewRowBlank() takes exactly 1 positional argument (2 given)",
     "insertNewRowBlank() takes exactly one argument (2 given)"),
    # more keywords than an ordinary call brings
    (QLL, "insertNewRow", (INST,),
     dict([(p, 0) for p in LIMIT_KEYWORDS] + [("extra%d" % i, i) for i in range(12)]),
     "insertNewRow() got an unexpected keyword argument 'extra0'", None),
]


def _shown(value):
    if value is INST:
        return "inst"
    if isinstance(value, QModelIndex):
        return "QModelIndex()"
    return repr(value)


def _key_kind(key):
    if type(key) is Key:
        return "Key:"
    return "" if key is sys.intern(key) else "fresh:"


def _case_id(case):
    cls_name, name, args, kwargs, _, _ = case
    pos = ", ".join(_shown(a) for a in args)
    kws = ", ".join("%s%s=%s" % (_key_kind(k), k, _shown(v)) for k, v in kwargs.items())
    return "%s.%s(%s)" % (cls_name, name, ", ".join(x for x in (pos, kws) if x))


def _routes(case):
    cls_name, name, args = case[:3]
    if not (args and args[0] is INST):
        return ["function", "classic"]
    if name == "__init__":
        return ["bound", "function", "classic", "class"]
    return ["bound", "function", "classic"]


def _cases_with_routes():
    for case in BINDING_CASES:
        for r in _routes(case):
            yield pytest.param(case, r, id="%s-%s" % (_case_id(case), r))


def _call(route, f, name, args, kwargs, inst, cls=None):
    args = [inst if a is INST else a for a in args]
    kwargs = {k: (inst if v is INST else v) for k, v in kwargs.items()}
    if route == "bound":
        return getattr(args[0], name)(*args[1:], **kwargs)
    if route == "function":
        return f(*args, **kwargs)
    if route == "classic":
        return classic_call(f, *args, **kwargs)
    # the class makes the new instance itself
    return cls(*args[1:], **kwargs)


@pytest.mark.parametrize("case, route", list(_cases_with_routes()))
def test_binding_error(cl, instances, capsys, case, route):
    cls_name, name, args, kwargs, msg, msg37 = case
    inst = instances[cls_name]
    before = state(inst)
    with pytest.raises(TypeError) as ei:
        _call(route, _func(cl, cls_name, name), name, args, kwargs, inst,
              getattr(cl, cls_name))
    if self_only_37(cls_name, name) and msg37 is not None:
        assert str(ei.value) == msg37
        assert module_entries(ei.value) == []
    else:
        assert str(ei.value) == msg
        assert module_entries(ei.value) == [entry(name, DEF_LINE[cls_name, name], cls_name)]
    # A binding error reaches neither the body nor its guard: nothing is
    # printed and the instance is as it was.
    assert capsys.readouterr().out == ""
    assert state(inst) == before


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
    if self_only_37(cls_name, name):
        assert str(ei.value) == "%s() takes exactly one argument (%d given)" % (name, given)
        assert module_entries(ei.value) == []
    else:
        assert str(ei.value) == _count_message(name, params, kind, given)
        assert module_entries(ei.value) == [entry(name, line, cls_name)]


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
    # the entry sits directly below the calling frame (this file's, or the
    # shared helper's for the classic route): one entry per binding error
    assert os.path.dirname(os.path.abspath(entries[-2].filename)) == os.path.dirname(
        os.path.abspath(__file__))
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
    # itself meets the non-text key (a helper taking **kwargs on the way would
    # refuse the key itself).
    with pytest.raises(TypeError) as ei:
        type(f).__call__(f, inst, 0, 1, **{1: 2})
    assert str(ei.value) == ours
    assert module_entries(ei.value) == [entry("clearCell", 16)]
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


# Calls of clearCell(0, 1) that bind, whichever way the instance and the
# arguments come: each runs the body with them, which empties that one cell.
CLEAR_CELL_CALLS = [
    ("bound", lambda f, v: v.clearCell(0, 1)),
    ("bound-keywords", lambda f, v: v.clearCell(row=0, column=1)),
    ("bound-keywords-reversed", lambda f, v: v.clearCell(column=1, row=0)),
    ("bound-mixed", lambda f, v: v.clearCell(0, column=1)),
    ("bound-empty-keywords", lambda f, v: v.clearCell(0, 1, **{})),
    ("function", lambda f, v: f(v, 0, 1)),
    ("function-all-keywords", lambda f, v: f(self=v, row=0, column=1)),
    ("function-keywords-not-interned", lambda f, v: f(v, **{fresh("row"): 0, fresh("column"): 1})),
    ("function-keywords-of-a-str-subclass", lambda f, v: f(v, **{Key("row"): 0, Key("column"): 1})),
    ("classic", lambda f, v: classic_call(f, v, 0, 1)),
    ("classic-all-keywords", lambda f, v: classic_call(f, self=v, row=0, column=1)),
    ("classic-keywords-not-interned", lambda f, v: classic_call(f, v, 0, **{fresh("column"): 1})),
]


@pytest.mark.parametrize("call", [c for _, c in CLEAR_CELL_CALLS],
                         ids=[i for i, _ in CLEAR_CELL_CALLS])
def test_bound_arguments_reach_the_body(cl, instances, capsys, call):
    v = instances[QCL]
    assert call(cl.QCellLattice.clearCell, v) is None
    assert state(v)[2] == [["a", ""], ["c", "d"]]
    assert capsys.readouterr().out == ""


# Calls of clearTable(), which takes only the instance; the last flag marks
# those that pass the instance by keyword, which the 3.7 build refuses.
CLEAR_TABLE_CALLS = [
    ("bound", lambda f, v: v.clearTable(), False),
    ("bound-empty-keywords", lambda f, v: v.clearTable(**{}), False),
    ("function", lambda f, v: f(v), False),
    ("function-empty-keywords", lambda f, v: f(v, **{}), False),
    ("classic", lambda f, v: classic_call(f, v), False),
    ("function-self-keyword", lambda f, v: f(self=v), True),
    ("function-self-not-interned", lambda f, v: f(**{fresh("self"): v}), True),
    ("function-self-of-a-str-subclass", lambda f, v: f(**{Key("self"): v}), True),
    ("classic-self-keyword", lambda f, v: classic_call(f, self=v), True),
]


@pytest.mark.parametrize("call, by_keyword", [c[1:] for c in CLEAR_TABLE_CALLS],
                         ids=[c[0] for c in CLEAR_TABLE_CALLS])
def test_self_only_method_binds_its_instance(cl, instances, capsys, call, by_keyword):
    v = instances[QCL]
    before = state(v)
    if PY37 and by_keyword:
        with pytest.raises(TypeError) as ei:
            call(cl.QCellLattice.clearTable, v)
        assert str(ei.value) == "clearTable() takes no keyword arguments"
        assert state(v) == before
    else:
        assert call(cl.QCellLattice.clearTable, v) is None
        # every row went, the columns stayed
        assert state(v)[2] == []
        assert QTableView.model(v).columnCount() == 2
    assert capsys.readouterr().out == ""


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
    assert cats == ([] if PY37 else [RuntimeWarning])
    assert f.__defaults__ == new
    with pytest.raises(TypeError) as ei:
        _call("function", f, name, call_args, {}, instances[cls_name])
    assert str(ei.value) == msg


def test_kwdefaults_assignment_warns_and_changes_only_the_report(cl, instances, restore):
    f = cl.QCellLattice.clearCell
    restore(f, "__kwdefaults__")
    cats = _assign(f, "__kwdefaults__", {"row": 1, "column": 2})
    assert cats == ([] if PY37 else [RuntimeWarning])
    assert f.__kwdefaults__ == {"row": 1, "column": 2}
    with pytest.raises(TypeError) as ei:
        instances[QCL].clearCell()
    assert str(ei.value) == E3 % 1
    assert _assign(f, "__kwdefaults__", None) == ([] if PY37 else [RuntimeWarning])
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
