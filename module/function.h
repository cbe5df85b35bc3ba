// The method function object: a non-data descriptor that binds like a
// Python function, binds its arguments from the method's row and runs the
// method's body (inside the guard where the method has one).
#pragma once

#include "module/methods.h"

namespace cl {

struct Func {
    PyObject_HEAD
#if PY_VERSION_HEX >= 0x03080000
    vectorcallfunc vectorcall;
#endif
    int idx;               // row in the method table
    Py_ssize_t nparams;    // its parameter count, self included
    Body body;             // its body
    PyObject* name;        // __name__
    PyObject* qualname;    // __qualname__
    PyObject* module;      // __module__
    PyObject* doc;         // __doc__
    PyObject* globals;     // __globals__
    PyObject* code;        // __code__
    PyObject* defaults;    // fixed defaults used by calls, or null
    PyObject* color;       // stored default object, or null
    PyObject* defaults_shown;    // what __defaults__ reports, once made
    PyObject* kwdefaults_shown;  // what __kwdefaults__ reports, once made
    bool defaults_made;
    PyObject* classcell;   // the class, for zero-argument super(); or null
    PyObject* dict;
    PyObject* annotations;
    PyObject* weakrefs;
};

extern PyTypeObject FuncType;

int func_type_ready();
// A new function object for method `idx`, with the module's globals.
Ref func_new(int idx, PyObject* globals);

}  // namespace cl
