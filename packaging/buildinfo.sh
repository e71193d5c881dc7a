# shellcheck shell=bash source=packaging/state.sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# The record of what a release's bytes depend on, setwalk-VERSION.buildinfo,
# in the form of Debian's .buildinfo: the downloads' checksums, and under
# Installed-Build-Depends the exact Debian package of every compiler,
# assembler and linker, every library linked in, and every tool that wrote
# a download's bytes. A rebuild with these packages, from the same commit,
# gives the same bytes.
[ -n "${release_state:-}" ] || . "${BASH_SOURCE[0]%/*}/state.sh"

# owning_packages: the Debian package that installed each file named on
# standard input, a line each, in one query; dpkg may know a program of
# /usr/bin by its /bin path. (Diversions, binutils-multiarch's of ld say,
# are listed too, with no owner.)
owning_packages() {
    local files
    mapfile -t files
    [ ${#files[@]} -gt 0 ] || return 0
    { dpkg-query -S "${files[@]}" "${files[@]#/usr}" 2> /dev/null || true; } | awk -v files="$(printf '%s\n' "${files[@]}")" '
        function key(path) { sub(/^\/(usr\/)?/, "", path); return path }
        !/^diversion by / { at = index($0, ": /"); owners = substr($0, 1, at - 1); sub(/, .*/, "", owners)
            if (!(key(substr($0, at + 2)) in owner)) owner[key(substr($0, at + 2))] = owners }
        END { for (i = split(files, file, "\n"); i > 0; i--) if (!(key(file[i]) in owner)) {
                print "release: no Debian package owns " file[i] ", which the release used" > "/dev/stderr"; exit 1 }
            for (i in file) print owner[key(file[i])] }'
}

# toolchain_files BUILD: the compiler, its compiler proper, and the binary
# tools that a build's CMake cache names (by path, or by a name on PATH
# where a toolchain file gave one).
toolchain_files() {
    local compiler tool
    compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake)
    realpath "$compiler" "$("$compiler" -print-prog-name=cc1plus)"
    sed -n 's/^CMAKE_\(LINKER\|AR\|STRIP\|RC_COMPILER\):[A-Z]*=\(..*\)/\2/p' "$1/CMakeCache.txt" |
        while read -r tool; do realpath "$(command -v "$tool")"; done
}

# write_buildinfo: the buildinfo, in $dist, from every build in
# $work/build, the link records in $work/stage and the downloads made so
# far (see made).
write_buildinfo() {
    local info build tool package known
    info=$work/$(download_name buildinfo)
    {
        for build in "$work"/build/*/; do
            toolchain_files "$build"
        done
        for tool in "${buildinfo_tools[@]}" ${sign_key:+"${buildinfo_signing[@]}"} \
            ${certificate:+"${buildinfo_authenticode[@]}"}; do
            realpath "$(command -v "$tool")"
        done
        for tool in "${buildinfo_modules[@]}"; do
            realpath "$(/usr/bin/python3 -c "import $tool; print($tool.__file__)")"
        done
    } | sort -u | owning_packages > "$info.used"
    echo glibc-source >> "$info.used"
    {
        # shellcheck disable=SC2016 # dpkg-query's fields, not the shell's
        xargs -d '\n' dpkg-query -W -f='${binary:Package}\t${Version}\n' < "$info.used" ||
            die "a package that the release used is not installed: $(paste -sd' ' "$info.used")"
        # The libraries linked in, as their package database (a cross
        # build's sysroot has its own) named them.
        cut -f1,2 "$work"/stage/*.records
    } | while IFS=$'\t' read -r package known; do
        printf ' %s (= %s),\n' "$package" "$known"
    done | sort -u | sed '$ s/,$//' > "$info.packages"
    {
        printf 'Format: 1.0\nSource: setwalk\nBinary: setwalk\nVersion: %s\n' "$version"
        printf 'Build-Origin: Debian\nBuild-Architecture: %s\n' "$(dpkg --print-architecture)"
        printf 'Checksums-Sha256:\n'
        made | awk -F '\t' '$6 != "-" { print " " $6 " " $5 " " $1 }' | sort -k3
        # What release.sh set, as it was the same on every machine.
        printf 'Environment:\n'
        printf '%s\n' "${release_env[@]}" SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" |
            sort | sed 's/=\(.*\)/="\1"/; s/^/ /'
        printf ' umask="0022"\n'
        printf 'Installed-Build-Depends:\n'
        cat "$info.packages"
    } > "$info"
    mv "$info" "$dist/"
}

# check_buildinfo: it names the native compiler's package, every package it
# names is installed at that version, here or in a cross build's sysroot,
# and its checksums are the downloads', every one of them.
check_buildinfo() {
    local info databases=(/var/lib/dpkg) sysroot database unknown unlisted
    info=$dist/$(download_name buildinfo)
    while read -r sysroot; do
        [ -z "$sysroot" ] || databases+=("$sysroot/var/lib/dpkg")
    done < <(cat "$work"/stage/*.sysroot | sort -u)
    says "$info" " $(realpath "$(command -v g++)" | owning_packages) (= "
    # Each package named, by its name or with its architecture, at its
    # version in one of the databases.
    for database in "${databases[@]}"; do
        # shellcheck disable=SC2016 # dpkg-query's fields, not the shell's
        dpkg-query --admindir="$database" -W -f='${Package} ${Version}\n${Package}:${Architecture} ${Version}\n'
    done | sort -u > "$work/check/installed"
    unknown=$(sed -n '/^Installed-Build-Depends:/,$ s/^ \([^ ]*\) (= \([^)]*\)).*/\1 \2/p' "$info" | sort -u |
        comm -23 - "$work/check/installed" | paste -sd',' | sed 's/,/, /g')
    [ -z "$unknown" ] || die "${info##*/} names $unknown, which is not what this machine has"
    (cd "$dist" && sed -n '/^Checksums-Sha256:/,/^[^ ]/ s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)/\1  \2/p' "$info" |
        sha256sum -c --quiet) || die "${info##*/} has checksums that are not the downloads'"
    # And it lists every file of the record made so far, but itself.
    unlisted=$(made | awk -F '\t' '$6 != "-" { print $1 }' | while read -r download; do
        [ "$download" = "${info##*/}" ] || grep -qE " [0-9]+ $download\$" "$info" || echo "$download"
    done | paste -sd' ')
    [ -z "$unlisted" ] || die "${info##*/} does not list $unlisted"
    echo "ok: ${info##*/}, $(grep -c ' (= ' "$info") packages at the versions installed here"
}
