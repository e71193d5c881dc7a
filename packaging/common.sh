# shellcheck shell=bash source=packaging/state.sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# What the release and its formats share: the facts, the table of targets,
# how a download's files are listed, laid out and archived, common checks.
[ -n "${release_state:-}" ] || . "${BASH_SOURCE[0]%/*}/state.sh"

die() { echo "release: $*" >&2; exit 1; }

# read_facts: the facts of the tree and its table of targets (see state.sh).
# shellcheck disable=SC2034 # the facts are for the other modules
read_facts() {
    local rows row column names=(name debian rpm toolchain downloads wine msi upgrade program processor mingw)
    project=$(sed -n 's/^project(\([a-z0-9-]*\)$/\1/p' "$root/CMakeLists.txt")
    version=$(sed -n 's/^ *VERSION \([0-9][0-9.]*\)$/\1/p' "$root/CMakeLists.txt")
    [ -n "$project" ] || die "no name in CMakeLists.txt's project()"
    [ -n "$version" ] || die "no VERSION in CMakeLists.txt's project()"
    # REUSE-IgnoreStart
    licence=$(sed -n 's/^.*SPDX-License-Identifier: //p' "$root/src/main.cpp")
    # REUSE-IgnoreEnd
    maintainer="The $project authors <$project@example.org>"
    revision=$(git -C "$root" rev-parse -q --verify HEAD 2> /dev/null) || revision=
    report=$root/tests/report.txt report_crlf=$root/tests/report-crlf.txt
    glibc=$(dpkg-query -W -f='${Version}' "libc6-dev:$(dpkg --print-architecture)")
    rows=$("$root/cmake/targets.sh") || die "cmake/targets is not a table the release can follow"
    targets=() columns=()
    while IFS=$'\t' read -r -a row; do
        targets+=("${row[0]}") row[4]=${row[4]//,/ }
        for column in "${!names[@]}"; do columns[${row[0]} ${names[column]}]=${row[column]}; done
    done <<< "$rows"
}

# target NAME COLUMN: the column COLUMN of target NAME's row of the table.
target() {
    [ -n "${columns[$1 $2]+set}" ] || die "cmake/targets has no target $1 or no column $2"
    echo "${columns[$1 $2]}"
}

# download_name FORMAT [NAME [VERSION]]: the one place a download is named
# (a repository is a folder: its name ends in a slash).
download_name() {
    local v=${3:-$version}
    case $1 in
    tarball) echo "setwalk-$v-$2.tar.gz" ;;
    deb) echo "setwalk_${v}_$(target "$2" debian).deb" ;;
    rpm) echo "setwalk-$v-1.$(target "$2" rpm).rpm" ;;
    zip | msi) echo "setwalk-$v-$2.$1" ;;
    source) echo "setwalk-$v.tar.gz" ;;
    glibc-source) echo "setwalk-$v-glibc-source.tar.xz" ;;
    oci) echo "setwalk-$v-oci.tar" ;;
    sbom) echo "setwalk-$v.cdx.json" ;;
    buildinfo) echo "setwalk-$v.buildinfo" ;;
    key) echo "$keyring.asc" ;;
    keyring) echo "$keyring.gpg" ;;
    apt-repository | rpm-repository) echo "${1%-repository}/" ;;
    sums) echo SHA256SUMS ;;
    signature) echo SHA256SUMS.asc ;;
    *) die "no download of format $1" ;;
    esac
}

# job_formats JOB: the formats JOB makes: a target its row's; release what
# spans the targets, made once the jobs are done.
job_formats() {
    case $1 in
    source) echo source glibc-source ;;
    release) echo oci sbom buildinfo ${sign_key:+key keyring apt-repository rpm-repository} sums ${sign_key:+signature} ;;
    *) target "$1" downloads ;;
    esac
}

# downloads_of [JOB...]: the record of JOB's downloads (by default all):
# name, job, format and architecture (- for all), separated by tabs.
# shellcheck disable=SC2120 # the jobs name theirs
downloads_of() {
    local jobs=("$@") name format arch
    [ $# -gt 0 ] || jobs=("${targets[@]}" source release)
    for name in "${jobs[@]}"; do
        for format in $(job_formats "$name"); do
            case $format in
            rpm) arch=$(target "$name" rpm) ;;
            zip | msi) arch=$(target "$name" processor) ;;
            tarball | deb) arch=$(target "$name" debian) ;;
            *) arch=- ;;
            esac
            printf '%s\t%s\t%s\t%s\n' "$(download_name "$format" "$name")" "$name" "$format" "$arch"
        done
    done
}

