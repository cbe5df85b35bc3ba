// Interpreter-version shims, one per interface, and the few spellings that
// differ between compilers. Each shim says which versions need it; where
// the interface exists under a newer name, the shim takes that name, so the
// rest of the code is written against the newest API.
// Differences of behaviour (what the 3.7 build does otherwise) are not
// here but in module/build37.h.
#pragma once

#include "module/ref.h"

#include <frameobject.h>
#include <structmember.h>

// 3.7 to 3.9: Py_NewRef came with 3.10.
#if PY_VERSION_HEX < 0x030A0000
static inline PyObject* Py_NewRef(PyObject* o) {
    Py_INCREF(o);
    return o;
}
#endif

// Out-of-line paths (failures, binding), kept out of the call's fast path;
// spelled per compiler, since MSVC warns about attributes it does not know.
#if defined(_MSC_VER)
#define CL_NOINLINE __declspec(noinline)
#define CL_COLD __declspec(noinline)
#else
#define CL_NOINLINE [[gnu::noinline]]
#define CL_COLD [[gnu::cold]]
#endif

// 3.7, 3.8: PyMODINIT_FUNC does not export the entry point, which the
// build hides with everything else.
#if PY_VERSION_HEX < 0x03090000 && (defined(__GNUC__) || defined(__clang__))
#define CL_MODINIT_FUNC extern "C" __attribute__((visibility("default"))) PyObject*
#else
#define CL_MODINIT_FUNC PyMODINIT_FUNC
#endif

// 3.7: no vectorcall protocol; a call with an argument vector is
// _PyObject_FastCallKeywords, which knows no offset flag.
#if PY_VERSION_HEX < 0x03080000
#define PY_VECTORCALL_ARGUMENTS_OFFSET ((size_t)1 << (8 * sizeof(size_t) - 1))
static inline Py_ssize_t PyVectorcall_NARGS(size_t n) {
    return (Py_ssize_t)(n & ~PY_VECTORCALL_ARGUMENTS_OFFSET);
}
static inline PyObject* PyObject_Vectorcall(PyObject* callable, PyObject* const* args, size_t nargsf,
                                            PyObject* kwnames) {
    return _PyObject_FastCallKeywords(callable, args, PyVectorcall_NARGS(nargsf), kwnames);
}
typedef PyObject* (*vectorcallfunc)(PyObject*, PyObject* const*, size_t, PyObject*);
// 3.8: the same under a provisional name, and its type flag.
#elif PY_VERSION_HEX < 0x03090000
static inline PyObject* PyObject_Vectorcall(PyObject* callable, PyObject* const* args, size_t nargsf,
                                            PyObject* kwnames) {
    return _PyObject_Vectorcall(callable, args, nargsf, kwnames);
}
#define Py_TPFLAGS_HAVE_VECTORCALL _Py_TPFLAGS_HAVE_VECTORCALL
#endif

// 3.7, 3.8: obj.name(*args) without a bound method came with 3.9. A method
// of the object's type is called with args as they are, self in front, as
// 3.9 does; anything else the attribute gives is called as it is.
#if PY_VERSION_HEX < 0x03090000
static inline PyObject* PyObject_VectorcallMethod(PyObject* name, PyObject* const* args, size_t nargsf,
                                                  PyObject* kwnames) {
    const Py_ssize_t n = PyVectorcall_NARGS(nargsf);
    cl::Ref meth = cl::steal(PyObject_GetAttr(args[0], name));
    if (!meth) return nullptr;
    if (PyMethod_Check(meth.get()) && PyMethod_GET_SELF(meth.get()) == args[0])
        return PyObject_Vectorcall(PyMethod_GET_FUNCTION(meth.get()), args, (size_t)n, kwnames);
    return PyObject_Vectorcall(meth.get(), args + 1, (size_t)(n - 1) | PY_VECTORCALL_ARGUMENTS_OFFSET, kwnames);
}

static inline PyObject* PyObject_CallOneArg(PyObject* f, PyObject* arg) {
    return PyObject_CallFunctionObjArgs(f, arg, nullptr);
}

static inline PyObject* PyObject_CallNoArgs(PyObject* f) { return PyObject_CallFunctionObjArgs(f, nullptr); }

static inline PyInterpreterState* PyInterpreterState_Get(void) { return PyThreadState_Get()->interp; }
#endif

