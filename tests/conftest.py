"""Shared fixtures: Qt runs offscreen; subprocess runs use this interpreter."""
import os

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

import pytest  # noqa: E402
from support import run_python  # noqa: E402


@pytest.fixture(scope="session")
def cl():
    import cell_lattice
    return cell_lattice


@pytest.fixture
def view(qtbot, cl):
    v = cl.QCellLattice()
    qtbot.addWidget(v)
    return v


@pytest.fixture
def limits(qtbot, cl):
    v = cl.QCellLatticeLimitLines()
    qtbot.addWidget(v)
    return v


@pytest.fixture(scope="session")
def run_py():
    return run_python
