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

skipped = []


def step(name, action):
    """Run one population step; a method not written yet is reported, not fatal."""
    try:
        return action()
    except NotImplementedError:
        skipped.append(name)
        return None


def fill_lattice(view):
    step("setHorizontalHeaders",
         lambda: view.setHorizontalHeaders(["Name", "Enabled", "Mode", "Value"]))
    step("insertNewRows", lambda: view.insertNewRows(4))
    names = ["alpha", "beta", "gamma", "delta"]
    # Every cell gets an item first: highlighting colours the items it finds.
    for row, name in enumerate(names):
        for column, text in enumerate([name, "", "-", str(row * 1.5)]):
            step("setTextAtIndex", lambda: view.setTextAtIndex(row, column, text))
    step("setCheckboxOnCell", lambda: view.setCheckboxOnCell(0, 1))
    step("setCheckboxStateOnCell", lambda: view.setCheckboxStateOnCell(0, 1, True))
    step("setCheckboxOnCell", lambda: view.setCheckboxOnCell(1, 1))
    step("setComboboxOnCell", lambda: view.setComboboxOnCell(0, 2, ["a", "b"]))
    step("setTextOnCell", lambda: view.setTextOnCell(0, 2, "b"))
    step("setHighlightRow", lambda: view.setHighlightRow(2))
    step("setHighlightCell", lambda: view.setHighlightCell(3, 3, QColor(160, 40, 40)))
    view.resizeColumnsToContents()


def fill_limits(limits):
    step("insertNewRow",
         lambda: limits.insertNewRow(0.0, 10.0, -1.0, 1.0, "upper", "255,0,0", "y=1"))
    step("insertNewRow",
         lambda: limits.insertNewRow(0.0, 10.0, -2.0, -1.0, "lower", "0,0,255", "y=-1"))
    rows = step("getListAllRows", limits.getListAllRows)
    if "getListAllRows" not in skipped:
        print("QCellLatticeLimitLines.getListAllRows() ->", rows)


def build_window():
    window = QWidget()
    window.setWindowTitle("cell_lattice demo")
    layout = QVBoxLayout(window)

    box = QGroupBox("QCellLattice")
    QVBoxLayout(box).addWidget(
        _made(box, "QCellLattice", lambda: cell_lattice.QCellLattice(box), fill_lattice))
    layout.addWidget(box)

    box = QGroupBox("QCellLatticeLimitLines")
    QVBoxLayout(box).addWidget(
        _made(box, "QCellLatticeLimitLines",
              lambda: cell_lattice.QCellLatticeLimitLines(box), fill_limits))
    layout.addWidget(box)

    box = QGroupBox("QTableView with cell_lattice.TableModel")
    table = QTableView(box)
    model = step("TableModel", lambda: cell_lattice.TableModel([[1, 2, 3], [4, 5, 6]]))
    if model is not None:
        table.setModel(model)
        window.tableModel = model  # keep the model alive as long as the window
    QVBoxLayout(box).addWidget(table)
    layout.addWidget(box)

    window.resize(760, 720)
    return window


def _made(parent, name, make, fill):
    widget = step(name, make)
    if widget is None:
        return QTableView(parent)
    fill(widget)
    return widget


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--screenshot", default=DEFAULT_SCREENSHOT,
                        help="where to save the PNG when there is no display")
    args = parser.parse_args(argv[1:])

    app = QApplication(argv[:1])
    window = build_window()
    if skipped:
        print("Not implemented yet, skipped:", ", ".join(sorted(set(skipped))))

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
