// The module body: the three Qt imports, the three classes made from their
// records, __test__. Each step reports its line of the module's source.
#include "module/module_body.h"

#include "module/build37.h"
#include "module/cell_lattice.h"
#include "module/function.h"
#include "module/traceback.h"

namespace cl {

const ClassDef* const kClasses[3] = {&lattice::kClass, &model::kClass, &limits::kClass};

namespace {

// Fails the body at `line`: the import raises with an "init cell_lattice"
// entry there.
int fail_at(int line) noexcept {
    add_init_traceback(line);
    return -1;
}

// A name the imported module lacks as an attribute: the submodule of that
// name if one is imported already, else null (with an error if the lookup
// failed).
Ref imported_submodule(const Str& module, const Str& name) noexcept {
    Ref full = steal(PyUnicode_Concat(module.o, T.dot.o));
    if (full) full = steal(PyUnicode_Concat(full.get(), name.o));
    if (!full) return {};
    return borrow(PyDict_GetItemWithError(PyImport_GetModuleDict(), full.get()));
}

// from <module> import <names...>, at `line`.
template <std::size_t N>
int import_from(int line, const Str& module, const Str* const (&names)[N]) noexcept {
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
            const bool missing = PyErr_ExceptionMatches(PyExc_AttributeError);
            if (!missing && build37::kOtherLookupErrorsPass) return fail_at(line);
            PyErr_Clear();
            if (missing && build37::kSubmoduleFallback) {
                value = imported_submodule(module, *n);
                if (!value && PyErr_Occurred()) return fail_at(line);
            }
            if (!value) {
                PyErr_Format(PyExc_ImportError, "cannot import name %S", n->o);
                return fail_at(line);
            }
        }
        if (PyDict_SetItem(S.globals, n->o, value.get()) < 0) return fail_at(line);
    }
    return 0;
}

// The metaclass of the bases: the most derived of their types.
PyObject* choose_metaclass(PyObject* bases) noexcept {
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
Ref resolve_bases(PyObject* bases) noexcept {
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
                Ref entries = steal(PyObject_CallOneArg(meth.get(), bases));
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

// The namespace the metaclass prepares, or a new dict.
Ref prepare_namespace(PyObject* meta, const Str& name, PyObject* bases) noexcept {
    Ref prepare = steal(PyObject_GetAttr(meta, N.prepare_.o));
    if (prepare) return steal(PyObject_CallFunctionObjArgs(prepare.get(), name.o, bases, nullptr));
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return {};
    PyErr_Clear();
    return steal(PyDict_New());
}

int store(PyObject* ns, PyObject* key, PyObject* value) noexcept {
    return PyDict_CheckExact(ns) ? PyDict_SetItem(ns, key, value) : PyObject_SetItem(ns, key, value);
}

// The function of one method, its defaults attached; null at failure.
Ref make_function(const Method& m) noexcept {
    Ref f = func_new(m, S.globals);
    if (!f) return {};
    Func* fn = (Func*)f.get();
    if (m.def->defaults) fn->defaults = Py_NewRef(*m.def->defaults);
    if (m.def->color_default) {
        // Made once here, so each method keeps a QColor of its own.
        Ref qcolor = lookup_global(N.QColor);
        if (!qcolor || !(fn->color = PyObject_Call(qcolor.get(), K.highlight_rgb, nullptr))) return {};
    }
    return f;
}

// class <name>(<base>): with one function per method, at the class's line.
int make_class(const ClassDef& cls) noexcept {
    const int line = cls.line;
    Ref base = lookup_global(*cls.base);
    if (!base) return fail_at(line);
    Ref orig_bases = steal(PyTuple_Pack(1, base.get()));
    if (!orig_bases) return fail_at(line);
    Ref bases = resolve_bases(orig_bases.get());
    if (!bases) return fail_at(line);
    PyObject* meta = choose_metaclass(bases.get());
    if (!meta) return fail_at(line);
    Ref ns = prepare_namespace(meta, *cls.name, bases.get());
    if (!ns) return fail_at(line);
    if (PyObject_SetItem(ns.get(), N.module_.o, N.cell_lattice.o) < 0 ||
        PyObject_SetItem(ns.get(), N.qualname_.o, cls.name->o) < 0)
        return fail_at(line);
    if (bases.get() != orig_bases.get() && PyObject_SetItem(ns.get(), N.orig_bases_.o, orig_bases.get()) < 0)
        return fail_at(line);

    Ref needs_class_cell;  // the one method whose zero-argument super() reads the class
    for (std::size_t i = 0; i < cls.methods.size(); i++) {
        const Method& m = cls.runtime[i];
        Ref f = make_function(m);
        if (!f || store(ns.get(), m.name, f.get()) < 0) return fail_at(m.def->def_line);
        if (m.def->class_cell) needs_class_cell = f;
    }
    Ref type = steal(PyObject_CallFunctionObjArgs(meta, cls.name->o, bases.get(), ns.get(), nullptr));
    if (!type) return fail_at(line);
    if (needs_class_cell) Py_XSETREF(((Func*)needs_class_cell.get())->classcell, Py_NewRef(type.get()));
    if (PyDict_SetItem(S.globals, cls.name->o, type.get()) < 0) return fail_at(line);
    return 0;
}

}  // namespace

int run_module_body() noexcept {
    // The source names QComboBox twice in its first import: it is looked up
    // and stored twice, the same object both times.
    if (import_from(4, N.PyQt6_QtWidgets, {&N.QTableView, &N.QHeaderView, &N.QComboBox, &N.QMenu, &N.QComboBox}) < 0 ||
        import_from(5, N.PyQt6_QtCore, {&N.Qt, &N.QAbstractTableModel, &N.QModelIndex, &N.QAbstractItemModel}) < 0 ||
        import_from(6, N.PyQt6_QtGui, {&N.QStandardItem, &N.QStandardItemModel, &N.QColor, &N.QBrush}) < 0)
        return -1;
    for (const ClassDef* cls : kClasses)
        if (make_class(*cls) < 0) return -1;
    Ref test = steal(PyDict_New());
    if (!test || PyDict_SetItem(S.globals, N.test_.o, test.get()) < 0) return fail_at(1);
    return 0;
}

}  // namespace cl
