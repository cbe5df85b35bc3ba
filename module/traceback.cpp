#include "module/traceback.h"

#include <unordered_map>

#include <frameobject.h>

#include "module/compat.h"
#include "module/methods.h"
#include "module/names.h"
#include "module/state.h"

namespace cl {

namespace {

// One code object per (function, line), kept for the life of the process.
std::unordered_map<long long, PyObject*>& code_cache() {
    static auto* cache = new std::unordered_map<long long, PyObject*>();
    return *cache;
}

PyObject* entry_code(EntryKind kind, int method, int line) {
    long long key = ((long long)kind << 56) | ((long long)(method + 1) << 32) | (unsigned)line;
    auto& cache = code_cache();
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    const char* name = kind == EntryKind::Init       ? "init cell_lattice"
                       : kind == EntryKind::Defaults ? "cell_lattice.__defaults__"
                                                     : kRt[method].tb_name;
    PyCodeObject* code = PyCode_NewEmpty(CL_FILE_NAME, name, line);
    if (!code) return nullptr;
    cache.emplace(key, (PyObject*)code);
    return (PyObject*)code;
}

}  // namespace

void add_traceback(EntryKind kind, int method, int line) noexcept {
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    PyObject* code = entry_code(kind, method, line);
    PyFrameObject* frame = nullptr;
    if (code) {
        PyObject* globals = S.globals ? S.globals : PyEval_GetGlobals();
        if (!globals) globals = PyDict_New(); else Py_INCREF(globals);
        if (globals) {
            frame = PyFrame_New(PyThreadState_Get(), (PyCodeObject*)code, globals, nullptr);
            Py_DECREF(globals);
        }
    }
    // Whatever failed while making the entry gives way to the exception.
    PyErr_Clear();
    PyErr_Restore(type, value, tb);
    if (!frame) return;
    PyTraceBack_Here(frame);
    Py_DECREF(frame);
}

}  // namespace cl
