"""Importing cell_lattice: the module object, its globals and classes, one
module per process, refusal of a second interpreter, failed imports and their
retry, and the version-mismatch warning.

Anything that changes process-wide import state for good runs in a fresh
interpreter through `run_py`.
"""
import importlib
import importlib.machinery
import os
import shutil
import sys
import warnings

import pytest
import PyQt6.QtCore
import PyQt6.QtGui
import PyQt6.QtWidgets
from support import PY37, method_names

QT_NAMES = [
    ("PyQt6.QtWidgets", "QTableView"),
    ("PyQt6.QtWidgets", "QHeaderView"),
    ("PyQt6.QtWidgets", "QComboBox"),
    ("PyQt6.QtWidgets", "QMenu"),
    ("PyQt6.QtCore", "Qt"),
    ("PyQt6.QtCore", "QAbstractTableModel"),
    ("PyQt6.QtCore", "QModelIndex"),
    ("PyQt6.QtCore", "QAbstractItemModel"),
    ("PyQt6.QtGui", "QStandardItem"),
    ("PyQt6.QtGui", "QStandardItemModel"),
    ("PyQt6.QtGui", "QColor"),
    ("PyQt6.QtGui", "QBrush"),
]
CLASS_NAMES = ["QCellLattice", "TableModel", "QCellLatticeLimitLines"]

CLASSES = [
    ("QCellLattice", PyQt6.QtWidgets.QTableView, method_names("QCellLattice")),
    ("TableModel", PyQt6.QtCore.QAbstractTableModel, method_names("TableModel")),
    ("QCellLatticeLimitLines", PyQt6.QtWidgets.QTableView,
     method_names("QCellLatticeLimitLines")),
]

INTERPRETER_MSG = ("Interpreter change detected - this module can only be loaded "
                   "into one interpreter per process.")
REINIT_MSG = ("Module 'cell_lattice' has already been imported. "
              "Re-initialisation is not supported.")


def _script(template, **values):
    """Fill @NAME@ placeholders of a subprocess script with repr() of the values."""
    for k, v in values.items():
        template = template.replace("@%s@" % k, repr(v))
    return template


def _run_ok(run_py, code, env=None):
    r = run_py(code, env=env)
    assert r.returncode == 0, "exit %s\n--- stdout\n%s\n--- stderr\n%s" % (
        r.returncode, r.stdout, r.stderr)
    assert "OK" in r.stdout.split(), r.stdout
    return r


# Shared by the subprocess scripts, which run under this same interpreter.
PRELUDE = """
import sys, traceback
PY37 = %r

def init_lines(exc):
    return [(f.lineno, f.filename) for f in traceback.extract_tb(exc.__traceback__)
            if f.name == "init cell_lattice"]

def check_init_entry(exc, line):
    found = init_lines(exc)
    assert [l for l, _ in found] == [line], found
    assert found[0][1].startswith("cell_lattice."), found

def check_module_works(m):
    # A guarded method run on a wrong instance prints its error line: the
    # classes, their binding and the guard are in place.
    import contextlib, io
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        result = m.QCellLattice.clearTable(42)
    assert result is None, result
    assert out.getvalue() == (
        "ERROR: QCellLattice.clearTable(): 'int' object has no attribute 'model'\\n"), out.getvalue()
""" % PY37


# --------------------------------------------------------------------------
# The module object in this process


def test_module_identity(cl):
    assert cl.__name__ == "cell_lattice"
    assert cl.__doc__ is None
    assert cl.__package__ == ""
    assert cl.__spec__.name == "cell_lattice"
    assert cl.__file__ == cl.__spec__.origin
    assert os.path.basename(cl.__file__).startswith("cell_lattice.")
    assert cl.__loader__ is cl.__spec__.loader
    assert not hasattr(cl, "__path__")
    assert sys.modules["cell_lattice"] is cl


def test_module_globals(cl):
    import builtins
    assert cl.__builtins__ is builtins
    assert type(cl.__test__) is dict and cl.__test__ == {}
    for name in CLASS_NAMES + [n for _, n in QT_NAMES]:
        assert name in vars(cl), name


