// TableModel: a read-only QAbstractTableModel over the caller's rows object,
// read afresh at every call; it answers the display role only.
#include "module/cell_lattice.h"

namespace cl::model {

namespace {

CL_BODY(init) {
    PyObject* data = a[1];
    c.at(252); c.run(c.call({c.attr(c.call({S.super_, c.global(N.TableModel), SELF}), N.init)}));
    c.at(253); c.setattr(SELF, N.tableData, data);
    return c.none();
}

CL_BODY(data) {
    PyObject *index = a[1], *role = a[2];
    c.at(256); if (!c.truth(c.compare(role, c.qt(N.ItemDataRole, N.DisplayRole), Py_EQ))) return c.none();
    c.at(257); Ref rows = c.attr(SELF, N.tableData);
    Ref row = c.item(rows, c.mcall(index, N.row));
    // Qt asks for cells past the end of short rows; they show empty.
    if (c.recover(PyExc_IndexError)) return c.none();
    Ref value = c.item(row, c.mcall(index, N.column));
    if (c.recover(PyExc_IndexError)) return c.none();
    return value;
}

CL_BODY(rowCount) {
    c.at(261); return c.len(c.attr(SELF, N.tableData));
}

CL_BODY(columnCount) {
    c.at(266); Ref rows = c.attr(SELF, N.tableData);
    Ref first = c.item(rows, I.n[0]);
    // An empty table has no columns rather than no first row.
    if (c.recover_if(PyExc_IndexError, [&] { return PyObject_Size(rows.get()) == 0; })) return borrow(I.n[0]);
    return c.len(first);
}

constexpr MethodDef kMethods[] = {
    {.name = "__init__", .def_line = 251, .params = "self data", .locals = "", .body = init},
    {.name = "data", .def_line = 255, .params = "self index role", .locals = "", .body = data},
    {.name = "rowCount", .def_line = 259, .params = "self index", .locals = "", .body = rowCount},
    {.name = "columnCount", .def_line = 263, .params = "self index", .locals = "", .body = columnCount},
};

Method runtime[std::size(kMethods)];

}  // namespace

const ClassDef kClass = {
    .name = &N.TableModel, .base = &N.QAbstractTableModel, .line = 250, .methods = checked(kMethods), .runtime = runtime};

}  // namespace cl::model
