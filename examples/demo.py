"""A small tour of cell_lattice: the three table classes in one window.

With a display the window is shown; without one (QT_QPA_PLATFORM=offscreen)
it is rendered offscreen and saved as a PNG screenshot.

    python examples/demo.py [--screenshot PATH]
"""
import argparse
import os
import sys

from PyQt6.QtGui import QColor
from PyQt6.QtWidgets import (
    QApplication, QGroupBox, QTableView, QVBoxLayout, QWidget,
)

import cell_lattice

DEFAULT_SCREENSHOT = os.path.join(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build", "demo.png")

# Highlights in light colours, on which Qt's default black cell text reads
# well; one cell keeps the default QColor(2, 75, 48) to show it.
ROW_COLOR = QColor(255, 236, 179)    # light amber
CELL_COLOR = QColor(255, 205, 210)   # light rose


def fill_lattice(view):
    view.setHorizontalHeaders(["Name", "Enabled", "Mode", "Value"])
    view.insertNewRows(4)
    names = ["alpha", "beta", "gamma", "delta"]
    # Every cell gets an item first: highlighting colours the items it finds.
    for row, name in enumerate(names):
        for column, text in enumerate([name, "", "-", str(row * 1.5)]):
            view.setTextAtIndex(row, column, text)
    view.setCheckboxOnCell(0, 1)
    view.setCheckboxStateOnCell(0, 1, True)
    view.setCheckboxOnCell(1, 1)
    view.setComboboxOnCell(0, 2, ["a", "b"])
    view.setTextOnCell(0, 2, "b")
    view.setHighlightRow(2, ROW_COLOR)
    view.setHighlightCell(3, 3, CELL_COLOR)
    view.setHighlightCell(1, 3)
    # The default green is dark: the text of that one cell is made white
    # through Qt itself, since highlighting sets only the background.
    view.model.item(1, 3).setForeground(QColor("white"))
    view.resizeColumnsToContents()


def fill_limits(limits):
    limits.insertNewRow(0.0, 10.0, -1.0, 1.0, "upper", "255,0,0", "y=1")
    limits.insertNewRow(0.0, 10.0, -2.0, -1.0, "lower", "0,0,255", "y=-1")
    print("QCellLatticeLimitLines.getListAllRows() ->", limits.getListAllRows())


def build_window():
    window = QWidget()
    window.setWindowTitle("cell_lattice demo")
    layout = QVBoxLayout(window)

    box = QGroupBox("QCellLattice")
    lattice = cell_lattice.QCellLattice(box)
    fill_lattice(lattice)
    QVBoxLayout(box).addWidget(lattice)
    layout.addWidget(box)

    box = QGroupBox("QCellLatticeLimitLines")
    limits = cell_lattice.QCellLatticeLimitLines(box)
    fill_limits(limits)
    QVBoxLayout(box).addWidget(limits)
    layout.addWidget(box)

    box = QGroupBox("QTableView with cell_lattice.TableModel")
    table = QTableView(box)
    model = cell_lattice.TableModel([[1, 2, 3], [4, 5, 6]])
    table.setModel(model)
    window.tableModel = model  # keep the model alive as long as the window
    QVBoxLayout(box).addWidget(table)
    layout.addWidget(box)

    window.resize(760, 720)
    return window


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--screenshot", default=DEFAULT_SCREENSHOT,
                        help="where to save the PNG when there is no display")
    args = parser.parse_args(argv[1:])

    app = QApplication(argv[:1])
    window = build_window()

    if app.platformName() in ("offscreen", "minimal"):
        window.show()
        app.processEvents()
        path = os.path.abspath(args.screenshot)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if not window.grab().save(path):
            print("could not save the screenshot to", path, file=sys.stderr)
            return 1
        print("Screenshot saved to", path)
        return 0

    window.show()
    return app.exec()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
