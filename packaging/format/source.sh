# shellcheck shell=bash source=packaging/state.sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# The sources: setwalk's, as git archive gives it, and that of the glibc the
# Linux programs carry, which the LGPL asks to go with them.
[ -n "${release_state:-}" ] || . "${BASH_SOURCE[0]%/*}/../state.sh"

# pack_source: setwalk's source, and glibc's (Debian's glibc-source: the
# upstream tarball and Debian's changes), the very version linked.
pack_source() {
    pack_setwalk_source
    [ "$(dpkg-query -W -f='${Version}' glibc-source)" = "$glibc" ] ||
        die "glibc-source is not at $glibc, the version of libc6-dev (apt-get install glibc-source=$glibc)"
    mkdir "$work/pack/glibc-$glibc"
    cp -R /usr/src/glibc/. "$work/pack/glibc-$glibc/"
    tar_of "$work/pack" "glibc-$glibc" | xz -T1 -6 > "$dist/$(download_name glibc-source)"
}

# pack_setwalk_source: setwalk's source, the commit's files.
pack_setwalk_source() {
    git -C "$root" -c tar.umask=0022 archive --format=tar --prefix="setwalk-$version/" HEAD |
        gzip -9n > "$dist/$(download_name source)"
}

# check_source: setwalk's source holds exactly the commit's files, and
# builds and passes its tests with its README's commands.
check_source() {
    local tree log=$work/check/source.log build_and_run test cases download
    download=$(download_name source)
    tree=$(unpack "$dist/$download")
    holds_the_commit "$tree"
    build_and_run=$("$tree/doc/command.sh" "$tree/README.md" build-and-run) || die "the source's README has no build command"
    test=$("$tree/doc/command.sh" "$tree/README.md" test) || die "the source's README has no test command"
    (cd "$tree" && bash -c "$build_and_run" > "$work/check/out" && cmp "$report" "$work/check/out" && bash -c "$test") \
        > "$log" 2>&1 || { cat "$log"; die "$download does not build and pass with its README's commands"; }
    cases=$(ctest --test-dir "$tree/build" -N | sed -n 's/^Total Tests: //p')
    grep -x "100% tests passed, 0 tests failed out of ${cases:-0}" "$log" ||
        { cat "$log"; die "$download: its README's test command did not pass all ${cases:-0} cases"; }
    echo "ok: $download"
}

# holds_the_commit TREE: TREE holds exactly the commit's files.
holds_the_commit() {
    local commit path
    commit=$(mktemp -d "$work/check/commit.XXXX")
    git -C "$root" archive --format=tar HEAD | tar -x -C "$commit"
    git -C "$root" ls-tree -r -z --name-only HEAD | while IFS= read -r -d '' path; do
        printf '%s\t%s\tcopy\n' "$commit/$path" "$path"
    done | holds_exactly "$(download_name source)" "$1"
}

# check_glibc_source: one folder glibc-VERSION, its Debian changelog of the
# glibc linked, beside that version's upstream tarball.
check_glibc_source() {
    local download tree=$work/check/glibc-source linked upstream
    download=$(download_name glibc-source)
    mkdir "$tree"
    tar -xJf "$dist/$download" -C "$tree"
    [ "$(ls -A "$tree")" = "glibc-$glibc" ] || die "$download does not hold one folder glibc-$glibc"
    linked=$(awk -F '\t' '$3 == "glibc" { print $4 }' "$work"/stage/*.records | sort -u | paste -sd' ')
    field "$download" "Debian version" "$(sed -n '1s/^glibc (\([^)]*\)).*/\1/p' "$tree/glibc-$glibc/debian/changelog")" \
        "$linked"
    upstream=glibc-${linked%%-*}
    [[ $(tar -tJf "$tree/glibc-$glibc/$upstream.tar.xz" 2> /dev/null | head -n 1) == "$upstream/"* ]] ||
        die "$download has no upstream tarball $upstream.tar.xz"
    echo "ok: $download, the source of glibc $linked, which the programs carry"
}
