#!/usr/bin/env bash
# Build cell_lattice for the newest CPython 3.7 to 3.13 on this machine (that
# has PyQt6) and run examples/demo.py: the "demo" session of noxfile.py.
# Without a display the demo renders offscreen and saves a screenshot to
# build/demo.png.
exec bash "$(dirname "${BASH_SOURCE[0]}")/nox.sh" --sessions demo
