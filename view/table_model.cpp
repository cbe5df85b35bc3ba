// TableModel: a read-only QAbstractTableModel over the caller's rows object,
// read afresh at every call; it answers the display role only.
#include "module/cell_lattice.h"

namespace cl::model {

#define SELF a[0]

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
    Ref first = c.item(rows, I.n0);
    // An empty table has no columns rather than no first row.
    if (c.recover_if(PyExc_IndexError, [&] { return PyObject_Size(rows.get()) == 0; })) return borrow(I.n0);
    return c.len(first);
}

}  // namespace cl::model
