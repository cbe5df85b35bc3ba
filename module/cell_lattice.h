// cell_lattice: table widgets for PyQt6 programs, as a CPython extension.
// The module frame: entry point, records, constants, function objects, the
// guard and the module body; the classes' method bodies live in view/ and
// limitlines/.
#pragma once

#include "module/bodies.h"
#include "module/ctx.h"
#include "module/function.h"
#include "module/methods.h"
#include "module/names.h"
#include "module/state.h"
#include "module/traceback.h"