# made: the record of the downloads in $dist, with bytes and sha256 (- for
# a repository, whose files SHA256SUMS lists).
made() {
    local download rest
    # shellcheck disable=SC2119 # the whole release's
    downloads_of | while IFS=$'\t' read -r download rest; do
        if [ -d "$dist/$download" ]; then
            printf '%s\t%s\t-\t-\n' "$download" "$rest"
        elif [ -f "$dist/$download" ]; then
            printf '%s\t%s\t%s\t%s\n' "$download" "$rest" "$(stat -c %s "$dist/$download")" \
                "$(sha256sum < "$dist/$download" | cut -d' ' -f1)"
        fi
    done
}

# for_each_download ACTION: ACTION_FORMAT NAME for each target's downloads.
for_each_download() {
    local name format
    for name in "${targets[@]}"; do
        for format in $(target "$name" downloads); do
            # A format that installs nothing has no trial beyond its check.
            [[ $1 != try* ]] || declare -F "${1}_$format" > /dev/null || continue
            "${1}_$format" "$name"
        done
    done
}

# news NEWS: the one reader of NEWS.md's form: "entry\tVERSION DAY" for a
# heading, "item\t" an item's first line, "more\t" each further line.
news() {
    sed -n -e 's/^## \([^ ]*\) (\([0-9-]*\))$/entry\t\1 \2/p' -e 's/^- /item\t/p' -e 's/^  /more\t/p' "$1"
}

# step WHAT: the next step starts; the last one's time goes to $work/times.
step() {
    step_ends
    step_now=$* step_started=$SECONDS
    printf '\n=== %s\n' "$*"
}
step_ends() {
    [ -z "$step_now" ] || printf '%s\t%s\n' "$((SECONDS - step_started))" "$step_now" >> "$work/times"
    step_now=''
}

# times_taken: how long each step of the release and of each job took.
times_taken() {
    local name times
    step_ends
    for name in '' "${targets[@]}" source; do
        times=$work${name:+/jobs/$name}/times
        [ ! -e "$times" ] || printf '\n%8s  the %s\n' seconds "${name:+job of }${name:-release}"
        [ ! -e "$times" ] || awk -F '\t' '{ printf "%8d  %s\n", $1, $2; all += $1 } END { printf "%8d  in all\n", all }' "$times"
    done
}

# unable CHECK WHAT WHY: WHAT cannot be checked here, for WHY: the release
# stops, unless --skip CHECK allows it; then WHAT is listed as skipped.
unable() {
    [[ " ${skippable[*]} " == *" $1 "* ]] ||
        die "cannot check $2: $3 (to release without that check: --skip $1)"
    skipped+=("$2 ($1): $3")
}

# wine_check NAME: the check that runs Windows target NAME's programs.
wine_check() { echo "wine$(target "$1" wine | cut -c4-)"; }

# wine_runs NAME WHAT: Windows target NAME's programs run under wine here;
# else WHAT cannot be checked (see unable, wine32 or wine64), status 1.
wine_runs() {
    local why
    why=$(on_target "$1" --version 2>&1 > /dev/null) && return
    unable "$(wine_check "$1")" "$2" "${why:-$(paste -sd' ' "$work/stage/$1.runner") cannot start on this machine}"
    return 1
}

# on_target NAME COMMAND...: COMMAND, under target NAME's emulator if it has
# one (NAME.runner beside its stage, a word a line).
on_target() {
    local runner
    mapfile -t runner < "$work/stage/$1.runner"
    shift
    "${runner[@]}" "$@"
}

# package_files STAGE: for each row of packaging/contents, the file in
# STAGE, its place in the tree and its name in one folder, tab-separated.
package_files() {
    local path flat condition file
    while read -r path flat condition; do
        file=$1/$path
        [ -e "$file" ] || file=$file.exe
        if [ -e "$file" ]; then
            printf '%s\t%s\t%s\n' "$file" "${file#"$1"/}" "$flat"
        elif [ "$condition" != "if staged" ]; then
            die "${1##*/} lacks $path"
        fi
    done < <(grep -v '^#' "$packaging/contents")
}

# files_of STAGE PLACE: a format's files: the staged file, its path in the
# download and how it is put there (copy, gzip, crlf, or the format's own
# word), tab-separated, as PLACE PATH NAME gives the last two (or nothing).
files_of() {
    local from path flat place
    while IFS=$'\t' read -r from path flat; do
        place=$("$2" "$path" "$flat")
        [ -z "$place" ] || printf '%s\t%s\n' "$from" "$place"
    done < <(package_files "$1")
}

# tree_place PATH: a file where `cmake --install` puts it.
tree_place() { printf '%s\tcopy' "$1"; }

# folder_place PATH NAME: every file in one folder, as Windows users expect;
# .txt files with CR LF line ends, for Notepad.
folder_place() {
    case $2 in
    -) ;;
    *.txt) printf '%s\tcrlf' "$2" ;;
    *) printf '%s\tcopy' "$2" ;;
    esac
}

