#include "module/function.h"

#include "module/compat.h"
#include "module/guard.h"
#include "module/methods.h"
#include "module/names.h"
#include "module/state.h"
#include "module/traceback.h"

namespace cl {

namespace {

constexpr int kMaxParams = 8;

// ---------------------------------------------------------------- binding

// Keyword arguments as the fast convention passes them: names in a tuple,
// values after the positional ones.
struct VectorKw {
    PyObject* names;
    PyObject* const* values;
    Py_ssize_t size() const { return names ? PyTuple_GET_SIZE(names) : 0; }
    PyObject* name(Py_ssize_t i) const { return PyTuple_GET_ITEM(names, i); }
    PyObject* value(Py_ssize_t i) const { return values[i]; }
};

// Keyword arguments of the classic convention, in call order; a few are
// kept on the stack so that an ordinary call allocates nothing, and more
// take memory from the interpreter, which reports a MemoryError itself.
struct DictKw {
    static constexpr Py_ssize_t kInline = 16;
    PyObject* inline_items[2 * kInline];
    PyObject** items = inline_items;  // key, value, key, value, ...
    Py_ssize_t n = 0;
    bool ok = true;
    explicit DictKw(PyObject* dict) noexcept {
        if (!dict) return;
        n = PyDict_GET_SIZE(dict);
        if (n > kInline) {
            items = PyMem_New(PyObject*, 2 * (size_t)n);
            if (!items) {
                PyErr_NoMemory();
                items = inline_items;
                n = 0;
                ok = false;
                return;
            }
        }
        Py_ssize_t pos = 0, i = 0;
        PyObject *k, *v;
        while (i < n && PyDict_Next(dict, &pos, &k, &v)) {
            items[2 * i] = k;
            items[2 * i + 1] = v;
            i++;
        }
        n = i;
    }
    ~DictKw() {
        if (items != inline_items) PyMem_Free(items);
    }
    DictKw(const DictKw&) = delete;
    DictKw& operator=(const DictKw&) = delete;
    Py_ssize_t size() const { return n; }
    PyObject* name(Py_ssize_t i) const { return items[2 * i]; }
    PyObject* value(Py_ssize_t i) const { return items[2 * i + 1]; }
};

// 1 when `name` names `param`, 0 when not, -1 on error. Identity first.
int same_name(PyObject* name, PyObject* param) {
    if (name == param) return 1;
    if (PyUnicode_Check(name)) {
        if (PyUnicode_CheckExact(name) && PyUnicode_CHECK_INTERNED(name)) return 0;
        return PyUnicode_Compare(name, param) == 0 ? 1 : (PyErr_Occurred() ? -1 : 0);
    }
    return PyObject_RichCompareBool(name, param, Py_EQ);
}

// Index of the keyword naming `param`, -1 when none, -2 on error.
template <class Kw>
Py_ssize_t find_kw(const Kw& kw, PyObject* param) {
    Py_ssize_t n = kw.size();
    for (Py_ssize_t i = 0; i < n; i++)
        if (kw.name(i) == param) return i;
    for (Py_ssize_t i = 0; i < n; i++) {
        int r = same_name(kw.name(i), param);
        if (r < 0) return -2;
        if (r) return i;
    }
    return -1;
}

[[gnu::cold]] void count_error(int idx, bool too_many, Py_ssize_t given) {
    const MethodRt& rt = kRt[idx];
    bool has_defaults = rt.nrequired < rt.nparams;
    const char* word;
    Py_ssize_t expected;
    if (!has_defaults) {
        word = "exactly";
        expected = rt.nparams;
    } else if (too_many) {
        word = "at most";
        expected = rt.nparams;
    } else {
        word = "at least";
        expected = rt.nrequired;
    }
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)",
                 kMethods[idx].name, word, expected, expected == 1 ? "" : "s", given);
}

