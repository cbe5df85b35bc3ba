# Shared set-up for scripts/test.sh and scripts/demo.sh (sourced, not run).
#
# Everything here is idempotent: Debian packages are checked with dpkg before
# apt-get is touched, a virtual environment is rebuilt only when its pins or its
# interpreter changed, and builds reuse their build directories.

CL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CL_VENVS=$CL_ROOT/.venv
CL_BUILD=$CL_ROOT/build
CL_LOGS=$CL_BUILD/logs
CL_PINS=$CL_ROOT/scripts/pins
CL_JOBS=$(nproc 2>/dev/null || echo 2)

export PIP_DISABLE_PIP_VERSION_CHECK=1
export PIP_NO_INPUT=1
export PIP_NO_WARN_SCRIPT_LOCATION=1
export CMAKE_BUILD_PARALLEL_LEVEL=$CL_JOBS

mkdir -p "$CL_LOGS"

cl_say() { printf '%s\n' "$*"; }
cl_err() { printf 'ERROR: %s\n' "$*" >&2; }

# Show the end of a log after a failed step.
cl_show_log() {
    local log=$1 lines=${2:-60}
    printf -- '----- last %s lines of %s -----\n' "$lines" "$log" >&2
    tail -n "$lines" "$log" >&2
    printf -- '----- end of %s -----\n' "$log" >&2
}

# ---------------------------------------------------------------------------
# Debian packages that Qt's offscreen platform (and the compiler) needs.
# "a|b" means either package will do (Debian 13 renamed some libraries).
CL_DEB_PACKAGES=(
    libgl1 libegl1 libfontconfig1 libfreetype6 libxkbcommon0 libdbus-1-3
    "libglib2.0-0t64|libglib2.0-0" libx11-6 libxcb1 fonts-dejavu-core
)