# put FROM TO HOW: FROM written to TO as HOW says (copy, gzip or crlf).
put() {
    mkdir -p "${2%/*}"
    case $3 in
    copy) cp "$1" "$2" ;;
    gzip) gzip -9n < "$1" > "$2" ;;
    crlf) sed 's/$/\r/' "$1" > "$2" ;;
    *) die "no way to put a file $3" ;;
    esac
}

# lay_out TREE: the files of the list on standard input, put into TREE.
lay_out() {
    local from path how
    while IFS=$'\t' read -r from path how; do put "$from" "$1/$path" "$how"; done
}

# lay_out_folder STAGE FOLDER: STAGE's files in FOLDER (see folder_place).
lay_out_folder() {
    lay_out "$2" < <(files_of "$1" folder_place)
    settle "$2"
}

# holds_exactly DOWNLOAD TREE: TREE, unpacked from DOWNLOAD, holds exactly
# the files listed on standard input, each byte for byte the staged one as
# put; else the release stops, naming the file.
holds_exactly() {
    local download=$1 tree=$2 from path how wanted=$work/check/wanted has=$work/check/has missing extra
    : > "$wanted"
    while IFS=$'\t' read -r from path how; do
        echo "$path" >> "$wanted"
        [ -e "$tree/$path" ] || continue
        case $how in
        copy) cmp -s "$from" "$tree/$path" ;;
        gzip) gzip -dc < "$tree/$path" | cmp -s "$from" - ;;
        crlf) sed 's/$/\r/' "$from" | cmp -s - "$tree/$path" ;;
        # Written in the format's own form, from the staged file.
        copyright | changelog) ;;
        *) die "no way to compare a file put $how" ;;
        esac || die "$download: $path is not the staged ${from##*/}"
    done
    (cd "$tree" && find . ! -type d -printf '%P\n') | sort > "$has"
    sort -o "$wanted" "$wanted"
    missing=$(comm -13 "$has" "$wanted" | paste -sd' ')
    extra=$(comm -23 "$has" "$wanted" | paste -sd' ')
    [ -z "$missing" ] || die "$download lacks $missing"
    [ -z "$extra" ] || die "$download holds $extra, which it should not"
}

# settle TREE: the modes and time stamps every archive entry gets.
settle() {
    find "$1" -type d -exec chmod 755 {} +
    find "$1" -type f -exec chmod 644 {} +
    find "$1" -type f -path '*/bin/*' -exec chmod 755 {} +
    find "$1" -name '*.exe' -exec chmod 755 {} +
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# tar_of IN ENTRY...: ENTRY... of folder IN, settled, as a tar stream.
tar_of() {
    local entry
    for entry in "${@:2}"; do settle "$1/$entry"; done
    tar -C "$1" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu -cf - "${@:2}"
}

# ships DOWNLOAD PATH FILE RECORDS: for the SBOM, the program FILE ships in
# DOWNLOAD at PATH, and RECORDS says what its link took.
ships() { printf '%s\t%s\t%s\t%s\n' "$@" >> "$work/shipped"; }

# unpack ARCHIVE: the path of ARCHIVE unpacked: a zip's or tarball's one
# top folder, named as the archive; an MSI's folder setwalk.
unpack() {
    local name=${1##*/} to
    to=$(mktemp -d "$work/check/unpack.XXXX")
    case $name in
    *.zip) unzip -q "$1" -d "$to" && name=${name%.zip} ;;
    *.tar.gz) tar -xzf "$1" -C "$to" && name=${name%.tar.gz} ;;
    *.deb) dpkg-deb -x "$1" "$to" && echo "$to" && return ;;
    *.rpm) (cd "$to" && rpm2cpio "$1" | cpio -idm --quiet) && echo "$to" && return ;;
    *.msi)
        # msiextract names some of Windows' folders (Program Files), not all.
        msiextract -C "$to" "$1" > /dev/null || die "msiextract cannot read $1"
        to=$(find "$to" -type d -name setwalk -print -quit)
        [ -n "$to" ] || die "$1 installs no folder setwalk"
        echo "$to" && return ;;
    *) die "no way to unpack $1" ;;
    esac
    [ "$(ls -A "$to")" = "$name" ] || die "$1 does not hold one folder $name"
    echo "$to/$name"
}

# expect_report WANTED COMMAND...: COMMAND writes exactly WANTED, status 0.
expect_report() {
    "${@:2}" > "$work/check/out" || die "${*:2} exited with status $?"
    cmp -s "$1" "$work/check/out" || die "${*:2} wrote a wrong report"
}

