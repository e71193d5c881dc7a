# shellcheck shell=bash source=packaging/state.sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# The buildinfo, in the form of Debian's: the downloads' checksums, and the
# exact package of every compiler, linker, library linked in and tool that
# wrote the bytes, with which a rebuild of the commit gives the same bytes.
[ -n "${release_state:-}" ] || . "${BASH_SOURCE[0]%/*}/state.sh"

# owning_packages: the package of each file on standard input, in one
# query; dpkg may know /usr/bin's by /bin (diversions come with no owner).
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

# toolchain_files BUILD: the compiler, cc1plus and the tools of BUILD's cache.
toolchain_files() {
    local compiler tool
    compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake)
    realpath "$compiler" "$("$compiler" -print-prog-name=cc1plus)"
    sed -n 's/^CMAKE_\(LINKER\|AR\|STRIP\|RC_COMPILER\):[A-Z]*=\(..*\)/\2/p' "$1/CMakeCache.txt" |
        while read -r tool; do realpath "$(command -v "$tool")"; done
}

# write_buildinfo: the buildinfo of the builds, links and downloads made.
write_buildinfo() {
    local info build tool package known
    info=$work/$(download_name buildinfo)
    {
        for build in "$work"/build/*/; do toolchain_files "$build"; done
        for tool in "${buildinfo_tools[@]}" ${sign_key:+"${buildinfo_signing[@]}"} ${certificate:+"${buildinfo_authenticode[@]}"}; do
            realpath "$(command -v "$tool")"
        done
        for tool in "${buildinfo_modules[@]}"; do realpath "$(/usr/bin/python3 -c "import $tool; print($tool.__file__)")"; done
    } | sort -u | owning_packages > "$info.used"
    echo glibc-source >> "$info.used"
    {
        # shellcheck disable=SC2016 # dpkg-query's fields, not the shell's
        xargs -d '\n' dpkg-query -W -f='${binary:Package}\t${Version}\n' < "$info.used" ||
            die "a package that the release used is not installed: $(paste -sd' ' "$info.used")"
        # The libraries linked in, as their (sysroot's) database names them.
        cut -f1,2 "$work"/stage/*.records
    } | while IFS=$'\t' read -r package known; do
        printf ' %s (= %s),\n' "$package" "$known"
    done | sort -u | sed '$ s/,$//' > "$info.packages"
    {
        printf 'Format: 1.0\nSource: setwalk\nBinary: setwalk\nVersion: %s\nBuild-Origin: Debian\nBuild-Architecture: %s\n' \
            "$version" "$(dpkg --print-architecture)"
        printf 'Checksums-Sha256:\n'
        made | awk -F '\t' '$6 != "-" { print " " $6 " " $5 " " $1 }' | sort -k3
        printf 'Environment:\n'
        printf '%s\n' "${release_env[@]}" SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" | sort | sed 's/=\(.*\)/="\1"/; s/^/ /'
        printf ' umask="0022"\nInstalled-Build-Depends:\n'
        cat "$info.packages"
    } > "$info"
    mv "$info" "$dist/"
}

# check_buildinfo: it names the compiler's package, every package at the
# version installed here or in a sysroot, and every download's checksum.
check_buildinfo() {
    local info databases=(/var/lib/dpkg) sysroot database unknown unlisted
    info=$dist/$(download_name buildinfo)
    while read -r sysroot; do
        [ -z "$sysroot" ] || databases+=("$sysroot/var/lib/dpkg")
    done < <(cat "$work"/stage/*.sysroot | sort -u)
    says "$info" " $(realpath "$(command -v g++)" | owning_packages) (= "
    for database in "${databases[@]}"; do
        # shellcheck disable=SC2016 # dpkg-query's fields, not the shell's
        dpkg-query --admindir="$database" -W -f='${Package} ${Version}\n${Package}:${Architecture} ${Version}\n'
    done | sort -u > "$work/check/installed"
    unknown=$(sed -n '/^Installed-Build-Depends:/,$ s/^ \([^ ]*\) (= \([^)]*\)).*/\1 \2/p' "$info" | sort -u |
        comm -23 - "$work/check/installed" | paste -sd',' | sed 's/,/, /g')
    [ -z "$unknown" ] || die "${info##*/} names $unknown, which is not what this machine has"
    (cd "$dist" && sed -n '/^Checksums-Sha256:/,/^[^ ]/ s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)/\1  \2/p' "$info" |
        sha256sum -c --quiet) || die "${info##*/} has checksums that are not the downloads'"
    unlisted=$(made | awk -F '\t' '$6 != "-" { print $1 }' | while read -r download; do
        [ "$download" = "${info##*/}" ] || grep -qE " [0-9]+ $download\$" "$info" || echo "$download"
    done | paste -sd' ')
    [ -z "$unlisted" ] || die "${info##*/} does not list $unlisted"
    echo "ok: ${info##*/}, $(grep -c ' (= ' "$info") packages at the versions installed here"
}
