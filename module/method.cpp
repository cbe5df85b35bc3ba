// Turning the method rows of the class files into what the methods need at
// run time: names, parameter tuples, code objects, error-line prefixes.
#include "module/method.h"

#include <cstdio>

#include "module/compat.h"

namespace cl {

namespace {

// Appends the interned words of a space-separated list to `names`.
bool add_words(PyObject* names, const char* words) noexcept {
    for (const char* p = words; *p;) {
        while (*p == ' ') p++;
        const char* start = p;
        while (*p && *p != ' ') p++;
        if (p == start) break;
        PyObject* word = PyUnicode_FromStringAndSize(start, p - start);
        if (!word) return false;
        PyUnicode_InternInPlace(&word);
        Ref owned = steal(word);
        if (PyList_Append(names, word) < 0) return false;
    }
    return true;
}

// Methods whose name lists are equal share one tuple: the tuple of the
// first method made so far with an equal list, else `varnames`.
PyObject* shared_varnames(PyObject* varnames) noexcept {
    for (const ClassDef* cls : kClasses) {
        for (std::size_t i = 0; i < cls->methods.size(); i++) {
            PyObject* other = cls->runtime[i].varnames;
            if (!other) return varnames;  // not made yet: this method is the first
            if (PyObject_RichCompareBool(other, varnames, Py_EQ) == 1)
                return other;
        }
    }
    return varnames;
}

bool init_method(const ClassDef& cls, const MethodDef& m, Method& rt) noexcept {
    const char* cls_name = PyUnicode_AsUTF8(cls.name->o);
    if (!cls_name) return false;
    rt.def = &m;
    rt.cls = &cls;
    Ref names = steal(PyList_New(0));
    if (!names || !add_words(names.get(), m.params)) return false;
    rt.nparams = PyList_GET_SIZE(names.get());
    if (!remake(rt.params, PyList_AsTuple(names.get())) || !add_words(names.get(), m.locals)) return false;
    Py_ssize_t ndefaults = m.color_default ? 1 : m.defaults ? PyTuple_GET_SIZE(*m.defaults) : 0;
    rt.nrequired = rt.nparams - ndefaults;

    Ref varnames = steal(PyList_AsTuple(names.get()));
    if (!varnames) return false;
    rt.varnames = Py_NewRef(shared_varnames(varnames.get()));

    if (!remake(rt.name, PyUnicode_InternFromString(m.name))) return false;
    PyObject* qualname = PyUnicode_FromFormat("%s.%s", cls_name, m.name);
    if (qualname) PyUnicode_InternInPlace(&qualname);
    if (!remake(rt.qualname, qualname)) return false;
    if (!remake(rt.code, compat::new_code(m.name, CL_FILE_NAME, m.def_line, rt.nparams, rt.varnames, K.empty,
                                          K.empty_bytes)))
        return false;
    if (m.guard.prefix && !remake(rt.prefix, PyUnicode_FromString(m.guard.prefix))) return false;
    snprintf(rt.tb_name, sizeof rt.tb_name, "cell_lattice.%s.%s", cls_name, m.name);
    return true;
}

}  // namespace

int init_methods() noexcept {
    // Methods are made in source order, and each shares the name tuple of
    // one made before it; a retried initialisation starts afresh.
    for (const ClassDef* cls : kClasses)
        for (std::size_t i = 0; i < cls->methods.size(); i++) Py_CLEAR(cls->runtime[i].varnames);
    for (const ClassDef* cls : kClasses)
        for (std::size_t i = 0; i < cls->methods.size(); i++)
            if (!init_method(*cls, cls->methods[i], cls->runtime[i])) return -1;
    return 0;
}

}  // namespace cl
