#!/bin/bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# Makes a release of the commit checked out here, and writes it into OUT
# only once every download has been checked (see usage below); RELEASING.md
# says what it makes and checks, what each option does and what the bytes
# depend on.
set -eEuo pipefail
trap 'echo "release: ${BASH_SOURCE[0]##*/packaging/} line $LINENO: $BASH_COMMAND failed (status $?)" >&2' ERR
# shellcheck source=packaging/state.sh
. "$(dirname "$0")/state.sh"
# The release runs with $release_env and the caller's variables kept below,
# no others (compiler flags, DEB_BUILD_OPTIONS or git's would reach the
# bytes), and an empty HOME of its own.
if [ -z "${SETWALK_RELEASE_ENV:-}" ]; then
    GNUPGHOME=${GNUPGHOME:-${HOME:-/nonexistent}/.gnupg}
    # What --fetch fills, in the caller's cache folder unless named.
    cache=${XDG_CACHE_HOME:-${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}/.cache}/setwalk
    export SETWALK_SYSROOTS=${SETWALK_SYSROOTS:-$cache/sysroots} SETWALK_NPM_CACHE=${SETWALK_NPM_CACHE:-$cache/npm} \
        SETWALK_DEBIAN_PACKAGES=${SETWALK_DEBIAN_PACKAGES:-$cache/debian-minbase} SETWALK_WINE32_ROOT
    SETWALK_WINE32_ROOT=$("$root/cmake/wine32-root.sh" where)
    [ "$*" != --fetch ] || exec "$packaging/fetch.sh"
    for kept in SOURCE_DATE_EPOCH GNUPGHOME SETWALK_AUTHENTICODE_PASSWORD TMPDIR SETWALK_SYSROOTS \
        SETWALK_DEBIAN_PACKAGES SETWALK_NPM_CACHE SETWALK_WINEPREFIX SETWALK_WINEPREFIX64 SETWALK_WINE32_ROOT; do
        [ -z "${!kept:-}" ] || release_env+=("$kept=${!kept}")
    done
    exec env -i SETWALK_RELEASE_ENV=1 "${release_env[@]}" bash "$0" "$@"
fi
umask 022

usage() {
    echo "usage: packaging/release.sh [--skip wine32|wine64|root|CASE]... [--sign KEY] [--authenticode FILE.p12] [-j JOBS | --target NAME] OUT | [--sign KEY] --downloads | --needs | --fetch" >&2
    exit 2
}

# missing_packages: packaging/needs' packages missing here, each with the
# cases that alone need it.
missing_packages() {
    local package uses cases
    while read -r package uses cases; do
        case $uses in
        python3:*) /usr/bin/python3 -c "import ${uses#python3:}" 2> /dev/null ;;
        /*) [ -e "$uses" ] ;;
        *) command -v "$uses" > /dev/null ;;
        esac || echo "$package $cases"
    done < <(grep -v -e '^#' -e '^$' "$packaging/needs")
}
[ "$*" != --needs ] || { missing_packages | cut -d' ' -f1; exit 0; }

options=("$@") jobs=$(nproc)
# shellcheck disable=SC2034 # run_jobs reads jobs
while [ $# -gt 1 ]; do
    case $1:$2 in
    --skip:wine32 | --skip:wine64 | --skip:root) skippable+=("$2") ;;
    --skip:[a-z]*.[a-z]*) [[ $2 =~ ^[a-z]+\.[a-z0-9-]+$ ]] || usage; skippable+=("$2") ;;
    --sign:?*) sign_key=$2 ;;
    --authenticode:?*) certificate=$(realpath "$2") ;;
    -j:[1-9] | -j:[1-9][0-9]) jobs=$2 ;;
    --target:?*) alone=$2 ;;
    -*) usage ;;
    *) break ;;
    esac
    shift 2
done
[ $# -eq 1 ] || usage
[ "$1" != --downloads ] || { read_facts; downloads_of; exit 0; }
unset 'options[-1]'
out=$(realpath -m "$1")

# A missing package stops the release, unless --skip allows each case that
# needs it.
missing=()
while read -r package cases; do
    for case in $cases; do
        case $case in
        sign) [ -n "$sign_key" ] || continue ;;
        authenticode) [ -n "$certificate" ] || continue ;;
        esac
        [[ " ${skippable[*]} " == *" $case "* ]] || { missing+=("$package (for $cases)"); continue 2; }
    done
    [ -n "$cases" ] || missing+=("$package")
done < <(missing_packages)
[ ${#missing[@]} -eq 0 ] || die "this machine lacks what the release needs: ${missing[*]}" \
    "(apt-get install $(missing_packages | cut -d' ' -f1 | paste -sd' '), or --skip each case named)"
[ -z "$(git -C "$root" status --porcelain)" ] ||
    die "the work tree has changes; a release is made from a clean clone"
[ ! -e "$out" ] || [ -z "$(ls -A "$out")" ] || die "$out is not empty"
# The native build is linux-x86_64, and the SBOM's and buildinfo's facts
# are Debian 12's packages.
os=$(uname -sm; . /etc/os-release && echo "${ID:-} ${VERSION_ID:-}")
[ "$os" = $'Linux x86_64\ndebian 12' ] || die "a release is made on Debian 12 on x86_64, and this is $(paste -sd' ' <<< "$os")"

read_facts
[ -z "$alone" ] || [ "$alone" = source ] || target "$alone" name > /dev/null
[ "$(news "$root/NEWS.md" | sed -n '1s/^entry\t\([^ ]*\) .*/\1/p')" = "$version" ] ||
    die "NEWS.md has no entry for $version at its top"

