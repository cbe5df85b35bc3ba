// Running a method body once its arguments are bound: unguarded bodies add
// their traceback entry and raise; guarded bodies catch the Exception family
// and print their error line.
#pragma once

#include "module/function.h"

namespace cl {

// Runs the body of `f` with the bound parameters; a new reference, or null
// with an exception set.
PyObject* run_body(Func* f, PyObject* const* bound) noexcept;

}  // namespace cl
