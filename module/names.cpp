#include "module/names.h"

#include <cstring>

#include "module/compat.h"

namespace cl {

Names N;
Texts T;
Ints I;
Tuples K;

namespace {

bool make(Str& s, const char* text, bool interned) {
    PyObject* o = PyUnicode_DecodeUTF8(text, (Py_ssize_t)strlen(text), nullptr);
    if (!o) return false;
    if (interned) PyUnicode_InternInPlace(&o);
    Py_XSETREF(s.o, o);
    s.h = PyObject_Hash(o);
    return s.h != -1;
}

PyObject* tuple_of(std::initializer_list<PyObject*> items) {
    PyObject* t = PyTuple_New((Py_ssize_t)items.size());
    if (!t) return nullptr;
    Py_ssize_t i = 0;
    for (PyObject* o : items) {
        Py_INCREF(o);
        PyTuple_SET_ITEM(t, i++, o);
    }
    return t;
}

}  // namespace

// A failed initialisation is followed by a new one that makes every
// constant again; the earlier object is released.
bool remake(PyObject*& slot, PyObject* value) {
    if (!value) return false;
    Py_XSETREF(slot, value);
    return true;
}

int init_empty() {
    if (!remake(K.empty, PyTuple_New(0))) return -1;
    if (!remake(K.empty_bytes, PyBytes_FromStringAndSize("", 0))) return -1;
    if (!remake(T.empty, PyUnicode_FromStringAndSize("", 0))) return -1;
    return 0;
}

int init_strings() {
#define CL_MAKE(id, text) \
    if (!make(N.id, text, true)) return -1;
    CL_INTERNED(CL_MAKE)
#undef CL_MAKE
#define CL_MAKE(id, text) \
    if (!make(T.id, text, false)) return -1;
    CL_PLAIN(CL_MAKE)
#undef CL_MAKE
    return 0;
}

int init_ints() {
    PyObject** slots[] = {&I.n0, &I.n1, &I.n2, &I.n3, &I.n4, &I.n5, &I.n6, &I.n48, &I.n64, &I.n75, &I.m1};
    const long values[] = {0, 1, 2, 3, 4, 5, 6, 48, 64, 75, -1};
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); i++)
        if (!remake(*slots[i], PyLong_FromLong(values[i]))) return -1;
    return 0;
}

int init_methods();

int init_constants() {
    if (!remake(K.line_column_count, tuple_of({T.line_column_count}))) return -1;
    if (!remake(K.line_row_count, tuple_of({T.line_row_count}))) return -1;
    if (!remake(K.line_combo_items, tuple_of({T.line_combo_items}))) return -1;
    if (!remake(K.line_set_table, tuple_of({T.line_set_table}))) return -1;
    if (!remake(K.line_set_text, tuple_of({T.line_set_text}))) return -1;
    if (!remake(K.highlight_rgb, tuple_of({I.n2, I.n75, I.n48}))) return -1;
    if (!remake(K.grey, tuple_of({I.n64, I.n64, I.n64}))) return -1;
    if (!remake(K.parent_default, tuple_of({Py_None}))) return -1;
    if (!remake(K.limit_defaults, tuple_of({N.x, N.x, N.t, N.t, N.asdf, T.red, T.empty}))) return -1;
    if (!remake(K.editable_kw, tuple_of({N.editable}))) return -1;
    return init_methods();
}

}  // namespace cl
