# shellcheck shell=bash source=packaging/state.sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# The container image: an OCI layout in a tar, its index an image for each
# tarball's platform (cmake/processors), each one layer FROM scratch: the
# tarball's program and notices. The layers are tars as the others are, and
# layout.py's JSON is compact and sorted, so a commit gives the same bytes.
[ -n "${release_state:-}" ] || . "${BASH_SOURCE[0]%/*}/../state.sh"

oci_targets() {
    local name
    for name in "${targets[@]}"; do
        [[ " $(target "$name" downloads) " != *" tarball "* ]] || echo "$name"
    done
}

# oci_images: each image's platform and tarball, tab-separated.
oci_images() {
    local name
    for name in $(oci_targets); do
        printf '%s\t%s\n' "$(processor "$(target "$name" debian)" platform)" "$(download_name tarball "$name")"
    done
}

# oci_place PATH NAME: the program, notices and licences, under usr/.
oci_place() {
    case $1 in
    bin/setwalk | share/doc/setwalk/LICENSE | share/doc/setwalk/THIRD-PARTY-NOTICES | share/doc/setwalk/LGPL-2.1)
        printf 'usr/%s\tcopy' "$1" ;;
    esac
}

# pack_oci: each target's layer laid out from its tarball, then archived.
pack_oci() {
    local name tree
    for name in $(oci_targets); do
        tree=$(unpack "$dist/$(download_name tarball "$name")")
        lay_out "$work/pack/oci/$name" < <(files_of "$tree" oci_place)
    done
    oci_archive
}

# oci_archive: the layers of $work/pack/oci as the download, annotated.
oci_archive() {
    local name layout=$work/pack/oci-layout
    rm -rf "$layout"
    for name in $(oci_targets); do
        tar_of "$work/pack/oci/$name" usr > "$work/pack/oci/$name.tar"
        gzip -9n < "$work/pack/oci/$name.tar" > "$work/pack/oci/$name.tar.gz"
    done
    paste <(oci_images | cut -f1) <(oci_targets | sed "s|.*|$work/pack/oci/&.tar|") \
        <(oci_targets | sed "s|.*|$work/pack/oci/&.tar.gz|") <(oci_images | cut -f2) |
        python3 "$packaging/oci/layout.py" "$layout" "$project:$version" version="$version" revision="$revision" source="$repository_url" \
        licenses="$(licences <(cat "$work"/stage/*.records) | awk -v RS=' AND ' '{ sub(/\n$/, "") }
            !seen[$0]++ { printf "%s%s", n++ ? " AND " : "", $0 }')" title="$project" \
        description="$(sed -n 's/^Summary: *//p' "$packaging/rpm/setwalk.spec.in")" \
        created="$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%dT%H:%M:%SZ)"
    tar_of "$layout" blobs index.json oci-layout > "$dist/$(download_name oci)"
}

