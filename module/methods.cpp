/*
 * Holds one row for each method of the three classes and turns each row, once, into the runtime
 * record at the same index of kRt. That record carries the interned name and qualname, the
 * parameter and variable-name tuples, a code object, the guard text with any fixed print
 * arguments, and a traceback name. init_methods walks the rows front to back, because a row may
 * take the varnames tuple of an earlier row with an equal list. class_name and class_line map a
 * ClassId to the class's name and line. The code objects and fixed lines use tuples from K, so K
 * must exist first.
 */
#include "module/methods.h"

#include <cstdio>
#include <cstring>

#include "module/bodies.h"
#include "module/compat.h"
#include "module/names.h"

namespace cl {

namespace L = lattice;
namespace M = model;
namespace LL = limits;
using C = ClassId;
using D = Defaults;

// The prefix is made by stringizing both arguments: CL_PREFIX(QCellLattice, clearCell) becomes
// "ERROR: QCellLattice.clearCell(): ", the text a guarded row's error line starts with.
#define CL_PREFIX(cls, name) "ERROR: " #cls "." #name "(): "

// class, name, def line, parameters, further locals, defaults,
// guard text, fixed line?, except line, print line, body
const MethodDef kMethods[kMethodCount] = {
    {C::Lattice, "__init__", 9, "self parent", "model", D::Parent, nullptr, false, 0, 0, L::init},
    {C::Lattice, "clearCell", 16, "self row column", "item ex", D::None,
     CL_PREFIX(QCellLattice, clearCell), false, 21, 22, L::clearCell},
    {C::Lattice, "clearTable", 24, "self", "ex", D::None, CL_PREFIX(QCellLattice, clearTable), false,
     28, 29, L::clearTable},
    {C::Lattice, "getCellText", 31, "self row column", "index widget", D::None, nullptr, false, 0, 0,
     L::getCellText},
    {C::Lattice, "getColumnCount", 39, "self", "ex", D::None,
     CL_PREFIX(QCellLattice, getColumnCount), false, 43, 44, L::getColumnCount},
    {C::Lattice, "getHeaderText", 46, "self column", "", D::None, nullptr, false, 0, 0,
     L::getHeaderText},
    {C::Lattice, "getRowCount", 49, "self", "ex", D::None, CL_PREFIX(QCellLattice, getRowCount),
     false, 53, 54, L::getRowCount},
    {C::Lattice, "getSelected", 56, "self", "ex", D::None, CL_PREFIX(QCellLattice, getSelected),
     false, 60, 61, L::getSelected},
    {C::Lattice, "hideHorizontalHeaders", 63, "self", "ex", D::None,
     CL_PREFIX(QCellLattice, hideHorizontalHeaders), false, 67, 68, L::hideHorizontalHeaders},
    {C::Lattice, "initialize", 70, "self", "ex", D::None, CL_PREFIX(QCellLattice, initialize), false,
     77, 78, L::initialize},
    {C::Lattice, "insertNewColumn", 80, "self", "ex", D::None,
     CL_PREFIX(QCellLattice, insertNewColumn), false, 84, 85, L::insertNewColumn},
    {C::Lattice, "insertNewColumns", 87, "self column_count", "count ex", D::None,
     CL_PREFIX(QCellLattice, insertNewColumns), false, 95, 96, L::insertNewColumns},
    {C::Lattice, "insertNewRow", 98, "self", "ex", D::None, CL_PREFIX(QCellLattice, insertNewRow),
     false, 102, 103, L::insertNewRow},
    {C::Lattice, "insertNewRows", 105, "self row_count", "count ex", D::None,
     CL_PREFIX(QCellLattice, insertNewRows), false, 113, 114, L::insertNewRows},
    {C::Lattice, "isCellChecked", 116, "self row column", "item ex", D::None,
     CL_PREFIX(QCellLattice, isCellChecked), false, 126, 127, L::isCellChecked},
    {C::Lattice, "setupSignals", 129, "self", "", D::None, nullptr, false, 0, 0, L::setupSignals},
    {C::Lattice, "setCheckboxOnCell", 132, "self row column", "item ex", D::None,
     CL_PREFIX(QCellLattice, setCheckboxOnCell), false, 139, 140, L::setCheckboxOnCell},
    {C::Lattice, "setCheckboxStateOnCell", 142, "self row column is_checked", "item ex", D::None,
     CL_PREFIX(QCellLattice, setCheckboxStateOnCell), false, 154, 155, L::setCheckboxStateOnCell},
    {C::Lattice, "setComboboxOnCell", 157, "self row column list_items", "item index combobox ex",
     D::None, CL_PREFIX(QCellLattice, setComboboxOnCell), false, 169, 170, L::setComboboxOnCell},
    {C::Lattice, "setHighlightTableDefault", 172, "self", "row", D::None, nullptr, false, 0, 0,
     L::setHighlightTableDefault},
    {C::Lattice, "setHighlightCell", 176, "self row column color",
     "item index widget r g b a rgb brush", D::Color, nullptr, false, 0, 0, L::setHighlightCell},
    {C::Lattice, "setHighlightRow", 191, "self row color", "column", D::Color, nullptr, false, 0, 0,
     L::setHighlightRow},
    {C::Lattice, "setHighlightColumn", 197, "self column color", "row", D::Color, nullptr, false, 0,
     0, L::setHighlightColumn},
    {C::Lattice, "setTextOnCell", 214, "self row column text", "index widget indexCombobox", D::None,
     nullptr, false, 0, 0, L::setTextOnCell},
    {C::Lattice, "setHorizontalHeaders", 222, "self list_headers", "header ex", D::None,
     CL_PREFIX(QCellLattice, setHorizontalHeaders), false, 231, 232, L::setHorizontalHeaders},
    {C::Lattice, "setTable", 234, "self data", "ex", D::None, "ERROR: QCellLattice.setTable()", true,
     240, 241, L::setTable},
    {C::Lattice, "setTextAtIndex", 243, "self row column text", "ex", D::None,
     "ERROR: QCellLattice.setTextAtIndex()", true, 247, 248, L::setTextAtIndex},

    {C::Model, "__init__", 251, "self data", "", D::None, nullptr, false, 0, 0, M::init},
    {C::Model, "data", 255, "self index role", "", D::None, nullptr, false, 0, 0, M::data},
    {C::Model, "rowCount", 259, "self index", "", D::None, nullptr, false, 0, 0, M::rowCount},
    {C::Model, "columnCount", 263, "self index", "", D::None, nullptr, false, 0, 0, M::columnCount},

    {C::Limits, "__init__", 269, "self parent", "ex", D::Parent,
     CL_PREFIX(QCellLatticeLimitLines, __init__), false, 275, 276, LL::init},
    {C::Limits, "clearTable", 278, "self", "ex", D::None,
     CL_PREFIX(QCellLatticeLimitLines, clearTable), false, 283, 284, LL::clearTable},
    {C::Limits, "getListAllRows", 286, "self", "listTableRows rowCount row listRow ex", D::None,
     CL_PREFIX(QCellLatticeLimitLines, getListAllRows), false, 304, 305, LL::getListAllRows},
    {C::Limits, "initialize", 307, "self", "listHeader newModel header ex", D::None,
     CL_PREFIX(QCellLatticeLimitLines, initialize), false, 321, 322, LL::initialize},
    {C::Limits, "insertNewRow", 324, "self x_min x_max y_min y_max label color equation", "ex",
     D::LimitLines, CL_PREFIX(QCellLatticeLimitLines, insertNewRow), false, 339, 340,
     LL::insertNewRow},
    {C::Limits, "insertNewRowBlank", 342, "self", "ex", D::None,
     CL_PREFIX(QCellLatticeLimitLines, insertNewRowBlank), false, 346, 347, LL::insertNewRowBlank},
    {C::Limits, "setTextAtIndex", 349, "self row column text", "ex", D::None,
     CL_PREFIX(QCellLatticeLimitLines, setTextAtIndex), false, 353, 354, LL::setTextAtIndex},
};

// kRt is indexed like kMethods, and init_methods fills each entry from the row at the same index.
MethodRt kRt[kMethodCount];

// These names go into each qualname and traceback name; the final return is reached only by a
// value outside the enum.
const char* class_name(ClassId cls) {
    switch (cls) {
        case ClassId::Lattice: return "QCellLattice";
        case ClassId::Model: return "TableModel";
        case ClassId::Limits: return "QCellLatticeLimitLines";
    }
    return "";
}

// Each class's line; 1 is returned only for a value outside the enum.
int class_line(ClassId cls) {
    switch (cls) {
        case ClassId::Lattice: return 8;
        case ClassId::Model: return 250;
        case ClassId::Limits: return 268;
    }
    return 1;
}

namespace {

// Interned names from a space-separated list, appended to `names`.
bool add_words(PyObject* names, const char* words) {
    // Runs of spaces are skipped, so leading, trailing or doubled spaces add no empty names. "self
    // row column" adds three names, and "" adds none.
    const char* p = words;
    while (*p) {
        while (*p == ' ') p++;
        const char* start = p;
        while (*p && *p != ' ') p++;
        // Only trailing spaces lead here: the word would be empty, so the scan ends.
        if (p == start) break;
        PyObject* w = PyUnicode_FromStringAndSize(start, p - start);
        if (!w) return false;
        // Interning makes equal names one shared object across all methods.
        PyUnicode_InternInPlace(&w);
        int r = PyList_Append(names, w);
        // After the append the list owns its own reference, so ours is dropped whether or not the
        // append failed.
        Py_DECREF(w);
        if (r < 0) return false;
    }
    return true;
}

// Makes a code object with no bytecode that only describes the method: argcount is the parameter
// count with self, and nlocals is the length of the whole varnames tuple. For clearCell, "self row
// column" plus "item ex" gives argcount 3 and nlocals 5.
PyObject* make_code(const MethodDef& m, PyObject* varnames, Py_ssize_t nparams) {
    // These flags mark the code as a function's code with fast locals.
    const int flags = CO_OPTIMIZED | CO_NEWLOCALS;
    Py_ssize_t nlocals = PyTuple_GET_SIZE(varnames);
#if CL_PY37
    PyObject* name = PyUnicode_InternFromString(m.name);
    PyObject* file = PyUnicode_FromString(CL_FILE_NAME);
    PyObject* code = nullptr;
    if (name && file)
        code = (PyObject*)PyCode_New((int)nparams, 0, (int)nlocals, 0, flags, K.empty_bytes, K.empty,
                                     K.empty, varnames, K.empty, K.empty, file, name, m.def_line,
                                     K.empty_bytes);
    // Both strings are released on every path, whether or not the code object was made.
    Py_XDECREF(name);
    Py_XDECREF(file);
    return code;
#else
    // Starts from an empty code object and calls its replace() with keyword overrides; only the
    // four named fields change, and the rest stay as PyCode_NewEmpty set them.
    Ref empty = steal((PyObject*)PyCode_NewEmpty(CL_FILE_NAME, m.name, m.def_line));
    if (!empty) return nullptr;
    Ref replace = steal(PyObject_GetAttrString(empty.get(), "replace"));
    Ref kw = steal(PyDict_New());
    if (!replace || !kw) return nullptr;
    Ref argcount = steal(PyLong_FromSsize_t(nparams));
    Ref nloc = steal(PyLong_FromSsize_t(nlocals));
    Ref fl = steal(PyLong_FromLong(flags));
    if (!argcount || !nloc || !fl) return nullptr;
    if (PyDict_SetItemString(kw.get(), "co_argcount", argcount.get()) < 0 ||
        PyDict_SetItemString(kw.get(), "co_nlocals", nloc.get()) < 0 ||
        PyDict_SetItemString(kw.get(), "co_varnames", varnames) < 0 ||
        PyDict_SetItemString(kw.get(), "co_flags", fl.get()) < 0)
        return nullptr;
    // Returns the new code object, or null with replace()'s error set.
    return PyObject_Call(replace.get(), K.empty, kw.get());
#endif
}

}  // namespace

// Returns -1 at the first failed step with the Python error set; records before that row stay
// filled and later ones are untouched.
int init_methods() {
    for (int i = 0; i < kMethodCount; i++) {
        const MethodDef& m = kMethods[i];
        MethodRt& rt = kRt[i];
        const char* cls = class_name(m.cls);
        Ref names = steal(PyList_New(0));
        if (!names || !add_words(names.get(), m.params)) return -1;
        rt.nparams = PyList_GET_SIZE(names.get());
        if (!remake(rt.params, PyList_AsTuple(names.get())) || !add_words(names.get(), m.locals))
            return -1;
        // Defaults cover the last parameters: seven for LimitLines and one for Parent or Color.
        // For the limits insertNewRow, whose eight parameters run from self to equation, nrequired
        // is 8 - 7 = 1, only self. For setHighlightCell it is 4 - 1 = 3.
        rt.nrequired = rt.nparams - (m.defaults == Defaults::None    ? 0
                                     : m.defaults == Defaults::LimitLines ? 7
                                                                         : 1);
        // Methods with equal name lists share one tuple.
        if (!remake(rt.varnames, PyList_AsTuple(names.get()))) return -1;
        // Only earlier rows have varnames made, and the first equal one wins, so every row with
        // the same list shares the earliest tuple. All the "self ex" rows share clearTable's
        // tuple.
        for (int j = 0; j < i; j++) {
            // A result of 1 means equal; any other result keeps this row's own tuple.
            if (PyObject_RichCompareBool(kRt[j].varnames, rt.varnames, Py_EQ) == 1) {
                Py_INCREF(kRt[j].varnames);
                // The earlier tuple gains a reference before Py_SETREF releases the one just made,
                // so the record owns what it holds.
                Py_SETREF(rt.varnames, kRt[j].varnames);
                break;
            }
        }
        if (!remake(rt.name, PyUnicode_InternFromString(m.name))) return -1;
        PyObject* qualname = PyUnicode_FromFormat("%s.%s", cls, m.name);
        if (qualname) PyUnicode_InternInPlace(&qualname);
        if (!remake(rt.qualname, qualname)) return -1;
        // The code object is made after the sharing step, so rows with equal lists also hold the
        // same tuple in their code.
        if (!remake(rt.code, make_code(m, rt.varnames, rt.nparams))) return -1;
        // Unguarded rows have null guard_text and skip this. For fixed rows the text is the whole
        // printed line, such as "ERROR: QCellLattice.setTable()", and the body pointer chooses
        // which of the two module tuples is printed.
        if (m.guard_text) {
            if (!remake(rt.guard_text, PyUnicode_FromString(m.guard_text))) return -1;
            // The two fixed handler lines print the module's own tuples.
            if (m.fixed)
                remake(rt.fixed_args, Py_NewRef(m.body == lattice::setTable ? K.line_set_table : K.line_set_text));
        }
        // snprintf cuts the name to fit the 80-byte buffer; the longest name made here,
        // "cell_lattice.QCellLatticeLimitLines.insertNewRowBlank", has 53 characters.
        snprintf(rt.tb_name, sizeof rt.tb_name, "cell_lattice.%s.%s", cls, m.name);
    }
    return 0;
}

}  // namespace cl
