// The method function type, in the order of CPython's own function type:
// argument binding and calls, getters and setters, the attribute tables,
// traverse/clear/dealloc, descr_get, the type object.
#include "module/function.h"

#include "module/build37.h"
#include "module/guard.h"
#include "module/state.h"
#include "module/traceback.h"

namespace cl {

namespace {

// ---------------------------------------------------------------- binding

// Keyword arguments as the fast convention passes them: names in a tuple,
// values after the positional ones.
struct VectorKw {
    // Null when the call passes no keywords, which makes size() zero.
    PyObject* names;
    // Points just past the positional arguments, so values[i] pairs with names[i].
    PyObject* const* values;
    Py_ssize_t size() const noexcept { return names ? PyTuple_GET_SIZE(names) : 0; }
    PyObject* name(Py_ssize_t i) const noexcept { return PyTuple_GET_ITEM(names, i); }
    PyObject* value(Py_ssize_t i) const noexcept { return values[i]; }
};

// Keyword arguments of the classic convention, in call order; a few are
// kept on the stack so that an ordinary call allocates nothing, and more
// take memory from the interpreter, which reports a MemoryError itself.
class DictKw {
public:
    explicit DictKw(PyObject* dict) noexcept {
        if (!dict) return;
        n_ = PyDict_GET_SIZE(dict);
        // More than 16 keywords need heap room for 2*n pointers. If that fails, the object holds
        // nothing and ok() is false with MemoryError set, so the caller must check ok() first.
        if (n_ > kInline && !(items_ = PyMem_New(PyObject*, 2 * (size_t)n_))) {
            PyErr_NoMemory();
            items_ = inline_items_;
            n_ = 0;
            ok_ = false;
            return;
        }
        Py_ssize_t pos = 0, i = 0;
        PyObject *k, *v;
        // The keys and values are borrowed from the dict. The i < n_ bound keeps the loop inside
        // the room counted before it.
        while (i < n_ && PyDict_Next(dict, &pos, &k, &v)) {
            items_[2 * i] = k;
            items_[2 * i + 1] = v;
            i++;
        }
        n_ = i;
    }
    ~DictKw() {
        // Inline storage is part of the object and must not be freed.
        if (items_ != inline_items_) PyMem_Free(items_);
    }
    DictKw(const DictKw&) = delete;
    DictKw& operator=(const DictKw&) = delete;

    bool ok() const noexcept { return ok_; }
    Py_ssize_t size() const noexcept { return n_; }
    PyObject* name(Py_ssize_t i) const noexcept { return items_[2 * i]; }
    PyObject* value(Py_ssize_t i) const noexcept { return items_[2 * i + 1]; }

private:
    static constexpr Py_ssize_t kInline = 16;
    PyObject* inline_items_[2 * kInline];
    PyObject** items_ = inline_items_;  // key, value, key, value, ...
    Py_ssize_t n_ = 0;
    bool ok_ = true;
};

// 1 when `name` names `param`, 0 when not, -1 on error. Identity first.
int same_name(PyObject* name, PyObject* param) noexcept {
    // Identity answers most calls; a mismatch is only a candidate for the checks below.
    if (name == param) return 1;
    if (PyUnicode_Check(name)) {
        // An exact interned string that is not the same object is treated as different. Equal
        // interned strings are one object, so this is exact only when param is interned too.
        if (PyUnicode_CheckExact(name) && PyUnicode_CHECK_INTERNED(name)) return 0;
        return PyUnicode_Compare(name, param) == 0 ? 1 : (PyErr_Occurred() ? -1 : 0);
    }
    // A non-str name is compared with ==, which gives -1 when the comparison raises.
    return PyObject_RichCompareBool(name, param, Py_EQ);
}

// Index of the keyword naming `param`, -1 when none, -2 on error.
template <class Kw>
Py_ssize_t find_kw(const Kw& kw, PyObject* param) noexcept {
    // A first pass by identity alone finds the usual case without any comparison that could raise;
    // the second pass falls back to equality.
    const Py_ssize_t n = kw.size();
    for (Py_ssize_t i = 0; i < n; i++)
        if (kw.name(i) == param) return i;
    for (Py_ssize_t i = 0; i < n; i++) {
        int r = same_name(kw.name(i), param);
        if (r < 0) return -2;
        if (r) return i;
    }
    return -1;
}

CL_COLD void count_error(const Method& m, bool too_many, Py_ssize_t given) noexcept {
    // Example with nparams 3 and nrequired 1: 4 given says "at most 3 positional arguments", 0
    // given says "at least 1 positional argument". Without defaults both say "exactly 3".
    const bool has_defaults = m.nrequired < m.nparams;
    const char* word = !has_defaults ? "exactly" : too_many ? "at most" : "at least";
    const Py_ssize_t expected = has_defaults && !too_many ? m.nrequired : m.nparams;
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)", m.def->name, word,
                 expected, expected == 1 ? "" : "s", given);
}

