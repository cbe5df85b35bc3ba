#include "module/traceback.h"

#include "module/compat.h"
#include "module/state.h"

namespace cl {

namespace {

// One frame per place (the name an entry shows, its line), made once and
// shared by every entry there: an entry only names a code object and a
// line, and making a frame for each failure would cost more than the
// failure itself. The cache is a fixed table, so that adding an entry
// allocates nothing but the frame and nothing can throw on the way back to
// the interpreter.
enum Kind { kMethod, kInit, kDefaults, kKinds };
constexpr int kCachedLines = 512;  // the module's source has fewer lines

struct CachedFrame {
    const char* name = nullptr;
    PyFrameObject* frame = nullptr;
};
CachedFrame frame_cache[kKinds][kCachedLines];

Ref new_frame(const char* name, int line) noexcept {
    Ref code = steal((PyObject*)PyCode_NewEmpty(CL_FILE_NAME, name, line));
    if (!code) return {};
    Ref frame = steal((PyObject*)PyFrame_New(PyThreadState_Get(), (PyCodeObject*)code.get(), S.globals, nullptr));
    if (frame) compat::forget_caller((PyFrameObject*)frame.get());
    return frame;
}

// The frame of an entry, as a new reference; null when it cannot be made.
Ref entry_frame(Kind kind, const char* name, int line) noexcept {
    if (!S.globals) return {};
    CachedFrame* slot = line >= 0 && line < kCachedLines ? &frame_cache[kind][line] : nullptr;
    if (slot && slot->frame && slot->name == name) return borrow((PyObject*)slot->frame);
    Ref frame = new_frame(name, line);
    if (frame && slot && !slot->frame) {
        slot->name = name;
        slot->frame = (PyFrameObject*)Ref(frame).release();
    }
    return frame;
}

void add_entry(Kind kind, const char* name, int line) noexcept {
    compat::SetAside pending;
    Ref frame = entry_frame(kind, name, line);
    // Whatever failed while making the entry gives way to the exception.
    if (!frame) PyErr_Clear();
    pending.restore();
    if (frame) PyTraceBack_Here((PyFrameObject*)frame.get());
}

}  // namespace

void add_traceback(const Method& m, int line) noexcept { add_entry(kMethod, m.tb_name, line); }
void add_init_traceback(int line) noexcept { add_entry(kInit, "init cell_lattice", line); }
void add_defaults_traceback(int line) noexcept { add_entry(kDefaults, "cell_lattice.__defaults__", line); }

}  // namespace cl