@pytest.mark.parametrize("module, name", QT_NAMES, ids=[n for _, n in QT_NAMES])
def test_qt_names_are_the_bindings_objects(cl, module, name):
    assert getattr(cl, name) is getattr(importlib.import_module(module), name)


@pytest.mark.parametrize("name, base, methods", CLASSES, ids=CLASS_NAMES)
def test_class(cl, name, base, methods):
    cls = getattr(cl, name)
    assert cls.__bases__ == (base,)
    assert type(cls) is type(base)
    assert cls.__name__ == name
    assert cls.__qualname__ == name
    assert cls.__module__ == "cell_lattice"
    ns = cls.__dict__
    assert list(ns)[0] == "__module__"
    assert ns["__module__"] == "cell_lattice"
    assert cls.__doc__ is None
    assert ns.get("__doc__") is None
    assert "__orig_bases__" not in ns
    ftype = type(ns[methods[0]])
    assert [k for k, v in ns.items() if type(v) is ftype] == methods
    assert set(ns) - set(methods) <= {"__module__", "__doc__"}


def test_class_relations(cl):
    assert not issubclass(cl.QCellLatticeLimitLines, cl.QCellLattice)
    assert not issubclass(cl.QCellLattice, cl.QCellLatticeLimitLines)
    assert not issubclass(cl.TableModel, PyQt6.QtWidgets.QTableView)
    assert cl.QCellLattice is not cl.QCellLatticeLimitLines


# --------------------------------------------------------------------------
# One module object per process


def _snapshot(m):
    return (m.QCellLattice, m.TableModel, m.QCellLatticeLimitLines, m.__test__,
            m.QCellLattice.__dict__["clearCell"], m.QCellLattice.setHighlightCell.__defaults__)


def test_import_after_removing_from_sys_modules_gives_same_module(cl):
    before = _snapshot(cl)
    saved = sys.modules.pop("cell_lattice")
    try:
        with warnings.catch_warnings(record=True) as rec:
            warnings.simplefilter("always")
            again = importlib.import_module("cell_lattice")
    finally:
        sys.modules["cell_lattice"] = saved
    assert again is cl
    assert all(a is b for a, b in zip(_snapshot(again), before))
    assert [w for w in rec if issubclass(w.category, RuntimeWarning)] == []


def test_reload_returns_same_module(cl):
    before = _snapshot(cl)
    with warnings.catch_warnings(record=True) as rec:
        warnings.simplefilter("always")
        assert importlib.reload(cl) is cl
    assert all(a is b for a, b in zip(_snapshot(cl), before))
    assert cl.__file__ == cl.__spec__.origin
    assert [w for w in rec if issubclass(w.category, RuntimeWarning)] == []
    assert sys.modules["cell_lattice"] is cl


def test_first_import_in_fresh_interpreter(run_py):
    # Other tests rebind module globals; the exact set and order are read
    # from an untouched module.
    qt = [n for _, n in QT_NAMES]
    _run_ok(run_py, PRELUDE + _script("""
import warnings
with warnings.catch_warnings(record=True) as rec:
    warnings.simplefilter("always")
    import cell_lattice
mine = [str(w.message) for w in rec
        if issubclass(w.category, RuntimeWarning) or "cell_lattice" in str(w.message)]
assert mine == [], mine
assert sys.modules["cell_lattice"] is cell_lattice
names = list(vars(cell_lattice))
assert set(names) == set(@EXPECTED@), sorted(set(names) ^ set(@EXPECTED@))
# bound in the order the module body runs
assert [k for k in names if k in @BODY@] == @BODY@, names
from PyQt6.QtWidgets import QTableView
assert cell_lattice.QCellLattice.__bases__ == (QTableView,)
print("OK")
""", EXPECTED=sorted({"__name__", "__doc__", "__package__", "__loader__", "__spec__",
                      "__file__", "__builtins__", "__test__"} | set(qt) | set(CLASS_NAMES)),
        BODY=["__builtins__"] + qt + CLASS_NAMES + ["__test__"]))


