// The entry point and the two steps of multi-phase initialisation: the
// create step makes or hands back the one module object, the exec step
// makes the constants and runs the module body, once per process.
#include <cstdio>

#include "module/build37.h"
#include "module/function.h"
#include "module/module_body.h"
#include "module/traceback.h"

namespace cl {

State S;

namespace {

// The version this build believes it was made for; a test build may claim
// another one to exercise the mismatch warning.
#ifdef CL_FAKE_BUILD_MAJOR
constexpr int kBuildMajor = CL_FAKE_BUILD_MAJOR;
constexpr int kBuildMinor = CL_FAKE_BUILD_MINOR;
#else
constexpr int kBuildMajor = PY_MAJOR_VERSION;
constexpr int kBuildMinor = PY_MINOR_VERSION;
#endif

// A warning, not an error: a mismatch stops the import only when the
// warning filters turn it into an exception. Micro version and release
// level do not count.
int check_version() noexcept {
    int major, minor;
    compat::runtime_version(major, minor);
    if (major == kBuildMajor && minor == kBuildMinor) return 0;
    char buf[200];
    if constexpr (build37::kActive)
        build37::version_warning(buf, sizeof buf, kBuildMajor, kBuildMinor, major, minor);
    else
        snprintf(buf, sizeof buf, "compile time Python version %d.%d of module '%.100s' %s runtime version %d.%d",
                 kBuildMajor, kBuildMinor, "cell_lattice", "does not match", major, minor);
    return PyErr_WarnEx(nullptr, buf, 1);
}

// Copies spec.<attr> to module.<key>; a missing attribute skips the entry.
int copy_spec_attr(PyObject* spec, PyObject* dict, const char* attr, const char* key, bool skip_none) noexcept {
    Ref v = steal(PyObject_GetAttrString(spec, attr));
    if (!v) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
        PyErr_Clear();
        return 0;
    }
    if (skip_none && v.get() == Py_None) return 0;
    return PyDict_SetItemString(dict, key, v.get());
}

PyObject* module_create(PyObject* spec, PyModuleDef*) noexcept {
    long long id = PyInterpreterState_GetID(PyInterpreterState_Get());
    if (S.interp_id == -1) {
        if (id == -1) return nullptr;
        S.interp_id = id;
    } else if (S.interp_id != id) {
        PyErr_SetString(PyExc_ImportError,
                        "Interpreter change detected - this module can only be loaded into one "
                        "interpreter per process.");
        return nullptr;
    }
    if (S.module) return Py_NewRef(S.module);
    Ref name = steal(PyObject_GetAttrString(spec, "name"));
    if (!name) return nullptr;
    Ref module = steal(PyModule_NewObject(name.get()));
    if (!module) return nullptr;
    PyObject* dict = PyModule_GetDict(module.get());
    if (!dict || copy_spec_attr(spec, dict, "loader", "__loader__", false) < 0 ||
        copy_spec_attr(spec, dict, "origin", "__file__", false) < 0 ||
        copy_spec_attr(spec, dict, "parent", "__package__", false) < 0 ||
        copy_spec_attr(spec, dict, "submodule_search_locations", "__path__", true) < 0)
        return nullptr;
    return module.release();
}

// A failed initialisation forgets the module, so that the next import
// starts again; once the names exist, the exception gets an
// "init cell_lattice" entry at `line`.
int fail_init(int line = 0) noexcept {
    if (line > 0) add_init_traceback(line);
    Py_CLEAR(S.module);
    return -1;
}

// The builtins that the methods use are the objects found here.
int cache_builtins(PyObject* builtins) noexcept {
    struct {
        PyObject** slot;
        const Str& name;
    } cached[] = {{&S.super_, N.super}, {&S.print, N.print}, {&S.range, N.range}};
    for (auto& c : cached) {
        if (c.slot == &S.print && build37::kPrintAtFirstLine) continue;
        PyObject* v = PyObject_GetAttr(builtins, c.name.o);
        if (!v) {
            if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
                PyErr_Clear();
                PyErr_Format(PyExc_NameError, "name '%U' is not defined", c.name.o);
            }
            return -1;
        }
        Py_XSETREF(*c.slot, v);
    }
    return 0;
}

int module_exec(PyObject* module) noexcept {
    if (S.module) {
        if (S.module == module) return 0;
        PyErr_SetString(PyExc_RuntimeError,
                        "Module 'cell_lattice' has already been imported. Re-initialisation is not "
                        "supported.");
        return -1;
    }
    if (build37::kVersionCheckFirst && check_version() < 0) return -1;
    S.module = Py_NewRef(module);
    PyObject* globals = PyModule_GetDict(module);
    if (!globals) return fail_init();
    Py_XSETREF(S.globals, Py_NewRef(globals));
    PyObject* builtins = PyImport_AddModule("builtins");
    if (!builtins) return fail_init();
    Py_XSETREF(S.builtins, Py_NewRef(builtins));
    Py_XSETREF(S.builtins_dict, Py_NewRef(PyModule_GetDict(builtins)));
    if (PyObject_SetAttrString(module, "__builtins__", builtins) < 0) return fail_init();
    if (!build37::kVersionCheckFirst && check_version() < 0) return fail_init();
    if (init_empty() < 0 || func_type_ready() < 0) return fail_init();
    if (init_strings() < 0 || init_ints() < 0) return fail_init();

    // From here on the names exist, and a failure adds its entry.
    PyObject* modules = PyImport_GetModuleDict();
    int has = PyDict_Contains(modules, N.cell_lattice.o);
    if (has < 0 || (!has && PyDict_SetItem(modules, N.cell_lattice.o, module) < 0)) return fail_init(1);
    if (cache_builtins(builtins) < 0) return fail_init(1);
    if (init_tuples() < 0 || init_methods() < 0) return fail_init(1);
    // The body adds its own entry, at the line of its failing step.
    if (run_module_body() < 0) return fail_init();
    return 0;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_create, reinterpret_cast<void*>(module_create)},
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    {0, nullptr},
};

PyMethodDef no_functions[] = {{nullptr, nullptr, 0, nullptr}};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "cell_lattice", nullptr, 0, no_functions, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace

}  // namespace cl

CL_MODINIT_FUNC PyInit_cell_lattice(void) { return PyModuleDef_Init(&cl::module_def); }
