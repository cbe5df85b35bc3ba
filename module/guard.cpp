#include "module/guard.h"

#include "module/compat.h"
#include "module/ctx.h"
#include "module/methods.h"
#include "module/state.h"
#include "module/traceback.h"

namespace cl {

namespace {

PyObject* print_object() noexcept {
#if CL_PY37
    // This build takes print from the builtins at the first line it prints.
    if (!S.print) {
        S.print = PyObject_GetAttr(S.builtins, N.print.o);
        if (!S.print && PyErr_ExceptionMatches(PyExc_AttributeError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_NameError, "name '%U' is not defined", N.print.o);
        }
    }
#endif
    return S.print;
}

// The error line of a caught exception: the prefix and its first argument.
// When there is no first argument, or it is not text, the reason is str(ex)
// so that reporting can never fail on the exception's arguments.
PyObject* error_line(PyObject* prefix, PyObject* ex) noexcept {
    Ref args = steal(PyObject_GetAttr(ex, N.args.o));
    if (!args) return nullptr;
    if (PyTuple_Check(args.get()) && PyTuple_GET_SIZE(args.get()) > 0 &&
        PyUnicode_Check(PyTuple_GET_ITEM(args.get(), 0))) {
        return PyNumber_Add(prefix, PyTuple_GET_ITEM(args.get(), 0));
    }
    if (!PyTuple_Check(args.get())) {
        Ref first = steal(PySequence_GetItem(args.get(), 0));
        if (first && PyUnicode_Check(first.get())) return PyNumber_Add(prefix, first.get());
        PyErr_Clear();
    }
    Ref reason = steal(PyObject_Str(ex));
    if (!reason) return nullptr;
    return PyNumber_Add(prefix, reason.get());
}

// A guarded body failed with the pending exception.
PyObject* handle_failure(int idx, int line) noexcept {
    const MethodDef& m = kMethods[idx];
    const MethodRt& rt = kRt[idx];
    if (!PyErr_ExceptionMatches(PyExc_Exception)) {
        add_method_traceback(idx, line);
        return nullptr;
    }
    add_method_traceback(idx, line);
    compat::HandledException caller;
    caller.note();
    compat::Raised caught;
    caught.fetch();
    PyObject* ex = caught.value;
    Py_INCREF(ex);
    caught.handle();  // sys.exc_info() shows it while the handler runs

    PyObject* printer = print_object();
    PyObject* r = nullptr;
    if (printer) {
        if (m.fixed) {
            r = PyObject_Call(printer, rt.fixed_args, nullptr);
        } else {
            Ref text = steal(error_line(rt.guard_text, ex));
            if (text) r = compat::call_one(printer, text.get());
        }
    }
    Py_DECREF(ex);
    if (!r) {
        // The handler failed: the new exception keeps the caught one as its
        // context and leaves from the print line.
        compat::Raised failed;
        failed.fetch();
        caller.put_back();
        failed.restore();
        add_method_traceback(idx, m.print_line);
        return nullptr;
    }
    Py_DECREF(r);
    caller.put_back();
    Py_RETURN_NONE;
}

}  // namespace

void Ctx::print(Arg text) noexcept {
    if (failed) return;
    PyObject* printer = print_object();
    if (!printer) {
        failed = true;
        return;
    }
    run(take(compat::call_one(printer, text.p)));
}

void Ctx::print_args(PyObject* args_tuple) noexcept {
    if (failed) return;
    PyObject* printer = print_object();
    if (!printer) {
        failed = true;
        return;
    }
    run(take(PyObject_Call(printer, args_tuple, nullptr)));
}

bool Ctx::unpack(Arg o, Ref* out, Py_ssize_t n) noexcept {
    if (failed) return false;
    Ref it = take(PyObject_GetIter(o.p));
    if (failed) return false;
    for (Py_ssize_t i = 0; i < n; i++) {
        out[i] = steal(PyIter_Next(it.get()));
        if (!out[i]) {
            if (!PyErr_Occurred())
                PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected %zd, got %zd)", n, i);
            failed = true;
            return false;
        }
    }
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
        PyErr_SetString(PyExc_SystemError, "super(): empty __class__ cell");
        return take(nullptr);
    }
    return call({S.super_, fn->classcell, self});
}

namespace {

// The body failed, or returned nothing: its result, or null with the
// exception set.
[[gnu::noinline]] PyObject* body_ended(Func* f, const Ctx& c, PyObject* r) noexcept {
    if (!c.failed) return r ? r : Py_NewRef(Py_None);
    Py_XDECREF(r);
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "method failed without an exception");
    if (kMethods[f->idx].guard_text) return handle_failure(f->idx, c.line);
    add_method_traceback(f->idx, c.line);
    return nullptr;
}

}  // namespace

PyObject* run_body(Func* f, PyObject* const* bound) noexcept {
    // Methods call each other through the instance and can recurse without
    // end: each call counts one level of the interpreter's limit, as the
    // frame of a Python function does, so the outcome is a RecursionError
    // that the callers' guards report like any other exception.
    compat::RecursiveCall level;
    if (!level.enter(" while calling a Python object")) return nullptr;
    Ctx c(f);
    PyObject* r = f->body(c, bound).release();
    if (c.failed || !r) [[unlikely]] r = body_ended(f, c, r);
    level.leave();
    return r;
}

}  // namespace cl