namespace cl::compat {

// 3.8 and later: a type whose objects are called through the vectorcall
// function stored at `offset`, and called with self in front by the
// interpreter instead of through a bound method. 3.7 has neither.
inline void use_vectorcall(PyTypeObject& t, Py_ssize_t offset) noexcept {
#if PY_VERSION_HEX >= 0x03080000
    t.tp_flags |= Py_TPFLAGS_HAVE_VECTORCALL | Py_TPFLAGS_METHOD_DESCRIPTOR;
    t.tp_vectorcall_offset = offset;
#else
    (void)t;
    (void)offset;
#endif
}

// Whether converting `o` to a C integer (PyLong_AsLong and its kin, which
// the Qt binding uses for an int parameter) calls code of its type: 3.10
// and later use __index__ only; 3.8 and 3.9 __index__, else __int__; 3.7
// __int__ only. An int itself converts without calling anything.
inline bool converts_to_int(PyObject* o) noexcept {
    PyNumberMethods* nb = Py_TYPE(o)->tp_as_number;
    if (!nb) return false;
#if PY_VERSION_HEX >= 0x030A0000
    return nb->nb_index != nullptr;
#elif PY_VERSION_HEX >= 0x03080000
    return nb->nb_index != nullptr || nb->nb_int != nullptr;
#else
    return nb->nb_int != nullptr;
#endif
}

// All versions: a dict lookup with a hash computed once. There is no
// public form; the private one has kept its signature from 3.7 to 3.13.
// A borrowed reference, or null (with an error set when the lookup failed).
inline PyObject* dict_get_known_hash(PyObject* dict, PyObject* key, Py_hash_t hash) noexcept {
    return _PyDict_GetItem_KnownHash(dict, key, hash);
}

// The running interpreter's major and minor version: 3.11 and later give
// the number Py_Version; before that, the version text is read.
inline void runtime_version(int& major, int& minor) noexcept {
#if PY_VERSION_HEX >= 0x030B0000
    major = (int)((Py_Version >> 24) & 0xFF);
    minor = (int)((Py_Version >> 16) & 0xFF);
#else
    const char* p = Py_GetVersion();
    major = minor = 0;
    while (*p >= '0' && *p <= '9') major = major * 10 + (*p++ - '0');
    if (*p == '.') {
        p++;
        while (*p >= '0' && *p <= '9') minor = minor * 10 + (*p++ - '0');
    }
#endif
}

// A code object that carries names and a first line and is never run: 3.8
// and later make an empty one and replace its fields; 3.7 has no replace()
// and takes every field in PyCode_New.
inline PyObject* new_code(const char* name, const char* file, int first_line, Py_ssize_t argcount,
                          PyObject* varnames, PyObject* empty_tuple, PyObject* empty_bytes) noexcept {
    const int flags = CO_OPTIMIZED | CO_NEWLOCALS;
    const Py_ssize_t nlocals = PyTuple_GET_SIZE(varnames);
#if PY_VERSION_HEX < 0x03080000
    Ref code_name = steal(PyUnicode_InternFromString(name));
    Ref file_name = steal(PyUnicode_FromString(file));
    if (!code_name || !file_name) return nullptr;
    return (PyObject*)PyCode_New((int)argcount, 0, (int)nlocals, 0, flags, empty_bytes, empty_tuple, empty_tuple,
                                 varnames, empty_tuple, empty_tuple, file_name.get(), code_name.get(), first_line,
                                 empty_bytes);
#else
    (void)empty_tuple;
    (void)empty_bytes;
    Ref code = steal((PyObject*)PyCode_NewEmpty(file, name, first_line));
    Ref replace = code ? steal(PyObject_GetAttrString(code.get(), "replace")) : Ref();
    Ref kw = steal(PyDict_New());
    Ref co_argcount = steal(PyLong_FromSsize_t(argcount));
    Ref co_nlocals = steal(PyLong_FromSsize_t(nlocals));
    Ref co_flags = steal(PyLong_FromLong(flags));
    if (!replace || !kw || !co_argcount || !co_nlocals || !co_flags) return nullptr;
    if (PyDict_SetItemString(kw.get(), "co_argcount", co_argcount.get()) < 0 ||
        PyDict_SetItemString(kw.get(), "co_nlocals", co_nlocals.get()) < 0 ||
        PyDict_SetItemString(kw.get(), "co_varnames", varnames) < 0 ||
        PyDict_SetItemString(kw.get(), "co_flags", co_flags.get()) < 0)
        return nullptr;
    return PyObject_Call(replace.get(), empty_tuple, kw.get());
#endif
}

// 3.7 to 3.10: a new frame keeps the frame it was made in as f_back; one
// kept for the life of the process must let it go. Later frames keep none.
inline void forget_caller(PyFrameObject* frame) noexcept {
#if PY_VERSION_HEX < 0x030B0000
    Py_CLEAR(frame->f_back);
#else
    (void)frame;
#endif
}

// One level of the interpreter's recursion limit, held around a call:
// Py_EnterRecursiveCall and Py_LeaveRecursiveCall, with the thread state
// looked up once.
#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030E0000 && !defined(USE_STACKCHECK)
// 3.11 to 3.13: the limit is a count in the thread state (3.12 and 3.13
// count C calls apart from Python frames). The common case is counted
// here; a count that may be spent goes through Py_EnterRecursiveCall,
// which decides and raises the RecursionError.
class RecursiveCall {
public:
    bool enter(const char* where) noexcept {
        if (remaining() > 0) {
            remaining()--;
            return true;
        }
        return Py_EnterRecursiveCall(where) == 0;
    }
    void leave() noexcept { remaining()++; }

private:
#if PY_VERSION_HEX >= 0x030C0000
    int& remaining() noexcept { return ts_->c_recursion_remaining; }
#else
    int& remaining() noexcept { return ts_->recursion_remaining; }
#endif
#if PY_VERSION_HEX >= 0x030D0000
    PyThreadState* ts_ = PyThreadState_GetUnchecked();
#else
    PyThreadState* ts_ = _PyThreadState_UncheckedGet();
#endif
};
#elif PY_VERSION_HEX < 0x03090000
// 3.7, 3.8: the two are macros that look the thread state up at each
// use; these are the same macros on a thread state looked up once.
class RecursiveCall {
public:
    bool enter(const char* where) noexcept {
        return !(_Py_MakeRecCheck(ts_->recursion_depth) && _Py_CheckRecursiveCall(where));
    }
    void leave() noexcept {
        if (_Py_MakeEndRecCheck(ts_->recursion_depth)) ts_->overflowed = 0;
    }

private:
    PyThreadState* ts_ = PyThreadState_Get();
};
#else
class RecursiveCall {
public:
    bool enter(const char* where) noexcept { return Py_EnterRecursiveCall(where) == 0; }
    void leave() noexcept { Py_LeaveRecursiveCall(); }
};
#endif

// The exception the current thread is handling (what sys.exc_info()
// shows), noted and put back: 3.11 and later hold it as one object.
class HandledException {
public:
#if PY_VERSION_HEX >= 0x030B0000
    void note() noexcept { exc_ = PyErr_GetHandledException(); }
    void put_back() noexcept {
        PyErr_SetHandledException(exc_);
        Py_CLEAR(exc_);
    }

private:
    PyObject* exc_ = nullptr;
#else
    void note() noexcept { PyErr_GetExcInfo(&type_, &value_, &tb_); }
    void put_back() noexcept {
        PyErr_SetExcInfo(type_, value_, tb_);  // steals
        type_ = value_ = tb_ = nullptr;
    }

private:
    PyObject *type_ = nullptr, *value_ = nullptr, *tb_ = nullptr;
#endif
};

// The pending exception, set aside while other calls run and then put
// back or dropped: 3.12 and later hold it as one object. Nothing is
// normalised on the way.
class SetAside {
public:
#if PY_VERSION_HEX >= 0x030C0000
    SetAside() noexcept : exc_(PyErr_GetRaisedException()) {}
    void restore() noexcept {
        PyErr_SetRaisedException(exc_);
        exc_ = nullptr;
    }
    void drop() noexcept { Py_CLEAR(exc_); }

private:
    PyObject* exc_;
#else
    SetAside() noexcept { PyErr_Fetch(&type_, &value_, &tb_); }
    void restore() noexcept {
        PyErr_Restore(type_, value_, tb_);
        type_ = value_ = tb_ = nullptr;
    }
    void drop() noexcept {
        Py_CLEAR(type_);
        Py_CLEAR(value_);
        Py_CLEAR(tb_);
    }

private:
    PyObject *type_ = nullptr, *value_ = nullptr, *tb_ = nullptr;
#endif
};

// The pending exception taken out of the thread state as one normalised
// object with its traceback, and made the exception being handled: what an
// except clause does. Before 3.11 the handled exception is a triple.
inline Ref catch_pending() noexcept {
#if PY_VERSION_HEX >= 0x030C0000
    Ref exc = steal(PyErr_GetRaisedException());
    PyErr_SetHandledException(exc.get());
    return exc;
#else
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    if (tb) PyException_SetTraceback(value, tb);
    Ref exc = borrow(value);
#if PY_VERSION_HEX >= 0x030B0000
    PyErr_SetHandledException(value);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(tb);
#else
    PyErr_SetExcInfo(type, value, tb);  // steals
#endif
    return exc;
#endif
}

}  // namespace cl::compat
