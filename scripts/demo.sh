#!/usr/bin/env bash
# Build cell_lattice for the newest CPython 3.7 to 3.13 on this machine and run
# examples/demo.py. Without a display the demo renders offscreen and saves a
# screenshot to build/demo.png.
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

cl_ensure_system_packages || exit 1
cl_discover_pythons || exit 1
if [ ${#CL_PY_MINORS[@]} -eq 0 ]; then
    cl_err "no CPython 3.$CL_MIN_MINOR to 3.$CL_MAX_MINOR found"
    exit 1
fi

# Newest interpreter first; fall back to an older one if PyQt6 is missing.
chosen=
for ((i = ${#CL_PY_MINORS[@]} - 1; i >= 0; i--)); do
    minor=${CL_PY_MINORS[$i]}
    tag=cp3$minor
    cl_unlock
    cl_lock "$tag"
    cl_setup_venv "$tag" "${CL_PY_EXE[$minor]}" || exit 1
    if [ "$CL_HAS_QT" = 1 ]; then chosen=$minor; break; fi
done
if [ -z "$chosen" ]; then
    cl_err "PyQt6 could not be installed for any interpreter"
    exit 1
fi

cl_say "Building cell_lattice for CPython ${CL_PY_VERSION[$chosen]}"
cl_build_install "$tag" || exit 1

screenshot=$CL_BUILD/demo.png
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
cd "$CL_ROOT" || exit 1
cl_unlock
exec "$CL_VENV/bin/python" examples/demo.py --screenshot "$screenshot"