cl_deb_installed() {
    [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

cl_ensure_system_packages() {
    if ! command -v dpkg-query >/dev/null 2>&1; then
        cl_say "Not a Debian system: skipping the system package check."
        return 0
    fi
    local wanted=("${CL_DEB_PACKAGES[@]}")
    if ! command -v c++ >/dev/null 2>&1 && ! command -v g++ >/dev/null 2>&1; then
        wanted+=(g++)
    fi
    local missing=() spec alt ok
    for spec in "${wanted[@]}"; do
        ok=
        IFS='|' read -r -a alts <<<"$spec"
        for alt in "${alts[@]}"; do
            if cl_deb_installed "$alt"; then ok=1; break; fi
        done
        [ -n "$ok" ] || missing+=("$spec")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    cl_say "Installing Debian packages: ${missing[*]}"
    local sudo=
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo="sudo -n"
        else
            cl_err "need root to install: ${missing[*]}"
            return 1
        fi
    fi
    local log=$CL_LOGS/apt.log
    if ! $sudo apt-get update >"$log" 2>&1; then
        cl_err "apt-get update failed"; cl_show_log "$log"; return 1
    fi
    # Pick, for each missing entry, the first alternative apt knows about.
    local pkgs=() chosen
    for spec in "${missing[@]}"; do
        chosen=
        IFS='|' read -r -a alts <<<"$spec"
        for alt in "${alts[@]}"; do
            if apt-cache show "$alt" >/dev/null 2>&1; then chosen=$alt; break; fi
        done
        pkgs+=("${chosen:-${alts[0]}}")
    done
    if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends \
            "${pkgs[@]}" >>"$log" 2>&1; then
        cl_err "apt-get install ${pkgs[*]} failed"; cl_show_log "$log"; return 1
    fi
}

# ---------------------------------------------------------------------------
# Interpreter discovery: every CPython 3.7 to 3.13, one per minor version
# (the newest micro), from pyenv first and from python3.X on PATH otherwise.
# Fills CL_PY_MINORS (sorted), CL_PY_EXE[minor], CL_PY_VERSION[minor].
# CL_PYTHONS="3.12 3.13" limits the minor versions.

CL_MIN_MINOR=7
CL_MAX_MINOR=13

# Prints "X.Y.Z <real executable>" for a usable CPython with a GIL, else fails.
cl_probe_python() {
    "$1" - <<'PY' 2>/dev/null
import platform, sys, sysconfig
if platform.python_implementation() != "CPython":
    sys.exit(1)
if sysconfig.get_config_var("Py_GIL_DISABLED"):
    sys.exit(1)
import venv  # noqa: F401  (the venv module must be there)
print("%d.%d.%d %s" % (sys.version_info[:3] + (sys.executable,)))
PY
}

cl_discover_pythons() {
    CL_PY_MINORS=()
    declare -gA CL_PY_EXE=() CL_PY_VERSION=()
    local -A best_micro=()
    local wanted_minors=() m
    if [ -n "${CL_PYTHONS:-}" ]; then
        for m in $CL_PYTHONS; do
            if [[ $m =~ ^3\.([0-9]+)$ ]]; then
                wanted_minors+=("${BASH_REMATCH[1]}")
            else
                cl_err "CL_PYTHONS entries look like 3.12, got '$m'"; return 1
            fi
        done
    else
        for ((m = CL_MIN_MINOR; m <= CL_MAX_MINOR; m++)); do wanted_minors+=("$m"); done
    fi
    local -A wanted=()
    for m in "${wanted_minors[@]}"; do wanted[$m]=1; done

    local roots=() r seen=" "
    for r in "${PYENV_ROOT:-}" /root/.pyenv "${HOME:-/root}/.pyenv"; do
        [ -n "$r" ] && [ -d "$r/versions" ] || continue
        case "$seen" in *" $r "*) continue ;; esac
        seen="$seen$r "
        roots+=("$r")
    done

    local d name minor micro out ver exe
    for r in "${roots[@]}"; do
        for d in "$r"/versions/3.*; do
            name=${d##*/}
            [[ $name =~ ^3\.([0-9]+)\.([0-9]+)$ ]] || continue
            minor=${BASH_REMATCH[1]}; micro=${BASH_REMATCH[2]}
            [ -n "${wanted[$minor]:-}" ] || continue
            [ -x "$d/bin/python" ] || continue
            if [ -n "${best_micro[$minor]:-}" ] && [ "$micro" -le "${best_micro[$minor]}" ]; then
                continue
            fi
            out=$(cl_probe_python "$d/bin/python") || continue
            ver=${out%% *}; exe=${out#* }
            [ "${ver%.*}" = "3.$minor" ] || continue
            best_micro[$minor]=$micro
            CL_PY_EXE[$minor]=$exe
            CL_PY_VERSION[$minor]=$ver
        done
    done
    for minor in "${!wanted[@]}"; do
        [ -z "${CL_PY_EXE[$minor]:-}" ] || continue
        command -v "python3.$minor" >/dev/null 2>&1 || continue
        out=$(cl_probe_python "python3.$minor") || continue
        ver=${out%% *}; exe=${out#* }
        [ "${ver%.*}" = "3.$minor" ] || continue
        CL_PY_EXE[$minor]=$exe
        CL_PY_VERSION[$minor]=$ver
    done
    mapfile -t CL_PY_MINORS < <(printf '%s\n' "${!CL_PY_EXE[@]}" | sort -n)
    [ ${#CL_PY_MINORS[@]} -gt 0 ] && [ -n "${CL_PY_MINORS[0]}" ] || CL_PY_MINORS=()
}

# ---------------------------------------------------------------------------
# One lock per interpreter, so that two runs in the same tree (a demo and a
# test run, say) do not rebuild one venv or build directory under each other.
CL_LOCK_FD=

cl_lock() {
    local tag=$1
    command -v flock >/dev/null 2>&1 || return 0
    mkdir -p "$CL_VENVS"
    exec {CL_LOCK_FD}>"$CL_VENVS/.$tag.lock"
    if ! flock -n "$CL_LOCK_FD"; then
        cl_say "[$tag] waiting for another run in this tree to finish with $tag"
        flock "$CL_LOCK_FD"
    fi
}

cl_unlock() {
    [ -n "$CL_LOCK_FD" ] || return 0
    exec {CL_LOCK_FD}>&-
    CL_LOCK_FD=
}

# ---------------------------------------------------------------------------
# Virtual environment for one interpreter: .venv/cp3X with the pinned build
# tools and, when PyQt6 exists for it, the pinned PyQt6 and test packages.
# Sets CL_VENV and CL_HAS_QT (1 or 0). A stamp holding a hash of the pins and
# the interpreter skips all of it on the next run.

cl_setup_venv() {
    local tag=$1 py=$2
    CL_VENV=$CL_VENVS/$tag
    CL_HAS_QT=0
    local build_pins=$CL_PINS/$tag-build.txt qt_pins=$CL_PINS/$tag-qt.txt
    if [ ! -f "$build_pins" ]; then
        cl_err "no pinned build tools for $tag ($build_pins)"; return 1
    fi
    local stamp=$CL_VENV/.cell-lattice-stamp want
    want=$( { "$py" -c 'import sys; print(sys.executable, sys.version)'
              cat "$build_pins"; [ -f "$qt_pins" ] && cat "$qt_pins"; } | sha256sum | cut -d' ' -f1)
    if [ -x "$CL_VENV/bin/python" ] && [ -f "$stamp" ]; then
        local have state
        read -r have state <"$stamp"
        if [ "$have" = "$want" ]; then
            [ "$state" = qt ] && CL_HAS_QT=1
            return 0
        fi
    fi

    cl_say "[$tag] creating virtual environment $CL_VENV"
    rm -rf "$CL_VENV" "$CL_BUILD/$tag" "$CL_BUILD/variant-$tag"
    mkdir -p "$CL_VENVS"
    local log=$CL_LOGS/$tag-venv.log
    if ! "$py" -m venv "$CL_VENV" >"$log" 2>&1; then
        cl_err "[$tag] python -m venv failed"; cl_show_log "$log"; return 1
    fi
    cl_say "[$tag] installing pinned build tools"
    if ! "$CL_VENV/bin/python" -m pip install -r "$build_pins" >>"$log" 2>&1; then
        cl_err "[$tag] installing the build tools failed"; cl_show_log "$log"; return 1
    fi
    if [ ! -f "$qt_pins" ]; then
        cl_say "[$tag] no PyQt6 release is pinned for this interpreter: build only, tests skipped"
        printf '%s noqt\n' "$want" >"$stamp"
        return 0
    fi
    cl_say "[$tag] installing pinned PyQt6 and test packages"
    local qlog=$CL_LOGS/$tag-qt.log
    if ! "$CL_VENV/bin/python" -m pip install -r "$qt_pins" -c "$build_pins" >"$qlog" 2>&1; then
        cat "$qlog" >>"$log"
        if grep -qE 'No matching distribution|Could not find a version' "$qlog"; then
            # No stamp: the next run tries again.
            cl_say "[$tag] no PyQt6 can be had for this interpreter here: build only, tests skipped"
            grep -E 'No matching distribution|Could not find a version' "$qlog" | head -n 3
            return 0
        fi
        cl_err "[$tag] installing PyQt6 and the test packages failed"; cl_show_log "$qlog"; return 1
    fi
    cat "$qlog" >>"$log"
    CL_HAS_QT=1
    printf '%s qt\n' "$want" >"$stamp"
}

# ---------------------------------------------------------------------------
# Build the module and install it into the venv, with a persistent build
# directory so that a rebuild only compiles what changed.

cl_build_install() {
    local tag=$1
    local log=$CL_LOGS/$tag-build.log
    if ! (
        export PATH="$CL_VENV/bin:$PATH" VIRTUAL_ENV="$CL_VENV"
        export SKBUILD_BUILD_DIR="$CL_BUILD/$tag"
        "$CL_VENV/bin/python" -m pip install -v --no-deps --no-build-isolation "$CL_ROOT"
    ) >"$log" 2>&1; then
        cl_err "[$tag] building or installing cell_lattice failed (log: $log)"
        cl_show_log "$log" 80
        return 1
    fi
}

# Build a second copy that believes it was built for another interpreter
# version; tests load it from CELL_LATTICE_VARIANT_DIR.
CL_VARIANT_VERSION=3.99

cl_build_variant() {
    local tag=$1
    local dir=$CL_BUILD/variant-$tag
    local log=$CL_LOGS/$tag-variant.log
    if ! (
        export PATH="$CL_VENV/bin:$PATH" VIRTUAL_ENV="$CL_VENV"
        set -e
        cmake -S "$CL_ROOT" -B "$dir" -G Ninja \
            -DCMAKE_BUILD_TYPE=Release \
            -DPython_EXECUTABLE="$CL_VENV/bin/python" \
            -DCELL_LATTICE_FAKE_BUILD_VERSION="$CL_VARIANT_VERSION"
        cmake --build "$dir" --parallel "$CL_JOBS"
    ) >"$log" 2>&1; then
        cl_err "[$tag] building the $CL_VARIANT_VERSION test variant failed (log: $log)"
        cl_show_log "$log" 80
        return 1
    fi
    if ! compgen -G "$dir/cell_lattice*.so" >/dev/null && ! compgen -G "$dir/cell_lattice*.pyd" >/dev/null; then
        cl_err "[$tag] the test variant built no cell_lattice module in $dir"
        return 1
    fi
    CL_VARIANT_DIR=$dir
}