# The release fetches nothing itself.
unfetched=()
for name in "${targets[@]}"; do
    [ "$(target "$name" toolchain)" != linux-cross ] ||
        [ -e "$("$root/cmake/sysroot.sh" --where "$(target "$name" debian)")/.complete" ] ||
        unfetched+=("the sysroot of $(target "$name" debian)")
    [ "$(target "$name" wine)" != win32 ] || [[ " ${skippable[*]} " == *" wine32 "* ]] ||
        [ "$("$root/cmake/wine32-root.sh" state)" = made ] || unfetched+=("the root for 32-bit wine")
done
[ -f "$SETWALK_DEBIAN_PACKAGES/Release" ] || unfetched+=("the packages of a pristine Debian")
[ -d "$SETWALK_NPM_CACHE" ] || unfetched+=("the SBOM validator")
[ ${#unfetched[@]} -eq 0 ] ||
    die "this machine lacks what packaging/release.sh --fetch fetches: $(printf '%s, ' "${unfetched[@]}" | sed 's/, $//')"

: "${SOURCE_DATE_EPOCH:=$(git -C "$root" log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH
if [ -n "${SETWALK_JOB:-}" ]; then
    work=$SETWALK_JOB
    trap 'job_ends $?' EXIT
    mkdir "$work"
else
    work=$(mktemp -d)
    trap 'stop_jobs; engine_gone; rm -rf "$work"' EXIT
fi
mkdir "$work/build" "$work/stage" "$work/pack" "$work/dist" "$work/check" "$work/home"
export HOME=$work/home
dist=$work/dist
[ -z "$sign_key" ] || set_up_signing
[ -z "$certificate" ] || [ -f "$certificate" ] || die "no certificate $certificate"

if [ "$alone" = source ]; then
    step "pack the sources"
    pack_source
    step "build and test the source with the README's commands"
    check_source
elif [ -n "$alone" ]; then
    # One target's job: built, tested, staged with its notices, signed;
    # the Debian package's own build; its downloads packed, checked, tried.
    targets=("$alone")
    build "$alone"
    linked "$alone" static
    stage "$alone"
    [ -z "$certificate" ] || [ "$(target "$alone" wine)" = - ] || sign_authenticode "$work/stage/$alone/bin/setwalk.exe"
    notices "$work/stage/$alone" "$(cd "$work/stage/$alone/bin" && echo setwalk*)"
    [[ " $(target "$alone" downloads) " != *" deb "* ]] || build_deb "$alone"
    step "pack the downloads of $alone"
    for_each_download pack
    step "check the downloads of $alone"
    for_each_download check
    for_each_download try
fi
if [ -n "$alone" ]; then
    mkdir -p "$out"
    downloads_of "$alone" | while read -r download _; do cp "$dist/$download" "$out/"; done
    [ -n "${SETWALK_JOB:-}" ] || times_taken
    for check in "${skipped[@]}"; do echo "skipped: $check"; done
    exit 0
fi

# The jobs, side by side; then what spans them.
run_jobs "${options[@]}"
step "pack and check the container image"
pack_oci
check_oci
try_oci

step "check the glibc source${sign_key:+, pack the repositories}"
check_glibc_source
[ -z "$sign_key" ] || pack_repositories

step "write the SBOM"
write_sbom

step "check the SBOM${sign_key:+ and the repositories}"
check_sbom
if [ -n "$sign_key" ]; then
    check_repositories
    for_each_download try_signed
fi

step "write the buildinfo"
write_buildinfo
check_buildinfo

step "write $out"
# $dist holds the record's downloads alone; SHA256SUMS lists their files.
unrecorded=$(comm -23 <(find "$dist" -mindepth 1 -maxdepth 1 -printf '%P\n' | sort) <(downloads_of | cut -f1 | sed 's|/$||' | sort) | paste -sd' ')
[ -z "$unrecorded" ] || die "the release made $unrecorded, which its record of downloads does not name"
made | awk -F '\t' '$3 != "sums" && $3 != "signature" { print $1 }' |
    (cd "$dist" && while read -r download; do find "$download" -type f; done | sort | xargs -d '\n' sha256sum --) \
    > "$work/SHA256SUMS"
mv "$work/SHA256SUMS" "$dist/$(download_name sums)"
if [ -n "$sign_key" ]; then
    gpg_sign --armor --detach-sign -o "$dist/$(download_name signature)" "$dist/$(download_name sums)"
    verify_openpgp "$dist/$(download_name signature)" "$dist/$(download_name sums)"
fi
made > "$work/record"
unmade=$(downloads_of | cut -f1 | grep -vxF -f <(cut -f1 "$work/record") | paste -sd' ') || true
[ -z "$unmade" ] || die "the release did not make $unmade"
mkdir -p "$out"
cp -R "$dist"/. "$out/"
(cd "$out" && sha256sum -c --quiet SHA256SUMS)
printf '\n%s\n' "$out holds the downloads of this record: name, job, format, architecture, bytes, sha256"
awk -F '\t' '{ printf "%-40s %-14s %-14s %-8s %9s %s\n", $1, $2, $3, $4, $5, $6 }' "$work/record"
times_taken
for check in "${skipped[@]}"; do echo "skipped: $check"; done
[ -n "$sign_key" ] || echo "unsigned: no --sign KEY, so neither SHA256SUMS nor the RPMs are signed, and there are no repositories"
[ -n "$certificate" ] || echo "unsigned: no --authenticode FILE.p12, so the Windows programs and installers carry no signature"
