#!/bin/bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# What a link pulled into a program, and from which Debian package:
#
#   packaging/link-records.sh MAP [SYSROOT]
#
# MAP is the linker's map (setwalk.map); a cross build's SYSROOT has its own
# dpkg database. Prints, for each library or start file the link used:
#
#   PACKAGE:ARCH  VERSION  SOURCE  SOURCE-VERSION  FILE  OBJECTS  COPYRIGHT
#
# OBJECTS counts the members taken. A file of no package could not be
# credited: that fails.
set -eEuo pipefail
trap 'echo "link-records.sh: line $LINENO: $BASH_COMMAND failed (status $?)" >&2' ERR
if [ $# -lt 1 ] || [ $# -gt 2 ]; then echo "usage: link-records.sh MAP [SYSROOT]" >&2; exit 2; fi
map=$1 sysroot=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Archive members from the map's first section, lone objects from LOAD lines.
inputs() {
    sed -n '/^Archive member included/,/^Discarded input sections/ s/^\(\/[^(]*\.a\)(.*/\1/p' "$map"
    sed -n 's/^LOAD \(\/.*\.o\)$/\1/p' "$map"
}

# owners DPKG-QUERY-OPTION...: each path on standard input and its package,
# in one query (each reads the whole database); one of none is left out.
owners() {
    local paths
    mapfile -t paths
    [ ${#paths[@]} -eq 0 ] && return
    { dpkg-query "$@" -S "${paths[@]}" 2> /dev/null || [ $? -eq 1 ]; } |
        sed -n 's/^\(.*\): \(\/.*\)$/\2\t\1/p'
}

inputs | sort | uniq -c | while read -r objects file; do
    printf '%s\t%s\n' "$(realpath "$file")" "$objects"
done | awk -F '\t' '{ n[$1] += $2 } END { for (f in n) print f "\t" n[f] }' | sort > "$work/inputs"
{
    if [ -n "$sysroot" ]; then
        grep -v "^$sysroot/" "$work/inputs" | cut -f1 | owners
        grep "^$sysroot/" "$work/inputs" | cut -f1 | sed "s|^$sysroot||" |
            owners --admindir="$sysroot/var/lib/dpkg" | sed "s|^|$sysroot|"
    else
        cut -f1 "$work/inputs" | owners
    fi
} | sort > "$work/owners"

declare -A described # package, as each one's dpkg-query -W answered
while IFS=$'\t' read -r file objects; do
    owner=$(awk -F '\t' -v f="$file" '$1 == f { sub(/,.*/, "", $2); print $2 }' "$work/owners")
    [ -n "$owner" ] || { echo "link-records.sh: no package owns $file" >&2; exit 1; }
    dpkg=(dpkg-query) docs=
    [ -z "$sysroot" ] || [[ $file != "$sysroot"/* ]] || dpkg+=(--admindir="$sysroot/var/lib/dpkg") docs=$sysroot
    # shellcheck disable=SC2016 # dpkg-query's fields, not the shell's
    [ -n "${described[$docs$owner]:-}" ] || described[$docs$owner]=$("${dpkg[@]}" -W \
        -f='${binary:Package}\t${Version}\t${source:Package}\t${source:Version}' "$owner")
    printf '%s\t%s\t%s\t%s\n' "${described[$docs$owner]}" "${file##*/}" "$objects" \
        "$docs/usr/share/doc/${owner%%:*}/copyright"
done < "$work/inputs"
