#include "module/traceback.h"

#include <unordered_map>

#include <frameobject.h>

#include "module/compat.h"
#include "module/methods.h"
#include "module/names.h"
#include "module/state.h"

namespace cl {

namespace {

// One frame per (function, line), made once and shared by every entry at
// that place: an entry only names a code object and a line, and making a
// frame for each failure would cost more than the failure itself.
std::unordered_map<long long, PyFrameObject*>& frame_cache() {
    static auto* cache = new std::unordered_map<long long, PyFrameObject*>();
    return *cache;
}

PyFrameObject* entry_frame(EntryKind kind, int method, int line) {
    long long key = ((long long)kind << 56) | ((long long)(method + 1) << 32) | (unsigned)line;
    auto& cache = frame_cache();
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    if (!S.globals) return nullptr;
    const char* name = kind == EntryKind::Init       ? "init cell_lattice"
                       : kind == EntryKind::Defaults ? "cell_lattice.__defaults__"
                                                     : kRt[method].tb_name;
    PyCodeObject* code = PyCode_NewEmpty(CL_FILE_NAME, name, line);
    if (!code) return nullptr;
    PyFrameObject* frame = PyFrame_New(PyThreadState_Get(), code, S.globals, nullptr);
    Py_DECREF(code);
    if (!frame) return nullptr;
#if PY_VERSION_HEX < 0x030B0000
    // Kept for the life of the process: it must not keep its first caller.
    Py_CLEAR(frame->f_back);
#endif
    cache.emplace(key, frame);
    return frame;
}

}  // namespace

void add_traceback(EntryKind kind, int method, int line) noexcept {
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    PyFrameObject* frame = entry_frame(kind, method, line);
    // Whatever failed while making the entry gives way to the exception.
    if (!frame) PyErr_Clear();
    PyErr_Restore(type, value, tb);
    if (frame) PyTraceBack_Here(frame);
}

}  // namespace cl