def test_replacement_import_function_is_not_consulted(run_py):
    _run_ok(run_py, """
import builtins, importlib
# the binding itself imports through __import__; have it loaded beforehand
import PyQt6.QtWidgets, PyQt6.QtCore, PyQt6.QtGui
calls = []
real = builtins.__import__
def spy(name, *args, **kwargs):
    calls.append(name)
    return real(name, *args, **kwargs)
builtins.__import__ = spy
try:
    m = importlib.import_module("cell_lattice")
finally:
    builtins.__import__ = real
assert [c for c in calls if c.startswith("PyQt6")] == [], calls
assert m.QTableView is PyQt6.QtWidgets.QTableView
assert m.QColor is PyQt6.QtGui.QColor
print("OK")
""")


def test_exec_on_another_module_object_is_refused(run_py):
    _run_ok(run_py, PRELUDE + _script("""
import importlib.util
spec = importlib.util.find_spec("cell_lattice")
a = importlib.util.module_from_spec(spec)
b = importlib.util.module_from_spec(spec)
assert a is not b
assert "cell_lattice" not in sys.modules
spec.loader.exec_module(a)
# executed outside the import statement, the module files itself under its name
assert sys.modules["cell_lattice"] is a
cls = a.QCellLattice
try:
    spec.loader.exec_module(b)
except RuntimeError as e:
    err = e
else:
    raise AssertionError("second module object was initialised")
assert str(err) == @MSG@, str(err)
assert init_lines(err) == []
assert "QCellLattice" not in vars(b) and "__builtins__" not in vars(b)
# the recorded module is handed back and re-executing it changes nothing
assert importlib.util.module_from_spec(spec) is a
spec.loader.exec_module(a)
assert a.QCellLattice is cls
import cell_lattice
assert cell_lattice is a
print("OK")
""", MSG=REINIT_MSG))


def test_spec_attributes_copied_at_creation(run_py):
    # _imp.create_dynamic runs the module's create step directly, so the import spec
    # can be any object.
    _run_ok(run_py, """
import _imp, importlib.util, sys
ORIGIN = importlib.util.find_spec("cell_lattice").origin

class Spec(object):
    def __init__(self, name, loader, parent, locations, hide_origin=False, parent_error=None):
        self.name = name
        self._loader = loader
        self._parent = parent
        self._locations = locations
        self._hide_origin = hide_origin
        self._parent_error = parent_error
        self._loader_read = False
    @property
    def loader(self):
        self._loader_read = True
        return self._loader
    @property
    def origin(self):
        # the loading machinery needs the path; once the module's create step
        # copies the attributes (loader first) this spec has no origin
        if self._hide_origin and self._loader_read:
            raise AttributeError("origin")
        return ORIGIN
    @property
    def parent(self):
        if self._parent_error is not None:
            raise self._parent_error
        return self._parent
    @property
    def submodule_search_locations(self):
        return self._locations

loader = object()
m1 = _imp.create_dynamic(Spec("cell_lattice", loader, "", None, hide_origin=True))
assert m1.__name__ == "cell_lattice"
assert m1.__loader__ is loader
assert m1.__package__ == ""
assert "__file__" not in vars(m1), vars(m1)
assert "__path__" not in vars(m1)

locations = ["somewhere"]
m2 = _imp.create_dynamic(Spec("pkg.cell_lattice", None, None, locations))
assert m2 is not m1
assert m2.__name__ == "pkg.cell_lattice"
assert "__loader__" in vars(m2) and m2.__loader__ is None
assert "__package__" in vars(m2) and m2.__package__ is None
assert m2.__file__ == ORIGIN
assert m2.__path__ is locations

try:
    _imp.create_dynamic(Spec("cell_lattice", loader, "", None, parent_error=ValueError("boom")))
except ValueError as e:
    assert str(e) == "boom"
else:
    raise AssertionError("a failing spec lookup was ignored")

# initialisation goes on without __file__
_imp.exec_dynamic(m1)
assert "__file__" not in vars(m1)
assert m1.QCellLattice.__module__ == "cell_lattice"
assert sys.modules["cell_lattice"] is m1
# once initialised, creation hands back the module without looking at the import spec
bad = Spec("cell_lattice", loader, "", None, parent_error=ValueError("not read"))
assert _imp.create_dynamic(bad) is m1
print("OK")
""")


# --------------------------------------------------------------------------
# Package submodule


