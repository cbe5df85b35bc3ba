// cell_lattice: table widgets for PyQt6 programs, as a CPython extension.
// The chief header of the module frame: what a class file (view/,
// limitlines/) needs to write its method bodies and its method rows.
#pragma once

#include "module/ctx.h"
#include "module/method.h"
#include "module/names.h"
#include "module/state.h"

// A method body; `a` holds the bound parameters, SELF first.
#define CL_BODY(name) Ref name(Ctx& c, PyObject* const* a) noexcept
#define SELF a[0]

namespace cl {

// Steps that both widget classes take.

// self.model.setData(self.model.index(row, column), value)
inline void set_data_at(Ctx& c, Arg self, Arg row, Arg column, Arg value) noexcept {
    c.run(c.call({c.attr(c.attr(self, N.model), N.setData),
                  c.mcall(c.attr(self, N.model), N.index, {row, column}), value}));
}

// The class records, defined beside their bodies.
namespace lattice {
extern const ClassDef kClass;  // QCellLattice
}
namespace model {
extern const ClassDef kClass;  // TableModel
}
namespace limits {
extern const ClassDef kClass;  // QCellLatticeLimitLines
}

}  // namespace cl
