// The process-wide records: one interpreter, one module, its globals and
// the builtins it uses. Set while the module initialises.
#pragma once

#include "module/names.h"

namespace cl {

struct State {
    long long interp_id = -1;
    PyObject* module = nullptr;    // the initialised module, or null
    PyObject* globals = nullptr;   // its global dict
    PyObject* builtins = nullptr;  // the builtins module
    PyObject* builtins_dict = nullptr;
    PyObject* super_ = nullptr;
    PyObject* print = nullptr;     // the 3.7 build fetches it at the first line
    PyObject* range = nullptr;
};

extern State S;

// A module global by name: the global dict, then builtins, else NameError.
// Returns a new reference or null with the error set.
inline PyObject* lookup_global(const Str& name) noexcept {
    PyObject* v = _PyDict_GetItem_KnownHash(S.globals, name.o, name.h);
    if (!v) {
        if (PyErr_Occurred()) return nullptr;
        v = _PyDict_GetItem_KnownHash(S.builtins_dict, name.o, name.h);
        if (!v) {
            if (!PyErr_Occurred()) PyErr_Format(PyExc_NameError, "name '%U' is not defined", name.o);
            return nullptr;
        }
    }
    Py_INCREF(v);
    return v;
}

}  // namespace cl
