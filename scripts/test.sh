#!/usr/bin/env bash
# Build cell_lattice and run the test suite under every CPython 3.7 to 3.13
# found on this machine, each in its own virtual environment (.venv/cp3X).
#
#   bash scripts/test.sh              # all interpreters
#   bash scripts/test.sh -k binding   # extra arguments go to pytest
#   CL_PYTHONS="3.12 3.13" bash scripts/test.sh
#
# Exits non-zero when any build or test fails; the last line is always
# "N passed, N failed", totalled over all interpreters.
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

CL_TEST_TIMEOUT=${CL_TEST_TIMEOUT:-1800}

total_passed=0
total_failed=0
broken=0
declare -a report=()
t_start=$SECONDS

finish() {
    cl_say ""
    cl_say "================ summary ================"
    local line
    for line in "${report[@]}"; do cl_say "$line"; done
    if [ "$broken" -gt 0 ]; then
        cl_say "($broken run(s) failed without a failing test (set-up, build, crash, timeout or no tests); each counts as one failure below)"
    fi
    cl_say "total time: $((SECONDS - t_start))s"
    cl_say "$total_passed passed, $total_failed failed"
    if [ "$total_failed" -gt 0 ]; then exit 1; fi
    exit 0
}

fail_run() { # tag, message
    report+=("$(printf '%-6s %s' "$1" "$2")")
    total_failed=$((total_failed + 1))
    broken=$((broken + 1))
}

if ! cl_ensure_system_packages; then
    fail_run system "FAILED: Debian packages for Qt could not be installed"
    finish
fi

if ! cl_discover_pythons; then
    fail_run system "FAILED: bad CL_PYTHONS"
    finish
fi
if [ ${#CL_PY_MINORS[@]} -eq 0 ]; then
    cl_err "no CPython 3.$CL_MIN_MINOR to 3.$CL_MAX_MINOR found (looked in pyenv's versions and for python3.X on PATH)"
    fail_run none "FAILED: no interpreter found"
    finish
fi

cl_say "Interpreters found:"
for minor in "${CL_PY_MINORS[@]}"; do
    cl_say "  CPython ${CL_PY_VERSION[$minor]}  ${CL_PY_EXE[$minor]}"
done

# Reads passed/failed/skipped from a pytest junit XML file.
junit_counts() {
    "$1" - "$2" <<'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
suites = [root] if root.tag == "testsuite" else root.findall("testsuite")
tests = failures = errors = skipped = 0
for s in suites:
    tests += int(s.get("tests", 0))
    failures += int(s.get("failures", 0))
    errors += int(s.get("errors", 0))
    skipped += int(s.get("skipped", 0))
print(tests - failures - errors - skipped, failures + errors, skipped)
PY
}

ran=()
for minor in "${CL_PY_MINORS[@]}"; do
    tag=cp3$minor
    py=${CL_PY_EXE[$minor]}
    ver=${CL_PY_VERSION[$minor]}
    t0=$SECONDS
    cl_say ""
    cl_say "================ CPython $ver ($tag) ================"
    cl_unlock
    cl_lock "$tag"

    if ! cl_setup_venv "$tag" "$py"; then
        fail_run "$tag" "CPython $ver: FAILED to set up the virtual environment"
        continue
    fi
    cl_say "[$tag] building and installing cell_lattice"
    if ! cl_build_install "$tag"; then
        fail_run "$tag" "CPython $ver: build FAILED"
        continue
    fi
    if [ "$CL_HAS_QT" != 1 ]; then
        report+=("$(printf '%-6s %s' "$tag" "CPython $ver: built; no PyQt6 for this interpreter, tests skipped")")
        continue
    fi
    cl_say "[$tag] building the test variant (believes it was built for $CL_VARIANT_VERSION)"
    if ! cl_build_variant "$tag"; then
        fail_run "$tag" "CPython $ver: test variant build FAILED"
        continue
    fi
    qt=$("$CL_VENV/bin/python" -c 'from PyQt6.QtCore import PYQT_VERSION_STR, qVersion; print("PyQt6 %s, Qt %s" % (PYQT_VERSION_STR, qVersion()))' 2>/dev/null || echo "PyQt6 ?")
    cl_say "[$tag] running the tests ($qt, build took $((SECONDS - t0))s)"

    junit=$CL_BUILD/junit-$tag.xml
    rm -f "$junit"
    (
        cd "$CL_ROOT" || exit 1
        # The tests need not hold the interpreter lock; the parent keeps it.
        if [ -n "$CL_LOCK_FD" ]; then exec {CL_LOCK_FD}>&-; fi
        export PATH="$CL_VENV/bin:$PATH" VIRTUAL_ENV="$CL_VENV"
        export QT_QPA_PLATFORM=offscreen
        export CELL_LATTICE_VARIANT_DIR="$CL_VARIANT_DIR"
        export CELL_LATTICE_VARIANT_VERSION="$CL_VARIANT_VERSION"
        exec timeout --kill-after=30 "$CL_TEST_TIMEOUT" \
            "$CL_VENV/bin/python" -m pytest tests -ra --junitxml="$junit" "$@" </dev/null
    )
    rc=$?
    ran+=("$ver")

    passed=0; failed=0; skipped=0
    if [ -f "$junit" ] && counts=$(junit_counts "$CL_VENV/bin/python" "$junit"); then
        read -r passed failed skipped <<<"$counts"
    fi
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
    summary="CPython $ver ($qt): $passed passed, $failed failed, $skipped skipped, $((SECONDS - t0))s"
    case $rc in
        0|1) ;;
        5) summary="$summary -- FAILED: pytest collected no tests (exit 5)" ;;
        124|137) summary="$summary -- FAILED: timed out after ${CL_TEST_TIMEOUT}s" ;;
        *) summary="$summary -- FAILED: pytest exited with $rc" ;;
    esac
    if [ "$rc" -ne 0 ] && [ "$failed" -eq 0 ]; then
        # A run that broke off without a failing test still failed.
        total_failed=$((total_failed + 1)); broken=$((broken + 1))
    fi
    report+=("$(printf '%-6s %s' "$tag" "$summary")")
done

cl_unlock
report+=("Interpreters that ran the tests: ${ran[*]:-none}")
if [ ${#ran[@]} -eq 0 ] && [ "$total_failed" -eq 0 ]; then
    # Nothing was tested at all: never report that as a success.
    fail_run none "FAILED: no interpreter ran the tests"
fi
finish
