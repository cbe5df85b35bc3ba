// Traceback entries: one frame of an empty code object that carries a
// function name and a source line, added to the exception being raised.
// If an entry cannot be made, the exception continues without it.
#pragma once

#include "module/method.h"

namespace cl {

// An entry naming the method ("cell_lattice.Class.method").
void add_traceback(const Method& m, int line) noexcept;
// An entry naming the module's initialisation ("init cell_lattice").
void add_init_traceback(int line) noexcept;
// An entry naming a defaults getter ("cell_lattice.__defaults__").
void add_defaults_traceback(int line) noexcept;

}  // namespace cl
