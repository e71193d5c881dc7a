# shellcheck shell=bash source=packaging/state.sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# The Debian package, as Debian Policy asks: the C library shared, built
# with Debian's flags; Depends from dpkg-shlibdeps; what is linked in
# statically in Built-Using.
[ -n "${release_state:-}" ] || . "${BASH_SOURCE[0]%/*}/../state.sh"

# deb_flags ARCH VARIABLE: dpkg-buildflags' VARIABLE for ARCH, hardened,
# without -g: the build folder would reach the build ID.
deb_flags() {
    DEB_HOST_ARCH=$1 DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g \
        dpkg-buildflags --get "$2"
}

# build_deb NAME: the package's own program, staged in $work/stage/NAME.deb.
build_deb() {
    local stage=$work/stage/$1.deb arch
    arch=$(target "$1" debian)
    CXXFLAGS="$(deb_flags "$arch" CPPFLAGS) $(deb_flags "$arch" CXXFLAGS)" LDFLAGS=$(deb_flags "$arch" LDFLAGS) \
        build "$1.deb" -DSETWALK_SHARED_LIBC=ON
    linked "$1.deb" "static C++ runtime, dynamic libc"
    stage "$1.deb"
    # glibc's start files, in every dynamic program, come with libc6.
    sed -i '/\tglibc\t/d' "$stage.records"
    notices "$stage" /usr/bin/setwalk
}

pack_deb() {
    local deb
    deb=$(download_name deb "$1")
    step "package $deb"
    make_deb "$1" "$version" "$dist/$deb"
    ships "$deb" usr/bin/setwalk "$work/stage/$1.deb/bin/setwalk" "$work/stage/$1.deb.records"
}

# deb_place PATH: where and how Debian Policy wants a file (see files_of).
deb_place() {
    case $1 in
    share/man/* | */THIRD-PARTY-NOTICES) printf 'usr/%s.gz\tgzip' "$1" ;;
    */LICENSE) printf 'usr/%s/copyright\tcopyright' "${1%/*}" ;;
    */NEWS.md) printf 'usr/%s/changelog.gz\tchangelog' "${1%/*}" ;;
    *) printf 'usr/%s\tcopy' "$1" ;;
    esac
}

# make_deb NAME VERSION DEB: target NAME's package of VERSION.
make_deb() {
    local stage=$work/stage/$1.deb as_version=$2 scratch=$work/deb/$1-$2 deb=${3##*/} arch from path how
    local tree=$work/deb/$1-$2/debian/setwalk depends built_using sysroot
    arch=$(target "$1" debian)
    mkdir -p "$tree/DEBIAN"
    while IFS=$'\t' read -r from path how; do
        case $how in
        copyright) mkdir -p "${tree}/${path%/*}" && debian_copyright "$from" > "$tree/$path" ;;
        changelog) mkdir -p "${tree}/${path%/*}" && debian_changelog "$from" | gzip -9n > "$tree/$path" ;;
        *) put "$from" "$tree/$path" "$how" ;;
        esac
    done < <(files_of "$stage" deb_place)
    # dpkg-shlibdeps reads debian/control (empty will do), and the sysroot.
    # A warning (an unused library, say) is a fault.
    sysroot=$(cat "$stage.sysroot")
    : > "$scratch/debian/control"
    (cd "$scratch" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O ${sysroot:+"-S$sysroot"} \
        debian/setwalk/usr/bin/setwalk > shlibdeps.out 2> shlibdeps.err) ||
        { cat "$scratch/shlibdeps.err"; die "dpkg-shlibdeps failed for $deb"; }
    [ ! -s "$scratch/shlibdeps.err" ] || { cat "$scratch/shlibdeps.err"; die "dpkg-shlibdeps warns about $deb"; }
    depends=$(sed -n 's/^shlibs:Depends=//p' "$scratch/shlibdeps.out")
    [ -n "$depends" ] || die "dpkg-shlibdeps found no dependency for $deb"
    built_using=$(cut -f3,4 "$stage.records" | sort -u | sed 's/\t\(.*\)/ (= \1)/' | paste -sd, | sed 's/,/, /g')
    (cd "$tree" && find usr -type f | sort | xargs md5sum) > "$tree/DEBIAN/md5sums"
    sed -e "s/@VERSION@/$as_version/" -e "s/@ARCH@/$arch/" -e "s/@MAINTAINER@/$maintainer/" -e "s/@DEPENDS@/$depends/" \
        -e "s/@BUILT_USING@/$built_using/" -e "s/@SIZE@/$(installed_size "$tree")/" "$packaging/debian/control.in" > "$tree/DEBIAN/control"
    settle "$tree"
    dpkg-deb --root-owner-group -Zxz --build "$tree" "$3" > /dev/null
}

# installed_size TREE: Installed-Size as dpkg-gencontrol counts it, unlike
# du, whatever the filesystem.
installed_size() {
    find "$1" -path "$1/DEBIAN" -prune -o -printf '%y %s\n' |
        awk '$1 == "f" || $1 == "l" { n += int(($2 + 1023) / 1024); next } { n++ } END { print n }'
}

