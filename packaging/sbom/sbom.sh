# shellcheck shell=bash source=packaging/state.sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# The SBOM: sbom.py writes it of the programs shipped ($work/shipped), their
# link records, and the image's tarballs ($work/images); check.js validates.
[ -n "${release_state:-}" ] || . "${BASH_SOURCE[0]%/*}/../state.sh"

write_sbom() {
    local image
    image=$dist/$(download_name oci)
    credits > "$work/credits"
    [ ! -e "$image" ] || { oci_images > "$work/images"; set -- "$image" "$work/images"; }
    python3 "$packaging/sbom/sbom.py" "$version" "$work/credits" "$work/shipped" "$@" \
        > "$dist/$(download_name sbom)"
}

# sbom_describes_downloads SBOM: each program listed is at its path in its
# download, with its sha256, and glibc (in $work/check/glibcs) exactly when
# static; the image has skopeo's digests; each target's download is listed.
sbom_describes_downloads() {
    local download path sha256 carried tree kind listed=$work/check/listed unlisted image
    : > "$listed"
    : > "$work/check/glibcs"
    while IFS=$'\t' read -r download path sha256 carried; do
        echo "$download" >> "$listed"
        tree=$(unpack "$dist/$download")
        case $download in *.zip | *.tar.gz | *.msi) tree=${tree%/*} ;; esac
        [ -f "$tree/$path" ] || die "$download has no $path, which the SBOM lists"
        [ "$(sha256sum < "$tree/$path" | cut -d' ' -f1)" = "$sha256" ] ||
            die "the SBOM's sha256 for $download is not that of its $path"
        kind=$(file -b "$tree/$path")
        if [[ $kind == *ELF*statically\ linked* ]]; then
            [ "$carried" != - ] || die "the SBOM lists no glibc in $download, whose $path is linked statically"
            echo "$carried" >> "$work/check/glibcs"
        else
            [ "$carried" = - ] || die "the SBOM lists glibc in $download, whose $path does not carry it"
        fi
    done < <(python3 -c 'import json, sys
for b in json.load(open(sys.argv[1]))["components"]:
    if b["type"] != "application":
        continue
    download = [p["value"] for p in b["properties"] if p["name"] == "setwalk:download"][0]
    glibc = [c["version"] for c in b["components"] if {"name": "debian:source", "value": "glibc"} in c["properties"]]
    print(download, b["name"], b["hashes"][0]["content"], " ".join(glibc) or "-", sep="\t")' "$1")
    image=$(download_name oci)
    if [ -e "$dist/$image" ]; then
        engine skopeo inspect --raw "oci-archive:$dist/$image:$project:$version" > "$work/check/sbom-index.json"
        field "the SBOM" "digests of $image" "$(python3 -c 'import json, sys
for b in json.load(open(sys.argv[1]))["components"]:
    if b["type"] == "container":
        print("index", b["hashes"][0]["content"])
        for c in b["components"]:
            print(c["properties"][0]["value"], c["hashes"][0]["content"])' "$1" | sort)" "$({
            echo "index $(sha256sum < "$work/check/sbom-index.json" | cut -d' ' -f1)"
            index_images "$work/check/sbom-index.json"
        } | sort)"
        echo "$image" >> "$listed"
    fi
    unlisted=$(comm -23 <(downloads_of "${targets[@]}" | cut -f1 | sort) <(sort "$listed") | paste -sd' ')
    [ -z "$unlisted" ] || die "the SBOM does not list $unlisted"
}

# check_sbom: the SBOM passes the CycloneDX 1.5 schema (package-lock.json's
# validator, which must turn down a planted fault), describes the downloads
# as they are, and names one glibc, the one linked.
check_sbom() {
    local sbom validator=$work/sbom glibcs
    sbom=$dist/$(download_name sbom)
    mkdir "$validator"
    cp "$packaging/sbom/package.json" "$packaging/sbom/package-lock.json" "$packaging/sbom/check.js" "$validator/"
    (cd "$validator" && npm ci --offline --cache "$SETWALK_NPM_CACHE" --no-audit --no-fund --omit=optional --silent > /dev/null) ||
        die "cannot install the SBOM validator from $SETWALK_NPM_CACHE (release.sh --fetch fetches it)"
    node "$validator/check.js" "$sbom" || die "the SBOM is not valid"
    sed 's/"LGPL-2.1-or-later AND /"LGPL-2.1-or-latr AND /' "$sbom" > "$work/check/planted.json"
    ! cmp -s "$sbom" "$work/check/planted.json" || die "no licence to plant a fault in"
    ! node "$validator/check.js" "$work/check/planted.json" 2> /dev/null ||
        die "the SBOM validator passes an invalid licence identifier"
    sbom_describes_downloads "$sbom"
    glibcs=$(tr ' ' '\n' < "$work/check/glibcs" | sort -u)
    [ "$glibcs" = "$glibc" ] || die "the SBOM does not name exactly one glibc, $glibc"
    echo "ok: ${sbom##*/}, valid, with each download's program as it is inside it, and glibc $glibc alone"
}