// Binds k positional arguments and the keywords to out[0..nparams).
template <class Kw>
bool bind(const Func* f, PyObject* const* args, Py_ssize_t k, const Kw& kw, PyObject** out) noexcept {
    const Method& m = *f->m;
    const Py_ssize_t n = m.nparams, req = m.nrequired;
    // Defaults are written first, so positional arguments and keywords overwrite them. A stored
    // default object fills only the last slot; otherwise the tuple fills slots req..n-1 in order.
    if (f->color) out[n - 1] = f->color;
    else if (f->defaults)
        for (Py_ssize_t i = req; i < n; i++) out[i] = PyTuple_GET_ITEM(f->defaults, i - req);
    // Too many positionals fail before anything is copied.
    if (k > n) {
        count_error(m, true, k);
        return false;
    }
    for (Py_ssize_t i = 0; i < k; i++) out[i] = args[i];
    Py_ssize_t unmatched = kw.size();
    // With no keywords, only the required count can still fail.
    if (unmatched == 0) {
        if (k < req) {
            count_error(m, false, k);
            return false;
        }
        return true;
    }
    PyObject* const* params = &PyTuple_GET_ITEM(m.params, 0);
    // Each required parameter not given by position must come from a keyword. The count reported
    // is the number bound so far: required 3, one positional, a keyword for the second and none
    // for the third reports "(2 given)".
    for (Py_ssize_t i = k; i < req; i++) {
        Py_ssize_t j = find_kw(kw, params[i]);
        if (j == -2) return false;
        if (j < 0) {
            count_error(m, false, i);
            return false;
        }
        out[i] = kw.value(j);
        unmatched--;
    }
    // Optional parameters past both k and req may take keywords; the loop stops once every keyword
    // is matched.
    for (Py_ssize_t i = k > req ? k : req; i < n && unmatched > 0; i++) {
        Py_ssize_t j = find_kw(kw, params[i]);
        if (j == -2) return false;
        if (j >= 0) {
            out[i] = kw.value(j);
            unmatched--;
        }
    }
    // Keywords remain unmatched, so each keyword is checked again to name the first one at fault.
    if (unmatched == 0) return true;
    const char* mname = m.def->name;
    for (Py_ssize_t j = 0; j < kw.size(); j++) {
        PyObject* name = kw.name(j);
        if (!PyUnicode_Check(name)) {
            PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", mname);
            return false;
        }
        Py_ssize_t pos = -1;
        // The first parameter whose name matches wins.
        for (Py_ssize_t i = 0; i < n && pos < 0; i++) {
            int r = same_name(name, params[i]);
            if (r < 0) return false;
            if (r) pos = i;
        }
        // A keyword for a parameter not given by position stores the value matched earlier again.
        if (pos >= k) {
            out[pos] = kw.value(j);
        } else if (pos >= 0) {
            // The parameter was already filled by position.
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'", mname, name);
            return false;
        } else {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", mname, name);
            return false;
        }
    }
    return true;
}

