#!/bin/bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# Makes the release again as a rebuilder would, on another machine and
# without the keys, and compares it with the first:
#
#   packaging/vary.sh [--skip CHECK]... FIRST OUT
#
# FIRST holds a release of this commit, signed or not. The second is made
# from a new clone into OUT, with the same --skip and no key, offline, as
# the caller, with what differs between machines varied:
#
#   build path         the clone's folder name has a space
#   directory order    disorderfs shows each folder's entries in random order
#   filesystem         the work folder (TMPDIR) is on a tmpfs, its name with a space
#   host, domain       other names, in a UTS namespace
#   time zone, locale  Pacific/Chatham (UTC+13:45), C.UTF-8
#   umask, CPUs        077; one, by taskset
#   environment        CXXFLAGS, LDFLAGS and DEB_BUILD_OPTIONS that would change
#                      the programs, and a HOME whose git configuration would
#                      change the source download
#
# Then packaging/compare.sh compares the two. reprotest can put neither a
# space in the build path nor the work folder on a tmpfs. A user needs
# subordinate ids, for mmdebstrap's namespaces within.
set -eEuo pipefail
trap 'echo "vary.sh: line $LINENO: $BASH_COMMAND failed (status $?)" >&2' ERR
usage() { echo "usage: packaging/vary.sh [--skip CHECK]... FIRST OUT" >&2; exit 2; }
options=()
while [ $# -gt 2 ] && [ "$1" = --skip ]; do
    options+=("$1" "$2")
    shift 2
done
[ $# -eq 2 ] || usage
root=$(cd "$(dirname "$0")/.." && pwd)
first=$(realpath "$1") out=$(realpath -m "$2")
[ -f "$first/SHA256SUMS" ] || { echo "vary.sh: $first holds no release" >&2; exit 1; }
for tool in disorderfs diffoscope unshare taskset; do
    command -v "$tool" > /dev/null || { echo "vary.sh: $tool is not installed" >&2; exit 1; }
done
# A user's namespace maps its id and subordinate ids to themselves, so that
# the release runs as the user and mmdebstrap can still map them.
namespace=(unshare --mount --uts --net)
if [ "$(id -u)" -ne 0 ]; then
    for file in subuid subgid; do
        read -r start count < <(awk -F: -v u="$(id -un)" -v i="$(id -u)" '$1 == u || $1 == i { print $2, $3; exit }' "/etc/$file") ||
            { echo "vary.sh: $(id -un) has no subordinate ids in /etc/$file" >&2; exit 1; }
        [ "$file" = subuid ] && namespace+=(--map-users="$start,$start,$count") || namespace+=(--map-groups="$start,$start,$count")
    done
    namespace+=(--map-current-user --keep-caps)
fi
export XDG_CACHE_HOME=${XDG_CACHE_HOME:-$HOME/.cache}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/other machine" "$work/tmpfs" "$work/clone" "$work/a home"
printf '[core]\n\tautocrlf = true\n' > "$work/a home/.gitconfig"
(umask 077 && git clone -q "$root" "$work/clone/setwalk")

# shellcheck disable=SC2016 # expanded by the inner shell
"${namespace[@]}" bash -euc '
    work=$1 out=$2
    shift 2
    hostname other-machine.invalid
    domainname other-domain.invalid
    mount -t tmpfs -o mode=1777 tmpfs "$work/tmpfs"
    mkdir "$work/tmpfs/temporary files"
    disorderfs --shuffle-dirents=yes --quiet "$work/clone" "$work/other machine" > /dev/null
    trap "fusermount -u \"\$work/other machine\" 2> /dev/null || umount -l \"\$work/other machine\"" EXIT
    umask 077
    echo "vary.sh: the release again, without keys, as $(id -un) (id -u $(id -u)) on $(hostname)," \
        "with no network but $(tail -n +3 /proc/net/dev | cut -d: -f1 | tr -d " " | paste -sd" ")"
    TMPDIR="$work/tmpfs/temporary files" TZ=Pacific/Chatham LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME="$work/a home" \
        CXXFLAGS=-fstack-protector-all LDFLAGS=-Wl,-z,max-page-size=0x10000 DEB_BUILD_OPTIONS=noopt \
        taskset -c 0 "$work/other machine/setwalk/packaging/release.sh" "$@" "$out"
' vary "$work" "$out" "${options[@]}"

"$root/packaging/compare.sh" "$first" "$out"
