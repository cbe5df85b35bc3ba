#!/usr/bin/env bash
# Time cell_lattice against its pure-Python counterpart (bench/reference.py)
# under every CPython 3.7 to 3.13 found on this machine, then print the ratios
# of all interpreters side by side: the "bench" session of noxfile.py.
#
#   bash bench/run.sh                        # all interpreters
#   CL_PYTHONS="3.12 3.13" bash bench/run.sh # some of them
#   bash bench/run.sh -k getRowCount         # extra arguments go to bench.py
#   bash bench/run.sh --count                # instructions per operation under
#                                            # callgrind: slower, but immune to load
#
# Uses the environments and the Release builds of scripts/test.sh (.venv/cp3X,
# build/cp3X). Exits non-zero only when a set-up, a build or a run fails; a
# ratio above its goal is reported, not treated as a failure.
exec bash "$(dirname "${BASH_SOURCE[0]}")/../scripts/nox.sh" --sessions bench -- "$@"
