// What a method body works with: one context per call that carries the
// source line of the step being run and whether a step has failed. Every
// operation does nothing once a step has failed, so a body reads as its
// steps, one statement each, and the shared machinery (module/guard.cpp)
// turns the first failure into a traceback entry, an error line or both.
#pragma once

#include <initializer_list>

#include "module/compat.h"
#include "module/function.h"
#include "module/names.h"
#include "module/state.h"

namespace cl {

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
        PyObject* v = lookup_global(name);
        if (!v) failed = true;
        return steal(v);
    }

    // f(args...): the callee first, its arguments after it, evaluated left
    // to right by the braced list; nothing runs once one of them failed.
    Ref call(std::initializer_list<Arg> f_args) noexcept {
        if (failed) return {};
        PyObject* buf[10];
        size_t n = 0;
        buf[n++] = nullptr;  // room for the callee's self
        for (const Arg& a : f_args) buf[n++] = a.p;
        return take(compat::vectorcall(buf[1], buf + 2, n - 2, nullptr, true));
    }

    // self.name(args...) for arguments that are already evaluated (the
    // lookup and the arguments cannot observe each other).
    Ref mcall(Arg self, const Str& name, std::initializer_list<Arg> args = {}) noexcept {
        if (failed) return {};
        PyObject* buf[10];
        size_t n = 0;
        buf[n++] = nullptr;
        buf[n++] = self.p;
        for (const Arg& a : args) buf[n++] = a.p;
        return take(compat::call_method(name.o, buf + 1, n - 1));
    }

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
    Ref new_list(std::initializer_list<Arg> items = {}) noexcept {
        if (failed) return {};
        PyObject* l = PyList_New((Py_ssize_t)items.size());
        if (!l) return take(nullptr);
        Py_ssize_t i = 0;
        for (const Arg& a : items) {
            Py_INCREF(a.p);
            PyList_SET_ITEM(l, i++, a.p);
        }
        return steal(l);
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

    // One line on standard output through the print object fetched at
    // import (the argument tuple form for the fixed lines).
    void print(Arg text) noexcept;
    void print_args(PyObject* args_tuple) noexcept;

    // Qt.<group>.<member>, with Qt looked up now.
    Ref qt(const Str& group, const Str& member) noexcept {
        return attr(attr(global(N.Qt), group), member);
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
        return take(compat::vectorcall(f.p, buf + 1, 0, kwnames, true));
    }

    // a, b, ... = o: exactly n values, with Python's messages otherwise.
    bool unpack(Arg o, Ref* out, Py_ssize_t n) noexcept;

    // super(cls, self) for the class in the function's class cell.
    Ref super_of(Arg self) noexcept;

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
