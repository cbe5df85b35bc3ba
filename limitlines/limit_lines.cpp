// QCellLatticeLimitLines: a seven-column table of limit lines (Xmin, Xmax,
// Ymin, Ymax, Label, Color, Equation) that reads its rows back typed. The
// helpers come first, then the bodies, then the method rows.
#include "module/cell_lattice.h"

namespace cl::limits {

namespace {

// self.model.insertRow(self.model.rowCount())
void append_row(Ctx& c, Arg self) noexcept {
    // The new row goes at position rowCount(), after the last row; on an empty model that is row
    // 0.
    c.run(c.call({c.attr(c.attr(self, N.model), N.insertRow), c.mcall(c.attr(self, N.model), N.rowCount)}));
}

// The value of one cell at `line`, converted: float() for the four range
// columns, str() for the three texts.
Ref read_cell(Ctx& c, int line, Arg self, Arg row, int column) noexcept {
    c.at(line);
    // Reads model.index(row, column).data(), with I.n[column] as the Python int for the column.
    Ref value = c.mcall(c.mcall(c.attr(self, N.model), N.index, {row, I.n[column]}), N.data);
    // Columns 0 to 3 (Xmin, Xmax, Ymin, Ymax) go through float() and columns 4 to 6 (Label, Color,
    // Equation) through str(). For example, column 3 yields a float and column 4 a str.
    return column < 4 ? c.to_float(value) : c.str(value);
}

// self.setTextAtIndex(self.model.rowCount() - 1, column, value): one cell
// of the row just appended, the row count asked afresh.
void write_cell(Ctx& c, Arg self, int column, Arg value) noexcept {
    // The row is rowCount() - 1, asked again at each call. With 3 rows after append_row, every
    // write lands in row 2, the row just appended, so this only targets the new row when
    // append_row has run just before.
    c.run(c.call({c.attr(self, N.setTextAtIndex), c.sub(c.mcall(c.attr(self, N.model), N.rowCount), I.n[1]),
                  I.n[column], value}));
}

CL_BODY(init) {
    PyObject* parent = a[1];
    // super().__init__(parent) runs first so the view exists, then initialize() installs a fresh
    // model.
    c.at(271); c.run(c.call({c.attr(c.super_of(SELF), N.init), parent}));
    c.at(272); c.run(c.mcall(SELF, N.initialize));
    // Calls self.model() and stores the result as the attribute `model`, which every other method
    // reads as an object. It must follow initialize(), or it would capture the view's earlier
    // model.
    c.at(273); c.setattr(SELF, N.model, c.mcall(SELF, N.model));
    return c.none();
}

CL_BODY(clearTable) {
    // Repeatedly removes row 0 while the count is positive. For example, 3 rows give counts 3, 2,
    // 1, 0, so removeRow runs three times.
    c.at(280); Ref count = c.mcall(c.attr(SELF, N.model), N.rowCount);
    while (c.truth(c.compare(count, I.n[0], Py_GT))) {
        c.at(281); c.run(c.mcall(c.attr(SELF, N.model), N.removeRow, {I.n[0]}));
        c.at(280); Ref after = c.mcall(c.attr(SELF, N.model), N.rowCount);
        // A model whose count does not fall would hold the loop forever.
        if (!c.truth(c.compare(after, count, Py_LT))) break;
        count = after;
    }
    return c.none();
}

CL_BODY(getListAllRows) {
    // Returns an empty list when the model has no rows, and otherwise one seven-item list per row,
    // in row order.
    c.at(288); Ref listTableRows = c.new_list();
    c.at(289); Ref rowCount = c.mcall(c.attr(SELF, N.model), N.rowCount);
    c.at(290); if (c.truth(c.compare(rowCount, I.n[0], Py_GT))) {
        c.at(291); Iter row = c.iter(c.call({S.range, rowCount}));
        while (c.next(row)) {
            PyObject* r = row.value.get();
            // Each cell is read in column order 0 to 6 under its own line, so a failing conversion
            // is reported at the line of that column.
            Ref listRow = c.new_list({read_cell(c, 292, SELF, r, 0), read_cell(c, 293, SELF, r, 1),
                                      read_cell(c, 294, SELF, r, 2), read_cell(c, 295, SELF, r, 3),
                                      read_cell(c, 296, SELF, r, 4), read_cell(c, 297, SELF, r, 5),
                                      read_cell(c, 298, SELF, r, 6)});
            c.at(300); c.append(listTableRows, listRow);
            // Sets the line back to the loop header before the next step of range().
            c.at(291);
        }
    }
    return listTableRows;
}

CL_BODY(initialize) {
    // The header order fixes the column indexes that read_cell and write_cell use.
    c.at(309); Ref listHeader = c.new_list({N.Xmin, N.Xmax, N.Ymin, N.Ymax, N.Label, N.Color, N.Equation});
    c.at(310); Ref newModel = c.call({c.global(N.QStandardItemModel)});
    c.at(311); c.run(c.mcall(newModel, N.setHorizontalHeaderLabels, {listHeader}));
    c.at(312); c.run(c.mcall(SELF, N.setModel, {newModel}));
    c.at(315); Ref header = c.mcall(SELF, N.horizontalHeader);
    c.at(316); c.run(c.call({c.attr(header, N.setDefaultAlignment), c.qt(N.AlignmentFlag, N.AlignHCenter)}));
    // Only the last section, Equation, stretches to fill the view's width.
    c.at(318); c.run(c.mcall(c.mcall(SELF, N.horizontalHeader), N.setStretchLastSection, {Py_True}));
    return c.none();
}

CL_BODY(insertNewRow) {
    PyObject *x_min = a[1], *x_max = a[2], *y_min = a[3], *y_max = a[4], *label = a[5], *color = a[6],
             *equation = a[7];
    c.at(326); append_row(c, SELF);
    // After the append this is rowCount() - 1 >= 0. If the model still has no rows, the seven
    // writes are skipped, but the rows are still resized.
    c.at(328); if (c.truth(c.compare(c.sub(c.mcall(c.attr(SELF, N.model), N.rowCount), I.n[1]), I.n[0], Py_GE))) {
        // The parameters are written in header order; their defaults come from K.limit_defaults in
        // the method row.
        c.at(329); write_cell(c, SELF, 0, x_min);
        c.at(330); write_cell(c, SELF, 1, x_max);
        c.at(331); write_cell(c, SELF, 2, y_min);
        c.at(332); write_cell(c, SELF, 3, y_max);
        c.at(333); write_cell(c, SELF, 4, label);
        c.at(334); write_cell(c, SELF, 5, color);
        c.at(335); write_cell(c, SELF, 6, equation);
    }
    c.at(337); c.run(c.mcall(SELF, N.resizeRowsToContents));
    return c.none();
}

CL_BODY(insertNewRowBlank) {
    // Appends an empty row, with no text and no resize.
    c.at(344); append_row(c, SELF);
    return c.none();
}

CL_BODY(setTextAtIndex) {
    // Passes row, column and text to model.setData(model.index(row, column), text).
    c.at(351); set_data_at(c, SELF, a[1], a[2], a[3]);
    return c.none();
}

// ------------------------------------------------------------ method rows

constexpr MethodDef kMethods[] = {
    {.name = "__init__", .def_line = 269, .params = "self parent", .locals = "ex", .defaults = &K.parent_default,
     .class_cell = true, .guard = {.prefix = "ERROR: QCellLatticeLimitLines.__init__(): ", .print_line = 276},
     .body = init},
    {.name = "clearTable", .def_line = 278, .params = "self", .locals = "ex",
     .guard = {.prefix = "ERROR: QCellLatticeLimitLines.clearTable(): ", .print_line = 284}, .body = clearTable},
    {.name = "getListAllRows", .def_line = 286, .params = "self", .locals = "listTableRows rowCount row listRow ex",
     .guard = {.prefix = "ERROR: QCellLatticeLimitLines.getListAllRows(): ", .print_line = 305},
     .body = getListAllRows},
    {.name = "initialize", .def_line = 307, .params = "self", .locals = "listHeader newModel header ex",
     .guard = {.prefix = "ERROR: QCellLatticeLimitLines.initialize(): ", .print_line = 322}, .body = initialize},
    {.name = "insertNewRow", .def_line = 324, .params = "self x_min x_max y_min y_max label color equation",
     .locals = "ex", .defaults = &K.limit_defaults,
     .guard = {.prefix = "ERROR: QCellLatticeLimitLines.insertNewRow(): ", .print_line = 340},
     .body = insertNewRow},
    {.name = "insertNewRowBlank", .def_line = 342, .params = "self", .locals = "ex",
     .guard = {.prefix = "ERROR: QCellLatticeLimitLines.insertNewRowBlank(): ", .print_line = 347},
     .body = insertNewRowBlank},
    {.name = "setTextAtIndex", .def_line = 349, .params = "self row column text", .locals = "ex",
     .guard = {.prefix = "ERROR: QCellLatticeLimitLines.setTextAtIndex(): ", .print_line = 354},
     .body = setTextAtIndex},
};

// One runtime slot per method row, sized from kMethods so the two cannot differ in length.
Method runtime[std::size(kMethods)];

}  // namespace

const ClassDef kClass = {.name = &N.QCellLatticeLimitLines, .base = &N.QTableView, .line = 268,
                         .methods = checked(kMethods), .runtime = runtime};

}  // namespace cl::limits
