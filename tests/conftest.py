"""Shared fixtures: Qt runs offscreen; subprocess runs use this interpreter."""
import os
import subprocess
import sys
import textwrap

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

import pytest  # noqa: E402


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


def run_python(code, *, timeout=120, env=None):
    """Run `code` in a fresh interpreter of this environment (offscreen Qt)."""
    full_env = dict(os.environ)
    full_env["QT_QPA_PLATFORM"] = "offscreen"
    if env:
        full_env.update(env)
    return subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code)],
        capture_output=True, text=True, timeout=timeout, env=full_env,
    )


@pytest.fixture(scope="session")
def run_py():
    return run_python
