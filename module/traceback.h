// Traceback entries: one frame of an empty code object that carries the
// function name and the source line, added to the exception being raised.
#pragma once

#include "module/ref.h"

namespace cl {

// Who an entry names: a method (its row), the module's initialisation, or
// the defaults getter of a method.
enum class EntryKind : int { Method = 0, Init = 1, Defaults = 2 };

// Adds an entry to the pending exception. If the entry cannot be made the
// exception continues without it.
void add_traceback(EntryKind kind, int method, int line) noexcept;

inline void add_method_traceback(int method, int line) noexcept {
    add_traceback(EntryKind::Method, method, line);
}

}  // namespace cl
