// The operations of the per-call context that are too long to stay inline.
#include "module/ctx.h"

namespace cl {

bool Ctx::unpack(Arg o, Ref* out, Py_ssize_t n) noexcept {
    if (failed) return false;
    // When o is not iterable, take records the failure, so the next line returns before any value
    // is read.
    Ref it = take(PyObject_GetIter(o.p));
    if (failed) return false;
    for (Py_ssize_t i = 0; i < n; i++) {
        out[i] = steal(PyIter_Next(it.get()));
        // PyIter_Next gives null both at the end and on error, and only the end leaves no
        // exception set: expecting 3 from a two-item list reports "expected 3, got 2", while an
        // iterator's own error is kept.
        if (!out[i]) {
            if (!PyErr_Occurred())
                PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected %zd, got %zd)", n, i);
            failed = true;
            return false;
        }
    }
    // One more pull proves the iterator is exhausted, so exactly n values pass; an error raised by
    // that pull also fails the step.
    Ref extra = steal(PyIter_Next(it.get()));
    if (extra || PyErr_Occurred()) {
        if (extra) PyErr_Format(PyExc_ValueError, "too many values to unpack (expected %zd)", n);
        failed = true;
        return false;
    }
    return true;
}

Ref Ctx::super_of(Arg self) noexcept {
    if (failed) return {};
    if (!fn->classcell) {
        raise(PyExc_SystemError, "super(): empty __class__ cell");
        return {};
    }
    // The braced list fetches the cached super, then the class cell, then self, in that order.
    return call({S.super_, fn->classcell, self});
}

void Ctx::print_args(PyObject* args_tuple) noexcept {
    if (failed) return;
    PyObject* print = printer();
    if (!print) {
        failed = true;
        return;
    }
    run(take(PyObject_Call(print, args_tuple, nullptr)));
}

}  // namespace cl