# engine podman|skopeo ARG...: the tool with its configuration, storage and
# home in $work/engine; containers without a network, run by runc (wider
# cgroup support than crun's), limits lowered (a root in a container cannot
# raise them). It runs in a mount namespace whose /run, /var/lib, /var/cache,
# /var/tmp and /dev/shm are its own tmpfs, so that its state goes with it; a
# user's podman as root of a user namespace of its subordinate ids (status
# 2 where it has none), made for it: podman could make none inside vary.sh's.
# The run state is in that /run: under a long TMPDIR, conmon never reported
# a container's exit, and podman waited 20 s at each run.
engine() {
    local in=$work/engine setup=() file start count
    if [ ! -e "$in/containers.conf" ]; then
        mkdir -p "$in/tmp" "$in/home"
        printf '%s\n' '[containers]' 'default_ulimits = ["nofile=1024:1024", "nproc=1024:1024"]' 'netns = "none"' \
            '[engine]' 'runtime = "runc"' 'cgroup_manager = "cgroupfs"' 'events_logger = "file"' \
            "image_copy_tmp_dir = \"$in/tmp\"" > "$in/containers.conf"
        printf '[storage]\ndriver = "vfs"\ngraphroot = "%s"\nrootless_storage_path = "%s"\nrunroot = "/run/containers/storage"\n' \
            "$in/storage" "$in/storage" > "$in/storage.conf"
    fi
    [ "$1" != podman ] || set -- podman --log-level error "${@:2}"
    [ "$1" != skopeo ] || set -- skopeo --tmpdir "$in/tmp" "${@:2}"
    if [ "$(id -u)" -eq 0 ]; then
        setup=(unshare)
    elif [ "$1" = skopeo ]; then
        env HOME="$in/home" "$@"
        return
    else
        setup=(_CONTAINERS_USERNS_CONFIGURED=done _CONTAINERS_ROOTLESS_UID="$(id -u)" _CONTAINERS_ROOTLESS_GID="$(id -g)"
            unshare)
        for file in subuid subgid; do
            read -r start count < <(awk -F: -v u="$(id -un 2> /dev/null)" -v i="$(id -u)" \
                '$1 == u || $1 == i { print $2, $3; exit }' "/etc/$file") || return 2
            [ "$file" = subuid ] && setup+=(--map-user=0 --map-users="$start,1,$count") ||
                setup+=(--map-group=0 --map-groups="$start,1,$count")
        done
    fi
    # shellcheck disable=SC2016 # expanded by the inner shell
    env CONTAINERS_CONF="$in/containers.conf" CONTAINERS_STORAGE_CONF="$in/storage.conf" HOME="$in/home" \
        TMPDIR="$in/tmp" XDG_RUNTIME_DIR=/run/user "${setup[@]}" --mount sh -c '
        for folder in /run /var/lib /var/cache /var/tmp /dev/shm; do mount -t tmpfs none "$folder" || exit 125; done
        mkdir -m 700 /run/user
        exec "$@"' engine "$@"
}

# engine_gone: $work/engine's files of a user's subordinate ids removed.
engine_gone() {
    [ ! -e "$work/engine/containers.conf" ] || engine rm -rf "$work/engine/storage" || true
}

# index_images INDEX: each image of INDEX (JSON): platform and digest.
index_images() {
    python3 -c 'import json, sys
for m in json.load(open(sys.argv[1]))["manifests"]:
    p = m["platform"]
    print("/".join([p["os"], p["architecture"]] + ([p["variant"]] if "variant" in p else [])), m["digest"][7:])' "$1"
}

# check_oci: the tag's index has an image for each platform, which skopeo
# copies out (checking each digest) and which is as the lines below say.
check_oci() {
    local download name platform os arch variant image tree
    download=$(download_name oci)
    engine skopeo inspect --raw "oci-archive:$dist/$download:$project:$version" > "$work/check/oci-index.json" ||
        die "skopeo cannot read $download as $project:$version"
    field "$download" platforms "$(index_images "$work/check/oci-index.json" | cut -d' ' -f1 | sort | paste -sd' ')" \
        "$(oci_images | cut -f1 | sort | paste -sd' ')"
    for name in $(oci_targets); do
        platform=$(processor "$(target "$name" debian)" platform)
        IFS=/ read -r os arch variant <<< "$platform"
        image=$work/check/oci/$name tree=$work/check/oci/$name.tree
        rm -rf "$image" "$tree" && mkdir -p "$image" "$tree"
        engine skopeo copy -q --override-os "$os" --override-arch "$arch" ${variant:+--override-variant "$variant"} \
            "oci-archive:$dist/$download:$project:$version" "dir:$image" ||
            die "skopeo cannot copy the $platform image out of $download"
        python3 -c 'import json, os, sys
image = sys.argv[1]
manifest = json.load(open(os.path.join(image, "manifest.json")))
config = json.load(open(os.path.join(image, manifest["config"]["digest"].split(":")[1])))
notes = {k.replace("org.opencontainers.image.", ""): v for k, v in manifest.get("annotations", {}).items()}
print("platform", "/".join([config["os"], config["architecture"]] + ([config["variant"]] if "variant" in config else [])))
print("entry point", " ".join(config["config"].get("Entrypoint") or ["-"]))
print("user", config["config"].get("User") or "-")
print("labels", "the annotations" if config["config"].get("Labels") == manifest.get("annotations") else "other")
print("layers", len(manifest["layers"]))
for key in "version", "created", "revision":
    print(key, notes.get(key) or "-")
print("annotated", *sorted(k for k in notes if k in ("source", "licenses", "title", "description") and notes[k]))
print(os.path.join(image, manifest["layers"][0]["digest"].split(":")[1]))' "$image" > "$work/check/oci-said"
        printf '%s\n' "platform $platform" "entry point /usr/bin/setwalk" "user 65534:65534" "labels the annotations" \
            "layers 1" "version $version" "created $(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%dT%H:%M:%SZ)" \
            "revision ${revision:--}" "annotated description licenses source title" |
            diff - <(sed '$d' "$work/check/oci-said") || die "$download ($platform) is not as the lines above say (<: should be, >: is)"
        tar -xzf "$(tail -n 1 "$work/check/oci-said")" -C "$tree"
        holds_exactly "$download ($platform)" "$tree" < <(files_of "$(unpack "$dist/$(download_name tarball "$name")")" oci_place)
        expect_processor "$tree/usr/bin/setwalk" "$(target "$name" debian)"
    done
    echo "ok: $download, an image for each of $(oci_targets | wc -l) platforms, each its tarball's program and notices"
}

