// Interpreter-version shims: one per interface, guarded by the version that
// added it, so the rest of the code is written against the newest names.
#pragma once

#include "module/ref.h"

#include <structmember.h>

#if PY_VERSION_HEX < 0x030A0000
static inline PyObject* Py_NewRef(PyObject* o) {
    Py_INCREF(o);
    return o;
}
#endif

// The entry point stays exported when everything else is hidden; before
// 3.9 PyMODINIT_FUNC does not say so itself.
#if PY_VERSION_HEX < 0x03090000 && (defined(__GNUC__) || defined(__clang__))
#define CL_MODINIT_FUNC extern "C" __attribute__((visibility("default"))) PyObject*
#else
#define CL_MODINIT_FUNC PyMODINIT_FUNC
#endif

#if PY_VERSION_HEX < 0x03080000
#define CL_PY37 1
#else
#define CL_PY37 0
#endif

#if PY_VERSION_HEX >= 0x03080000 && PY_VERSION_HEX < 0x03090000
#define CL_TPFLAGS_HAVE_VECTORCALL _Py_TPFLAGS_HAVE_VECTORCALL
#elif PY_VERSION_HEX >= 0x03090000
#define CL_TPFLAGS_HAVE_VECTORCALL Py_TPFLAGS_HAVE_VECTORCALL
#endif

