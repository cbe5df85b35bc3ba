#!/usr/bin/env bash
# Time cell_lattice against its pure-Python counterpart (bench/reference.py)
# under every CPython 3.7 to 3.13 found on this machine, then print the ratios
# of all interpreters side by side.
#
#   bash bench/run.sh                        # all interpreters
#   CL_PYTHONS="3.12 3.13" bash bench/run.sh # some of them
#   bash bench/run.sh -k getRowCount         # extra arguments go to bench.py
#   bash bench/run.sh --count                # instructions per operation under
#                                            # callgrind: slower, but immune to load
#
# Uses the virtual environments of scripts/test.sh (.venv/cp3X, made on first
# use) and builds a Release copy of the module per interpreter in
# build/bench-cp3X. Exits non-zero only when a set-up, a build or a run fails;
# a ratio above its goal is reported, not treated as a failure.
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"

BENCH_DIR=$CL_ROOT/bench
failed=0
declare -a jsons=() report=()

if ! cl_ensure_system_packages; then
    cl_err "Debian packages for Qt could not be installed"
    exit 1
fi
if ! cl_discover_pythons || [ ${#CL_PY_MINORS[@]} -eq 0 ]; then
    cl_err "no CPython 3.$CL_MIN_MINOR to 3.$CL_MAX_MINOR found"
    exit 1
fi

for minor in "${CL_PY_MINORS[@]}"; do
    tag=cp3$minor
    py=${CL_PY_EXE[$minor]}
    ver=${CL_PY_VERSION[$minor]}
    cl_say ""
    cl_say "================ CPython $ver ($tag) ================"
    if ! cl_setup_venv "$tag" "$py"; then
        report+=("$tag: FAILED to set up the virtual environment"); failed=1; continue
    fi
    if [ "$CL_HAS_QT" != 1 ]; then
        report+=("$tag: no PyQt6 for this interpreter, not measured"); continue
    fi
    dir=$CL_BUILD/bench-$tag
    log=$CL_LOGS/$tag-bench-build.log
    if ! (
        export PATH="$CL_VENV/bin:$PATH" VIRTUAL_ENV="$CL_VENV"
        set -e
        cmake -S "$CL_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DPython_EXECUTABLE="$CL_VENV/bin/python"
        cmake --build "$dir" --parallel "$CL_JOBS"
    ) >"$log" 2>&1; then
        cl_err "[$tag] building cell_lattice failed (log: $log)"
        cl_show_log "$log" 60
        report+=("$tag: build FAILED"); failed=1; continue
    fi
    json=$CL_BUILD/bench-$tag.json
    rm -f "$json"
    if QT_QPA_PLATFORM=offscreen PYTHONPATH="$dir" \
            "$CL_VENV/bin/python" "$BENCH_DIR/bench.py" --json "$json" "$@" </dev/null \
            && [ -f "$json" ]; then
        jsons+=("$json")
        report+=("$tag: measured")
    else
        report+=("$tag: bench.py FAILED"); failed=1
    fi
done

cl_say ""
cl_say "================ all interpreters ================"
for line in "${report[@]}"; do cl_say "$line"; done
if [ ${#jsons[@]} -gt 0 ]; then
    cl_say ""
    "${CL_PY_EXE[${CL_PY_MINORS[-1]}]}" "$BENCH_DIR/bench.py" --summarize "${jsons[@]}" || failed=1
fi
exit $failed