def _copy_into_package(cl, tmp_path):
    suffix = next(s for s in importlib.machinery.EXTENSION_SUFFIXES
                  if cl.__file__.endswith(s))
    pkg = tmp_path / "pkg"
    pkg.mkdir()
    (pkg / "__init__.py").write_text("")
    target = pkg / ("cell_lattice" + suffix)
    shutil.copy(cl.__file__, str(target))
    return str(tmp_path), str(target)


def test_import_as_package_submodule(run_py, cl, tmp_path):
    root, target = _copy_into_package(cl, tmp_path)
    _run_ok(run_py, _script("""
import sys
sys.path.insert(0, @ROOT@)
import pkg.cell_lattice as m
assert m.__name__ == "pkg.cell_lattice"
assert m.__package__ == "pkg"
assert m.__file__ == @TARGET@
assert not hasattr(m, "__path__")
assert sys.modules["pkg.cell_lattice"] is m
assert sys.modules["cell_lattice"] is m
for cls in (m.QCellLattice, m.TableModel, m.QCellLatticeLimitLines):
    assert cls.__module__ == "cell_lattice", cls.__module__
    assert cls.__qualname__ == cls.__name__
assert m.QCellLattice.clearCell.__module__ == "cell_lattice"
assert m.QCellLatticeLimitLines.insertNewRow.__qualname__ == "QCellLatticeLimitLines.insertNewRow"
import cell_lattice
assert cell_lattice is m
print("OK")
""", ROOT=root, TARGET=target))


def test_failed_package_import_leaves_half_module_under_plain_name(run_py, cl, tmp_path):
    root, target = _copy_into_package(cl, tmp_path)
    _run_ok(run_py, PRELUDE + _script("""
sys.path.insert(0, @ROOT@)
import PyQt6.QtWidgets as W, PyQt6.QtCore as C, PyQt6.QtGui as G
brush = G.QBrush
del G.QBrush
try:
    import pkg.cell_lattice
except ImportError as e:
    err = e
else:
    raise AssertionError("import succeeded without QBrush")
assert type(err) is ImportError, repr(err)
assert str(err) == "cannot import name QBrush", str(err)
check_init_entry(err, 6)
assert "pkg.cell_lattice" not in sys.modules
half = sys.modules["cell_lattice"]
assert half.__name__ == "pkg.cell_lattice"
# names bound before the failing one stay
assert half.QTableView is W.QTableView and half.QMenu is W.QMenu
assert half.Qt is C.Qt and half.QAbstractItemModel is C.QAbstractItemModel
assert half.QStandardItem is G.QStandardItem and half.QColor is G.QColor
for name in ("QBrush", "QCellLattice", "TableModel", "QCellLatticeLimitLines", "__test__"):
    assert name not in vars(half), name

G.QBrush = brush
import pkg.cell_lattice as m
assert m is not half
assert sys.modules["pkg.cell_lattice"] is m
assert sys.modules["cell_lattice"] is half
assert m.QBrush is brush and m.QCellLattice.__module__ == "cell_lattice"
assert m.__test__ == {}
assert "QCellLattice" not in vars(half)
print("OK")
""", ROOT=root))


# --------------------------------------------------------------------------
# Failed imports and their retry


def test_binding_missing_then_available(run_py):
    _run_ok(run_py, PRELUDE + """
sys.modules["PyQt6"] = None      # the import system now reports PyQt6 as missing
try:
    import cell_lattice
except ModuleNotFoundError as e:
    err = e
else:
    raise AssertionError("import succeeded without PyQt6")
assert err.name == "PyQt6.QtWidgets", (err.name, str(err))
check_init_entry(err, 4)
assert "cell_lattice" not in sys.modules

del sys.modules["PyQt6"]
import cell_lattice
from PyQt6.QtWidgets import QTableView
from PyQt6.QtGui import QBrush
assert cell_lattice.QTableView is QTableView and cell_lattice.QBrush is QBrush
assert cell_lattice.QCellLattice.__bases__ == (QTableView,)
assert cell_lattice.__test__ == {}
print("OK")
""")