// A call that must be bound: some keywords, or not every parameter by
// position. Out of line, so that the direct calls stay small.
template <class Kw>
CL_NOINLINE PyObject* bind_and_run(Func* f, PyObject* const* args, Py_ssize_t k, const Kw& kw) noexcept {
    // In the build37 build a one-parameter method is never bound. refuse_self_only_call decides
    // from the name and counts; otherwise the body gets the arguments exactly as passed.
    if constexpr (build37::kActive) {
        if (f->nparams == 1) {
            if (build37::refuse_self_only_call(f->m->def->name, k, kw.size())) return nullptr;
            return run_body(f, args);
        }
    }
    // Holds nparams entries, so it needs every method to have at most kMaxParams parameters.
    PyObject* bound[kMaxParams];
    if (!bind(f, args, k, kw, bound)) {
        // A binding error gets a traceback entry at the method's def line.
        add_traceback(*f->m, f->m->def->def_line);
        return nullptr;
    }
    return run_body(f, bound);
}

// Every parameter given by position, and no keywords: nothing to bind.
PyObject* func_call(PyObject* self, PyObject* args, PyObject* kwargs) noexcept {
    Func* f = (Func*)self;
    // A classic call with exactly nparams positionals and no kwargs dict passes the tuple's items
    // straight to the body. An empty dict still takes the binding path.
    if (!kwargs && PyTuple_GET_SIZE(args) == f->nparams) return run_body(f, &PyTuple_GET_ITEM(args, 0));
    DictKw kw(kwargs);
    // MemoryError is already set by DictKw.
    if (!kw.ok()) return nullptr;
    return bind_and_run(f, &PyTuple_GET_ITEM(args, 0), PyTuple_GET_SIZE(args), kw);
}

PyObject* func_vectorcall(PyObject* self, PyObject* const* args, size_t nargsf, PyObject* kwnames) noexcept {
    Func* f = (Func*)self;
    const Py_ssize_t k = PyVectorcall_NARGS(nargsf);
    // Same fast path for the vector convention; any keyword names force binding.
    if (!kwnames && k == f->nparams) return run_body(f, args);
    // The keyword values follow the k positional ones in args.
    return bind_and_run(f, args, k, VectorKw{kwnames, args + k});
}

// ---------------------------------------------------------- attributes

PyObject* get_name(Func* f, void*) noexcept { return Py_NewRef(f->name); }
PyObject* get_qualname(Func* f, void*) noexcept { return Py_NewRef(f->qualname); }

int set_text(PyObject** slot, PyObject* v, const char* what) noexcept {
    // Deleting the attribute (v null) is refused like a non-string.
    if (!v || !PyUnicode_Check(v)) {
        PyErr_Format(PyExc_TypeError, "%s must be set to a string object", what);
        return -1;
    }
    Py_SETREF(*slot, Py_NewRef(v));
    return 0;
}
int set_name(Func* f, PyObject* v, void*) noexcept { return set_text(&f->name, v, "__name__"); }
int set_qualname(Func* f, PyObject* v, void*) noexcept { return set_text(&f->qualname, v, "__qualname__"); }

PyObject* get_doc(Func* f, void*) noexcept { return Py_NewRef(f->doc); }
int set_doc(Func* f, PyObject* v, void*) noexcept {
    // Deleting __doc__ leaves None.
    Py_SETREF(f->doc, Py_NewRef(v ? v : Py_None));
    return 0;
}

PyObject* get_code(Func* f, void*) noexcept { return Py_NewRef(f->code); }
PyObject* get_globals(Func* f, void*) noexcept { return Py_NewRef(f->globals); }
// These functions report no closure cells.
PyObject* get_closure(Func*, void*) noexcept { Py_RETURN_NONE; }

