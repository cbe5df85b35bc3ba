// The records that describe the module's classes and methods. Each class
// file (view/, limitlines/) ends with its method rows and one class record;
// the frame turns the rows into function objects, code objects, argument
// binding, guard and traceback entries.
#pragma once

#include <cstddef>
#include <span>

#include "module/names.h"

namespace cl {

struct Ctx;

// A method body: `a` holds the bound parameters, self first. It returns the
// result, or an empty Ref after a step failed (the context knows where).
using Body = Ref (*)(Ctx& c, PyObject* const* a);

// What a guarded method prints when its body fails: its prefix joined to
// the reason, or a line of its own printed whole.
struct Guard {
    const char* prefix = nullptr;           // "ERROR: Class.method(): "
    PyObject* const* fixed_line = nullptr;  // a constant print-argument tuple
    int print_line = 0;                     // the line a failing handler reports
};

// One method, as a row of its class file.
struct MethodDef {
    const char* name;
    int def_line;
    const char* params;  // space separated, self first
    const char* locals;  // the further locals, space separated
    // Defaults of the last parameters: a constant tuple, or the one QColor
    // each highlight method makes while its class is created.
    PyObject* const* defaults = nullptr;
    bool color_default = false;
    bool class_cell = false;  // zero-argument super() reads the class
    Guard guard = {};         // unguarded methods leave it empty
    Body body;

    constexpr bool guarded() const { return guard.prefix || guard.fixed_line; }
};

struct ClassDef;

// What a method needs at run time, made once from its row while the
// module initialises (module/method.cpp).
struct Method {
    const MethodDef* def;
    const ClassDef* cls;
    PyObject* name;      // interned method name
    PyObject* qualname;  // "Class.method", interned
    PyObject* params;    // tuple of the interned parameter names
    PyObject* varnames;  // parameters then further locals
    PyObject* code;      // the method's __code__
    PyObject* prefix;    // the error-line prefix of a guarded method, or null
    Py_ssize_t nparams;
    Py_ssize_t nrequired;
    char tb_name[80];    // "cell_lattice.Class.method", named by traceback entries
};

// One class, as its file exports it.
struct ClassDef {
    const Str* name;
    const Str* base;  // a module global
    int line;
    std::span<const MethodDef> methods;
    Method* runtime;  // one per row
};

// The largest parameter list, self included: the binding keeps the bound
// values on the stack.
inline constexpr Py_ssize_t kMaxParams = 8;

consteval std::size_t count_words(const char* s) {
    std::size_t n = 0;
    for (bool in_word = false; *s; s++) {
        if (*s != ' ' && !in_word) n++;
        in_word = *s != ' ';
    }
    return n;
}

// The rows of a class, checked while compiling: a parameter list longer
// than the binding holds fails the build instead of writing past a buffer.
template <std::size_t N>
consteval std::span<const MethodDef> checked(const MethodDef (&rows)[N]) {
    for (const MethodDef& m : rows) {
        if (count_words(m.params) < 1 || count_words(m.params) > (std::size_t)kMaxParams)
            throw "a method takes self and at most kMaxParams - 1 further parameters";
        if (!m.body) throw "a method row names its body";
    }
    return rows;
}

// The classes in source order (module/module_body.cpp).
extern const ClassDef* const kClasses[3];

// Makes the runtime record of every method, its code object included;
// 0, or -1 with the error set. Needs the names and tuples.
int init_methods() noexcept;

}  // namespace cl
