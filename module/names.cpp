/*
 * Builds the module constants in four steps that module_exec runs in order: the empty tuple, bytes
 * and text; the interned and plain texts with their hashes; the integers; then the tuples. The
 * tuples pack objects from the earlier steps, for example T.empty in limit_defaults and I.n48 in
 * highlight_rgb, so they come last. Every slot is written through Py_XSETREF, so a second run
 * releases what an earlier run left. A step that stops at -1 leaves the slots it has not reached
 * as they were.
 */
#include "module/names.h"

#include <cstring>

namespace cl {

Names N;
Texts T;
Ints I;
Tuples K;

namespace {

bool make(Str& s, const char* text, bool interned) noexcept {
    PyObject* o = PyUnicode_DecodeUTF8(text, (Py_ssize_t)strlen(text), nullptr);
    if (!o) return false;
    if (interned) PyUnicode_InternInPlace(&o);
    Py_XSETREF(s.o, o);
    s.h = PyObject_Hash(o);
    return s.h != -1;
}

}  // namespace

// A failed initialisation is followed by a new one that makes every
// constant again; the earlier object is released.
bool remake(PyObject*& slot, PyObject* value) noexcept {
    if (!value) return false;
    Py_XSETREF(slot, value);
    return true;
}

int init_empty() noexcept {
    if (!remake(K.empty, PyTuple_New(0))) return -1;
    if (!remake(K.empty_bytes, PyBytes_FromStringAndSize("", 0))) return -1;
    if (!remake(T.empty, PyUnicode_FromStringAndSize("", 0))) return -1;
    return 0;
}

int init_strings() noexcept {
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

int init_ints() noexcept {
    // Slot i holds the integer i; a failure stops at that slot.
    for (long i = 0; i < 7; i++)
        if (!remake(I.n[i], PyLong_FromLong(i))) return -1;
    if (!remake(I.n48, PyLong_FromLong(48)) || !remake(I.n64, PyLong_FromLong(64)) ||
        !remake(I.n75, PyLong_FromLong(75)) || !remake(I.minus1, PyLong_FromLong(-1)))
        return -1;
    return 0;
}

int init_tuples() noexcept {
    if (!remake(K.line_column_count, PyTuple_Pack(1, T.line_column_count.o)) ||
        !remake(K.line_row_count, PyTuple_Pack(1, T.line_row_count.o)) ||
        !remake(K.line_combo_items, PyTuple_Pack(1, T.line_combo_items.o)) ||
        !remake(K.line_set_table, PyTuple_Pack(1, T.line_set_table.o)) ||
        !remake(K.line_set_text, PyTuple_Pack(1, T.line_set_text.o)) ||
        !remake(K.highlight_rgb, PyTuple_Pack(3, I.n[2], I.n75, I.n48)) ||
        !remake(K.grey, PyTuple_Pack(3, I.n64, I.n64, I.n64)) ||
        !remake(K.parent_default, PyTuple_Pack(1, Py_None)) ||
        !remake(K.limit_defaults, PyTuple_Pack(7, N.x.o, N.x.o, N.t.o, N.t.o, N.asdf.o, T.red.o, T.empty)) ||
        !remake(K.editable_kw, PyTuple_Pack(1, N.editable.o)))
        return -1;
    return 0;
}

}  // namespace cl
