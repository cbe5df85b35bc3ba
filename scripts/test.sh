#!/usr/bin/env bash
# Build cell_lattice and run the test suite under every CPython 3.7 to 3.13
# found on this machine, each in its own virtual environment (.venv/cp3X):
# the sessions of noxfile.py, run through scripts/nox.sh.
#
#   bash scripts/test.sh                          # all interpreters
#   bash scripts/test.sh -k binding               # extra arguments go to pytest
#   bash scripts/test.sh tests/test_guard.py      # one file
#   CL_PYTHONS="3.12 3.13" bash scripts/test.sh   # some interpreters
#   bash scripts/test.sh --sanitize               # the suite under ASan and UBSan instead
#
# Exits non-zero when any build or test fails or nothing was tested; the last
# line is always "N passed, N failed", totalled over all interpreters.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1

sessions=()
if [ "${1:-}" = --sanitize ]; then
    sessions=(--sessions sanitize)
    shift
fi

start=$SECONDS
rm -rf build/results
bash scripts/nox.sh "${sessions[@]}" -- "$@" </dev/null
status=$?

if [ ! -x .venv/nox/bin/python ]; then
    echo "FAILED: nox could not be set up (see above)"
    echo "0 passed, 1 failed"
    exit 1
fi
exec .venv/nox/bin/python scripts/summary.py build/results "$status" $((SECONDS - start))
