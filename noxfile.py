"""Build cell_lattice and run its tests: one session per CPython 3.7 to 3.13.

    nox                              every interpreter found (CL_PYTHONS="3.12 3.13" limits them)
    nox -s cp312 -- -k combobox -x   one interpreter; arguments after -- go to pytest
    nox -s sanitize                  the suite under ASan and UBSan, on one interpreter
    nox -s demo                      examples/demo.py, with the newest interpreter
    nox -s bench -- --count          bench/bench.py under every interpreter

Interpreters are pyenv's (~/.pyenv/versions/3.X.Y, the newest micro of each
minor) or python3.X on PATH. A session for cp3X sets up .venv/cp3X from the
pins in scripts/pins/, builds the module into build/cp3X with CMake and Ninja,
builds a copy that believes it was made for another interpreter version, and
runs pytest offscreen with the module on PYTHONPATH. Both steps are skipped or
incremental when nothing changed. scripts/nox.sh installs nox itself.
"""
import contextlib
import fcntl
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path
from typing import NamedTuple

import nox
from nox.command import CommandFailed

ROOT = Path(__file__).resolve().parent
VENVS = ROOT / ".venv"
BUILD = ROOT / "build"
PINS = ROOT / "scripts" / "pins"
RESULTS = BUILD / "results"  # one JSON per session, summed up by scripts/summary.py
MINORS = range(7, 14)
VARIANT_VERSION = "3.99"
SANITIZE_MINOR = 12
TEST_TIMEOUT = os.environ.get("CL_TEST_TIMEOUT", "1800")

# The tests, the demo, the benchmarks and the sanitizer build of one
# interpreter share its .venv/cp3X, so the sessions make those environments
# themselves instead of letting nox make one per session.
nox.options.default_venv_backend = "none"

PIP_ENV = {
    "PIP_DISABLE_PIP_VERSION_CHECK": "1",
    "PIP_NO_INPUT": "1",
    "PIP_NO_WARN_SCRIPT_LOCATION": "1",
}


# ---------------------------------------------------------------------------
# Interpreters

class Interpreter(NamedTuple):
    minor: int
    version: str
    path: str

    @property
    def tag(self):
        return "cp3%d" % self.minor


# A usable interpreter is a CPython with a GIL that can make virtual environments.
_PROBE = """\
import platform, sys, sysconfig, venv, ensurepip
if platform.python_implementation() != "CPython" or sysconfig.get_config_var("Py_GIL_DISABLED"):
    sys.exit(1)
print("%d.%d.%d" % sys.version_info[:3], sys.executable)
"""


def _probe(exe, minor):
    try:
        out = subprocess.run([exe, "-c", _PROBE], capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.SubprocessError):
        return None
    if out.returncode != 0:
        return None
    version, path = out.stdout.strip().split(" ", 1)
    return Interpreter(minor, version, path) if version.startswith("3.%d." % minor) else None


def _find_interpreters():
    """The newest micro of each wanted minor: pyenv's first, python3.X on PATH otherwise."""
    roots = dict.fromkeys(Path(r).expanduser() for r in
                          (os.environ.get("PYENV_ROOT"), "~/.pyenv", "/root/.pyenv") if r)
    micros = {minor: [] for minor in _wanted_minors()}
    for root in roots:
        for d in (root / "versions").glob("3.*"):
            m = re.fullmatch(r"3\.(\d+)\.(\d+)", d.name)
            if m and int(m[1]) in micros:
                micros[int(m[1])].append((int(m[2]), str(d / "bin" / "python")))
    found = {}
    for minor, candidates in micros.items():
        exes = [exe for _, exe in sorted(candidates, reverse=True)] + ["python3.%d" % minor]
        for exe in exes:
            interp = _probe(exe, minor)
            if interp:
                found[minor] = interp
                break
    return dict(sorted(found.items()))


def _wanted_minors():
    wanted = os.environ.get("CL_PYTHONS", "").split()
    if not wanted:
        return list(MINORS)
    bad = [w for w in wanted if not re.fullmatch(r"3\.(\d+)", w) or int(w[2:]) not in MINORS]
    if bad:
        raise SystemExit("CL_PYTHONS takes versions 3.%d to 3.%d like \"3.12 3.13\", got %s"
                         % (MINORS[0], MINORS[-1], " ".join(bad)))
    return sorted({int(w[2:]) for w in wanted})


INTERPRETERS = _find_interpreters()


# ---------------------------------------------------------------------------
# Virtual environments and builds

