"""Pure-Python counterparts of the three classes of cell_lattice.

Each method performs the same steps as the compiled one, in the same order:
the same Qt calls, the same attribute lookups on the instance (so that calls
between methods go through the instance), the Qt names read as module globals
at call time, the same guards with their error lines printed through print.
bench.py times the compiled classes against these.

Valid Python 3.7.
"""
import operator

from PyQt6.QtWidgets import QTableView, QHeaderView, QComboBox, QMenu  # noqa: F401
from PyQt6.QtCore import Qt, QAbstractTableModel, QModelIndex, QAbstractItemModel  # noqa: F401
from PyQt6.QtGui import QStandardItem, QStandardItemModel, QColor, QBrush


def _refuse_unindexable_cell(model, row, column):
    """Raise OverflowError when placing (row, column) would grow the model
    past the 2**31 - 1 cells that Qt's item model can number."""
    row_count = model.rowCount()
    column_count = model.columnCount()
    try:
        r = operator.index(row)
        c = operator.index(column)
    except Exception:
        return  # the Qt call decides what to make of it
    if r < 0 or c < 0:
        return
    rows = r + 1 if r + 1 > row_count else row_count
    columns = c + 1 if c + 1 > column_count else column_count
    if rows * columns >= 2147483647:
        raise OverflowError(
            "cell ({}, {}) is beyond the largest table the model can hold".format(row, column))