# expect_binary FILE KIND: `file` calls FILE KIND and stripped; no build path in it.
expect_binary() {
    local kind
    kind=$(file -b "$1")
    grep -q "$2" <<< "$kind" || die "$1 is not $2: $kind"
    [[ $kind == *stripped* && $kind != *"not stripped"* ]] || die "$1 is not stripped: $kind"
    ! grep -qaF -e "$root" -e "$work" "$1" || die "$1 holds a build path"
}

# processor ARCH platform|readelf: cmake/processors' column for the Debian
# architecture ARCH.
processor() {
    local said
    said=$(awk -v a="$1" -v c="$2" '$1 == a && c == "platform" { print $2 }
        $1 == a && c == "readelf" { sub(/^[^ ]+ +[^ ]+ +/, ""); print }' "$root/cmake/processors")
    [ -n "$said" ] || die "cmake/processors has no row for $1, or no column $2"
    echo "$said"
}

# expect_processor FILE ARCH: readelf says of FILE what processor ARCH does.
expect_processor() {
    local wanted has
    wanted=$(processor "$2" readelf)
    has=$(LC_ALL=C readelf -h "$1" | awk -F ': +' '
        $1 ~ /^ *Class$/ { class = $2 }
        $1 ~ /^ *Data$/ { order = $2; sub(/.*, /, "", order) }
        $1 ~ /^ *Machine$/ { machine = $2 }
        $1 ~ /^ *Flags$/ {
            n = split($2, word, ", ")
            for (i = 2; i <= n; i++)
                if (word[i] !~ /^(noreorder|pic|cpic)$/) abi = abi (abi == "" ? "" : ", ") word[i]
        }
        END { print class "; " order "; " machine "; " (abi == "" ? "-" : abi) }')
    [ "$has" = "$wanted" ] || die "${1#"$work"/} is not a program for $2: it says \"$has\", not \"$wanted\""
}

# field DOWNLOAD NAME HAS WANTED: DOWNLOAD's field NAME, HAS, is WANTED.
field() { [ "$3" = "$4" ] || die "$1: its $2 is \"$3\", not \"$4\""; }

# credits: the one reader of packaging/credits: source package, licence,
# licence texts beside the notices, tab-separated.
credits() { awk '!/^#/ && NF { split($0, c, "  +"); print c[1] "\t" c[2] "\t" c[3] }' "$packaging/credits"; }

# credit SOURCE 2|3: the licence or licence texts credited to SOURCE.
credit() { credits | awk -F '\t' -v s="$1" -v c="$2" '$1 == s { print $c }'; }

# licences RECORDS: as one SPDX expression, setwalk's licence and that of
# each source package whose code the link (RECORDS) took.
licences() {
    {
        echo "$licence"
        cut -f3 "$1" | sort -u | while read -r source; do credit "$source" 2; done
    } | paste -sd'|' | sed 's/|/ AND /g'
}

# says FILE TEXT...: FILE says each TEXT.
says() {
    local file=$1 text
    shift
    for text; do grep -qF -- "$text" "$file" || die "${file#"$work"/} does not say \"$text\""; done
}

# same_file WANTED FILE: FILE is byte for byte WANTED.
same_file() { cmp -s "$1" "$2" || die "${2#"$work"/} is not ${1##*/}"; }

# later_version VERSION: the next patch version, for the upgrade trials.
later_version() { awk -F. '{ print $1 "." $2 "." $3 + 1 }' <<< "$1"; }

# native_trial FORMAT NAME WAYS END: the trial of NAME's FORMAT package
# starts, in $work/try-FORMAT, where it is of this machine's architecture
# and a root can be had (see unable); else status 1.
native_trial() {
    local what
    [ "$(target "$2" debian)" = "$(dpkg --print-architecture)" ] || return 1
    what="install $(download_name "$1" "$2") as the README says ($3), upgrade it to $(later_version "$version"), run it, $4 it"
    step "$what"
    [ "$(id -u)" -eq 0 ] || unshare -r true 2> /dev/null ||
        { unable root "$what" "that needs root or a user namespace, and unshare -r fails here"; return 1; }
    mkdir -p "$work/try-$1"
}

# other_key FOLDER: a key of no one's, made once, in FOLDER/gnupg and
# FOLDER/key.asc, for a trial to see its signatures refused.
other_key() {
    [ ! -e "$1/key.asc" ] || return 0
    mkdir -p "$1" && mkdir -m 700 "$1/gnupg"
    GNUPGHOME=$1/gnupg gpg --batch --quiet --pinentry-mode loopback --passphrase '' \
        --quick-generate-key 'Someone else' ed25519 sign 1d
    GNUPGHOME=$1/gnupg gpg --batch --armor --export > "$1/key.asc"
    GNUPGHOME=$1/gnupg gpgconf --kill gpg-agent
}

# as_root COMMAND...: COMMAND as root, or as root of a user namespace.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else unshare -r "$@"; fi
}
