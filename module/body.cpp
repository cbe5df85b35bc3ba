// The module body: the three Qt imports, the three classes, __test__.
#include "module/body.h"

#include "module/compat.h"
#include "module/function.h"
#include "module/methods.h"
#include "module/names.h"
#include "module/state.h"
#include "module/traceback.h"

namespace cl {

namespace {

// Fails the body at `line`: the import raises with an "init cell_lattice"
// entry there.
int fail_at(int line) {
    // Returns -1 so that each caller can write `return fail_at(line)` with the error already set.
    add_traceback(EntryKind::Init, 0, line);
    return -1;
}

// from <module> import <names...>, at `line`.
int import_from(int line, const Str& module, std::initializer_list<const Str*> names) {
    // The from-list of names plus level 0 make this an absolute import that returns the named
    // module itself rather than its top package.
    Ref list = steal(PyList_New(0));
    if (!list) return fail_at(line);
    for (const Str* n : names)
        if (PyList_Append(list.get(), n->o) < 0) return fail_at(line);
    Ref locals = steal(PyDict_New());
    if (!locals) return fail_at(line);
    Ref mod = steal(PyImport_ImportModuleLevelObject(module.o, S.globals, locals.get(), list.get(), 0));
    if (!mod) return fail_at(line);
    for (const Str* n : names) {
        Ref value = steal(PyObject_GetAttr(mod.get(), n->o));
        if (!value) {
            // On the 3.7 build, an error other than AttributeError fails at once with that error.
            // On other builds, every lookup error is cleared, and only an AttributeError gets the
            // submodule fallback; anything still unfound becomes ImportError.
            const bool missing = PyErr_ExceptionMatches(PyExc_AttributeError);
#if CL_PY37
            if (!missing) return fail_at(line);
#endif
            PyErr_Clear();
#if !CL_PY37
            if (missing) {
                // A submodule already imported under the dotted name.
                Ref full = steal(PyUnicode_Concat(module.o, T.dot.o));
                if (full) full = steal(PyUnicode_Concat(full.get(), n->o));
                if (!full) return fail_at(line);
                // The dict lookup returns a borrowed reference or null. Null without an error
                // means absent, so `value` stays empty and the ImportError below is raised.
                PyObject* sub = PyDict_GetItemWithError(PyImport_GetModuleDict(), full.get());
                if (sub) value = borrow(sub);
                else if (PyErr_Occurred()) return fail_at(line);
            }
#endif
            if (!value) {
                PyErr_Format(PyExc_ImportError, "cannot import name %S", n->o);
                return fail_at(line);
            }
        }
        // Each name is bound in the module's globals under the same name.
        if (PyDict_SetItem(S.globals, n->o, value.get()) < 0) return fail_at(line);
    }
    return 0;
}

// The metaclass of the bases: the most derived of their types.
PyObject* choose_metaclass(PyObject* bases) {
    // Starts from type and keeps whichever base type is more derived. For example, winner type and
    // t a subclass M of type makes M the winner. When neither type derives from the other, the
    // call fails with TypeError. The result is borrowed.
    PyTypeObject* winner = &PyType_Type;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(bases); i++) {
        PyTypeObject* t = Py_TYPE(PyTuple_GET_ITEM(bases, i));
        if (PyType_IsSubtype(winner, t)) continue;
        if (PyType_IsSubtype(t, winner)) {
            winner = t;
            continue;
        }
        PyErr_SetString(PyExc_TypeError,
                        "metaclass conflict: the metaclass of a derived class must be a (non-strict) "
                        "subclass of the metaclasses of all its bases");
        return nullptr;
    }
    return (PyObject*)winner;
}

// Bases after __mro_entries__ of any base that is not a class.
Ref resolve_bases(PyObject* bases) {
    // A base with no __mro_entries__ is kept as it is. When nothing was replaced, the same tuple
    // comes back, so make_class can test by identity whether to record __orig_bases__.
    Ref list = steal(PyList_New(0));
    if (!list) return {};
    bool changed = false;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(bases); i++) {
        PyObject* base = PyTuple_GET_ITEM(bases, i);
        if (!PyType_Check(base)) {
            Ref meth = steal(PyObject_GetAttr(base, N.mro_entries_.o));
            if (!meth) {
                if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return {};
                PyErr_Clear();
            } else {
                Ref entries = steal(compat::call_one(meth.get(), bases));
                if (!entries) return {};
                if (!PyTuple_Check(entries.get())) {
                    PyErr_SetString(PyExc_TypeError, "__mro_entries__ must return a tuple");
                    return {};
                }
                for (Py_ssize_t j = 0; j < PyTuple_GET_SIZE(entries.get()); j++)
                    if (PyList_Append(list.get(), PyTuple_GET_ITEM(entries.get(), j)) < 0) return {};
                changed = true;
                continue;
            }
        }
        if (PyList_Append(list.get(), base) < 0) return {};
    }
    if (!changed) return borrow(bases);
    return steal(PyList_AsTuple(list.get()));
}

