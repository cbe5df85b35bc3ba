// The module constants: every name, text, number and tuple the module's code
// uses, made once while the module initialises and held for the life of the
// process. Nothing of this kind is made during a call. The code objects,
// one per method, are made with the method records (module/method.h).
#pragma once

#include "module/ref.h"

namespace cl {

// A text with its hash, computed once; global lookups pass the stored hash.
struct Str {
    PyObject* o = nullptr;
    Py_hash_t h = -1;
    operator PyObject*() const noexcept { return o; }  // NOLINT: a constant is used as its object
};

// The source file name of code objects and traceback entries. Its extension
// belongs to no file anywhere, so tools looking for source lines find none.
#define CL_FILE_NAME "cell_lattice.lat"

// Interned texts: the names the code looks up, binds or calls, and values
// spelled like identifiers. Parameter and method names that only the method
// records use are made with those records.
#define CL_INTERNED(X)                                                                         \
    /* module names */                                                                         \
    X(cell_lattice, "cell_lattice") X(PyQt6_QtWidgets, "PyQt6.QtWidgets")                      \
    X(PyQt6_QtCore, "PyQt6.QtCore") X(PyQt6_QtGui, "PyQt6.QtGui")                              \
    /* Qt names bound in the module globals */                                                 \
    X(QTableView, "QTableView") X(QHeaderView, "QHeaderView") X(QComboBox, "QComboBox")        \
    X(QMenu, "QMenu") X(Qt, "Qt") X(QAbstractTableModel, "QAbstractTableModel")                \
    X(QModelIndex, "QModelIndex") X(QAbstractItemModel, "QAbstractItemModel")                  \
    X(QStandardItem, "QStandardItem") X(QStandardItemModel, "QStandardItemModel")              \
    X(QColor, "QColor") X(QBrush, "QBrush")                                                    \
    /* Qt enumerations and members */                                                         \
    X(AlignmentFlag, "AlignmentFlag") X(AlignHCenter, "AlignHCenter")                          \
    X(BrushStyle, "BrushStyle") X(SolidPattern, "SolidPattern") X(CheckState, "CheckState")    \
    X(Checked, "Checked") X(Unchecked, "Unchecked") X(ContextMenuPolicy, "ContextMenuPolicy")  \
    X(CustomContextMenu, "CustomContextMenu") X(ItemDataRole, "ItemDataRole")                  \
    X(DisplayRole, "DisplayRole") X(Orientation, "Orientation") X(Horizontal, "Horizontal")    \
    /* view, header, model, index, item, combo box, colour and brush methods */                \
    X(setModel, "setModel") X(model, "model") X(horizontalHeader, "horizontalHeader")          \
    X(resizeColumnsToContents, "resizeColumnsToContents")                                      \
    X(resizeRowsToContents, "resizeRowsToContents")                                            \
    X(setContextMenuPolicy, "setContextMenuPolicy") X(indexWidget, "indexWidget")              \
    X(setIndexWidget, "setIndexWidget") X(selectedIndexes, "selectedIndexes")                  \
    X(setDefaultAlignment, "setDefaultAlignment")                                              \
    X(setStretchLastSection, "setStretchLastSection") X(hide, "hide") X(index, "index")        \
    X(item, "item") X(setItem, "setItem") X(setData, "setData") X(rowCount, "rowCount")        \
    X(columnCount, "columnCount") X(setRowCount, "setRowCount") X(insertRow, "insertRow")      \
    X(insertColumn, "insertColumn") X(removeRow, "removeRow")                                  \
    X(setHorizontalHeaderLabels, "setHorizontalHeaderLabels") X(headerData, "headerData")      \
    X(data, "data") X(row, "row") X(column, "column") X(setCheckable, "setCheckable")          \
    X(setTextAlignment, "setTextAlignment") X(isCheckable, "isCheckable")                      \
    X(checkState, "checkState") X(setCheckState, "setCheckState") X(setText, "setText")        \
    X(setBackground, "setBackground") X(addItems, "addItems") X(currentText, "currentText")    \
    X(findText, "findText") X(setCurrentText, "setCurrentText")                                \
    X(setStyleSheet, "setStyleSheet") X(editable, "editable") X(getRgb, "getRgb")              \
    X(setStyle, "setStyle") X(args, "args")                                                    \
    /* builtins fetched once */                                                                \
    X(print, "print") X(range, "range") X(super, "super")                                      \
    /* the module's classes and the instance attribute TableModel sets */                      \
    X(QCellLattice, "QCellLattice") X(TableModel, "TableModel")                                \
    X(QCellLatticeLimitLines, "QCellLatticeLimitLines") X(tableData, "tableData")              \
    /* methods called through the instance */                                                  \
    X(init, "__init__") X(getColumnCount, "getColumnCount") X(getRowCount, "getRowCount")      \
    X(initialize, "initialize") X(setupSignals, "setupSignals")                                \
    X(setHighlightCell, "setHighlightCell") X(setHighlightRow, "setHighlightRow")              \
    X(setTextAtIndex, "setTextAtIndex")                                                        \
    /* value texts */                                                                          \
    X(Xmin, "Xmin") X(Xmax, "Xmax") X(Ymin, "Ymin") X(Ymax, "Ymax") X(Label, "Label")          \
    X(Color, "Color") X(Equation, "Equation") X(Enabled, "Enabled") X(Disabled, "Disabled")    \
    X(x, "x") X(t, "t") X(asdf, "asdf")                                                        \
    /* class creation */                                                                       \
    X(module_, "__module__") X(qualname_, "__qualname__") X(prepare_, "__prepare__")           \
    X(mro_entries_, "__mro_entries__") X(orig_bases_, "__orig_bases__") X(test_, "__test__")

// Plain (not interned) texts: what is printed, shown or joined.
#define CL_PLAIN(X)                                                                          \
    X(red, "255,0,0")                                                                        \
    X(line_column_count, "ERROR: column count must be an integer")                           \
    X(line_row_count, "ERROR: row count must be an integer")                                 \
    X(line_combo_items, "ERROR: QCellLattice.setComboboxOnCell(): invalid list of items")    \
    X(line_set_table, "ERROR: QCellLattice.setTable()")                                      \
    X(line_set_text, "ERROR: QCellLattice.setTextAtIndex()")                                 \
    X(sheet_head, "QComboBox { background-color: rgb(") X(sheet_tail, "); color: white; }") \
    X(comma, ",") X(dot, ".")

struct Names {
#define CL_FIELD(id, text) Str id;
    CL_INTERNED(CL_FIELD)
#undef CL_FIELD
};

struct Texts {
    PyObject* empty = nullptr;  // made with the empty tuple and bytes, first of all
#define CL_FIELD(id, text) Str id;
    CL_PLAIN(CL_FIELD)
#undef CL_FIELD
};

struct Ints {
    PyObject* n[7] = {};  // 0 to 6: the column numbers of the limit-lines table
    PyObject* n48 = nullptr;
    PyObject* n64 = nullptr;
    PyObject* n75 = nullptr;
    PyObject* minus1 = nullptr;  // what findText answers when nothing matches
};

struct Tuples {
    PyObject* empty = nullptr;
    PyObject* empty_bytes = nullptr;  // not a tuple: the bytecode of every code object
    // print arguments of the fixed lines
    PyObject *line_column_count = nullptr, *line_row_count = nullptr, *line_combo_items = nullptr,
             *line_set_table = nullptr, *line_set_text = nullptr;
    PyObject* highlight_rgb = nullptr;   // (2, 75, 48)
    PyObject* grey = nullptr;            // (64, 64, 64)
    PyObject* parent_default = nullptr;  // (None,)
    PyObject* limit_defaults = nullptr;  // ("x", "x", "t", "t", "asdf", "255,0,0", "")
    PyObject* editable_kw = nullptr;     // ("editable",): the keyword of QComboBox(editable=False)
};

// The constants, by kind; short names, since the method bodies read them on
// nearly every line: N the interned names, T the plain texts, I the
// integers, K the tuples.
extern Names N;
extern Texts T;
extern Ints I;
extern Tuples K;

// Stores a newly made constant, releasing the one an earlier, failed
// initialisation made; false when making it failed.
bool remake(PyObject*& slot, PyObject* value) noexcept;

// In the order module_exec makes them: the three empty values; every text;
// the integers; the tuples. Each returns 0, or -1 with the error set.
int init_empty() noexcept;
int init_strings() noexcept;
int init_ints() noexcept;
int init_tuples() noexcept;

}  // namespace cl
