// Owning and borrowed references. A Ref owns one reference and gives it
// back on destruction; ownership moves only through steal()/release().
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace cl {

class Ref {
public:
    Ref() noexcept = default;
    Ref(const Ref& o) noexcept : p_(o.p_) { Py_XINCREF(p_); }
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~Ref() { Py_XDECREF(p_); }

    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    static Ref steal(PyObject* p) noexcept { return Ref(p); }
    static Ref borrow(PyObject* p) noexcept {
        Py_XINCREF(p);
        return Ref(p);
    }

    PyObject* get() const noexcept { return p_; }
    PyObject* release() noexcept {
        PyObject* p = p_;
        p_ = nullptr;
        return p;
    }
    explicit operator bool() const noexcept { return p_ != nullptr; }

private:
    explicit Ref(PyObject* p) noexcept : p_(p) {}
    PyObject* p_ = nullptr;
};

inline Ref steal(PyObject* p) noexcept { return Ref::steal(p); }
inline Ref borrow(PyObject* p) noexcept { return Ref::borrow(p); }

// A borrowed object handed to an operation: a bound parameter, a constant,
// or a Ref that outlives the call.
struct Arg {
    PyObject* p;
    Arg(PyObject* o) noexcept : p(o) {}  // NOLINT: implicit by design
    Arg(const Ref& r) noexcept : p(r.get()) {}  // NOLINT
    // Any constant record that carries its object as `o` (names, texts).
    template <class T>
        requires requires(const T& t) { static_cast<PyObject*>(t.o); }
    Arg(const T& t) noexcept : p(t.o) {}  // NOLINT
};

}  // namespace cl