int store(PyObject* ns, PyObject* key, PyObject* value) {
    // An exact dict is filled directly; any other mapping returned by __prepare__ goes through its
    // __setitem__.
    return PyDict_CheckExact(ns) ? PyDict_SetItem(ns, key, value) : PyObject_SetItem(ns, key, value);
}

// class <cls>(<base>): with one function per method, at the class's line.
int make_class(ClassId cls, const Str& name, const Str& base_name) {
    // Follows the steps of a class statement: base lookup in globals, base resolution, metaclass,
    // __prepare__ namespace, __module__ and __qualname__, the methods, the metaclass call, the
    // class cell, and the global binding.
    const int line = class_line(cls);
    Ref base = steal(lookup_global(base_name));
    if (!base) return fail_at(line);
    Ref orig_bases = steal(PyTuple_Pack(1, base.get()));
    if (!orig_bases) return fail_at(line);
    Ref bases = resolve_bases(orig_bases.get());
    if (!bases) return fail_at(line);
    PyObject* meta = choose_metaclass(bases.get());
    if (!meta) return fail_at(line);
    Ref ns;
    Ref prepare = steal(PyObject_GetAttr(meta, N.prepare_.o));
    if (!prepare) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return fail_at(line);
        PyErr_Clear();
        ns = steal(PyDict_New());
    } else {
        // __prepare__ gets the name and bases only, with no keywords.
        ns = steal(PyObject_CallFunctionObjArgs(prepare.get(), name.o, bases.get(), nullptr));
    }
    if (!ns) return fail_at(line);
    if (PyObject_SetItem(ns.get(), N.module_.o, N.cell_lattice.o) < 0 ||
        PyObject_SetItem(ns.get(), N.qualname_.o, name.o) < 0)
        return fail_at(line);
    if (bases.get() != orig_bases.get() && PyObject_SetItem(ns.get(), N.orig_bases_.o, orig_bases.get()) < 0)
        return fail_at(line);

    Ref init_func;  // needs the class cell
    // Only the method rows of `cls` are made into functions here.
    for (int i = 0; i < kMethodCount; i++) {
        const MethodDef& m = kMethods[i];
        if (m.cls != cls) continue;
        Ref f = func_new(i, S.globals);
        if (!f) return fail_at(m.def_line);
        Func* fn = (Func*)f.get();
        switch (m.defaults) {
            case Defaults::None: break;
            case Defaults::Parent:
                fn->defaults = Py_NewRef(K.parent_default);
                // A function given the Parent defaults is the one whose class cell gets the new
                // type. If several rows carried Parent, the last would win.
                init_func = f;
                break;
            case Defaults::LimitLines: fn->defaults = Py_NewRef(K.limit_defaults); break;
            case Defaults::Color: {
                Ref qcolor = steal(lookup_global(N.QColor));
                if (!qcolor) return fail_at(m.def_line);
                // The QColor is built once per function, from the args tuple K.highlight_rgb, when
                // the class is made.
                fn->color = PyObject_Call(qcolor.get(), K.highlight_rgb, nullptr);
                if (!fn->color) return fail_at(m.def_line);
                break;
            }
        }
        if (store(ns.get(), kRt[i].name, f.get()) < 0) return fail_at(m.def_line);
    }
    Ref type = steal(PyObject_CallFunctionObjArgs(meta, name.o, bases.get(), ns.get(), nullptr));
    if (!type) return fail_at(line);
    if (init_func) {
        Func* fn = (Func*)init_func.get();
        // Done only after the metaclass call, since the type exists from that point; super() in
        // __init__ reads it through the class cell.
        Py_XSETREF(fn->classcell, Py_NewRef(type.get()));
    }
    // The class becomes visible as a module global only after everything above succeeded.
    if (PyDict_SetItem(S.globals, name.o, type.get()) < 0) return fail_at(line);
    return 0;
}

}  // namespace

int run_module_body() {
    if (import_from(4, N.PyQt6_QtWidgets, {&N.QTableView, &N.QHeaderView, &N.QComboBox, &N.QMenu, &N.QComboBox}) < 0)
        return -1;
    if (import_from(5, N.PyQt6_QtCore, {&N.Qt, &N.QAbstractTableModel, &N.QModelIndex, &N.QAbstractItemModel}) < 0)
        return -1;
    if (import_from(6, N.PyQt6_QtGui, {&N.QStandardItem, &N.QStandardItemModel, &N.QColor, &N.QBrush}) < 0)
        return -1;
    // The classes come after the imports because make_class looks their bases up in globals.
    if (make_class(ClassId::Lattice, N.QCellLattice, N.QTableView) < 0) return -1;
    if (make_class(ClassId::Model, N.TableModel, N.QAbstractTableModel) < 0) return -1;
    if (make_class(ClassId::Limits, N.QCellLatticeLimitLines, N.QTableView) < 0) return -1;
    Ref test = steal(PyDict_New());
    if (!test || PyDict_SetItem(S.globals, N.test_.o, test.get()) < 0) return fail_at(1);
    return 0;
}

}  // namespace cl
