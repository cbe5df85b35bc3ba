// The module body: the Qt imports, the three classes, __test__.
#pragma once

namespace cl {

// Runs the module body into the recorded globals; -1 with the exception set
// and its "init cell_lattice" entry added.
int run_module_body() noexcept;

}  // namespace cl
