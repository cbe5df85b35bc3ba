// What a method body is written in: one context per call that carries the
// source line of the step being run and whether a step has failed. Every
// operation does nothing once a step has failed, so a body reads as its
// steps, one statement each, and the guard (module/guard.cpp) turns the
// first failure into a traceback entry, an error line or both.
//
// Order of evaluation, which the bodies rely on: the items of a braced
// list are evaluated from left to right (`c.call({callee, arg1, arg2})`
// fetches the callee, then each argument, then calls), while the arguments
// of an ordinary function call are evaluated in no fixed order. So every
// operation that takes several values that are themselves steps takes them
// as one braced list, and a step that must come first is its own statement.
#pragma once

#include <cstddef>

#include "module/build37.h"
#include "module/function.h"
#include "module/state.h"

namespace cl {

// The print object that error lines go through: the one fetched at import
// (the 3.7 build: at the first line printed).
inline PyObject* printer() noexcept {
    if constexpr (build37::kPrintAtFirstLine) return build37::fetch_print();
    return S.print;
}

struct Iter {
    Ref it;
    Ref value;
};

struct Ctx {
    Func* fn;
    int line = 0;
    bool failed = false;

    explicit Ctx(Func* f) noexcept : fn(f) {}

    // The step that runs next reports this source line.
    void at(int n) noexcept {
        if (!failed) line = n;
    }

    Ref take(PyObject* r) noexcept {
        if (!r) failed = true;
        return steal(r);
    }

    static Ref none() noexcept { return borrow(Py_None); }

    // raise type(message): the step fails with an exception of its own.
    template <class... A>
    void raise(PyObject* type, const char* format, A... args) noexcept {
        if (failed) return;
        PyErr_Format(type, format, args...);
        failed = true;
    }

    // o.name
    Ref attr(Arg o, const Str& name) noexcept {
        if (failed) return {};
        return take(PyObject_GetAttr(o.p, name.o));
    }

    // A module global at this moment: the module's dict, then builtins.
    Ref global(const Str& name) noexcept {
        if (failed) return {};
        Ref v = lookup_global(name);
        if (!v) failed = true;
        return v;
    }

