#!/bin/bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# A Debian root of setwalk's own, in which 32-bit Windows programs run
# under wine whatever this machine has installed:
#
#   wine32-root.sh make | run COMMAND... | state | where | can | remove
#
# make makes it, anew when incomplete or its wine is not the archive's;
# state says made, stale, incomplete, missing or foreign (not made by this
# script); can says why it cannot be made or entered here, or nothing.
# The host's wine32:i386 cannot always be installed (the i386 index can lag
# amd64's); mmdebstrap makes the root of Debian's main suite alone, once,
# under a lock, beside where it goes; COMMAND runs under bubblewrap.
# HACKING.md ("Windows targets under wine") says more.
set -eEuo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(realpath -ms -- "${SETWALK_WINE32_ROOT:-${XDG_CACHE_HOME:-${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}/.cache}/setwalk/wine32-root}")
# The marks of a complete root (its wine's version) and of one being made
# (mmdebstrap's temporary folder).
made=$root/.setwalk-wine making=$root.new/.setwalk-making
. /etc/os-release
say() { echo "wine32-root.sh: $*" >&2; }

# archive_wine: wine's version in the main suite, as apt's lists know it;
# of this architecture alone: with the cross targets' too, it takes seconds.
archive_wine() {
    apt-cache -o APT::Architectures="$(dpkg --print-architecture)" madison wine64 2> /dev/null |
        awk -F' *[|] *' -v suite=" $VERSION_CODENAME/main " '$3 ~ suite { print $2; exit }'
}

# foreign: a folder this script did not make is where the root goes.
foreign() {
    [ ! -e "$made" ] && { [ -e "$root" ] || { [ -e "$root.new" ] && [ ! -e "$making" ]; }; }
}

state() {
    local archive
    if [ -e "$made" ]; then
        archive=$(archive_wine)
        if [ -n "$archive" ] && [ "$archive" != "$(cat "$made")" ]; then echo stale; else echo made; fi
    elif foreign; then echo foreign
    elif [ -e "$root.new" ]; then echo incomplete
    else echo missing
    fi
}

# bubblewrap refuses capabilities it did not get as setuid, which a user's
# namespace (vary.sh's) hands down.
bwrap() { if [ "$(id -u)" -eq 0 ]; then command bwrap "$@"; else setpriv --inh-caps=-all --ambient-caps=-all bwrap "$@"; fi; }

# cannot: why the root cannot be made or entered here, or nothing.
cannot() {
    local user
    command -v bwrap > /dev/null ||
        { echo "bubblewrap is not installed (as root: apt-get install bubblewrap)"; return; }
    bwrap --ro-bind / / true 2> /dev/null ||
        { echo "bubblewrap cannot make a namespace here: $(bwrap --ro-bind / / true 2>&1 | head -n 1)"; return; }
    [ ! -e "$made" ] || return 0
    ! foreign || { echo "$root or $root.new is a folder that setwalk did not make (set SETWALK_WINE32_ROOT)"; return; }
    command -v mmdebstrap > /dev/null ||
        { echo "mmdebstrap is not installed (as root: apt-get install mmdebstrap)"; return; }
    user=$(id -un)
    if [ "$(id -u)" != 0 ] && ! { command -v newuidmap > /dev/null &&
        grep -q "^$user:" /etc/subuid 2> /dev/null && grep -q "^$user:" /etc/subgid 2> /dev/null; }; then
        echo "mmdebstrap needs subordinate ids for $user (as root: apt-get install uidmap;" \
            "usermod --add-subuids 100000-165535 --add-subgids 100000-165535 $user)"
        return
    fi
    { "$here/../packaging/debian/sources.sh" "$VERSION_CODENAME" > /dev/null; } 2>&1 || true
}