// The defaults as reported: made on first read and kept. For the methods
// with a stored default object the pair is made here, from that object.
// Making the tuple may collect garbage and so run finalizers, which can
// switch threads: another read may have stored the pair meanwhile, and the
// first one stored is kept.
bool make_defaults(Func* f) noexcept {
    if (f->defaults_made) return true;
    Ref shown;
    if (f->color) {
        shown = steal(PyTuple_Pack(1, f->color));
        if (!shown) {
            add_defaults_traceback(f->m->def->def_line);
            return false;
        }
    } else {
        // Without a stored object, the defaults tuple or None is shown as it is.
        shown = borrow(f->defaults ? f->defaults : Py_None);
    }
    // Checked again because making the tuple may have let another thread store the pair. The first
    // stored pair is kept, and this one is released with shown.
    if (f->defaults_made) return true;
    f->defaults_shown = shown.release();
    // __kwdefaults__ always starts as None.
    f->kwdefaults_shown = Py_NewRef(Py_None);
    f->defaults_made = true;
    return true;
}

PyObject* get_defaults(Func* f, void*) noexcept {
    if (!make_defaults(f)) return nullptr;
    return Py_NewRef(f->defaults_shown);
}
PyObject* get_kwdefaults(Func* f, void*) noexcept {
    if (!make_defaults(f)) return nullptr;
    return Py_NewRef(f->kwdefaults_shown);
}

// Calls always use the defaults fixed at creation; say so.
int warn_defaults_unused(const char* what) noexcept {
    // Only builds that ask for it warn. If warnings are errors, the -1 aborts the assignment and
    // leaves the value unchanged.
    if constexpr (!build37::kWarnOnDefaultsAssignment) return 0;
    return PyErr_WarnFormat(PyExc_RuntimeWarning, 1, "changes to %s do not affect the values used in calls", what);
}

int set_shown(Func* f, PyObject** slot, PyObject* v, const char* what) noexcept {
    // The pair is made before the assignment; otherwise a later first read would overwrite the
    // assigned value.
    if (!make_defaults(f) || warn_defaults_unused(what) < 0) return -1;
    Py_SETREF(*slot, Py_NewRef(v));
    return 0;
}

int set_defaults(Func* f, PyObject* v, void*) noexcept {
    // Deleting __defaults__ or __kwdefaults__ shows None.
    if (!v) v = Py_None;
    if (v != Py_None && !PyTuple_Check(v)) {
        PyErr_SetString(PyExc_TypeError, "__defaults__ must be set to a tuple object");
        return -1;
    }
    return set_shown(f, &f->defaults_shown, v, "__defaults__");
}
int set_kwdefaults(Func* f, PyObject* v, void*) noexcept {
    if (!v) v = Py_None;
    if (v != Py_None && !PyDict_Check(v)) {
        PyErr_SetString(PyExc_TypeError, "__kwdefaults__ must be set to a dict object");
        return -1;
    }
    return set_shown(f, &f->kwdefaults_shown, v, "__kwdefaults__");
}

PyObject* get_annotations(Func* f, void*) noexcept {
    // Created empty on first read and kept, so later reads return the same dict.
    if (!f->annotations && !(f->annotations = PyDict_New())) return nullptr;
    return Py_NewRef(f->annotations);
}
int set_annotations(Func* f, PyObject* v, void*) noexcept {
    // Deleting __annotations__ is a TypeError.
    if (!v || !PyDict_Check(v)) {
        PyErr_SetString(PyExc_TypeError, "__annotations__ must be set to a dict object");
        return -1;
    }
    Py_XSETREF(f->annotations, Py_NewRef(v));
    return 0;
}

// The cast goes through a generic function pointer so that getters and setters typed on Func* fit
// the slots typed on PyObject*.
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