    // f(args...): {callee, arguments...}.
    template <std::size_t N>
    Ref call(const Arg (&f_args)[N]) noexcept {
        static_assert(N >= 1, "a call names its callee");
        if (failed) return {};
        PyObject* buf[N + 1];
        buf[0] = nullptr;  // room for the callee's self
        for (std::size_t i = 0; i < N; i++) buf[i + 1] = f_args[i].p;
        return take(PyObject_Vectorcall(buf[1], buf + 2, (N - 1) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
    }

    // self.name(args...) for arguments that are already evaluated (the
    // lookup and the arguments cannot observe each other).
    template <std::size_t N>
    Ref mcall(Arg self, const Str& name, const Arg (&args)[N]) noexcept {
        if (failed) return {};
        PyObject* buf[N + 2];
        buf[0] = nullptr;
        buf[1] = self.p;
        for (std::size_t i = 0; i < N; i++) buf[i + 2] = args[i].p;
        return take(PyObject_VectorcallMethod(name.o, buf + 1, (N + 1) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
    }
    Ref mcall(Arg self, const Str& name) noexcept {
        if (failed) return {};
        PyObject* buf[2] = {nullptr, self.p};
        return take(PyObject_VectorcallMethod(name.o, buf + 1, 1 | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
    }

    // f(*args) with a constant argument tuple.
    Ref call_args(Arg f, PyObject* args_tuple) noexcept {
        if (failed) return {};
        return take(PyObject_Call(f.p, args_tuple, nullptr));
    }

    // f(name=value) with the one keyword named by `kwnames`.
    Ref call_kw(Arg f, PyObject* kwnames, Arg value) noexcept {
        if (failed) return {};
        PyObject* buf[2] = {nullptr, value.p};
        return take(PyObject_Vectorcall(f.p, buf + 1, 0 | PY_VECTORCALL_ARGUMENTS_OFFSET, kwnames));
    }

    // Qt.<group>.<member>, with Qt looked up now.
    Ref qt(const Str& group, const Str& member) noexcept { return attr(attr(global(N.Qt), group), member); }

    // The result of a step that no later step uses is released at once.
    void run(const Ref&) noexcept {}

    bool setattr(Arg o, const Str& name, Arg v) noexcept {
        if (failed) return false;
        if (PyObject_SetAttr(o.p, name.o, v.p) < 0) return !(failed = true);
        return true;
    }

    // Python's truth test; false once a step failed.
    bool truth(Arg v) noexcept {
        if (failed) return false;
        int r = PyObject_IsTrue(v.p);
        if (r < 0) failed = true;
        return r > 0;
    }

    Ref compare(Arg a, Arg b, int op) noexcept {
        if (failed) return {};
        return take(PyObject_RichCompare(a.p, b.p, op));
    }

    bool isinstance(Arg o, Arg cls) noexcept {
        if (failed) return false;
        int r = PyObject_IsInstance(o.p, cls.p);
        if (r < 0) failed = true;
        return r > 0;
    }

    Ref item(Arg o, Arg key) noexcept {
        if (failed) return {};
        return take(PyObject_GetItem(o.p, key.p));
    }
    Ref add(Arg a, Arg b) noexcept {
        if (failed) return {};
        return take(PyNumber_Add(a.p, b.p));
    }
    Ref sub(Arg a, Arg b) noexcept {
        if (failed) return {};
        return take(PyNumber_Subtract(a.p, b.p));
    }
    Ref str(Arg o) noexcept {
        if (failed) return {};
        return take(PyObject_Str(o.p));
    }
    Ref to_float(Arg o) noexcept {
        if (failed) return {};
        return take(PyNumber_Float(o.p));
    }
    // int(o): an exact int passes unchanged.
    Ref to_int(Arg o) noexcept {
        if (failed) return {};
        if (PyLong_CheckExact(o.p)) return borrow(o.p);
        return take(PyNumber_Long(o.p));
    }
    Ref len(Arg o) noexcept {
        if (failed) return {};
        Py_ssize_t n = PyObject_Size(o.p);
        if (n < 0) return take(nullptr);
        return take(PyLong_FromSsize_t(n));
    }

    // [a, b, ...]: the braced list evaluates the items in order.
    template <std::size_t N>
    Ref new_list(const Arg (&items)[N]) noexcept {
        if (failed) return {};
        Ref list = take(PyList_New((Py_ssize_t)N));
        if (failed) return {};
        for (std::size_t i = 0; i < N; i++) PyList_SET_ITEM(list.get(), (Py_ssize_t)i, Py_NewRef(items[i].p));
        return list;
    }
    Ref new_list() noexcept {
        if (failed) return {};
        return take(PyList_New(0));
    }
    bool append(Arg list, Arg v) noexcept {
        if (failed) return false;
        if (PyList_Append(list.p, v.p) < 0) return !(failed = true);
        return true;
    }

    // for v in o: ...; next() is false at the end and after a failure.
    Iter iter(Arg o) noexcept {
        if (failed) return {};
        return Iter{take(PyObject_GetIter(o.p)), {}};
    }
    bool next(Iter& it) noexcept {
        if (failed) return false;
        PyObject* v = PyIter_Next(it.it.get());
        it.value = steal(v);
        if (!v && PyErr_Occurred()) failed = true;
        return v != nullptr;
    }

    // a, b, ... = o: exactly n values, with Python's messages otherwise.
    bool unpack(Arg o, Ref* out, Py_ssize_t n) noexcept;

    // super(cls, self) for the class in the function's class cell.
    Ref super_of(Arg self) noexcept;

    // print(*args) with a constant argument tuple: the fixed lines.
    void print_args(PyObject* args_tuple) noexcept;

    // Ends a failure of class `type` and goes on; false when there was
    // none, or another one.
    bool recover(PyObject* type) noexcept {
        if (!failed || !PyErr_ExceptionMatches(type)) return false;
        PyErr_Clear();
        failed = false;
        return true;
    }

    // The same, only when `holds()`, asked with the failure set aside,
    // answers true; an error inside `holds` counts as false.
    template <class F>
    bool recover_if(PyObject* type, F&& holds) noexcept {
        if (!failed || !PyErr_ExceptionMatches(type)) return false;
        compat::SetAside error;
        const bool yes = holds();
        if (PyErr_Occurred()) PyErr_Clear();
        if (!yes) {
            error.restore();
            return false;
        }
        error.drop();
        failed = false;
        return true;
    }
};

}  // namespace cl