# remove_scratch FOLDER: mmdebstrap's temporary folder removed, a killed
# one's files of subordinate ids in its namespace.
remove_scratch() {
    [[ ${1##*/} == tmp.* ]] && [ -d "$1" ] || return 0
    [ "$(id -u)" = 0 ] || mmdebstrap --unshare-helper rm -rf "$1" 2> /dev/null || true
    rm -rf "$1"
}

# remove_tree FOLDER MARK: FOLDER removed where MARK says it is setwalk's
# (no mount is ever made inside).
remove_tree() {
    [ -e "$1" ] || return 0
    [ -e "$1/$2" ] || { say "$1 is not setwalk's root (it has no $2), so it is left alone"; exit 1; }
    [ "$2" != .setwalk-making ] || remove_scratch "$(cat "$1/$2")"
    chmod -R u+w "$1"
    rm -rf "$1"
}

make_root() {
    local started=$SECONDS new=$root.new version try scratch sources
    mkdir -p "$(dirname "$root")"
    exec 9> "$root.lock"
    flock 9
    case $(state) in
    made) return 0 ;;
    stale) say "the root's wine $(cat "$made") is not the archive's $(archive_wine): making it anew" ;;
    esac
    why=$(cannot)
    [ -z "$why" ] || { say "cannot make the root: $why"; exit 1; }
    sources=$("$here/../packaging/debian/sources.sh" "$VERSION_CODENAME")
    say "making setwalk's root for 32-bit wine in $root (about 1.7 GB, once)"
    # The archive has bad hours: a failed make is tried once more.
    for try in 1 2; do
        remove_tree "$new" .setwalk-making
        mkdir "$new"
        # Named in the mark, for the next make to remove if this one is killed;
        # open to all, as /tmp is, for mmdebstrap's namespace.
        scratch=$(mktemp -d)
        chmod 1777 "$scratch"
        echo "$scratch" > "$making"
        # --mode=unshare, as root too: its mounts go with its namespace. The
        # sources come on standard input: apt reads no file named with a space.
        TMPDIR=$scratch mmdebstrap --mode=unshare --variant=apt --architectures=amd64,i386 \
            --include=wine32:i386,wine64 --skip=output/dev "$VERSION_CODENAME" - - \
            <<< "$sources" 2> "$root.log" | tar -x -C "$new" 2>> "$root.log" && break
        say "mmdebstrap could not make the root: $(grep -e '^E:' -e '^W:' -e '^Err:' "$root.log" | paste -sd' ')"
        [ "$try" = 1 ] || { remove_tree "$new" .setwalk-making; exit 1; }
        say "once more in 30 s"
        sleep 30
    done
    version=$(dpkg-query --admindir="$new/var/lib/dpkg" -W -f='${Version}' wine64)
    [ "$version" = "$(dpkg-query --admindir="$new/var/lib/dpkg" -W -f='${Version}' wine32:i386)" ] ||
        { say "the root's wine32 and wine64 differ"; exit 1; }
    remove_scratch "$scratch"
    rm "$making"
    echo "$version" > "$new/.setwalk-wine"
    remove_tree "$root.old" .setwalk-wine
    [ ! -e "$root" ] || mv "$root" "$root.old"
    mv "$new" "$root"
    remove_tree "$root.old" .setwalk-wine
    rm -f "$root.log"
    say "made the root, with wine $version, in $((SECONDS - started)) s"
}

run() {
    local entry system=() own=()
    [ -e "$made" ] || { say "setwalk's root for 32-bit wine is not made yet in $root ($0 make makes it)"; exit 126; }
    # The root's /usr, /etc, /var and links to them; this machine's users,
    # by which wine finds a home without HOME; this machine's other folders,
    # for every command alike (one case's wine server serves the next).
    for entry in "$root"/*; do
        [ ! -L "$entry" ] || system+=(--symlink "$(readlink "$entry")" "/${entry##*/}")
    done
    system+=(--ro-bind "$root/usr" /usr --ro-bind "$root/etc" /etc --ro-bind "$root/var" /var)
    system+=(--ro-bind /etc/passwd /etc/passwd --ro-bind /etc/group /etc/group)
    for entry in /* /var/tmp; do
        case $entry in
        /usr | /etc | /var | /bin | /sbin | /lib* | /boot | /proc | /sys | /dev | /run) ;;
        *) [ ! -d "$entry" ] || [ ! -x "$entry" ] || own+=(--bind "$entry" "$entry") ;;
        esac
    done
    bwrap "${system[@]}" --proc /proc --dev /dev --ro-bind /sys /sys --tmpfs /run \
        "${own[@]}" --chdir "$PWD" --die-with-parent -- "$@"
}

case ${1:-} in
make) make_root ;;
run) shift; [ $# -gt 0 ] || exec "$0"; run "$@" ;;
state) state ;;
where) echo "$root" ;;
can) why=$(cannot); [ -z "$why" ] || { echo "$why"; exit 1; } ;;
remove)
    exec 9> "$root.lock"
    flock 9
    remove_tree "$root.new" .setwalk-making
    remove_tree "$root" .setwalk-wine
    rm -f "$root.lock" ;;
*)
    echo "usage: wine32-root.sh make | run COMMAND... | state | where | can | remove" >&2
    exit 2 ;;
esac
