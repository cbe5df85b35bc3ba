#!/usr/bin/env bash
# Run nox on noxfile.py after installing what it needs, each only when missing:
# on Debian, the libraries that Qt's offscreen platform needs (apt-get), and
# the pinned nox of scripts/pins/nox.txt in .venv/nox. Arguments go to nox:
#
#   bash scripts/nox.sh --list
#   bash scripts/nox.sh -s cp312 -- -k combobox -x
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1

# "a|b": either will do (Debian 13 renamed some libraries).
DEB_PACKAGES=(
    libgl1 libegl1 libfontconfig1 libfreetype6 libxkbcommon0 libdbus-1-3
    "libglib2.0-0t64|libglib2.0-0" libx11-6 libxcb1 fonts-dejavu-core
)

say() { printf '%s\n' "$*"; }
err() { printf 'ERROR: %s\n' "$*" >&2; }

deb_installed() {
    [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

ensure_debian_packages() {
    if ! command -v dpkg-query >/dev/null 2>&1; then
        say "Not a Debian system: skipping the system package check."
        return 0
    fi
    local wanted=("${DEB_PACKAGES[@]}") missing=() entry alt alts
    command -v c++ >/dev/null 2>&1 || wanted+=(g++)
    for entry in "${wanted[@]}"; do
        IFS='|' read -r -a alts <<<"$entry"
        for alt in "${alts[@]}"; do deb_installed "$alt" && continue 2; done
        missing+=("$entry")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null 2>&1 || { err "need root to install: ${missing[*]}"; return 1; }
        sudo="sudo -n"
    fi
    say "Installing Debian packages: ${missing[*]}"
    mkdir -p build
    local log=build/apt.log pkgs=()
    $sudo apt-get update >"$log" 2>&1 || { err "apt-get update failed (log: $log)"; return 1; }
    for entry in "${missing[@]}"; do
        # the first alternative that apt knows about
        IFS='|' read -r -a alts <<<"$entry"
        for alt in "${alts[@]}"; do
            apt-cache show "$alt" >/dev/null 2>&1 && break
        done
        pkgs+=("$alt")
    done
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${pkgs[@]}" \
        >>"$log" 2>&1 || { tail -n 40 "$log" >&2; err "apt-get install ${pkgs[*]} failed"; return 1; }
}

# nox needs Python 3.10 or newer: the newest of pyenv's, else one on PATH.
find_bootstrap_python() {
    local py
    for py in $(ls -d "${PYENV_ROOT:-$HOME/.pyenv}"/versions/3.*/bin/python 2>/dev/null | sort -rV) \
              python3.13 python3.12 python3.11 python3.10 python3; do
        if "$py" -c 'import sys, venv, ensurepip; sys.exit(sys.version_info < (3, 10))' 2>/dev/null; then
            printf '%s\n' "$py"
            return 0
        fi
    done
    return 1
}

ensure_nox() {
    local venv=.venv/nox pins=scripts/pins/nox.txt py want
    if [ -x "$venv/bin/nox" ] && [ -f "$venv/stamp" ] && "$venv/bin/python" -c '' 2>/dev/null; then
        want=$({ "$venv/bin/python" -c 'import sys; print(sys.version)'; cat "$pins"; } | sha256sum)
        [ "$(cat "$venv/stamp")" = "$want" ] && return 0
    fi
    py=$(find_bootstrap_python) || { err "nox needs a CPython 3.10 or newer with venv (pyenv's or on PATH)"; return 1; }
    say "Installing nox into $venv (with $py)"
    rm -rf "$venv"
    mkdir -p build
    local log=build/nox-install.log
    if ! { "$py" -m venv "$venv" && PIP_DISABLE_PIP_VERSION_CHECK=1 \
            "$venv/bin/python" -m pip install -r "$pins"; } >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        err "installing nox failed (log: $log)"
        return 1
    fi
    { "$venv/bin/python" -c 'import sys; print(sys.version)'; cat "$pins"; } | sha256sum >"$venv/stamp"
}

ensure_debian_packages || exit 1
ensure_nox || exit 1
exec .venv/nox/bin/nox "$@"