namespace cl::compat {

#if PY_VERSION_HEX < 0x03080000
#ifndef PY_VECTORCALL_ARGUMENTS_OFFSET
#define PY_VECTORCALL_ARGUMENTS_OFFSET ((size_t)1 << (8 * sizeof(size_t) - 1))
#endif
inline Py_ssize_t vectorcall_nargs(size_t n) {
    return (Py_ssize_t)(n & ~PY_VECTORCALL_ARGUMENTS_OFFSET);
}
#else
inline Py_ssize_t vectorcall_nargs(size_t n) { return PyVectorcall_NARGS(n); }
#endif

// Calls `callable` with nargs positional arguments from args[0..nargs) and
// keyword values after them named by kwnames. args[-1] may be overwritten
// when `offset` is set.
inline PyObject* vectorcall(PyObject* callable, PyObject* const* args, size_t nargs,
                            PyObject* kwnames, bool offset = false) {
#if PY_VERSION_HEX >= 0x03090000
    return PyObject_Vectorcall(callable, args, nargs | (offset ? PY_VECTORCALL_ARGUMENTS_OFFSET : 0),
                               kwnames);
#elif PY_VERSION_HEX >= 0x03080000
    return _PyObject_Vectorcall(callable, args, nargs | (offset ? PY_VECTORCALL_ARGUMENTS_OFFSET : 0),
                                kwnames);
#else
    (void)offset;
    return _PyObject_FastCallKeywords(callable, args, (Py_ssize_t)nargs, kwnames);
#endif
}

// obj.name(*args): looks the method up first, then calls it; on 3.9 and
// later without making a bound method. Only for arguments already evaluated.
// args[-1] must be writable.
#if PY_VERSION_HEX >= 0x03090000
inline PyObject* call_method(PyObject* name, PyObject* const* args, size_t nargs_with_self) {
    return PyObject_VectorcallMethod(name, args, nargs_with_self | PY_VECTORCALL_ARGUMENTS_OFFSET,
                                     nullptr);
}
#else
PyObject* call_method(PyObject* name, PyObject* const* args, size_t nargs_with_self);
#endif

inline PyObject* lookup_known_hash(PyObject* dict, PyObject* key, Py_hash_t hash) {
    return _PyDict_GetItem_KnownHash(dict, key, hash);  // borrowed
}

inline PyInterpreterState* current_interp() {
#if PY_VERSION_HEX >= 0x03090000
    return PyInterpreterState_Get();
#else
    return PyThreadState_Get()->interp;
#endif
}

// One level of the interpreter's recursion limit, held around a call:
// Py_EnterRecursiveCall and Py_LeaveRecursiveCall. Builds for 3.12 and 3.13,
// where the limit is a count in the thread state, look the thread state up
// once and count inline; only a count that may be spent goes through
// Py_EnterRecursiveCall, which decides and raises the RecursionError.
#if PY_VERSION_HEX >= 0x030C0000 && PY_VERSION_HEX < 0x030E0000 && !defined(USE_STACKCHECK)
class RecursiveCall {
public:
    bool enter(const char* where) noexcept {
        if (ts_->c_recursion_remaining > 0) {
            ts_->c_recursion_remaining--;
            return true;
        }
        return Py_EnterRecursiveCall(where) == 0;
    }
    void leave() noexcept { ts_->c_recursion_remaining++; }

private:
#if PY_VERSION_HEX >= 0x030D0000
    PyThreadState* ts_ = PyThreadState_GetUnchecked();
#else
    PyThreadState* ts_ = _PyThreadState_UncheckedGet();
#endif
};
#elif PY_VERSION_HEX < 0x03090000
// Before 3.9 the two are macros that look the thread state up at each use;
// these are the same macros on a thread state looked up once.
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

// The exception the current thread is handling (what sys.exc_info() shows).
struct HandledException {
#if PY_VERSION_HEX >= 0x030B0000
    PyObject* exc = nullptr;
    void note() { exc = PyErr_GetHandledException(); }
    void put_back() {
        PyErr_SetHandledException(exc);
        Py_CLEAR(exc);
    }
#else
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    void note() { PyErr_GetExcInfo(&type, &value, &tb); }
    void put_back() {
        PyErr_SetExcInfo(type, value, tb);  // steals
        type = value = tb = nullptr;
    }
#endif
};

// The pending exception set aside while other calls run, then put back
// exactly as it was (not normalised).
struct SetAside {
#if PY_VERSION_HEX >= 0x030C0000
    PyObject* exc = PyErr_GetRaisedException();
    void restore() { PyErr_SetRaisedException(exc); exc = nullptr; }
    void drop() { Py_CLEAR(exc); }
#else
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    SetAside() { PyErr_Fetch(&type, &value, &tb); }
    void restore() {
        PyErr_Restore(type, value, tb);
        type = value = tb = nullptr;
    }
    void drop() {
        Py_CLEAR(type);
        Py_CLEAR(value);
        Py_CLEAR(tb);
    }
#endif
};

// A raised exception taken out of the thread state, normalised, with its
// traceback attached to the instance.
struct Raised {
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    void fetch() {
#if PY_VERSION_HEX >= 0x030C0000
        value = PyErr_GetRaisedException();
        type = Py_NewRef((PyObject*)Py_TYPE(value));
        tb = PyException_GetTraceback(value);
#else
        PyErr_Fetch(&type, &value, &tb);
        PyErr_NormalizeException(&type, &value, &tb);
        if (tb) PyException_SetTraceback(value, tb);
#endif
    }
    void restore() {
#if PY_VERSION_HEX >= 0x030C0000
        PyErr_SetRaisedException(value);
        Py_XDECREF(type);
        Py_XDECREF(tb);
#else
        PyErr_Restore(type, value, tb);
#endif
        type = value = tb = nullptr;
    }
    // Makes this the exception being handled; keeps nothing.
    void handle() {
#if PY_VERSION_HEX >= 0x030B0000
        PyErr_SetHandledException(value);
        Py_CLEAR(type);
        Py_CLEAR(value);
        Py_CLEAR(tb);
#else
        PyErr_SetExcInfo(type, value, tb);
        type = value = tb = nullptr;
#endif
    }
};

inline PyObject* call_one(PyObject* f, PyObject* arg) {
#if PY_VERSION_HEX >= 0x03090000
    return PyObject_CallOneArg(f, arg);
#else
    return PyObject_CallFunctionObjArgs(f, arg, nullptr);
#endif
}

inline PyObject* call_none(PyObject* f) {
#if PY_VERSION_HEX >= 0x03090000
    return PyObject_CallNoArgs(f);
#else
    return PyObject_CallFunctionObjArgs(f, nullptr);
#endif
}

}  // namespace cl::compat
