#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
"""Writes an OCI image layout of one image per platform, each of one layer.

    layout.py FOLDER TAG KEY=VALUE... < IMAGES

IMAGES lists each image: platform (linux/arm/v7, say), layer as a tar and
gzipped, and the download its files come from, tab-separated. Each
KEY=VALUE is an org.opencontainers.image annotation of the manifests, the
configs' labels and the index; created is also the configs' time. The JSON
is compact with sorted keys, so the same inputs give the same bytes.
"""
import hashlib
import json
import os
import sys

PREFIX = "org.opencontainers.image."
MEDIA = "application/vnd.oci.image."


def blob(folder, data, media_type, **more):
    digest = hashlib.sha256(data).hexdigest()
    with open(os.path.join(folder, "blobs", "sha256", digest), "wb") as out:
        out.write(data)
    return {"mediaType": media_type, "digest": "sha256:" + digest, "size": len(data), **more}


def encode(document):
    return json.dumps(document, sort_keys=True, separators=(",", ":")).encode()


def main(folder, tag, pairs):
    annotations = {}
    for pair in pairs:
        key, _, value = pair.partition("=")
        annotations[PREFIX + key] = value
    created = annotations[PREFIX + "created"]
    os.makedirs(os.path.join(folder, "blobs", "sha256"))
    manifests = []
    for line in sys.stdin:
        platform, tar, gzipped, source = line.rstrip("\n").split("\t")
        system, architecture, *variant = platform.split("/")
        place = {"os": system, "architecture": architecture}
        if variant:
            place["variant"] = variant[0]
        with open(tar, "rb") as layer:
            diff_id = "sha256:" + hashlib.sha256(layer.read()).hexdigest()
        with open(gzipped, "rb") as layer:
            layer_descriptor = blob(folder, layer.read(), MEDIA + "layer.v1.tar+gzip")
        config = {**place, "created": created,
                  "config": {"Entrypoint": ["/usr/bin/setwalk"], "User": "65534:65534", "Labels": annotations},
                  "rootfs": {"type": "layers", "diff_ids": [diff_id]},
                  "history": [{"created": created, "created_by": "the program and notices of " + source}]}
        manifest = {"schemaVersion": 2, "mediaType": MEDIA + "manifest.v1+json",
                    "config": blob(folder, encode(config), MEDIA + "config.v1+json"),
                    "layers": [layer_descriptor], "annotations": annotations}
        manifests.append(blob(folder, encode(manifest), MEDIA + "manifest.v1+json", platform=place))
    index = {"schemaVersion": 2, "mediaType": MEDIA + "index.v1+json", "manifests": manifests,
             "annotations": annotations}
    top = {"schemaVersion": 2, "mediaType": MEDIA + "index.v1+json",
           "manifests": [blob(folder, encode(index), MEDIA + "index.v1+json",
                              annotations={PREFIX + "ref.name": tag})]}
    with open(os.path.join(folder, "index.json"), "wb") as out:
        out.write(encode(top))
    with open(os.path.join(folder, "oci-layout"), "wb") as out:
        out.write(encode({"imageLayoutVersion": "1.0.0"}))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: layout.py FOLDER TAG KEY=VALUE... < IMAGES")
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