# try_oci: podman runs the images as the README says (another processor's
# where the kernel has a binfmt_misc handler), one built with COPY --from=,
# and one that cannot write its output: status 1, one line on stderr.
try_oci() {
    local download name platform native what status said
    download=$(download_name oci)
    native=$(processor "$(dpkg --print-architecture)" platform)
    what="load $download into podman, run its images"
    step "$what"
    status=0
    engine podman info > "$work/check/said" 2>&1 || status=$?
    [ "$status" -ne 2 ] || { unable root "$what" "$(id -un) has no subordinate ids in /etc/subuid or /etc/subgid"; return 0; }
    [ "$status" -eq 0 ] || die "podman cannot start here: $(tail -n 1 "$work/check/said")"
    engine podman load -q -i "$dist/$download" > "$work/check/said" || die "podman cannot load $download"
    field "podman load -i $download" name "$(cat "$work/check/said")" "Loaded image: localhost/$project:$version"
    expect_report "$report" engine podman run --rm "$project:$version"
    echo "ok: podman run --rm $project:$version ($native) wrote the report"
    mkdir "$work/engine/build"
    printf '%s\n' 'FROM scratch' "COPY --from=$project:$version /usr/bin/setwalk /usr/local/bin/" \
        'ENTRYPOINT ["/usr/local/bin/setwalk"]' > "$work/engine/build/Containerfile"
    engine podman build -q -t copied "$work/engine/build" > /dev/null || die "podman build cannot COPY --from=$project:$version"
    expect_report "$report" engine podman run --rm copied
    echo "ok: an image built with COPY --from=$project:$version /usr/bin/setwalk wrote the report"
    # Pipes it cannot write: podman hands its own standard streams over,
    # chowned to the container's user, which no file here must become.
    status=0
    said=$(engine podman run --rm --log-driver passthrough "$project:$version" 2>&1 1< <(:) 0< <(:)) || status=$?
    [ "$status" -eq 1 ] || die "podman run $project:$version, its output not writable, exited with status $status, not 1"
    [[ $said == "$project: "* && $said != *$'\n'* ]] ||
        die "podman run $project:$version, its output not writable, did not say one line of setwalk's: $said"
    echo "ok: podman run $project:$version, its output not writable (as when closed): status 1, \"$said\""
    for name in $(oci_targets); do
        platform=$(processor "$(target "$name" debian)" platform)
        [ "$platform" != "$native" ] || continue
        if engine podman run -q --rm --platform "$platform" "oci-archive:$dist/$download:$project:$version" \
            > "$work/check/out" 2> "$work/check/said"; then
            same_file "$report" "$work/check/out"
            echo "ok: the $platform image wrote the report"
        elif grep -qi 'exec format error' "$work/check/said"; then
            echo "not run: the $platform image: this kernel cannot start its programs in a container"
        else
            die "podman run --platform $platform failed: $(cat "$work/check/said")"
        fi
    done
    engine_gone
}