@pytest.mark.parametrize("module, name, line", [
    ("PyQt6.QtWidgets", "QMenu", 4),
    ("PyQt6.QtCore", "QModelIndex", 5),
    ("PyQt6.QtGui", "QStandardItem", 6),
])
def test_missing_qt_name_then_restored(run_py, module, name, line):
    _run_ok(run_py, PRELUDE + _script("""
import importlib
mod = importlib.import_module(@MODULE@)
saved = getattr(mod, @NAME@)
delattr(mod, @NAME@)
try:
    import cell_lattice
except ImportError as e:
    err = e
else:
    raise AssertionError("import succeeded without the name")
assert type(err) is ImportError, repr(err)
assert str(err) == "cannot import name " + @NAME@, str(err)
check_init_entry(err, @LINE@)
assert "cell_lattice" not in sys.modules
setattr(mod, @NAME@, saved)
import cell_lattice
assert getattr(cell_lattice, @NAME@) is saved
assert cell_lattice.QCellLatticeLimitLines.__module__ == "cell_lattice"
print("OK")
""", MODULE=module, NAME=name, LINE=line))


def test_missing_name_found_as_submodule_entry(run_py):
    _run_ok(run_py, PRELUDE + """
import types
import PyQt6.QtCore as C
del C.QModelIndex
stand_in = types.ModuleType("PyQt6.QtCore.QModelIndex")
sys.modules["PyQt6.QtCore.QModelIndex"] = stand_in
if PY37:
    try:
        import cell_lattice
    except ImportError as e:
        assert str(e) == "cannot import name QModelIndex", str(e)
        check_init_entry(e, 5)
    else:
        raise AssertionError("the 3.7 build has no sys.modules fallback")
else:
    import cell_lattice
    assert cell_lattice.QModelIndex is stand_in
    assert cell_lattice.QAbstractItemModel is C.QAbstractItemModel
print("OK")
""")


def test_missing_builtin_print(run_py):
    _run_ok(run_py, PRELUDE + """
import builtins
import PyQt6.QtWidgets, PyQt6.QtCore, PyQt6.QtGui
saved = builtins.print
del builtins.print
try:
    try:
        import cell_lattice
    except NameError as e:
        err = e
    else:
        err = None
finally:
    builtins.print = saved
if PY37:
    # that build looks print up only when it first prints
    assert err is None, err
    assert cell_lattice.QCellLattice.__module__ == "cell_lattice"
else:
    assert err is not None, "import succeeded without builtins.print"
    assert str(err) == "name 'print' is not defined", str(err)
    check_init_entry(err, 1)
    assert "cell_lattice" not in sys.modules
    import cell_lattice
    assert cell_lattice.QCellLattice.__module__ == "cell_lattice"
print("OK")
""")


# --------------------------------------------------------------------------
# A second interpreter


SUBINTERP_PROBE = """
try:
    import cell_lattice
except ImportError as e:
    result = "ImportError: " + str(e)
except BaseException as e:
    result = "other: %r" % (e,)
else:
    result = "imported"
with open(OUT, "a") as f:
    f.write(result + "\\n")
"""


def _subinterp_routes():
    routes = ["testcapi"]
    if sys.version_info >= (3, 12):
        routes.append("interpreters")
    return routes


@pytest.mark.parametrize("route", _subinterp_routes())
def test_second_interpreter_is_refused(run_py, tmp_path, route):
    out = str(tmp_path / "subinterp.txt")
    probe = "OUT = %r\n%s" % (out, SUBINTERP_PROBE)
    code = PRELUDE + _script("""
import os, sys
import cell_lattice
ROUTE = @ROUTE@
PROBE = @PROBE@

def run_in_other_interpreter():
    if ROUTE == "testcapi":
        import _testcapi
        assert _testcapi.run_in_subinterp(PROBE) == 0
    elif sys.version_info >= (3, 13):
        import _interpreters
        interp = _interpreters.create("legacy")
        try:
            assert _interpreters.run_string(interp, PROBE) is None
        finally:
            _interpreters.destroy(interp)
    else:
        import _xxsubinterpreters
        interp = _xxsubinterpreters.create(isolated=False)
        try:
            _xxsubinterpreters.run_string(interp, PROBE)
        finally:
            _xxsubinterpreters.destroy(interp)

run_in_other_interpreter()
run_in_other_interpreter()      # refused again: nothing recorded changed
with open(@OUT@) as f:
    results = f.read().splitlines()
assert results == ["ImportError: " + @MSG@] * 2, results
# the first interpreter keeps its module
assert sys.modules["cell_lattice"] is cell_lattice
check_module_works(cell_lattice)
import importlib
assert importlib.reload(cell_lattice) is cell_lattice
print("OK")
sys.stdout.flush()
# skip interpreter teardown: the checks are done
os._exit(0)
""", ROUTE=route, PROBE=probe, OUT=out, MSG=INTERPRETER_MSG)
    r = run_py(code)
    results = open(out).read() if os.path.exists(out) else "(no result written)"
    assert r.returncode == 0, "exit %s; sub-interpreter results: %s\n--- stderr\n%s" % (
        r.returncode, results, r.stderr)
    assert "OK" in r.stdout.split()