// With T_OBJECT, reading an unset __module__ gives None.
PyMemberDef func_members[] = {
    {"__module__", T_OBJECT, offsetof(Func, module), 0, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

// ------------------------------------------------------------- lifecycle

int func_traverse(PyObject* self, visitproc visit, void* arg) noexcept {
    // Every owned reference is visited, so the collector can find cycles such as a function
    // reachable from its own globals or __dict__.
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

// The fields dropped here are the ones traverse visits; each is set to null, so clearing twice is
// harmless.
int func_clear(PyObject* self) noexcept {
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

void func_dealloc(PyObject* self) noexcept {
    // Untracking comes first, so the collector never sees a half-cleared object.
    PyObject_GC_UnTrack(self);
    // Weak references are notified while the fields are still intact.
    if (((Func*)self)->weakrefs) PyObject_ClearWeakRefs(self);
    func_clear(self);
    PyObject_GC_Del(self);
}

PyObject* func_repr(PyObject* self) noexcept {
    return PyUnicode_FromFormat("<function %U at %p>", ((Func*)self)->qualname, self);
}

// Through the class: the function itself; through an instance: a bound method.
PyObject* func_descr_get(PyObject* self, PyObject* obj, PyObject*) noexcept {
    // Through the class (obj null or None) the function comes back unchanged.
    if (obj == nullptr || obj == Py_None) return Py_NewRef(self);
    return PyMethod_New(self, obj);
}

}  // namespace

// ------------------------------------------------------------------ type

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
// Filled in by func_type_ready(), the way CPython's own static types are.
PyTypeObject FuncType = {PyVarObject_HEAD_INIT(nullptr, 0)};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// A static flag makes every call after a success return 0. The flag is set only after PyType_Ready
// succeeds, so a failed attempt is tried again on the next import.
int func_type_ready() noexcept {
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
    // The interpreter calls the function through its vectorcall slot, with
    // self in front instead of making a bound method.
    compat::use_vectorcall(t, offsetof(Func, vectorcall));
    t.tp_traverse = func_traverse;
    t.tp_clear = func_clear;
    t.tp_weaklistoffset = offsetof(Func, weakrefs);
    t.tp_getset = func_getset;
    t.tp_members = func_members;
    t.tp_descr_get = func_descr_get;
    t.tp_dictoffset = offsetof(Func, dict);
    // PyType_Ready fills the inherited slots and the type's dict from the tables above.
    if (PyType_Ready(&t) < 0) return -1;
    ready = true;
    return 0;
}

Ref func_new(const Method& m, PyObject* globals) noexcept {
    // PyObject_GC_New does not zero the object, so every field is set below before the object is
    // tracked.
    Func* f = PyObject_GC_New(Func, &FuncType);
    if (!f) return {};
    f->vectorcall = func_vectorcall;
    f->m = &m;
    f->nparams = m.nparams;
    // The body pointer is copied from the definition, so a call reaches it without going through
    // m.
    f->body = m.def->body;
    f->name = Py_NewRef(m.name);
    f->qualname = Py_NewRef(m.qualname);
    // Every function reports the module's name string as its __module__.
    f->module = Py_NewRef(N.cell_lattice.o);
    f->doc = Py_NewRef(Py_None);
    f->globals = Py_NewRef(globals);
    f->code = Py_NewRef(m.code);
    // Both start empty, and with both empty, bind fills no slot from defaults.
    f->defaults = nullptr;
    f->color = nullptr;
    f->defaults_shown = nullptr;
    f->kwdefaults_shown = nullptr;
    f->defaults_made = false;
    f->classcell = nullptr;
    f->dict = nullptr;
    f->annotations = nullptr;
    // Set to null here because dealloc reads it to decide whether weak references need clearing.
    f->weakrefs = nullptr;
    // Tracking starts only now, once traverse can safely read every field.
    PyObject_GC_Track((PyObject*)f);
    return steal((PyObject*)f);
}

}  // namespace cl
