// The module constants: every name, text, number, tuple and code object the
// module's code uses, made once while the module initialises and held for
// the life of the process. Nothing of this kind is made during a call.
#pragma once

#include "module/ref.h"

namespace cl {

// A text with its hash, computed once; global lookups pass the stored hash.
struct Str {
    PyObject* o = nullptr;
    Py_hash_t h = -1;
    operator PyObject*() const noexcept { return o; }  // NOLINT
};

// The source file name of code objects and traceback entries. Its extension
// belongs to no file anywhere, so tools looking for source lines find none.
#define CL_FILE_NAME "cell_lattice.lat"

// Interned texts: names, and values spelled like identifiers.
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
    /* the module's classes and the instance attributes it sets */                             \
    X(QCellLattice, "QCellLattice") X(TableModel, "TableModel")                                \
    X(QCellLatticeLimitLines, "QCellLatticeLimitLines") X(tableData, "tableData")              \
    /* method names (called through the instance) */                                           \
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
    X(mro_entries_, "__mro_entries__") X(orig_bases_, "__orig_bases__") X(test_, "__test__")   \
    X(builtins_, "__builtins__") X(name_, "name") X(loader, "loader") X(origin, "origin")      \
    X(parent, "parent") X(submodule_search_locations, "submodule_search_locations")            \
    X(loader_, "__loader__") X(file_, "__file__") X(package_, "__package__") X(path_, "__path__")

// Plain (not interned) texts.
#define CL_PLAIN(X)                                                                          \
    X(red, "255,0,0")                                                                        \
    X(line_column_count, "ERROR: column count must be an integer")                           \
    X(line_row_count, "ERROR: row count must be an integer")                                 \
    X(line_combo_items, "ERROR: QCellLattice.setComboboxOnCell(): invalid list of items")    \
    X(line_set_table, "ERROR: QCellLattice.setTable()")                                      \
    X(line_set_text, "ERROR: QCellLattice.setTextAtIndex()")                                 \
    X(sheet_head, "QComboBox { background-color: rgb(") X(sheet_tail, "); color: white; }") \
    X(comma, ",") X(dot, ".") X(file, CL_FILE_NAME)

struct Names {
#define CL_FIELD(id, text) Str id;
    CL_INTERNED(CL_FIELD)
#undef CL_FIELD
};

struct Texts {
    PyObject* empty = nullptr;  // made with the empty tuple and bytes
#define CL_FIELD(id, text) Str id;
    CL_PLAIN(CL_FIELD)
#undef CL_FIELD
};

struct Ints {
    PyObject *n0, *n1, *n2, *n3, *n4, *n5, *n6, *n48, *n64, *n75, *m1;
    PyObject* col(int c) const { return (&n0)[c]; }  // columns 0 to 6
};

struct Tuples {
    PyObject* empty = nullptr;
    PyObject* empty_bytes = nullptr;
    // print arguments for the fixed lines
    PyObject *line_column_count, *line_row_count, *line_combo_items, *line_set_table,
        *line_set_text;
    PyObject* highlight_rgb;  // (2, 75, 48)
    PyObject* grey;           // (64, 64, 64)
    PyObject* parent_default; // (None,)
    PyObject* limit_defaults; // ("x", "x", "t", "t", "asdf", "255,0,0", "")
    PyObject* editable_kw;    // ("editable",): keyword names of QComboBox(editable=False)
};

extern Names N;
extern Texts T;
extern Ints I;
extern Tuples K;

// Stores a newly made constant, releasing the one an earlier, failed
// initialisation made; false when making it failed.
bool remake(PyObject*& slot, PyObject* value);

// Step 7 of module initialisation: the empty tuple, bytes and text.
int init_empty();
// Step 9: every text, then the integers.
int init_strings();
int init_ints();
// Step 12: the fixed tuples and one code object per method.
int init_constants();

}  // namespace cl