class QCellLattice(QTableView):
    def __init__(self, parent=None):
        super().__init__(parent)
        model = QStandardItemModel()
        self.setModel(model)
        self.model = self.model()
        self.initialize()

    def clearCell(self, row, column):
        try:
            item = QStandardItem("")
            set_item = self.model.setItem
            _refuse_unindexable_cell(self.model, row, column)
            set_item(row, column, item)
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.clearCell(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.clearCell(): " + str(ex)
            print(line)

    def clearTable(self):
        try:
            self.model.setRowCount(0)
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.clearTable(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.clearTable(): " + str(ex)
            print(line)

    def getCellText(self, row, column):
        index = self.model.index(row, column)
        widget = self.indexWidget(index)
        if isinstance(widget, QComboBox):
            return widget.currentText()
        return self.model.index(row, column).data()

    def getColumnCount(self):
        try:
            return int(self.model.columnCount())
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.getColumnCount(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.getColumnCount(): " + str(ex)
            print(line)

    def getHeaderText(self, column):
        return self.horizontalHeader().model().headerData(column, Qt.Orientation.Horizontal)

    def getRowCount(self):
        try:
            return int(self.model.rowCount())
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.getRowCount(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.getRowCount(): " + str(ex)
            print(line)

    def getSelected(self):
        try:
            return self.selectedIndexes()
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.getSelected(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.getSelected(): " + str(ex)
            print(line)

    def hideHorizontalHeaders(self):
        try:
            self.horizontalHeader().hide()
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.hideHorizontalHeaders(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.hideHorizontalHeaders(): " + str(ex)
            print(line)

    def initialize(self):
        try:
            self.setContextMenuPolicy(Qt.ContextMenuPolicy.CustomContextMenu)
            self.resizeColumnsToContents()
            self.setupSignals()
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.initialize(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.initialize(): " + str(ex)
            print(line)

    def insertNewColumn(self):
        try:
            self.model.insertColumn(self.getColumnCount())
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.insertNewColumn(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.insertNewColumn(): " + str(ex)
            print(line)

    def insertNewColumns(self, column_count):
        try:
            if isinstance(column_count, int):
                for count in range(column_count):
                    self.model.insertColumn(self.getColumnCount())
            else:
                print("ERROR: column count must be an integer")
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.insertNewColumns(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.insertNewColumns(): " + str(ex)
            print(line)

    def insertNewRow(self):
        try:
            self.model.insertRow(self.getRowCount())
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.insertNewRow(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.insertNewRow(): " + str(ex)
            print(line)

    def insertNewRows(self, row_count):
        try:
            if isinstance(row_count, int):
                for count in range(row_count):
                    self.model.insertRow(self.getRowCount())
            else:
                print("ERROR: row count must be an integer")
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.insertNewRows(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.insertNewRows(): " + str(ex)
            print(line)

    def isCellChecked(self, row, column):
        try:
            item = self.model.item(row, column)
            if item is not None:
                if item.isCheckable():
                    if item.checkState() == Qt.CheckState.Checked:
                        return True
                    return False
            return None
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.isCellChecked(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.isCellChecked(): " + str(ex)
            print(line)

    def setupSignals(self):
        pass

    def setCheckboxOnCell(self, row, column):
        try:
            item = QStandardItem("")
            item.setCheckable(True)
            item.setTextAlignment(Qt.AlignmentFlag.AlignHCenter)
            set_item = self.model.setItem
            _refuse_unindexable_cell(self.model, row, column)
            set_item(row, column, item)
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.setCheckboxOnCell(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.setCheckboxOnCell(): " + str(ex)
            print(line)

    def setCheckboxStateOnCell(self, row, column, is_checked):
        try:
            item = self.model.item(row, column)
            if item is not None:
                if item.isCheckable():
                    if is_checked:
                        item.setCheckState(Qt.CheckState.Checked)
                        item.setText("Enabled")
                    else:
                        item.setCheckState(Qt.CheckState.Unchecked)
                        item.setText("Disabled")
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.setCheckboxStateOnCell(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.setCheckboxStateOnCell(): " + str(ex)
            print(line)

    def setComboboxOnCell(self, row, column, list_items):
        try:
            self.model.item(row, column)
            index = self.model.index(row, column)
            if isinstance(list_items, list):
                combobox = QComboBox(editable=False)
                combobox.addItems(list_items)
                self.setIndexWidget(index, combobox)
            else:
                print("ERROR: QCellLattice.setComboboxOnCell(): invalid list of items")
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.setComboboxOnCell(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.setComboboxOnCell(): " + str(ex)
            print(line)

    def setHighlightTableDefault(self):
        for row in range(self.getRowCount() - 1):
            self.setHighlightRow(int(row), QColor(64, 64, 64))

    def setHighlightCell(self, row, column, color=QColor(2, 75, 48)):
        if not isinstance(row, int):
            return
        if row < self.getRowCount() and column < self.getColumnCount():
            item = self.model.item(row, column)
            index = self.model.index(row, column)
            widget = self.indexWidget(index)
            if isinstance(widget, QComboBox):
                r, g, b, a = color.getRgb()
                rgb = str(r) + "," + str(g) + "," + str(b)
                widget.setStyleSheet("QComboBox { background-color: rgb(" + str(rgb) + "); color: white; }")
            else:
                brush = QBrush(color)
                brush.setStyle(Qt.BrushStyle.SolidPattern)
                item.setBackground(brush)

    def setHighlightRow(self, row, color=QColor(2, 75, 48)):
        if not isinstance(row, int):
            return
        if row < self.getRowCount():
            for column in range(self.getColumnCount()):
                self.setHighlightCell(row, column, color)

    def setHighlightColumn(self, column, color=QColor(2, 75, 48)):
        if not isinstance(column, int):
            return
        if column < self.getColumnCount():
            for row in range(self.getRowCount()):
                self.setHighlightCell(row, column, color)

    def setTextOnCell(self, row, column, text):
        index = self.model.index(row, column)
        widget = self.indexWidget(index)
        if isinstance(widget, QComboBox):
            indexCombobox = widget.findText(text)
            if indexCombobox != -1:
                widget.setCurrentText(text)

    def setHorizontalHeaders(self, list_headers):
        try:
            self.model.setHorizontalHeaderLabels(list_headers)
            self.horizontalHeader().setStretchLastSection(False)
            header = self.horizontalHeader()
            header.setDefaultAlignment(Qt.AlignmentFlag.AlignHCenter)
            self.resizeColumnsToContents()
        except Exception as ex:
            try:
                line = "ERROR: QCellLattice.setHorizontalHeaders(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLattice.setHorizontalHeaders(): " + str(ex)
            print(line)

    def setTable(self, data):
        try:
            self.model = TableModel(data)
            # Ask the counts first: a model whose counts raise must never
            # reach the view, where Qt would call them.
            self.model.rowCount(QModelIndex())
            self.model.columnCount(QModelIndex())
            self.setModel(self.model)
        except Exception as ex:
            print("ERROR: QCellLattice.setTable()")

    def setTextAtIndex(self, row, column, text):
        try:
            self.model.setData(self.model.index(row, column), text)
        except Exception as ex:
            print("ERROR: QCellLattice.setTextAtIndex()")


class TableModel(QAbstractTableModel):
    def __init__(self, data):
        super(TableModel, self).__init__()
        self.tableData = data

    def data(self, index, role):
        if role == Qt.ItemDataRole.DisplayRole:
            try:
                return self.tableData[index.row()][index.column()]
            except IndexError:
                return None
        return None

    def rowCount(self, index):
        return len(self.tableData)

    def columnCount(self, index):
        try:
            return len(self.tableData[0])
        except IndexError:
            if len(self.tableData) == 0:
                return 0
            raise


class QCellLatticeLimitLines(QTableView):
    def __init__(self, parent=None):
        try:
            super().__init__(parent)
            self.initialize()
            self.model = self.model()
        except Exception as ex:
            try:
                line = "ERROR: QCellLatticeLimitLines.__init__(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLatticeLimitLines.__init__(): " + str(ex)
            print(line)

    def clearTable(self):
        try:
            count = self.model.rowCount()
            while count > 0:
                self.model.removeRow(0)
                left = self.model.rowCount()
                if left == count:
                    break  # the model refuses to remove rows
                count = left
        except Exception as ex:
            try:
                line = "ERROR: QCellLatticeLimitLines.clearTable(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLatticeLimitLines.clearTable(): " + str(ex)
            print(line)

    def getListAllRows(self):
        try:
            listTableRows = []
            rowCount = self.model.rowCount()
            if rowCount > 0:
                for row in range(rowCount):
                    listRow = [
                        float(self.model.index(row, 0).data()),
                        float(self.model.index(row, 1).data()),
                        float(self.model.index(row, 2).data()),
                        float(self.model.index(row, 3).data()),
                        str(self.model.index(row, 4).data()),
                        str(self.model.index(row, 5).data()),
                        str(self.model.index(row, 6).data()),
                    ]
                    listTableRows.append(listRow)
            return listTableRows
        except Exception as ex:
            try:
                line = "ERROR: QCellLatticeLimitLines.getListAllRows(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLatticeLimitLines.getListAllRows(): " + str(ex)
            print(line)

    def initialize(self):
        try:
            listHeader = ["Xmin", "Xmax", "Ymin", "Ymax", "Label", "Color", "Equation"]
            newModel = QStandardItemModel()
            newModel.setHorizontalHeaderLabels(listHeader)
            self.setModel(newModel)
            header = self.horizontalHeader()
            header.setDefaultAlignment(Qt.AlignmentFlag.AlignHCenter)
            self.horizontalHeader().setStretchLastSection(True)
        except Exception as ex:
            try:
                line = "ERROR: QCellLatticeLimitLines.initialize(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLatticeLimitLines.initialize(): " + str(ex)
            print(line)

    def insertNewRow(self, x_min="x", x_max="x", y_min="t", y_max="t",
                     label="asdf", color="255,0,0", equation=""):
        try:
            self.model.insertRow(self.model.rowCount())
            if self.model.rowCount() - 1 >= 0:
                self.setTextAtIndex(self.model.rowCount() - 1, 0, x_min)
                self.setTextAtIndex(self.model.rowCount() - 1, 1, x_max)
                self.setTextAtIndex(self.model.rowCount() - 1, 2, y_min)
                self.setTextAtIndex(self.model.rowCount() - 1, 3, y_max)
                self.setTextAtIndex(self.model.rowCount() - 1, 4, label)
                self.setTextAtIndex(self.model.rowCount() - 1, 5, color)
                self.setTextAtIndex(self.model.rowCount() - 1, 6, equation)
            self.resizeRowsToContents()
        except Exception as ex:
            try:
                line = "ERROR: QCellLatticeLimitLines.insertNewRow(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLatticeLimitLines.insertNewRow(): " + str(ex)
            print(line)

    def insertNewRowBlank(self):
        try:
            self.model.insertRow(self.model.rowCount())
        except Exception as ex:
            try:
                line = "ERROR: QCellLatticeLimitLines.insertNewRowBlank(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLatticeLimitLines.insertNewRowBlank(): " + str(ex)
            print(line)

    def setTextAtIndex(self, row, column, text):
        try:
            self.model.setData(self.model.index(row, column), text)
        except Exception as ex:
            try:
                line = "ERROR: QCellLatticeLimitLines.setTextAtIndex(): " + ex.args[0]
            except Exception:
                line = "ERROR: QCellLatticeLimitLines.setTextAtIndex(): " + str(ex)
            print(line)
