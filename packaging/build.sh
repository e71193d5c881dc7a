# shellcheck shell=bash source=packaging/state.sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# How the release builds, tests and stages each target's program. A build
# is named by its target, or NAME.deb for the Debian package's own build.
[ -n "${release_state:-}" ] || . "${BASH_SOURCE[0]%/*}/state.sh"

# toolchain_options BUILD: CMake's options for BUILD's target, one a line.
toolchain_options() {
    local toolchain
    toolchain=$(target "${1%.deb}" toolchain)
    echo "-DSETWALK_TARGET=${1%.deb}"
    [ "$toolchain" = - ] || echo "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/$toolchain.cmake"
    [ "$toolchain" != linux-cross ] || echo "-DSETWALK_ARCH=$(target "${1%.deb}" debian)"
}

# build BUILD [CMAKE-OPTION...]: BUILD configured, built (BUILD.log) and tested
# (BUILD.tests) in $work/build/BUILD, with no compiler flags but Debian's (build_deb).
build() {
    local name=$1 dir=$work/build/$1 options why
    mapfile -t options < <(toolchain_options "$name")
    shift
    step "build and test $name"
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DSETWALK_STATIC=ON \
        -DSETWALK_WARNINGS_AS_ERRORS=ON "${options[@]}" "$@" > "$dir.log"
    cmake --build "$dir" >> "$dir.log"
    ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" > "$dir.tests" ||
        { cat "$dir.tests"; die "the tests of $name failed"; }
    grep -E 'tests passed|did not run|Skipped' "$dir.tests"
    why=$(configured "$name" untested)
    if [ -n "$why" ]; then
        [ "$(target "${name%.deb}" wine)" != - ] || die "the tests of $name cannot run: $why"
        unable "$(wine_check "${name%.deb}")" "the tests of $name" "$why"
    else
        skipped_cases "$name"
    fi
}

# configured BUILD link|untested: what BUILD's configure wrote it found.
configured() { awk -F '\t' -v n="$2" '$1 == n { print $2 }' "$work/build/$1/setwalk-configured"; }

# linked BUILD LINK: configure chose the link LINK for BUILD's program.
linked() { [ "$(configured "$1" link)" = "$2" ] || die "$1 is not linked $2"; }

# skipped_cases BUILD: each case skipped cannot apply, or --skip allows it.
skipped_cases() {
    local case why dir=$work/build/$1 kind
    kind=$([ "$(target "${1%.deb}" wine)" = - ] && echo linux || echo windows)
    while IFS=$'\t' read -r case why; do
        case $kind:$case in
        windows:failure.one-write) why="strace would count wine's system calls, not the program's" ;;
        windows:failure.reader-gone-sigpipe-ignored) why="Windows has no SIGPIPE to ignore" ;;
        *) unable "$case" "$1's $case" "$why"; continue ;;
        esac
        echo "not applicable to $1: $case ($why)"
    done < <("$root/tests/skipped.sh" "$dir" "$dir.tests")
}

# stage BUILD: BUILD's program installed stripped into $work/stage/BUILD,
# and beside it its sysroot (BUILD.sysroot, empty if native), link records
# (BUILD.records) and the command that runs it here (BUILD.runner).
stage() {
    local dir=$work/build/$1 stage=$work/stage/$1 sysroot='' program options
    mapfile -t options < <(toolchain_options "$1")
    cmake --install "$dir" --strip --prefix "$stage" > /dev/null
    program=$(echo "$stage"/bin/setwalk*)
    # As Debian's packages do: no compilers' version strings, no notes.
    [[ $program == *.exe ]] || "$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$dir/CMakeCache.txt")" \
        --remove-section=.comment --remove-section=.note "$program"
    [ "$(target "${1%.deb}" toolchain)" != linux-cross ] || sysroot=$("$root/cmake/sysroot.sh" "$(target "${1%.deb}" debian)")
    echo "$sysroot" > "$stage.sysroot"
    "$packaging/link-records.sh" "$dir/setwalk.map" ${sysroot:+"$sysroot"} > "$stage.records"
    cmake "${options[@]}" -P "$root/cmake/emulator.cmake" > "$stage.runner"
}

# notices STAGE PROGRAM: STAGE's notices, naming the program PROGRAM.
notices() {
    "$packaging/notices.sh" "$1.records" "$2" "$version" "$1/share/doc/setwalk"
}