// Binds k positional arguments and the keywords to out[0..nparams).
template <class Kw>
bool bind(Func* f, PyObject* const* args, Py_ssize_t k, const Kw& kw, PyObject** out) {
    const int idx = f->idx;
    const MethodRt& rt = kRt[idx];
    const Py_ssize_t n = rt.nparams, req = rt.nrequired;
    if (f->color) out[n - 1] = f->color;
    else if (f->defaults)
        for (Py_ssize_t i = req; i < n; i++) out[i] = PyTuple_GET_ITEM(f->defaults, i - req);
    if (k > n) {
        count_error(idx, true, k);
        return false;
    }
    for (Py_ssize_t i = 0; i < k; i++) out[i] = args[i];
    Py_ssize_t unmatched = kw.size();
    if (unmatched == 0) {
        if (k < req) {
            count_error(idx, false, k);
            return false;
        }
        return true;
    }
    PyObject* const* params = &PyTuple_GET_ITEM(rt.params, 0);
    for (Py_ssize_t i = k; i < req; i++) {
        Py_ssize_t j = find_kw(kw, params[i]);
        if (j == -2) return false;
        if (j < 0) {
            count_error(idx, false, i);
            return false;
        }
        out[i] = kw.value(j);
        unmatched--;
    }
    for (Py_ssize_t i = k > req ? k : req; i < n && unmatched > 0; i++) {
        Py_ssize_t j = find_kw(kw, params[i]);
        if (j == -2) return false;
        if (j >= 0) {
            out[i] = kw.value(j);
            unmatched--;
        }
    }
    if (unmatched == 0) return true;
    const char* mname = kMethods[idx].name;
    for (Py_ssize_t j = 0; j < kw.size(); j++) {
        PyObject* name = kw.name(j);
        if (!PyUnicode_Check(name)) {
            PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", mname);
            return false;
        }
        Py_ssize_t pos = -1;
        for (Py_ssize_t i = 0; i < n && pos < 0; i++) {
            int r = same_name(name, params[i]);
            if (r < 0) return false;
            if (r) pos = i;
        }
        if (pos >= k) {
            out[pos] = kw.value(j);
        } else if (pos >= 0) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'", mname,
                         name);
            return false;
        } else {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", mname,
                         name);
            return false;
        }
    }
    return true;
}

template <class Kw>
[[gnu::noinline]] PyObject* call_with(Func* f, PyObject* const* args, Py_ssize_t k, const Kw& kw) {
#if CL_PY37
    // The 3.7 build makes the methods whose only parameter is self plain
    // one-argument functions that check the call themselves.
    if (kRt[f->idx].nparams == 1) {
        const char* mname = kMethods[f->idx].name;
        if (kw.size() != 0)
            return PyErr_Format(PyExc_TypeError, "%.200s() takes no keyword arguments", mname);
        if (k != 1)
            return PyErr_Format(PyExc_TypeError, "%.200s() takes exactly one argument (%zd given)", mname, k);
        return run_body(f, args);
    }
#endif
    PyObject* bound[kMaxParams];
    if (!bind(f, args, k, kw, bound)) {
        add_method_traceback(f->idx, kMethods[f->idx].def_line);
        return nullptr;
    }
    return run_body(f, bound);
}

PyObject* func_call(PyObject* self, PyObject* args, PyObject* kwargs) {
    Func* f = (Func*)self;
    // Every parameter given by position: nothing to bind.
    if (!kwargs && PyTuple_GET_SIZE(args) == f->nparams) return run_body(f, &PyTuple_GET_ITEM(args, 0));
    DictKw kw(kwargs);
    if (!kw.ok) return nullptr;
    return call_with(f, &PyTuple_GET_ITEM(args, 0), PyTuple_GET_SIZE(args), kw);
}

#if PY_VERSION_HEX >= 0x03080000
PyObject* func_vectorcall(PyObject* self, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
    Func* f = (Func*)self;
    Py_ssize_t k = compat::vectorcall_nargs(nargsf);
    // Every parameter given by position: nothing to bind.
    if (!kwnames && k == f->nparams) return run_body(f, args);
    return call_with(f, args, k, VectorKw{kwnames, args + k});
}
#endif

