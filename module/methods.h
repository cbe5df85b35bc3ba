// The record that describes one method, and the table of all of them. The
// function objects, code objects, argument binding, guard and traceback
// entries are all made from these rows.
#pragma once

#include "module/ref.h"

namespace cl {

struct Ctx;
struct Func;

// A method body: `a` holds the bound parameters, `self` first. It returns
// the result, or an empty Ref after a step failed (the context knows which).
using Body = Ref (*)(Ctx& c, PyObject* const* a);

enum class ClassId : unsigned char { Lattice, Model, Limits };
enum class Defaults : unsigned char { None, Parent, LimitLines, Color };

struct MethodDef {
    ClassId cls;
    const char* name;
    int def_line;
    const char* params;  // space separated, `self` first
    const char* locals;  // further locals, space separated
    Defaults defaults;
    // Guarded methods: the error-line prefix, or the fixed line printed
    // without the reason when `fixed` is set. Null for unguarded methods.
    const char* guard_text;
    bool fixed;
    int except_line;
    int print_line;
    Body body;
};

constexpr int kMethodCount = 38;
extern const MethodDef kMethods[kMethodCount];

const char* class_name(ClassId cls);
int class_line(ClassId cls);

// What each method needs at run time, made once from its row.
struct MethodRt {
    PyObject* name;        // interned method name
    PyObject* qualname;    // "Class.method", interned
    PyObject* params;      // tuple of interned parameter names
    PyObject* varnames;    // parameters then further locals
    PyObject* code;        // the method's __code__
    PyObject* guard_text;  // prefix or fixed line (plain text)
    PyObject* fixed_args;  // (fixed line,) for print
    Py_ssize_t nparams;
    Py_ssize_t nrequired;
    char tb_name[80];      // "cell_lattice.Class.method"
};
extern MethodRt kRt[kMethodCount];

int init_methods();  // fills kRt; part of the constants

}  // namespace cl
