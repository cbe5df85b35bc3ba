// The process-wide records: one interpreter, one module, its globals and
// the builtins the methods use. Set while the module initialises and held
// until the process ends.
#pragma once

#include "module/compat.h"
#include "module/names.h"

namespace cl {

struct State {
    long long interp_id = -1;          // the one interpreter, once known
    PyObject* module = nullptr;        // the initialised module, or null
    PyObject* globals = nullptr;       // its global dict
    PyObject* builtins = nullptr;      // the builtins module
    PyObject* builtins_dict = nullptr;
    PyObject* super_ = nullptr;        // the builtins as found at import
    PyObject* print = nullptr;         // (the 3.7 build: at the first line printed)
    PyObject* range = nullptr;
};

// The records; S for short, as the method bodies read it.
extern State S;

// A module global by name as a statement reads it: the global dict, then
// the builtins, else NameError. A new reference, or null with the error set.
inline Ref lookup_global(const Str& name) noexcept {
    PyObject* v = compat::dict_get_known_hash(S.globals, name.o, name.h);
    if (!v && !PyErr_Occurred()) {
        v = compat::dict_get_known_hash(S.builtins_dict, name.o, name.h);
        if (!v && !PyErr_Occurred()) PyErr_Format(PyExc_NameError, "name '%U' is not defined", name.o);
    }
    return borrow(v);
}

}  // namespace cl