@contextlib.contextmanager
def _locked(session, tag):
    """One run at a time per interpreter: a demo and a test run in the same tree
    must not rebuild one environment or build directory under each other."""
    VENVS.mkdir(exist_ok=True)
    with open(VENVS / (".%s.lock" % tag), "w") as lock:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            session.log("waiting for another run in this tree to finish with %s" % tag)
            fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def _venv(session, interp):
    """Sets up .venv/cp3X with the pinned packages; returns it and whether it has PyQt6.

    A stamp holding a hash of the pins and the interpreter skips all of this
    on the next run."""
    venv = VENVS / interp.tag
    build_pins = PINS / ("%s-build.txt" % interp.tag)
    qt_pins = PINS / ("%s-qt.txt" % interp.tag)
    if not build_pins.is_file():
        session.error("no pinned build tools for %s (%s)" % (interp.tag, build_pins))
    digest = hashlib.sha256("\n".join(
        [interp.path, interp.version, build_pins.read_text()]
        + ([qt_pins.read_text()] if qt_pins.is_file() else [])).encode()).hexdigest()
    stamp = venv / ".cell-lattice-stamp"
    if (venv / "bin" / "python").exists() and stamp.is_file():
        have, state = stamp.read_text().split()
        if have == digest:
            return venv, state == "qt"

    session.log("setting up %s for CPython %s" % (venv, interp.version))
    # The build directories name the old interpreter in their CMake caches.
    for name in ("%s", "variant-%s", "sanitize-%s", "sanitize-variant-%s"):
        shutil.rmtree(BUILD / (name % interp.tag), ignore_errors=True)
    shutil.rmtree(venv, ignore_errors=True)
    session.run(interp.path, "-m", "venv", str(venv), silent=True)
    pip = [str(venv / "bin" / "python"), "-m", "pip", "install"]
    session.run(*pip, "-r", str(build_pins), env=PIP_ENV, silent=True)
    has_qt = qt_pins.is_file()
    if has_qt:
        # Run by hand: a PyQt6 that cannot be had here is no failure.
        cmd = pip + ["-r", str(qt_pins), "-c", str(build_pins)]
        session.log(" ".join(cmd))
        out = subprocess.run(cmd, env={**os.environ, **PIP_ENV}, capture_output=True, text=True)
        if out.returncode != 0:
            if "No matching distribution" not in out.stdout + out.stderr:
                print(out.stdout + out.stderr)
                session.error("installing PyQt6 and the test packages failed")
            # No stamp: the next run tries again.
            session.warn("no PyQt6 can be had for %s here: build only, tests skipped" % interp.tag)
            return venv, False
    else:
        session.log("no PyQt6 release is pinned for %s: build only, tests skipped" % interp.tag)
    stamp.write_text("%s %s\n" % (digest, "qt" if has_qt else "noqt"))
    return venv, has_qt


def _env(venv, **extra):
    path = [str(venv / "bin"), os.environ.get("PATH", "")]
    return {"PATH": os.pathsep.join(path), "VIRTUAL_ENV": str(venv), **extra}


def _build(session, venv, build_dir, *options):
    """Configures once; later runs let Ninja recompile only what changed (it
    also reruns CMake when CMakeLists.txt or the set of sources changed)."""
    if not (build_dir / "build.ninja").is_file():
        session.log("configuring %s" % build_dir.relative_to(ROOT))
        session.run(str(venv / "bin" / "cmake"), "-S", str(ROOT), "-B", str(build_dir), "-G", "Ninja",
                    "-DPython_EXECUTABLE=%s" % (venv / "bin" / "python"), *options,
                    env=_env(venv), silent=True)
    session.log("building %s" % build_dir.relative_to(ROOT))
    session.run(str(venv / "bin" / "cmake"), "--build", str(build_dir), env=_env(venv), silent=True)


def _with_pythonpath(path):
    return os.pathsep.join(p for p in (str(path), os.environ.get("PYTHONPATH")) if p)


# ---------------------------------------------------------------------------
# Results

class _Report:
    """What one session did, written to build/results/NAME.json when it ends,
    however it ends. A session that stops without a failing test records the
    step it was at as its problem."""

    def __init__(self, name, interp):
        self.data = {"name": name, "python": interp.version, "path": interp.path,
                     "started": time.time(), "qt": None, "passed": 0, "failed": 0,
                     "skipped": 0, "problem": None, "note": None}
        self.step = "setting up the virtual environment"

    def __enter__(self):
        return self

    def __exit__(self, kind, value, tb):
        data = self.data
        if kind is not None and not data["problem"] and not data["failed"]:
            data["problem"] = "FAILED: " + self.step
        data["seconds"] = round(time.time() - data["started"])
        RESULTS.mkdir(parents=True, exist_ok=True)
        (RESULTS / (data["name"] + ".json")).write_text(json.dumps(data, indent=1))


