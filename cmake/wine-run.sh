#!/bin/bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# Runs a Windows program under wine for the suite and the release, wine's
# messages off; or says which wine (--version, touching no prefix), makes or
# updates the prefix and starts its server (--prepare), prints the command
# that runs a program in the places found here (--launcher), or stops the
# prefix's server and programs (--stop):
#
#   wine-run.sh ARCH PROGRAM ARGUMENT... | --version | --prepare | --launcher | --stop
#
# ARCH (win32 or win64) takes the loader and server of its width, never
# Debian's `wine`: win64 this machine's, win32 those of setwalk's own root
# (wine32-root.sh). A user's WINEPREFIX is used as it is; else the suite's
# own (SETWALK_WINEPREFIX[64], or setwalk-wine[64]-UID in TMPDIR), made on
# first use under a lock. --launcher prints, a word a line, a command with
# the places found now fixed. The suite runs --prepare first, so that no case
# sees wine's messages of making or updating the prefix. HACKING.md
# ("Windows targets under wine") says why.
set -eu
tmp=${TMPDIR:-/tmp}
here=$(cd "$(dirname "$0")" && pwd)
root=$here/wine32-root.sh
case ${1:-} in
win32)
    loader=/usr/lib/wine/wine server=/usr/lib/wine/wineserver32 in_root=("$root" run)
    own_is=SETWALK_WINEPREFIX own=${SETWALK_WINEPREFIX:-$tmp/setwalk-wine-$(id -u)} ;;
win64)
    loader=/usr/lib/wine/wine64 server=/usr/lib/wine/wineserver64 in_root=()
    own_is=SETWALK_WINEPREFIX64 own=${SETWALK_WINEPREFIX64:-$tmp/setwalk-wine64-$(id -u)} ;;
*)
    echo "usage: wine-run.sh win32|win64 PROGRAM ARGUMENT... | --version | --prepare | --launcher | --stop" >&2
    exit 2 ;;
esac
export WINELOADER=$loader WINESERVER=$server
# The server holds descriptors for each of the suite's 200 programs at
# once: under the usual soft limit (1024), starts fail with "could not load
# kernel32.dll, status c000011f" or hang.
ulimit -S -n "$(ulimit -H -n)" 2> /dev/null || true
arch=$1
shift
if [ "${1:-}" = --launcher ]; then
    command -v env
    [ "$arch" = win64 ] || echo "SETWALK_WINE32_ROOT=$("$root" where)"
    if [ -n "${WINEPREFIX:-}" ]; then echo "WINEPREFIX=$WINEPREFIX"; else echo "$own_is=$own"; fi
    echo "XDG_CACHE_HOME=$(realpath -ms -- "${XDG_CACHE_HOME:-${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}/.cache}")"
    printf '%s\n' "$here/wine-run.sh" "$arch"
    exit 0
elif [ "${1:-}" = --stop ]; then
    WINEPREFIX=${WINEPREFIX:-$own} "${in_root[@]}" "$server" -k > /dev/null 2>&1 || true
    exit 0
fi
# Say plainly when the loader is missing or cannot start.
if [ "$arch" = win32 ] && [[ ${1:-} == --* ]]; then
    why=$("$root" can) || { echo "wine-run.sh: setwalk's root for 32-bit wine cannot be had: $why" >&2; exit 126; }
    [ "$1" != --prepare ] || "$root" make
    state=$("$root" state)
    if [ "$state" = missing ] || [ "$state" = incomplete ]; then
        said="setwalk's root for 32-bit wine in $("$root" where) is $state (wine-run.sh win32 --prepare makes it)"
        # --version succeeds: the suite's first case makes it.
        [ "$1" = --version ] || { echo "wine-run.sh: $said" >&2; exit 126; }
        echo "no wine yet: $said"
        exit 0
    fi
elif [ "$arch" = win64 ] && [ ! -e "$loader" ]; then
    echo "wine-run.sh: wine64 is not installed, so there is no $loader (as root: apt-get install wine64)" >&2
    exit 126
fi
if ! "${in_root[@]}" "$loader" --version > /dev/null 2>&1; then
    [ "$arch" = win64 ] || "$root" run true
    echo "wine-run.sh: $loader cannot start here; does this kernel run $([ "$arch" = win32 ] &&
        echo 32-bit x86 || echo x86_64) programs?" >&2
    exit 126
fi
if [ "${1:-}" = --version ]; then
    "${in_root[@]}" "$loader" --version
    [ "$arch" = win64 ] || echo "from setwalk's root for 32-bit wine in $("$root" where) ($state)"
    exit 0
fi
# Wine's messages off, but for its memory set-up's: why a start failed.
export WINEDEBUG=${WINEDEBUG:--all,err+virtual}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d}
suite_server_running() {
    local pid
    for pid in $(pgrep -f "/wineserver.* -p60\$"); do
        tr '\0' '\n' < "/proc/$pid/environ" 2> /dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return
    done
    return 1
}
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX=$own
    if [ ! -e "$WINEPREFIX/.setwalk-ready" ]; then
        mkdir -p "$WINEPREFIX"
        (
            flock 9
            if [ ! -e "$WINEPREFIX/.setwalk-ready" ]; then
                WINEARCH=$arch "${in_root[@]}" "$loader" wineboot -i < /dev/null > /dev/null 2>&1
                touch "$WINEPREFIX/.setwalk-ready"
            fi
        ) 9> "$WINEPREFIX.lock"
    fi
fi
if [ "${1:-}" = --prepare ]; then
    said=$(mktemp)
    trap 'rm -f "$said"' EXIT
    cannot() { echo "wine-run.sh: could not $1 in $WINEPREFIX:"; cat "$said"; exit 1; } >&2
    # A user's prefix not there yet is made of ARCH's width (wine would make
    # a 64-bit one where wine64 is installed, as in the root).
    [ -e "$WINEPREFIX/system.reg" ] ||
        WINEARCH=$arch "${in_root[@]}" "$loader" wineboot -i < /dev/null > "$said" 2>&1 || cannot "make the prefix"
    # One server for the suite, kept 60 s after its last client: one that
    # quits when idle resets a program that starts just as it goes.
    if ! suite_server_running; then
        "${in_root[@]}" "$server" -w
        "${in_root[@]}" "$server" -p60 < /dev/null > "$said" 2>&1 || suite_server_running ||
            cannot "start the wine server"
    fi
    # The first start brings the prefix up to date.
    "${in_root[@]}" "$loader" cmd /c exit < /dev/null > "$said" 2>&1 || cannot "start a program"
    exit 0
fi
# Debian's wine has no preloader to reserve the low addresses: the loader's
# randomly placed heap then covers the shared user data page about one start
# in 3000, and wine exits 1. Without randomisation it starts clear of it.
exec "${in_root[@]}" setarch "$(uname -m)" -R "$loader" "$@"
