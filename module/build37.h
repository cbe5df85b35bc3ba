// What the build for CPython 3.7 does differently from the other builds,
// and only that. The rest of the module asks here (`if constexpr`), so the
// 3.7 behaviour can be read in one place; differences of API alone are
// shims in module/compat.h.
#pragma once

#include <cstdio>

#include "module/state.h"

namespace cl::build37 {

inline constexpr bool kActive = PY_VERSION_HEX < 0x03080000;

// Import: the interpreter version is checked before the module is
// recorded, and a mismatch is worded after the older form, the running
// version shown in at most four characters ("3.10" of 3.10.4).
inline constexpr bool kVersionCheckFirst = kActive;

inline void version_warning(char* buf, size_t size, int build_major, int build_minor, int major, int minor) noexcept {
    char build[16], running[32];
    snprintf(build, sizeof build, "%d.%d", build_major, build_minor);
    snprintf(running, sizeof running, "%d.%d", major, minor);
    snprintf(buf, size, "compiletime version %s of module '%.100s' does not match runtime version %.4s", build,
             "cell_lattice", running);
}

// From-imports: an already imported submodule is not looked for, and only
// an AttributeError of the name lookup becomes "cannot import name".
inline constexpr bool kSubmoduleFallback = !kActive;
inline constexpr bool kOtherLookupErrorsPass = kActive;

// Builtins: print is taken from the builtins module when the first error
// line is printed, and kept from then on, instead of at import.
inline constexpr bool kPrintAtFirstLine = kActive;

inline PyObject* fetch_print() noexcept {
    if (!S.print) {
        S.print = PyObject_GetAttr(S.builtins, N.print.o);
        if (!S.print && PyErr_ExceptionMatches(PyExc_AttributeError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_NameError, "name '%U' is not defined", N.print.o);
        }
    }
    return S.print;
}

// Binding: the methods whose only parameter is self are one-argument
// functions. They check the call themselves: no keywords, exactly the
// instance, with messages of their own and no traceback entry of the
// module. True (with the error set) when the call is refused.
inline bool refuse_self_only_call(const char* name, Py_ssize_t nargs, Py_ssize_t nkeywords) noexcept {
    if (nkeywords != 0) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes no keyword arguments", name);
        return true;
    }
    if (nargs != 1) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes exactly one argument (%zd given)", name, nargs);
        return true;
    }
    return false;
}

// Defaults: assigning __defaults__ or __kwdefaults__ gives no warning.
inline constexpr bool kWarnOnDefaultsAssignment = !kActive;

}  // namespace cl::build37