# check_deb NAME: lintian is clean; the package's files, fields and program
# (for the target's processor, writing the report) are right.
check_deb() {
    local deb tree arch
    arch=$(target "$1" debian) deb=$dist/$(download_name deb "$1")
    tree=$(unpack "$deb")
    holds_exactly "${deb##*/}" "$tree" < <(files_of "$work/stage/$1.deb" deb_place)
    [ -e "$work/check/lintian-tried" ] || lintian_finds_a_planted_fault "$deb"
    lintian_clean "$deb" || die "lintian finds fault with ${deb##*/}, or cannot check it"
    field "${deb##*/}" Package "$(dpkg-deb -f "$deb" Package)" "$project"
    field "${deb##*/}" Version "$(dpkg-deb -f "$deb" Version)" "$version"
    field "${deb##*/}" Architecture "$(dpkg-deb -f "$deb" Architecture)" "$arch"
    field "${deb##*/}" License "$(sed -n 's/^License: //p' "$tree/usr/share/doc/setwalk/copyright" | sort -u)" "$licence"
    [[ $(dpkg-deb -f "$deb" Depends) == libc6\ * ]] || die "${deb##*/} does not depend on libc6"
    [ -n "$(dpkg-deb -f "$deb" Built-Using)" ] || die "${deb##*/} has no Built-Using"
    expect_processor "$tree/usr/bin/setwalk" "$arch"
    expect_binary "$tree/usr/bin/setwalk" 'dynamically linked'
    expect_report "$report" on_target "$1" "$tree/usr/bin/setwalk"
    echo "ok: ${deb##*/}, lintian clean, $(dpkg-deb -f "$deb" Depends), built using $(dpkg-deb -f "$deb" Built-Using)"
}

# lintian_clean DEB: lintian finds no error or warning; else it is shown.
lintian_clean() {
    lintian --fail-on error,warning --tag-display-limit 0 "$1" > "$work/check/lintian" 2>&1 && return
    echo "lintian exited with status $?:"
    cat "$work/check/lintian"
    return 1
}

# with_executable_readme DEB COPY: DEB with its README executable.
with_executable_readme() {
    local tree=$work/check/planted
    rm -rf "$tree"
    dpkg-deb -R "$1" "$tree"
    chmod 755 "$tree/usr/share/doc/setwalk/README.md"
    dpkg-deb --root-owner-group -Zxz --build "$tree" "$2" > /dev/null
}

# lintian_finds_a_planted_fault DEB: lintian, silent on a clean package,
# does look: it fails a copy of DEB whose README is executable.
lintian_finds_a_planted_fault() {
    local copy=$work/check/planted.deb
    with_executable_readme "$1" "$copy"
    if lintian_clean "$copy" > /dev/null ||
        ! grep -q '^W: setwalk: executable-not-elf-or-script' "$work/check/lintian"; then
        die "lintian does not see an executable README.md in a package"
    fi
    touch "$work/check/lintian-tried"
}

# debian_copyright LICENSE: the machine-readable copyright file.
debian_copyright() {
    sed -e "s/@MAINTAINER@/$maintainer/" -e "s/@LICENCE@/$licence/" "$packaging/debian/copyright.in"
    printf '\nLicense: %s\n' "$licence"
    sed -n '/^Permission/,$p' "$1" | sed 's/^$/./; s/^/ /'
}

# debian_changelog NEWS: NEWS.md as a Debian changelog. The latest entry
# takes SOURCE_DATE_EPOCH, earlier ones midnight of their day, so that a
# version released the same day as the last still follows it in time.
debian_changelog() {
    local kind text entry='' when="@$SOURCE_DATE_EPOCH"
    while IFS=$'\t' read -r kind text; do
        case $kind in
        entry)
            [ -z "$entry" ] || { printf '\n -- %s  %s\n\n' "$maintainer" "$(date -R -d "$when")"; when=${text#* }; }
            entry=${text%% *}
            printf 'setwalk (%s) unstable; urgency=medium\n\n' "$entry" ;;
        item) printf '  * %s\n' "$text" ;;
        more) printf '    %s\n' "$text" ;;
        esac
    done < <(news "$1")
    printf '\n -- %s  %s\n' "$maintainer" "$(date -R -d "$when")"
}

# try_deb NAME: in a pristine Debian, installed as the README says, run,
# upgraded, run and purged (packaging/debian/pristine-install.sh).
try_deb() {
    native_trial deb "$1" "apt install ./$(download_name deb "$1")" purge || return 0
    "$packaging/debian/pristine-install.sh" "$report" "$dist/$(download_name deb "$1")" "$(later_deb "$1")"
}

# try_signed_deb NAME: the same from the repository, refused if forged.
try_signed_deb() {
    local scratch=$work/try-deb
    native_trial deb "$1" "its repository" purge || return 0
    make_apt_repository "$scratch/later" "$dist/$(download_name deb "$1")" "$(later_deb "$1")"
    cp -R "$dist/apt" "$scratch/forged"
    rm "$scratch/forged/dists/stable/InRelease" "$scratch/forged/dists/stable/Release.gpg"
    other_key "$scratch/other"
    GNUPGHOME=$scratch/other/gnupg gpg --batch --clearsign -o "$scratch/forged/dists/stable/InRelease" "$scratch/forged/dists/stable/Release"
    GNUPGHOME=$scratch/other/gnupg gpgconf --kill gpg-agent
    "$packaging/debian/pristine-install.sh" "$report" "$dist/apt" "$scratch/later" "$scratch/forged" "$dist/$keyring.gpg"
}

# later_deb NAME: the path of target NAME's package at the later version.
later_deb() {
    local later
    later=$work/try-deb/$(download_name deb "$1" "$(later_version "$version")")
    make_deb "$1" "$(later_version "$version")" "$later" >&2
    echo "$later"
}
