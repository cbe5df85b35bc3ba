#include "module/guard.h"

#include "module/ctx.h"
#include "module/traceback.h"

namespace cl {

namespace {

// The error line of a caught exception: the prefix and its first argument.
// When there is no first argument, or it is not text, the reason is str(ex)
// so that reporting can never fail on the exception's arguments.
Ref error_line(PyObject* prefix, PyObject* ex) noexcept {
    Ref args = steal(PyObject_GetAttr(ex, N.args.o));
    if (!args) return {};
    if (PyTuple_Check(args.get()) && PyTuple_GET_SIZE(args.get()) > 0 &&
        PyUnicode_Check(PyTuple_GET_ITEM(args.get(), 0)))
        return steal(PyNumber_Add(prefix, PyTuple_GET_ITEM(args.get(), 0)));
    if (!PyTuple_Check(args.get())) {
        Ref first = steal(PySequence_GetItem(args.get(), 0));
        if (first && PyUnicode_Check(first.get())) return steal(PyNumber_Add(prefix, first.get()));
        PyErr_Clear();
    }
    Ref reason = steal(PyObject_Str(ex));
    if (!reason) return {};
    return steal(PyNumber_Add(prefix, reason.get()));
}

// The handler of a guarded body that failed with the pending exception at
// `line`: None after the error line, or null with the exception that goes
// on to the caller.
PyObject* handle_failure(const Method& m, int line) noexcept {
    add_traceback(m, line);
    if (!PyErr_ExceptionMatches(PyExc_Exception)) return nullptr;
    compat::HandledException caller;
    caller.note();
    // sys.exc_info() shows the caught exception while the handler runs.
    Ref ex = compat::catch_pending();
    Ref printed;
    if (PyObject* print = printer()) {
        if (m.def->guard.fixed_line) {
            printed = steal(PyObject_Call(print, *m.def->guard.fixed_line, nullptr));
        } else if (Ref text = error_line(m.prefix, ex.get())) {
            printed = steal(PyObject_CallOneArg(print, text.get()));
        }
    }
    if (!printed) {
        // The handler failed: the new exception keeps the caught one as its
        // context and leaves from the print line.
        compat::SetAside failed;
        caller.put_back();
        failed.restore();
        add_traceback(m, m.def->guard.print_line);
        return nullptr;
    }
    caller.put_back();
    Py_RETURN_NONE;
}

// The body failed, or returned nothing: its result, or null with the
// exception set.
CL_NOINLINE PyObject* body_ended(const Func* f, const Ctx& c, Ref r) noexcept {
    if (!c.failed) return r ? r.release() : Py_NewRef(Py_None);
    r = Ref();
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "method failed without an exception");
    if (f->m->def->guarded()) return handle_failure(*f->m, c.line);
    add_traceback(*f->m, c.line);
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
    Ref r = f->body(c, bound);
    PyObject* result = !c.failed && r ? r.release() : body_ended(f, c, std::move(r));
    level.leave();
    return result;
}

}  // namespace cl
