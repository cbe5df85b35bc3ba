// Running a method body once its arguments are bound: every call counts a
// level of the recursion limit; an unguarded body adds its traceback entry
// and raises; a guarded one catches the Exception family and prints its
// error line.
#pragma once

#include "module/function.h"

namespace cl {

// Runs the body of `f` with the bound parameters, self first; a new
// reference, or null with an exception set.
PyObject* run_body(Func* f, PyObject* const* bound) noexcept;

}  // namespace cl
