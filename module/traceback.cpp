#include "module/traceback.h"

#include <frameobject.h>

#include "module/compat.h"
#include "module/methods.h"
#include "module/names.h"
#include "module/state.h"

namespace cl {

namespace {

// One frame per place (whom the entry names, line), made once and shared by
// every entry there: an entry only names a code object and a line, and
// making a frame for each failure would cost more than the failure itself.
// The cache is a fixed table, so that adding an entry allocates nothing but
// the frame: no C++ exception can arise on the way back to the interpreter.
constexpr int kCachedLines = 512;  // the module's source has fewer lines
struct CachedFrame {
    int method = -1;
    PyFrameObject* frame = nullptr;
};
CachedFrame frame_cache[3][kCachedLines];

Ref new_frame(EntryKind kind, int method, int line) {
    const char* name = kind == EntryKind::Init       ? "init cell_lattice"
                       : kind == EntryKind::Defaults ? "cell_lattice.__defaults__"
                                                     : kRt[method].tb_name;
    Ref code = steal((PyObject*)PyCode_NewEmpty(CL_FILE_NAME, name, line));
    if (!code) return {};
    PyFrameObject* frame = PyFrame_New(PyThreadState_Get(), (PyCodeObject*)code.get(), S.globals, nullptr);
    if (!frame) return {};
#if PY_VERSION_HEX < 0x030B0000
    // A cached frame lives as long as the process: it must not keep its
    // first caller.
    Py_CLEAR(frame->f_back);
#endif
    return steal((PyObject*)frame);
}

// The frame of an entry, as a new reference; null when it cannot be made.
Ref entry_frame(EntryKind kind, int method, int line) {
    if (!S.globals) return {};
    const bool cacheable = line >= 0 && line < kCachedLines;
    CachedFrame* slot = cacheable ? &frame_cache[(int)kind][line] : nullptr;
    if (slot && slot->frame && slot->method == method) return borrow((PyObject*)slot->frame);
    Ref frame = new_frame(kind, method, line);
    if (frame && slot && !slot->frame) {
        slot->method = method;
        slot->frame = (PyFrameObject*)Ref(frame).release();
    }
    return frame;
}

}  // namespace

void add_traceback(EntryKind kind, int method, int line) noexcept {
    compat::SetAside pending;
    Ref frame = entry_frame(kind, method, line);
    // Whatever failed while making the entry gives way to the exception.
    if (!frame) PyErr_Clear();
    pending.restore();
    if (frame) PyTraceBack_Here((PyFrameObject*)frame.get());
}

}  // namespace cl
