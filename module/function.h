// The method function object: a non-data descriptor that binds like a
// Python function, binds its arguments from the method's record and runs
// the method's body (inside the guard where the method has one).
#pragma once

#include "module/compat.h"
#include "module/method.h"

namespace cl {

struct Func {
    PyObject_HEAD
    vectorcallfunc vectorcall;  // unused by the 3.7 build, which has no vectorcall protocol
    const Method* m;            // the method's record
    Py_ssize_t nparams;         // m->nparams and m->def->body, kept here for
    Body body;                  // the first test of every call
    PyObject* name;             // __name__
    PyObject* qualname;         // __qualname__
    PyObject* module;           // __module__
    PyObject* doc;              // __doc__
    PyObject* globals;          // __globals__
    PyObject* code;             // __code__
    PyObject* defaults;         // fixed defaults used by calls, or null
    PyObject* color;            // stored default object, or null
    PyObject* defaults_shown;   // what __defaults__ reports, once made
    PyObject* kwdefaults_shown; // what __kwdefaults__ reports, once made
    bool defaults_made;
    PyObject* classcell;        // the class, for zero-argument super(); or null
    PyObject* dict;
    PyObject* annotations;
    PyObject* weakrefs;
};

int func_type_ready() noexcept;

// A new function object for the method, with the module's globals.
Ref func_new(const Method& m, PyObject* globals) noexcept;

}  // namespace cl
