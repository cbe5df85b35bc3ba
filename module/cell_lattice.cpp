// Entry point and multi-phase initialisation.
#include "module/cell_lattice.h"

#include <cstdio>
#include <cstring>

#include "module/body.h"

namespace cl {

// The one state of the module, process-wide: module, globals, builtins, cached builtins and
// interpreter id.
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
// warning filters turn it into an exception.
int check_version() {
    char buf[200];
#if CL_PY37
    char build[16];
    snprintf(build, sizeof build, "%d.%d", kBuildMajor, kBuildMinor);
    const char* running = Py_GetVersion();
    size_t n = strlen(build);
    // The 3.7 path matches the build text as a prefix not followed by a digit. "3.7.3" matches
    // "3.7", but "3.70" would not.
    if (strncmp(running, build, n) == 0 && !(running[n] >= '0' && running[n] <= '9')) return 0;
    char shown[5] = {0};
    int dots = 0;
    // At most four characters are shown, stopping at the second dot: "3.10.4" shows "3.10" and
    // "3.9.1" shows "3.9".
    for (size_t i = 0; i < 4 && running[i]; i++) {
        char ch = running[i];
        if (ch == '.' && ++dots == 2) break;
        if (ch != '.' && !(ch >= '0' && ch <= '9')) break;
        shown[i] = ch;
    }
    snprintf(buf, sizeof buf, "compiletime version %s of module '%.100s' does not match runtime version %s",
             build, "cell_lattice", shown);
#else
    int major, minor;
#if PY_VERSION_HEX >= 0x030B0000
    // The top byte of Py_Version is the major version and the next byte the minor; 0x030B04F0
    // gives 3 and 11.
    major = (int)((Py_Version >> 24) & 0xFF);
    minor = (int)((Py_Version >> 16) & 0xFF);
#else
    // Reads leading digits: "3.10.4 (...)" gives major 3 and minor 10.
    const char* p = Py_GetVersion();
    major = minor = 0;
    while (*p >= '0' && *p <= '9') major = major * 10 + (*p++ - '0');
    if (*p == '.') {
        p++;
        while (*p >= '0' && *p <= '9') minor = minor * 10 + (*p++ - '0');
    }
#endif
    if (major == kBuildMajor && minor == kBuildMinor) return 0;
    snprintf(buf, sizeof buf, "compile time Python version %d.%d of module '%.100s' %s runtime version %d.%d",
             kBuildMajor, kBuildMinor, "cell_lattice", "does not match", major, minor);
#endif
    // Returns -1 only when the warning filters raise it; the stack level is 1.
    return PyErr_WarnEx(nullptr, buf, 1);
}

// Copies spec.<attr> to module.<key>; a missing attribute skips the entry.
int copy_spec_attr(PyObject* spec, PyObject* dict, const char* attr, const char* key, bool skip_none) {
    // A missing attribute skips the entry. skip_none leaves out __path__ when
    // submodule_search_locations is None.
    PyObject* v = PyObject_GetAttrString(spec, attr);
    if (!v) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
        PyErr_Clear();
        return 0;
    }
    int r = 0;
    if (!(skip_none && v == Py_None)) r = PyDict_SetItemString(dict, key, v);
    Py_DECREF(v);
    return r;
}

PyObject* module_create(PyObject* spec, PyModuleDef*) {
    long long id = PyInterpreterState_GetID(compat::current_interp());
    // The first create records the interpreter id. Any other interpreter is then refused, since
    // all module state sits in the one global S.
    if (S.interp_id == -1) {
        if (id == -1) return nullptr;
        S.interp_id = id;
    } else if (S.interp_id != id) {
        PyErr_SetString(PyExc_ImportError,
                        "Interpreter change detected - this module can only be loaded into one "
                        "interpreter per process.");
        return nullptr;
    }
    // Later creates in the same interpreter return the existing module, as a new reference.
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

// After step 9 a failure adds an "init cell_lattice" entry at `line`.
int fail_init(int line) {
    if (line > 0) add_traceback(EntryKind::Init, 0, line);
    Py_CLEAR(S.module);
    return -1;
}

int module_exec(PyObject* module) {
    if (S.module) {
        if (S.module == module) return 0;
        PyErr_SetString(PyExc_RuntimeError,
                        "Module 'cell_lattice' has already been imported. Re-initialisation is not "
                        "supported.");
        return -1;
    }
#if CL_PY37
    // The 3.7 build checks the version before S.module is set, so a failure leaves nothing to
    // clear.
    if (check_version() < 0) return -1;
#endif
    // S.module is set first, so that every later failure clears it through fail_init.
    S.module = Py_NewRef(module);
    PyObject* globals = PyModule_GetDict(module);
    if (!globals) return fail_init(0);
    Py_XSETREF(S.globals, Py_NewRef(globals));
    PyObject* builtins = PyImport_AddModule("builtins");
    if (!builtins) return fail_init(0);
    Py_XSETREF(S.builtins, Py_NewRef(builtins));
    Py_XSETREF(S.builtins_dict, Py_NewRef(PyModule_GetDict(builtins)));
    if (PyObject_SetAttrString(module, "__builtins__", builtins) < 0) return fail_init(0);
#if !CL_PY37
    if (check_version() < 0) return fail_init(0);
#endif
    // Empty objects, the function type, strings and ints must all be ready before N names are
    // used, starting with the sys.modules check below.
    if (init_empty() < 0) return fail_init(0);
    if (func_type_ready() < 0) return fail_init(0);
    if (init_strings() < 0 || init_ints() < 0) return fail_init(0);

    PyObject* modules = PyImport_GetModuleDict();
    int has = PyDict_Contains(modules, N.cell_lattice.o);
    // The module is added to sys.modules under N.cell_lattice only when no entry exists; an
    // existing entry is kept.
    if (has < 0 || (!has && PyDict_SetItem(modules, N.cell_lattice.o, module) < 0)) return fail_init(1);

    struct {
        PyObject** slot;
        const Str* name;
    } cached[] = {{&S.super_, &N.super}, {&S.print, &N.print}, {&S.range, &N.range}};
    for (auto& c : cached) {
#if CL_PY37
        // print is left out on the 3.7 build and fetched by build37::fetch_print at the first
        // printed line.
        if (c.slot == &S.print) continue;  // fetched at the first line printed
#endif
        PyObject* v = PyObject_GetAttr(builtins, c.name->o);
        if (!v) {
            if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
                PyErr_Clear();
                // A missing builtin is reported as NameError, as name lookup in Python would
                // report it.
                PyErr_Format(PyExc_NameError, "name '%U' is not defined", c.name->o);
            }
            return fail_init(1);
        }
        Py_XSETREF(*c.slot, v);
    }
    if (init_constants() < 0) return fail_init(1);
    if (run_module_body() < 0) return fail_init(0);
    return 0;
}

// Multi-phase initialisation: module_create makes the module and module_exec fills it.
PyModuleDef_Slot module_slots[] = {
    {Py_mod_create, reinterpret_cast<void*>(module_create)},
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    {0, nullptr},
};

PyMethodDef no_functions[] = {{nullptr, nullptr, 0, nullptr}};

// m_size 0 gives no per-module state; the global S holds it instead.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "cell_lattice", nullptr, 0, no_functions, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace

}  // namespace cl

// Returns the definition for multi-phase initialisation rather than a finished module.
CL_MODINIT_FUNC PyInit_cell_lattice(void) { return PyModuleDef_Init(&cl::module_def); }
