// QCellLatticeLimitLines: a seven-column table of limit lines (Xmin, Xmax,
// Ymin, Ymax, Label, Color, Equation) that reads its rows back typed.
#include "module/cell_lattice.h"

namespace cl::limits {

namespace {

#define SELF a[0]

// self.model.insertRow(self.model.rowCount())
void append_row(Ctx& c, PyObject* self) {
    c.run(c.call({c.attr(c.attr(self, N.model), N.insertRow), c.mcall(c.attr(self, N.model), N.rowCount)}));
}

// The value of one cell, converted: float() for the ranges, str() for text.
Ref cell(Ctx& c, PyObject* self, PyObject* row, int column) {
    c.at(292 + column);
    Ref value = c.mcall(c.mcall(c.attr(self, N.model), N.index, {row, I.col(column)}), N.data);
    return column < 4 ? c.to_float(value) : c.str(value);
}

}  // namespace

CL_BODY(init) {
    PyObject* parent = a[1];
    c.at(271); c.run(c.call({c.attr(c.super_of(SELF), N.init), parent}));
    c.at(272); c.run(c.mcall(SELF, N.initialize));
    c.at(273); c.setattr(SELF, N.model, c.mcall(SELF, N.model));
    return c.none();
}

CL_BODY(clearTable) {
    c.at(280); Ref count = c.mcall(c.attr(SELF, N.model), N.rowCount);
    while (c.truth(c.compare(count, I.n0, Py_GT))) {
        c.at(281); c.run(c.mcall(c.attr(SELF, N.model), N.removeRow, {I.n0}));
        c.at(280); Ref after = c.mcall(c.attr(SELF, N.model), N.rowCount);
        // A model whose count does not fall would hold the loop forever.
        if (!c.truth(c.compare(after, count, Py_LT))) break;
        count = after;
    }
    return c.none();
}

CL_BODY(getListAllRows) {
    c.at(288); Ref listTableRows = c.new_list();
    c.at(289); Ref rowCount = c.mcall(c.attr(SELF, N.model), N.rowCount);
    c.at(290); if (c.truth(c.compare(rowCount, I.n0, Py_GT))) {
        c.at(291); Iter row = c.iter(c.call({S.range, rowCount}));
        while (c.next(row)) {
            PyObject* r = row.value.get();
            Ref listRow = c.new_list({cell(c, SELF, r, 0), cell(c, SELF, r, 1), cell(c, SELF, r, 2),
                                      cell(c, SELF, r, 3), cell(c, SELF, r, 4), cell(c, SELF, r, 5),
                                      cell(c, SELF, r, 6)});
            c.at(300); c.append(listTableRows, listRow);
            c.at(291);
        }
    }
    return listTableRows;
}

CL_BODY(initialize) {
    c.at(309); Ref listHeader = c.new_list({N.Xmin, N.Xmax, N.Ymin, N.Ymax, N.Label, N.Color, N.Equation});
    c.at(310); Ref newModel = c.call({c.global(N.QStandardItemModel)});
    c.at(311); c.run(c.mcall(newModel, N.setHorizontalHeaderLabels, {listHeader}));
    c.at(312); c.run(c.mcall(SELF, N.setModel, {newModel}));
    c.at(315); Ref header = c.mcall(SELF, N.horizontalHeader);
    c.at(316); c.run(c.call({c.attr(header, N.setDefaultAlignment), c.qt(N.AlignmentFlag, N.AlignHCenter)}));
    c.at(318); c.run(c.mcall(c.mcall(SELF, N.horizontalHeader), N.setStretchLastSection, {Py_True}));
    return c.none();
}

CL_BODY(insertNewRow) {
    c.at(326); append_row(c, SELF);
    c.at(328); if (c.truth(c.compare(c.sub(c.mcall(c.attr(SELF, N.model), N.rowCount), I.n1), I.n0, Py_GE))) {
        for (int column = 0; column < 7; column++) {
            c.at(329 + column);
            c.run(c.call({c.attr(SELF, N.setTextAtIndex),
                          c.sub(c.mcall(c.attr(SELF, N.model), N.rowCount), I.n1), I.col(column), a[1 + column]}));
        }
    }
    c.at(337); c.run(c.mcall(SELF, N.resizeRowsToContents));
    return c.none();
}

CL_BODY(insertNewRowBlank) {
    c.at(344); append_row(c, SELF);
    return c.none();
}

CL_BODY(setTextAtIndex) {
    PyObject *row = a[1], *column = a[2], *text = a[3];
    c.at(351); c.run(c.call({c.attr(c.attr(SELF, N.model), N.setData),
                             c.mcall(c.attr(SELF, N.model), N.index, {row, column}), text}));
    return c.none();
}

}  // namespace cl::limits