def _junit_counts(path):
    """passed, failed (failures + errors) and skipped from a junit XML file."""
    import xml.etree.ElementTree as ET
    try:
        root = ET.parse(str(path)).getroot()
    except (OSError, ET.ParseError):
        return 0, 0, 0
    suites = [root] if root.tag == "testsuite" else root.findall("testsuite")
    n = {k: sum(int(s.get(k, 0)) for s in suites)
         for k in ("tests", "failures", "errors", "skipped")}
    failed = n["failures"] + n["errors"]
    return n["tests"] - failed - n["skipped"], failed, n["skipped"]


def _pytest(session, report, venv, module_dir, env):
    """Runs the suite; fills in the report and returns what went wrong
    beyond failing tests, or None."""
    py = str(venv / "bin" / "python")
    report.data["qt"] = session.run(
        py, "-c", "from PyQt6.QtCore import PYQT_VERSION_STR as p, qVersion as q; "
                  "print('PyQt6 %s, Qt %s' % (p, q()))", silent=True).strip()
    junit = BUILD / ("junit-%s.xml" % report.data["name"])
    if junit.exists():
        junit.unlink()
    env = _env(venv, QT_QPA_PLATFORM="offscreen", PYTHONPATH=_with_pythonpath(module_dir), **env)
    session.log("running the tests (%s)" % report.data["qt"])
    rc = 0
    try:
        # Without a path among the arguments pytest runs the testpaths (tests/).
        session.run("timeout", "--kill-after=30", TEST_TIMEOUT,
                    py, "-m", "pytest", "-ra", "--junitxml=%s" % junit, *session.posargs,
                    env=env, external=True)
    except CommandFailed as failed:
        rc = failed.return_code
    passed, failed, skipped = _junit_counts(junit)
    report.data.update(passed=passed, failed=failed, skipped=skipped)
    if rc == 5:
        return "FAILED: pytest collected no tests (exit 5)"
    if rc in (124, 137):
        return "FAILED: timed out after %ss" % TEST_TIMEOUT
    if rc not in (0, 1) or (rc == 1 and failed == 0):
        return "FAILED: pytest exited with %s" % rc
    return None


def _finish(session, report, problem):
    report.data["problem"] = problem
    if problem:
        session.error(problem)
    if report.data["failed"]:
        session.error("%d test(s) failed" % report.data["failed"])


# ---------------------------------------------------------------------------
# Sessions

def _tests(session, interp):
    session.log("CPython %s at %s" % (interp.version, interp.path))
    with _Report(interp.tag, interp) as report, _locked(session, interp.tag):
        venv, has_qt = _venv(session, interp)
        report.step = "building the module"
        _build(session, venv, BUILD / interp.tag)
        if not has_qt:
            report.data["note"] = "built; no PyQt6 for this interpreter, tests skipped"
            return
        report.step = "building the test variant"
        variant = BUILD / ("variant-%s" % interp.tag)
        _build(session, venv, variant, "-DCELL_LATTICE_FAKE_BUILD_VERSION=" + VARIANT_VERSION)
        report.step = "running the tests"
        problem = _pytest(session, report, venv, BUILD / interp.tag, {
            "CELL_LATTICE_VARIANT_DIR": str(variant),
            "CELL_LATTICE_VARIANT_VERSION": VARIANT_VERSION,
        })
        _finish(session, report, problem)


def _test_session(interp):
    def run(session):
        _tests(session, interp)
    run.__doc__ = "The test suite under CPython %s (%s)" % (interp.version, interp.path)
    return run


for _interp in INTERPRETERS.values():
    nox.session(name=_interp.tag)(_test_session(_interp))


def _with_qt_pins():
    return [i for i in INTERPRETERS.values() if (PINS / ("%s-qt.txt" % i.tag)).is_file()]