// ---------------------------------------------------------- attributes

PyObject* get_name(Func* f, void*) { return Py_INCREF(f->name), f->name; }
PyObject* get_qualname(Func* f, void*) { return Py_INCREF(f->qualname), f->qualname; }

int set_text(PyObject** slot, PyObject* v, const char* what) {
    if (!v || !PyUnicode_Check(v)) {
        PyErr_Format(PyExc_TypeError, "%s must be set to a string object", what);
        return -1;
    }
    Py_INCREF(v);
    Py_SETREF(*slot, v);
    return 0;
}
int set_name(Func* f, PyObject* v, void*) { return set_text(&f->name, v, "__name__"); }
int set_qualname(Func* f, PyObject* v, void*) { return set_text(&f->qualname, v, "__qualname__"); }

PyObject* get_doc(Func* f, void*) { return Py_INCREF(f->doc), f->doc; }
int set_doc(Func* f, PyObject* v, void*) {
    Py_XINCREF(v ? v : Py_None);
    Py_SETREF(f->doc, v ? v : Py_None);
    return 0;
}

PyObject* get_code(Func* f, void*) { return Py_INCREF(f->code), f->code; }
PyObject* get_globals(Func* f, void*) { return Py_INCREF(f->globals), f->globals; }
PyObject* get_closure(Func*, void*) { Py_RETURN_NONE; }

// The defaults as reported: made on first read and kept. For the methods
// with a stored default object the pair is made here, from that object.
// Making the tuple may collect garbage and so run finalizers, which can
// switch threads: another read may have stored the pair meanwhile, and the
// first one stored is kept.
bool make_defaults(Func* f) {
    if (f->defaults_made) return true;
    Ref shown;
    if (f->color) {
        shown = steal(PyTuple_Pack(1, f->color));
        if (!shown) {
            add_traceback(EntryKind::Defaults, f->idx, kMethods[f->idx].def_line);
            return false;
        }
    } else {
        shown = borrow(f->defaults ? f->defaults : Py_None);
    }
    if (f->defaults_made) return true;
    f->defaults_shown = shown.release();
    f->kwdefaults_shown = Py_NewRef(Py_None);
    f->defaults_made = true;
    return true;
}

PyObject* get_defaults(Func* f, void*) {
    if (!make_defaults(f)) return nullptr;
    return Py_INCREF(f->defaults_shown), f->defaults_shown;
}
PyObject* get_kwdefaults(Func* f, void*) {
    if (!make_defaults(f)) return nullptr;
    return Py_INCREF(f->kwdefaults_shown), f->kwdefaults_shown;
}

// Calls always use the defaults fixed at creation; say so.
int warn_defaults_unused(const char* what) {
#if CL_PY37
    (void)what;
    return 0;
#else
    return PyErr_WarnFormat(PyExc_RuntimeWarning, 1,
                            "changes to %s do not affect the values used in calls", what);
#endif
}

int set_defaults(Func* f, PyObject* v, void*) {
    if (!v || v == Py_None) v = Py_None;
    else if (!PyTuple_Check(v)) {
        PyErr_SetString(PyExc_TypeError, "__defaults__ must be set to a tuple object");
        return -1;
    }
    if (!make_defaults(f) || warn_defaults_unused("__defaults__") < 0) return -1;
    Py_INCREF(v);
    Py_SETREF(f->defaults_shown, v);
    return 0;
}
int set_kwdefaults(Func* f, PyObject* v, void*) {
    if (!v || v == Py_None) v = Py_None;
    else if (!PyDict_Check(v)) {
        PyErr_SetString(PyExc_TypeError, "__kwdefaults__ must be set to a dict object");
        return -1;
    }
    if (!make_defaults(f) || warn_defaults_unused("__kwdefaults__") < 0) return -1;
    Py_INCREF(v);
    Py_SETREF(f->kwdefaults_shown, v);
    return 0;
}