# --------------------------------------------------------------------------
# Version mismatch warning (a variant build that believes it was made for
# another interpreter version)

VARIANT_DIR = os.environ.get("CELL_LATTICE_VARIANT_DIR")
VARIANT_VERSION = os.environ.get("CELL_LATTICE_VARIANT_VERSION")
needs_variant = pytest.mark.skipif(
    not (VARIANT_DIR and VARIANT_VERSION),
    reason="no build made for another interpreter version "
           "(CELL_LATTICE_VARIANT_DIR / CELL_LATTICE_VARIANT_VERSION not set)")


def _expected_warning():
    running = "%d.%d" % sys.version_info[:2]
    if PY37:
        text = ("compiletime version %s of module 'cell_lattice' does not match "
                "runtime version %s" % (VARIANT_VERSION, running))
    else:
        text = ("compile time Python version %s of module 'cell_lattice' does not match "
                "runtime version %s" % (VARIANT_VERSION, running))
    return text[:199]


@needs_variant
def test_version_mismatch_warns_once(run_py):
    _run_ok(run_py, PRELUDE + _script("""
import os, warnings
sys.path.insert(0, @DIR@)
with warnings.catch_warnings(record=True) as rec:
    warnings.simplefilter("always")
    import cell_lattice
assert os.path.realpath(os.path.dirname(cell_lattice.__file__)) == os.path.realpath(@DIR@)
mine = [w for w in rec if "cell_lattice" in str(w.message)]
assert [(w.category, str(w.message)) for w in mine] == [(RuntimeWarning, @TEXT@)], \\
    [(w.category, str(w.message)) for w in rec]
# the module works
check_module_works(cell_lattice)
assert cell_lattice.__test__ == {}
# a later import gets the same module and does not warn again
del sys.modules["cell_lattice"]
with warnings.catch_warnings(record=True) as rec:
    warnings.simplefilter("always")
    import cell_lattice as again
assert again is cell_lattice
assert [str(w.message) for w in rec if "cell_lattice" in str(w.message)] == []
print("OK")
""", DIR=VARIANT_DIR, TEXT=_expected_warning()))


@needs_variant
def test_version_mismatch_as_error_then_default_filters(run_py):
    _run_ok(run_py, PRELUDE + _script("""
import warnings
import PyQt6.QtWidgets, PyQt6.QtCore, PyQt6.QtGui
sys.path.insert(0, @DIR@)
with warnings.catch_warnings():
    warnings.simplefilter("error")
    try:
        import cell_lattice
    except RuntimeWarning as e:
        err = e
    else:
        raise AssertionError("import succeeded with warnings as errors")
assert type(err) is RuntimeWarning, repr(err)
assert str(err) == @TEXT@, str(err)
assert init_lines(err) == []
assert "cell_lattice" not in sys.modules
# default filters: the import runs again, warns again and succeeds
with warnings.catch_warnings(record=True) as rec:
    import cell_lattice
mine = [(w.category, str(w.message)) for w in rec if "cell_lattice" in str(w.message)]
assert mine == [(RuntimeWarning, @TEXT@)], mine
assert cell_lattice.QCellLattice.__bases__ == (PyQt6.QtWidgets.QTableView,)
check_module_works(cell_lattice)
print("OK")
""", DIR=VARIANT_DIR, TEXT=_expected_warning()))
