// QCellLattice: a QTableView with its own QStandardItemModel, held in the
// instance attribute `model`, and a plain row-and-column interface. The
// helpers come first, then the bodies, then the method rows.
#include "module/cell_lattice.h"

#include <climits>

namespace cl::lattice {

namespace {

// The builtin int and list types, passed to c.isinstance as the class to test against.
PyObject* const Int = (PyObject*)&PyLong_Type;
PyObject* const List = (PyObject*)&PyList_Type;

// ---------------------------------------------------------------- helpers

// A count of the model as a signed 64-bit integer, or false when it is no
// integer within that range.
bool as_count(PyObject* o, long long& out) noexcept {
    // Accepts any object with __index__; a failure is cleared rather than raised, so set_item only
    // skips its size check.
    Ref i = steal(PyNumber_Index(o));
    if (!i) {
        PyErr_Clear();
        return false;
    }
    int overflow = 0;
    out = PyLong_AsLongLongAndOverflow(i.get(), &overflow);
    // A result of -1 is a valid count; it means failure only when an error is also set.
    if (overflow || (out == -1 && PyErr_Occurred())) {
        PyErr_Clear();
        return false;
    }
    return true;
}

// One coordinate of a cell, converted here once as the Qt binding converts
// an int parameter, and handed on as a plain int: the binding converts an
// integer-like object itself, once for each overload it tries, and one that
// answers differently each time would pass the check below with one value
// and reach the model with another. `value` is set when `in_range`. What is
// no integer to the binding goes on as it is, for the binding to refuse
// with its own message; a value beyond 64 bits goes on as an int the
// binding refuses as too large. Empty after a failed conversion.
Ref coordinate(Ctx& c, PyObject* o, long long& value, bool& in_range) noexcept {
    in_range = false;
    // After an earlier failure no conversion runs; the empty Ref leaves in_range false.
    if (c.failed) return {};
    // Objects that are neither int nor convertible go on unchanged with in_range false, so
    // set_item skips its size check and the binding reports the type.
    if (!PyLong_Check(o) && !compat::converts_to_int(o)) return borrow(o);
    int overflow = 0;
    value = PyLong_AsLongLongAndOverflow(o, &overflow);
    // The error the conversion raised goes to the context through c.take with no object.
    if (value == -1 && PyErr_Occurred()) return c.take(nullptr);
    // An int beyond 64 bits goes on as it is. Any other object goes on as LLONG_MAX or LLONG_MIN,
    // matching the sign of the overflow.
    if (overflow)
        return PyLong_Check(o) ? borrow(o) : c.take(PyLong_FromLongLong(overflow > 0 ? LLONG_MAX : LLONG_MIN));
    in_range = true;
    // Exact ints pass through. Int subclasses and other convertible objects become a plain int of
    // the value just checked, so the binding cannot read a different number.
    return PyLong_CheckExact(o) ? borrow(o) : c.take(PyLong_FromLongLong(value));
}

// QStandardItemModel numbers its cells with a signed 32-bit integer and
// crashes growing past that: true when holding (r, col) would take a table
// of 2**31 - 1 cells or more. Negative addresses are Qt's to refuse.
bool beyond_largest_table(long long r, long long col, long long rows, long long columns) noexcept {
    constexpr long long kCells = 2147483647;
    if (r < 0 || col < 0) return false;
    // Compared before adding one, so that no value of r or col overflows.
    if (r >= kCells - 1 || col >= kCells - 1) return true;
    // After setItem the table has at least r + 1 rows and col + 1 columns, and never fewer than it
    // has now.
    const long long need_rows = rows > r + 1 ? rows : r + 1;
    const long long need_cols = columns > col + 1 ? columns : col + 1;
    if (need_rows >= kCells || need_cols >= kCells) return true;
    // Example: a 10 by 10 model with r = 100 and col = 20 needs 101 * 21 = 2121 cells, so the
    // answer is false. With r = col = 50000 it needs 50001 * 50001 = 2500100001 cells, so the
    // answer is true.
    return need_rows * need_cols >= kCells;  // both below 2**31: no overflow
}

// model.setItem(row, column, item), never growing the model past its limit.
void set_item(Ctx& c, Arg self, Arg row, Arg column, Arg item) noexcept {
    // The model, its setItem and both counts are read before the coordinates are converted.
    Ref model = c.attr(self, N.model);
    Ref setItem = c.attr(model, N.setItem);
    Ref rows = c.mcall(model, N.rowCount);
    Ref columns = c.mcall(model, N.columnCount);
    // nr and nc are read only after as_count has set them, because of the && order below.
    long long r = 0, col = 0, nr, nc;
    bool r_in_range, col_in_range;
    Ref row_int = coordinate(c, row.p, r, r_in_range);
    Ref col_int = coordinate(c, column.p, col, col_in_range);
    // The size check runs only when both coordinates and both counts are integers within 64 bits.
    // Otherwise setItem gets the coordinates as coordinate passed them on.
    if (r_in_range && col_in_range && as_count(rows.get(), nr) && as_count(columns.get(), nc) &&
        beyond_largest_table(r, col, nr, nc)) {
        // The error is raised instead of calling setItem, which would crash the process growing
        // the model that far.
        c.raise(PyExc_OverflowError, "cell (%S, %S) is beyond the largest table the model can hold", row.p,
                column.p);
        return;
    }
    // The converted coordinates are passed, not the caller's objects, so the model gets the values
    // that were checked.
    c.run(c.call({setItem, row_int, col_int, item}));
}

// self.model.<insert>(self.<counter>()): one row or column at the end.
void append_one(Ctx& c, Arg self, const Str& insert, const Str& counter) noexcept {
    // The counter is called on the view, so the new position is the current count. For example,
    // with 3 columns, insertColumn(3) adds a fourth at the end.
    c.run(c.call({c.attr(c.attr(self, N.model), insert), c.mcall(self, counter)}));
}

// Source lines of the steps of insertNewColumns and insertNewRows.
struct InsertLines {
    // Source lines given to c.at, so that a failure in a step is placed on that step's line.
    int test, loop, append, print;
};

// count more rows or columns, one at a time at the end; `fixed_line`
// for a count that is no integer.
Ref insert_many(Ctx& c, PyObject* const* a, const Str& insert, const Str& counter, PyObject* fixed_line,
                InsertLines at) noexcept {
    PyObject* count = a[1];
    c.at(at.test);
    // Only int instances loop. Any other count prints the fixed error line and returns None
    // without raising.
    if (c.isinstance(count, Int)) {
        c.at(at.loop);
        // range(count) is empty for a count of zero or less, so such a count inserts nothing.
        Iter it = c.iter(c.call({S.range, count}));
        while (c.next(it)) {
            c.at(at.append); append_one(c, SELF, insert, counter);
            // The position goes back to the loop line before the next step, so a failure while
            // advancing the iterator is placed there.
            c.at(at.loop);
        }
    } else {
        c.at(at.print); c.print_args(fixed_line);
    }
    return c.none();
}

// Source lines of the steps of setHighlightRow and setHighlightColumn.
struct HighlightLines {
    // Source lines given to c.at for the type test, the bound test, the loop and each
    // setHighlightCell call.
    int test, compare, loop, call;
};

// Every cell of one row (`IsRow`) or column: a[1] is that row or column,
// a[2] the colour.
template <bool IsRow>
Ref highlight_line(Ctx& c, PyObject* const* a, HighlightLines at) noexcept {
    PyObject *fixed = a[1], *color = a[2];
    // For a row, the row number is bounded by getRowCount() and the walk covers columns 0 to
    // getColumnCount() - 1; for a column, the reverse.
    const Str& own_count = IsRow ? N.getRowCount : N.getColumnCount;
    const Str& other_count = IsRow ? N.getColumnCount : N.getRowCount;
    // A fixed index that is not an int returns None quietly. Only the upper bound is tested, so
    // negative values pass on to setHighlightCell.
    c.at(at.test); if (!c.isinstance(fixed, Int)) return c.none();
    c.at(at.compare); if (!c.truth(c.compare(fixed, c.mcall(SELF, own_count), Py_LT))) return c.none();
    c.at(at.loop); Iter it = c.iter(c.call({S.range, c.mcall(SELF, other_count)}));
    while (c.next(it)) {
        c.at(at.call);
        // The arguments are swapped for a column, so setHighlightCell always gets (row, column,
        // color). It is called through the instance, so a subclass's override is used.
        if constexpr (IsRow) c.run(c.mcall(SELF, N.setHighlightCell, {fixed, it.value, color}));
        else c.run(c.mcall(SELF, N.setHighlightCell, {it.value, fixed, color}));
        c.at(at.loop);
    }
    return c.none();
}

// ----------------------------------------------------------------- bodies

CL_BODY(init) {
    PyObject* parent = a[1];
    // Runs the base initialiser with parent; the method row defaults parent to None through
    // K.parent_default.
    c.at(10); c.run(c.call({c.attr(c.super_of(SELF), N.init), parent}));
    c.at(11); Ref model = c.call({c.global(N.QStandardItemModel)});
    c.at(12); c.run(c.mcall(SELF, N.setModel, {model}));
    // The model is read back from the view into the instance attribute; later bodies reach the
    // model through that attribute.
    c.at(13); c.setattr(SELF, N.model, c.mcall(SELF, N.model));
    // Runs last, once the model is installed, because initialize resizes the columns.
    c.at(14); c.run(c.mcall(SELF, N.initialize));
    return c.none();
}

// Replaces the cell's item with one holding empty text. Going through set_item applies the size
// limit, so clearing a far-off cell can raise OverflowError.
CL_BODY(clearCell) {
    PyObject *row = a[1], *column = a[2];
    c.at(18); Ref item = c.call({c.global(N.QStandardItem), T.empty});
    c.at(19); set_item(c, SELF, row, column, item);
    return c.none();
}

CL_BODY(clearTable) {
    // setRowCount(0) removes every row; nothing here changes the column count.
    c.at(26); c.run(c.mcall(c.attr(SELF, N.model), N.setRowCount, {I.n[0]}));
    return c.none();
}

CL_BODY(getCellText) {
    PyObject *row = a[1], *column = a[2];
    c.at(32); Ref index = c.mcall(c.attr(SELF, N.model), N.index, {row, column});
    c.at(33); Ref widget = c.mcall(SELF, N.indexWidget, {index});
    c.at(34); if (c.isinstance(widget, c.global(N.QComboBox))) {
        c.at(35); return c.mcall(widget, N.currentText);
    }
    // For a cell without a combo box, data() is read with no role, so the binding's default role
    // applies.
    c.at(37); return c.mcall(c.mcall(c.attr(SELF, N.model), N.index, {row, column}), N.data);
}

CL_BODY(getColumnCount) {
    c.at(41); return c.to_int(c.mcall(c.attr(SELF, N.model), N.columnCount));
}

CL_BODY(getHeaderText) {
    PyObject* column = a[1];
    // The header text comes from the horizontal header's model, asked for the horizontal
    // orientation with no role.
    c.at(47); return c.call({c.attr(c.mcall(c.mcall(SELF, N.horizontalHeader), N.model), N.headerData),
                             column, c.qt(N.Orientation, N.Horizontal)});
}

CL_BODY(getRowCount) {
    c.at(51); return c.to_int(c.mcall(c.attr(SELF, N.model), N.rowCount));
}

CL_BODY(getSelected) {
    c.at(58); return c.mcall(SELF, N.selectedIndexes);
}

CL_BODY(hideHorizontalHeaders) {
    c.at(65); c.run(c.mcall(c.mcall(SELF, N.horizontalHeader), N.hide));
    return c.none();
}

CL_BODY(initialize) {
    // With the custom policy, the view emits a signal instead of showing a menu of its own.
    // setupSignals here connects nothing to it.
    c.at(73); c.run(c.call({c.attr(SELF, N.setContextMenuPolicy), c.qt(N.ContextMenuPolicy, N.CustomContextMenu)}));
    c.at(74); c.run(c.mcall(SELF, N.resizeColumnsToContents));
    c.at(75); c.run(c.mcall(SELF, N.setupSignals));
    return c.none();
}

CL_BODY(insertNewColumn) {
    // Adds one column at index getColumnCount(), the end of the table.
    c.at(82); append_one(c, SELF, N.insertColumn, N.getColumnCount);
    return c.none();
}

CL_BODY(insertNewColumns) {
    // Passes the fixed line printed for a count that is not an int, and this method's source
    // lines.
    return insert_many(c, a, N.insertColumn, N.getColumnCount, K.line_column_count,
                       {.test = 89, .loop = 90, .append = 91, .print = 93});
}

CL_BODY(insertNewRow) {
    c.at(100); append_one(c, SELF, N.insertRow, N.getRowCount);
    return c.none();
}

CL_BODY(insertNewRows) {
    return insert_many(c, a, N.insertRow, N.getRowCount, K.line_row_count,
                       {.test = 107, .loop = 108, .append = 109, .print = 111});
}

CL_BODY(isCellChecked) {
    PyObject *row = a[1], *column = a[2];
    c.at(118); Ref item = c.mcall(c.attr(SELF, N.model), N.item, {row, column});
    // An empty cell gives None from item(). Both that case and a failed call end the body here.
    if (c.failed || item.get() == Py_None) return c.none();
    c.at(120); if (!c.truth(c.mcall(item, N.isCheckable))) return c.none();
    c.at(121); Ref state = c.mcall(item, N.checkState);
    // True only for the Checked state; every other state gives False.
    bool checked = c.truth(c.compare(state, c.qt(N.CheckState, N.Checked), Py_EQ));
    return borrow(checked ? Py_True : Py_False);
}

// Makes no connections. initialize calls it through the instance, so a subclass can supply them.
CL_BODY(setupSignals) {
    (void)a;
    return c.none();
}

CL_BODY(setCheckboxOnCell) {
    PyObject *row = a[1], *column = a[2];
    // A new empty, checkable item with centred text replaces whatever the cell held.
    c.at(134); Ref item = c.call({c.global(N.QStandardItem), T.empty});
    c.at(135); c.run(c.mcall(item, N.setCheckable, {Py_True}));
    c.at(136); c.run(c.call({c.attr(item, N.setTextAlignment), c.qt(N.AlignmentFlag, N.AlignHCenter)}));
    c.at(137); set_item(c, SELF, row, column, item);
    return c.none();
}

CL_BODY(setCheckboxStateOnCell) {
    PyObject *row = a[1], *column = a[2], *is_checked = a[3];
    c.at(144); Ref item = c.mcall(c.attr(SELF, N.model), N.item, {row, column});
    // Cells with no item, or with an item that is not checkable, are left as they are.
    if (c.failed || item.get() == Py_None) return c.none();
    c.at(146); if (!c.truth(c.mcall(item, N.isCheckable))) return c.none();
    // The argument is judged by truth, so any true value checks the box. The item's text is set to
    // Enabled or Disabled to match the state.
    c.at(147); if (c.truth(is_checked)) {
        c.at(148); c.run(c.call({c.attr(item, N.setCheckState), c.qt(N.CheckState, N.Checked)}));
        c.at(149); c.run(c.mcall(item, N.setText, {N.Enabled}));
    } else {
        c.at(151); c.run(c.call({c.attr(item, N.setCheckState), c.qt(N.CheckState, N.Unchecked)}));
        c.at(152); c.run(c.mcall(item, N.setText, {N.Disabled}));
    }
    return c.none();
}

CL_BODY(setComboboxOnCell) {
    PyObject *row = a[1], *column = a[2], *list_items = a[3];
    c.at(159); c.run(c.mcall(c.attr(SELF, N.model), N.item, {row, column}));
    c.at(160); Ref index = c.mcall(c.attr(SELF, N.model), N.index, {row, column});
    // Only list instances are accepted; a tuple or any other sequence prints the fixed error line
    // instead.
    c.at(161); if (c.isinstance(list_items, List)) {
        c.at(162); Ref combobox = c.call_kw(c.global(N.QComboBox), K.editable_kw, Py_False);
        c.at(163); c.run(c.mcall(combobox, N.addItems, {list_items}));
        // The combo box is placed over the cell, and the item under it is kept. getCellText and
        // setTextOnCell then read and change the combo box, not the item.
        c.at(164); c.run(c.mcall(SELF, N.setIndexWidget, {index, combobox}));
    } else {
        c.at(167); c.print_args(K.line_combo_items);
    }
    return c.none();
}

CL_BODY(setHighlightTableDefault) {
    c.at(173); Iter it = c.iter(c.call({S.range, c.sub(c.mcall(SELF, N.getRowCount), I.n[1])}));
    while (c.next(it)) {
        // Each row gets a new QColor built from K.grey, and the row number first goes through
        // c.to_int.
        c.at(174); c.run(c.call({c.attr(SELF, N.setHighlightRow), c.to_int(it.value),
                                 c.call_args(c.global(N.QColor), K.grey)}));
        c.at(173);
    }
    return c.none();
}

CL_BODY(setHighlightCell) {
    PyObject *row = a[1], *column = a[2], *color = a[3];
    c.at(177); if (!c.isinstance(row, Int)) return c.none();
    c.at(178); if (!c.truth(c.compare(row, c.mcall(SELF, N.getRowCount), Py_LT))) return c.none();
    // The column is only compared with the column count and its type is not tested, so a column
    // that cannot be compared with an int raises here.
    if (!c.truth(c.compare(column, c.mcall(SELF, N.getColumnCount), Py_LT))) return c.none();
    c.at(179); Ref item = c.mcall(c.attr(SELF, N.model), N.item, {row, column});
    c.at(180); Ref index = c.mcall(c.attr(SELF, N.model), N.index, {row, column});
    c.at(181); Ref widget = c.mcall(SELF, N.indexWidget, {index});
    c.at(182); if (c.isinstance(widget, c.global(N.QComboBox))) {
        Ref rgba[4];
        // color.getRgb() must answer exactly four values.
        c.at(183); c.unpack(c.mcall(color, N.getRgb), rgba, 4);
        // Builds the text "r,g,b". For getRgb() = (2, 75, 48, 255) the style sheet becomes
        // "QComboBox { background-color: rgb(2,75,48); color: white; }".
        c.at(184); Ref rgb = c.str(rgba[0]);
        rgb = c.add(rgb, T.comma);
        rgb = c.add(rgb, c.str(rgba[1]));
        rgb = c.add(rgb, T.comma);
        rgb = c.add(rgb, c.str(rgba[2]));
        c.at(185); Ref setStyleSheet = c.attr(widget, N.setStyleSheet);
        c.run(c.call({setStyleSheet, c.add(c.add(T.sheet_head, c.str(rgb)), T.sheet_tail)}));
    } else {
        // Cells without a combo box get a solid brush of the colour as the item's background.
        c.at(187); Ref brush = c.call({c.global(N.QBrush), color});
        c.at(188); c.run(c.call({c.attr(brush, N.setStyle), c.qt(N.BrushStyle, N.SolidPattern)}));
        c.at(189); c.run(c.mcall(item, N.setBackground, {brush}));
    }
    return c.none();
}

CL_BODY(setHighlightRow) {
    return highlight_line<true>(c, a, {.test = 192, .compare = 193, .loop = 194, .call = 195});
}

CL_BODY(setHighlightColumn) {
    return highlight_line<false>(c, a, {.test = 198, .compare = 199, .loop = 200, .call = 201});
}

CL_BODY(setTextOnCell) {
    PyObject *row = a[1], *column = a[2], *text = a[3];
    c.at(215); Ref index = c.mcall(c.attr(SELF, N.model), N.index, {row, column});
    c.at(216); Ref widget = c.mcall(SELF, N.indexWidget, {index});
    c.at(217); if (!c.isinstance(widget, c.global(N.QComboBox))) return c.none();
    c.at(218); Ref indexCombobox = c.mcall(widget, N.findText, {text});
    // Only text that already matches an entry selects it, since findText answers -1 otherwise. No
    // entry is ever added.
    c.at(219); if (!c.truth(c.compare(indexCombobox, I.minus1, Py_NE))) return c.none();
    c.at(220); c.run(c.mcall(widget, N.setCurrentText, {text}));
    return c.none();
}

CL_BODY(setHorizontalHeaders) {
    PyObject* list_headers = a[1];
    // QStandardItemModel adds columns when given more labels than it has columns.
    c.at(224); c.run(c.mcall(c.attr(SELF, N.model), N.setHorizontalHeaderLabels, {list_headers}));
    c.at(225); c.run(c.mcall(c.mcall(SELF, N.horizontalHeader), N.setStretchLastSection, {Py_False}));
    c.at(227); Ref header = c.mcall(SELF, N.horizontalHeader);
    c.at(228); c.run(c.call({c.attr(header, N.setDefaultAlignment), c.qt(N.AlignmentFlag, N.AlignHCenter)}));
    // Columns are resized after the labels are set, so their widths fit the new labels.
    c.at(229); c.run(c.mcall(SELF, N.resizeColumnsToContents));
    return c.none();
}

CL_BODY(setTable) {
    PyObject* data = a[1];
    // From here on, self.model names the TableModel over data, and every body that reads
    // self.model reaches it.
    c.at(236); c.setattr(SELF, N.model, c.call({c.global(N.TableModel), data}));
    // Qt asks the new model for its counts as soon as it is installed, and
    // PyQt6 ends the process when such a call raises: ask first.
    c.at(237); c.run(c.call({c.attr(c.attr(SELF, N.model), N.rowCount), c.call({c.global(N.QModelIndex)})}));
    // QModelIndex() is the invalid root index, passed as the index parameter that TableModel's
    // counts take.
    c.run(c.call({c.attr(c.attr(SELF, N.model), N.columnCount), c.call({c.global(N.QModelIndex)})}));
    c.at(238); c.run(c.call({c.attr(SELF, N.setModel), c.attr(SELF, N.model)}));
    return c.none();
}

CL_BODY(setTextAtIndex) {
    // Row, column and text are handed to set_data_at as the caller gave them.
    c.at(245); set_data_at(c, SELF, a[1], a[2], a[3]);
    return c.none();
}

// ------------------------------------------------------------ method rows

constexpr MethodDef kMethods[] = {
    {.name = "__init__", .def_line = 9, .params = "self parent", .locals = "model",
     .defaults = &K.parent_default, .class_cell = true, .body = init},
    {.name = "clearCell", .def_line = 16, .params = "self row column", .locals = "item ex",
     .guard = {.prefix = "ERROR: QCellLattice.clearCell(): ", .print_line = 22}, .body = clearCell},
    {.name = "clearTable", .def_line = 24, .params = "self", .locals = "ex",
     .guard = {.prefix = "ERROR: QCellLattice.clearTable(): ", .print_line = 29}, .body = clearTable},
    {.name = "getCellText", .def_line = 31, .params = "self row column", .locals = "index widget",
     .body = getCellText},
    {.name = "getColumnCount", .def_line = 39, .params = "self", .locals = "ex",
     .guard = {.prefix = "ERROR: QCellLattice.getColumnCount(): ", .print_line = 44}, .body = getColumnCount},
    {.name = "getHeaderText", .def_line = 46, .params = "self column", .locals = "", .body = getHeaderText},
    {.name = "getRowCount", .def_line = 49, .params = "self", .locals = "ex",
     .guard = {.prefix = "ERROR: QCellLattice.getRowCount(): ", .print_line = 54}, .body = getRowCount},
    {.name = "getSelected", .def_line = 56, .params = "self", .locals = "ex",
     .guard = {.prefix = "ERROR: QCellLattice.getSelected(): ", .print_line = 61}, .body = getSelected},
    {.name = "hideHorizontalHeaders", .def_line = 63, .params = "self", .locals = "ex",
     .guard = {.prefix = "ERROR: QCellLattice.hideHorizontalHeaders(): ", .print_line = 68},
     .body = hideHorizontalHeaders},
    {.name = "initialize", .def_line = 70, .params = "self", .locals = "ex",
     .guard = {.prefix = "ERROR: QCellLattice.initialize(): ", .print_line = 78}, .body = initialize},
    {.name = "insertNewColumn", .def_line = 80, .params = "self", .locals = "ex",
     .guard = {.prefix = "ERROR: QCellLattice.insertNewColumn(): ", .print_line = 85}, .body = insertNewColumn},
    {.name = "insertNewColumns", .def_line = 87, .params = "self column_count", .locals = "count ex",
     .guard = {.prefix = "ERROR: QCellLattice.insertNewColumns(): ", .print_line = 96}, .body = insertNewColumns},
    {.name = "insertNewRow", .def_line = 98, .params = "self", .locals = "ex",
     .guard = {.prefix = "ERROR: QCellLattice.insertNewRow(): ", .print_line = 103}, .body = insertNewRow},
    {.name = "insertNewRows", .def_line = 105, .params = "self row_count", .locals = "count ex",
     .guard = {.prefix = "ERROR: QCellLattice.insertNewRows(): ", .print_line = 114}, .body = insertNewRows},
    {.name = "isCellChecked", .def_line = 116, .params = "self row column", .locals = "item ex",
     .guard = {.prefix = "ERROR: QCellLattice.isCellChecked(): ", .print_line = 127}, .body = isCellChecked},
    {.name = "setupSignals", .def_line = 129, .params = "self", .locals = "", .body = setupSignals},
    {.name = "setCheckboxOnCell", .def_line = 132, .params = "self row column", .locals = "item ex",
     .guard = {.prefix = "ERROR: QCellLattice.setCheckboxOnCell(): ", .print_line = 140}, .body = setCheckboxOnCell},
    {.name = "setCheckboxStateOnCell", .def_line = 142, .params = "self row column is_checked", .locals = "item ex",
     .guard = {.prefix = "ERROR: QCellLattice.setCheckboxStateOnCell(): ", .print_line = 155},
     .body = setCheckboxStateOnCell},
    {.name = "setComboboxOnCell", .def_line = 157, .params = "self row column list_items",
     .locals = "item index combobox ex",
     .guard = {.prefix = "ERROR: QCellLattice.setComboboxOnCell(): ", .print_line = 170}, .body = setComboboxOnCell},
    {.name = "setHighlightTableDefault", .def_line = 172, .params = "self", .locals = "row",
     .body = setHighlightTableDefault},
    {.name = "setHighlightCell", .def_line = 176, .params = "self row column color",
     .locals = "item index widget r g b a rgb brush", .color_default = true, .body = setHighlightCell},
    {.name = "setHighlightRow", .def_line = 191, .params = "self row color", .locals = "column",
     .color_default = true, .body = setHighlightRow},
    {.name = "setHighlightColumn", .def_line = 197, .params = "self column color", .locals = "row",
     .color_default = true, .body = setHighlightColumn},
    {.name = "setTextOnCell", .def_line = 214, .params = "self row column text", .locals = "index widget indexCombobox",
     .body = setTextOnCell},
    {.name = "setHorizontalHeaders", .def_line = 222, .params = "self list_headers", .locals = "header ex",
     .guard = {.prefix = "ERROR: QCellLattice.setHorizontalHeaders(): ", .print_line = 232},
     .body = setHorizontalHeaders},
    {.name = "setTable", .def_line = 234, .params = "self data", .locals = "ex",
     .guard = {.fixed_line = &K.line_set_table, .print_line = 241}, .body = setTable},
    {.name = "setTextAtIndex", .def_line = 243, .params = "self row column text", .locals = "ex",
     .guard = {.fixed_line = &K.line_set_text, .print_line = 248}, .body = setTextAtIndex},
};

// One Method slot for each row of kMethods, sized from the table so the two counts cannot differ.
Method runtime[std::size(kMethods)];

}  // namespace

const ClassDef kClass = {
    .name = &N.QCellLattice, .base = &N.QTableView, .line = 8, .methods = checked(kMethods), .runtime = runtime};

}  // namespace cl::lattice
