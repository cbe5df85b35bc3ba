// The method bodies, one function per method, defined beside their classes
// (view/, limitlines/) and listed in the method table.
#pragma once

#include "module/ctx.h"

#define CL_BODY(name) Ref name(Ctx& c, PyObject* const* a) noexcept

namespace cl::lattice {
CL_BODY(init);
CL_BODY(clearCell);
CL_BODY(clearTable);
CL_BODY(getCellText);
CL_BODY(getColumnCount);
CL_BODY(getHeaderText);
CL_BODY(getRowCount);
CL_BODY(getSelected);
CL_BODY(hideHorizontalHeaders);
CL_BODY(initialize);
CL_BODY(insertNewColumn);
CL_BODY(insertNewColumns);
CL_BODY(insertNewRow);
CL_BODY(insertNewRows);
CL_BODY(isCellChecked);
CL_BODY(setupSignals);
CL_BODY(setCheckboxOnCell);
CL_BODY(setCheckboxStateOnCell);
CL_BODY(setComboboxOnCell);
CL_BODY(setHighlightTableDefault);
CL_BODY(setHighlightCell);
CL_BODY(setHighlightRow);
CL_BODY(setHighlightColumn);
CL_BODY(setTextOnCell);
CL_BODY(setHorizontalHeaders);
CL_BODY(setTable);
CL_BODY(setTextAtIndex);
}  // namespace cl::lattice

namespace cl::model {
CL_BODY(init);
CL_BODY(data);
CL_BODY(rowCount);
CL_BODY(columnCount);
}  // namespace cl::model

namespace cl::limits {
CL_BODY(init);
CL_BODY(clearTable);
CL_BODY(getListAllRows);
CL_BODY(initialize);
CL_BODY(insertNewRow);
CL_BODY(insertNewRowBlank);
CL_BODY(setTextAtIndex);
}  // namespace cl::limits