PyObject* get_annotations(Func* f, void*) {
    if (!f->annotations && !(f->annotations = PyDict_New())) return nullptr;
    return Py_INCREF(f->annotations), f->annotations;
}
int set_annotations(Func* f, PyObject* v, void*) {
    if (!v || !PyDict_Check(v)) {
        PyErr_SetString(PyExc_TypeError, "__annotations__ must be set to a dict object");
        return -1;
    }
    Py_INCREF(v);
    Py_XSETREF(f->annotations, v);
    return 0;
}

#define CL_GET(fn) reinterpret_cast<getter>(reinterpret_cast<void (*)()>(fn))
#define CL_SET(fn) reinterpret_cast<setter>(reinterpret_cast<void (*)()>(fn))

PyGetSetDef func_getset[] = {
    {"__name__", CL_GET(get_name), CL_SET(set_name), nullptr, nullptr},
    {"__qualname__", CL_GET(get_qualname), CL_SET(set_qualname), nullptr, nullptr},
    {"__doc__", CL_GET(get_doc), CL_SET(set_doc), nullptr, nullptr},
    {"__code__", CL_GET(get_code), nullptr, nullptr, nullptr},
    {"__globals__", CL_GET(get_globals), nullptr, nullptr, nullptr},
    {"__closure__", CL_GET(get_closure), nullptr, nullptr, nullptr},
    {"__defaults__", CL_GET(get_defaults), CL_SET(set_defaults), nullptr, nullptr},
    {"__kwdefaults__", CL_GET(get_kwdefaults), CL_SET(set_kwdefaults), nullptr, nullptr},
    {"__annotations__", CL_GET(get_annotations), CL_SET(set_annotations), nullptr, nullptr},
    {"__dict__", PyObject_GenericGetDict, PyObject_GenericSetDict, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMemberDef func_members[] = {
    {"__module__", T_OBJECT, offsetof(Func, module), 0, nullptr},
#if PY_VERSION_HEX >= 0x03080000
    {"__vectorcalloffset__", T_PYSSIZET, offsetof(Func, vectorcall), READONLY, nullptr},
#endif
    {nullptr, 0, 0, 0, nullptr},
};

// ------------------------------------------------------------- lifecycle

int func_traverse(PyObject* self, visitproc visit, void* arg) {
    Func* f = (Func*)self;
    Py_VISIT(f->name);
    Py_VISIT(f->qualname);
    Py_VISIT(f->module);
    Py_VISIT(f->doc);
    Py_VISIT(f->globals);
    Py_VISIT(f->code);
    Py_VISIT(f->defaults);
    Py_VISIT(f->color);
    Py_VISIT(f->defaults_shown);
    Py_VISIT(f->kwdefaults_shown);
    Py_VISIT(f->classcell);
    Py_VISIT(f->dict);
    Py_VISIT(f->annotations);
    return 0;
}

int func_clear(PyObject* self) {
    Func* f = (Func*)self;
    Py_CLEAR(f->name);
    Py_CLEAR(f->qualname);
    Py_CLEAR(f->module);
    Py_CLEAR(f->doc);
    Py_CLEAR(f->globals);
    Py_CLEAR(f->code);
    Py_CLEAR(f->defaults);
    Py_CLEAR(f->color);
    Py_CLEAR(f->defaults_shown);
    Py_CLEAR(f->kwdefaults_shown);
    Py_CLEAR(f->classcell);
    Py_CLEAR(f->dict);
    Py_CLEAR(f->annotations);
    return 0;
}

void func_dealloc(PyObject* self) {
    PyObject_GC_UnTrack(self);
    if (((Func*)self)->weakrefs) PyObject_ClearWeakRefs(self);
    func_clear(self);
    PyObject_GC_Del(self);
}

PyObject* func_repr(PyObject* self) {
    return PyUnicode_FromFormat("<function %U at %p>", ((Func*)self)->qualname, self);
}

// Through the class: the function itself; through an instance: a bound method.
PyObject* func_descr_get(PyObject* self, PyObject* obj, PyObject*) {
    if (obj == nullptr || obj == Py_None) {
        Py_INCREF(self);
        return self;
    }
    return PyMethod_New(self, obj);
}

}  // namespace

#if PY_VERSION_HEX < 0x03090000
namespace compat {

// Before 3.9 there is no method call without a bound method. When the
// method is one of ours, call the function itself with the instance in
// front instead of going through the bound method's argument tuples.
PyObject* call_method(PyObject* name, PyObject* const* args, size_t nargs_with_self) {
    PyObject* meth = PyObject_GetAttr(args[0], name);
    if (!meth) return nullptr;
    if (!PyMethod_Check(meth) || Py_TYPE(PyMethod_GET_FUNCTION(meth)) != &FuncType) {
        PyObject* r = vectorcall(meth, args + 1, nargs_with_self - 1, nullptr, true);
        Py_DECREF(meth);
        return r;
    }
    PyObject* buf[10];
    buf[0] = PyMethod_GET_SELF(meth);
    for (size_t i = 1; i < nargs_with_self; i++) buf[i] = args[i];
    Func* f = (Func*)PyMethod_GET_FUNCTION(meth);
    Py_INCREF(f);
    Py_INCREF(buf[0]);
    Py_DECREF(meth);
    PyObject* r = call_with(f, buf, (Py_ssize_t)nargs_with_self, VectorKw{nullptr, nullptr});
    Py_DECREF(buf[0]);
    Py_DECREF(f);
    return r;
}

}  // namespace compat
#endif

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
// Filled in by func_type_ready(), the way CPython's own static types are.
PyTypeObject FuncType = {PyVarObject_HEAD_INIT(nullptr, 0)};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

int func_type_ready() {
    static bool ready = false;
    if (ready) return 0;
    PyTypeObject& t = FuncType;
    t.tp_name = "cell_lattice.function";
    t.tp_basicsize = sizeof(Func);
    t.tp_dealloc = func_dealloc;
    t.tp_repr = func_repr;
    t.tp_call = func_call;
    t.tp_getattro = PyObject_GenericGetAttr;
    t.tp_setattro = PyObject_GenericSetAttr;
    t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
#if PY_VERSION_HEX >= 0x03080000
    t.tp_flags |= CL_TPFLAGS_HAVE_VECTORCALL | Py_TPFLAGS_METHOD_DESCRIPTOR;
    t.tp_vectorcall_offset = offsetof(Func, vectorcall);
#endif
    t.tp_traverse = func_traverse;
    t.tp_clear = func_clear;
    t.tp_weaklistoffset = offsetof(Func, weakrefs);
    t.tp_getset = func_getset;
    t.tp_members = func_members;
    t.tp_descr_get = func_descr_get;
    t.tp_dictoffset = offsetof(Func, dict);
    if (PyType_Ready(&t) < 0) return -1;
    ready = true;
    return 0;
}

Ref func_new(int idx, PyObject* globals) {
    Func* f = PyObject_GC_New(Func, &FuncType);
    if (!f) return {};
    const MethodRt& rt = kRt[idx];
#if PY_VERSION_HEX >= 0x03080000
    f->vectorcall = func_vectorcall;
#endif
    f->idx = idx;
    f->nparams = rt.nparams;
    f->body = kMethods[idx].body;
    f->name = Py_NewRef(rt.name);
    f->qualname = Py_NewRef(rt.qualname);
    f->module = Py_NewRef(N.cell_lattice.o);
    f->doc = Py_NewRef(Py_None);
    f->globals = Py_NewRef(globals);
    f->code = Py_NewRef(rt.code);
    f->defaults = nullptr;
    f->color = nullptr;
    f->defaults_shown = nullptr;
    f->kwdefaults_shown = nullptr;
    f->defaults_made = false;
    f->classcell = nullptr;
    f->dict = nullptr;
    f->annotations = nullptr;
    f->weakrefs = nullptr;
    PyObject_GC_Track((PyObject*)f);
    return steal((PyObject*)f);
}

}  // namespace cl