@nox.session(default=False)
def sanitize(session):
    """The whole suite under ASan and UBSan, on CPython 3.12 (else the newest with PyQt6)."""
    candidates = _with_qt_pins()
    if not candidates:
        session.error("no CPython 3.%d to 3.%d with pinned PyQt6 found" % (MINORS[0], MINORS[-1]))
    interp = INTERPRETERS.get(SANITIZE_MINOR) or candidates[-1]
    session.log("CPython %s at %s" % (interp.version, interp.path))
    with _Report("sanitize", interp) as report, _locked(session, interp.tag):
        venv, has_qt = _venv(session, interp)
        if not has_qt:
            session.error("no PyQt6 for CPython %s" % interp.version)
        report.step = "finding the ASan runtime"
        # The interpreter is not instrumented, so the ASan runtime must be the
        # first library in the process. The module's own dependency on the
        # UBSan runtime loads that one with it.
        asan = session.run("c++", "-print-file-name=libasan.so", silent=True,
                           external=True).strip()
        if not os.path.isabs(asan):
            session.error("the C++ compiler has no libasan.so (GCC's ASan runtime)")
        report.step = "building the module with sanitizers"
        flags = ["-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DCELL_LATTICE_SANITIZE=ON",
                 "-DCMAKE_CXX_COMPILER=c++"]
        module_dir = BUILD / ("sanitize-%s" % interp.tag)
        _build(session, venv, module_dir, *flags)
        report.step = "building the test variant with sanitizers"
        variant = BUILD / ("sanitize-variant-%s" % interp.tag)
        _build(session, venv, variant, *flags,
               "-DCELL_LATTICE_FAKE_BUILD_VERSION=" + VARIANT_VERSION)

        # Reports go to files, so that one from a child process counts as
        # well, even when the test that ran the child expected it to fail.
        # libubsan prints its own reports to standard error only, and at start
        # sets the report path of the preloaded libasan to its own log_path:
        # so both get the same path, and a UBSan finding aborts, which ASan
        # then reports into that path too.
        logs = BUILD / "sanitize-reports"
        shutil.rmtree(logs, ignore_errors=True)
        logs.mkdir(parents=True)
        reports = logs / "report"
        report.step = "running the tests"
        problem = _pytest(session, report, venv, module_dir, {
            "CELL_LATTICE_VARIANT_DIR": str(variant),
            "CELL_LATTICE_VARIANT_VERSION": VARIANT_VERSION,
            "LD_PRELOAD": asan,
            # The interpreter's own allocations through malloc, so ASan sees
            # the bounds of every object the module makes.
            "PYTHONMALLOC": "malloc",
            # The interpreter leaks by design at exit.
            "ASAN_OPTIONS": "detect_leaks=0:halt_on_error=1:handle_abort=1:log_path=%s" % reports,
            "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1:abort_on_error=1:log_path=%s"
                             % reports,
        })
        found = sorted(logs.iterdir())
        for path in found:
            print("----- %s -----\n%s" % (path, path.read_text(errors="replace")))
        if found:
            problem = "FAILED: %d sanitizer report(s) in %s" % (len(found), logs.relative_to(ROOT))
        _finish(session, report, problem)


@nox.session(default=False)
def demo(session):
    """examples/demo.py with the newest interpreter that has PyQt6.

    Without a display it renders offscreen and saves build/demo.png."""
    for interp in reversed(list(INTERPRETERS.values())):
        with _locked(session, interp.tag):
            venv, has_qt = _venv(session, interp)
            if has_qt:
                session.log("building cell_lattice for CPython %s" % interp.version)
                _build(session, venv, BUILD / interp.tag)
                break
    else:
        session.error("no CPython 3.%d to 3.%d with PyQt6 found" % (MINORS[0], MINORS[-1]))
    env = _env(venv, PYTHONPATH=_with_pythonpath(BUILD / interp.tag))
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        env["QT_QPA_PLATFORM"] = os.environ.get("QT_QPA_PLATFORM", "offscreen")
    session.run(str(venv / "bin" / "python"), "examples/demo.py",
                "--screenshot", str(BUILD / "demo.png"), env=env)


@nox.session(default=False)
def bench(session):
    """The benchmarks (bench/bench.py) under every interpreter, then the ratios side by side.

    Arguments after -- go to bench.py (--count: instructions under callgrind)."""
    lines, jsons, failed = [], [], False
    for interp in INTERPRETERS.values():
        session.log("CPython %s (%s)" % (interp.version, interp.tag))
        try:
            with _locked(session, interp.tag):
                venv, has_qt = _venv(session, interp)
                if not has_qt:
                    lines.append("%s: no PyQt6 for this interpreter, not measured" % interp.tag)
                    continue
                _build(session, venv, BUILD / interp.tag)
            out = BUILD / ("bench-%s.json" % interp.tag)
            if out.exists():
                out.unlink()
            session.run(str(venv / "bin" / "python"), "bench/bench.py", "--json", str(out),
                        *session.posargs, env=_env(venv, QT_QPA_PLATFORM="offscreen",
                                                   PYTHONPATH=_with_pythonpath(BUILD / interp.tag)))
            if not out.is_file():
                raise CommandFailed("bench.py wrote no results")
            jsons.append(str(out))
            lines.append("%s: measured" % interp.tag)
        except CommandFailed:
            lines.append("%s: FAILED" % interp.tag)
            failed = True
    print("\n================ all interpreters ================\n" + "\n".join(lines))
    if jsons:
        session.run(sys.executable, "bench/bench.py", "--summarize", *jsons)
    if failed:
        session.error("a set-up, build or benchmark run failed")
