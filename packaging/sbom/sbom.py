#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
"""Writes a release's CycloneDX 1.5 SBOM from the links' own records.

    sbom.py VERSION CREDITS SHIPPED [IMAGE IMAGES] > setwalk-VERSION.cdx.json

SHIPPED lists each program shipped: download, path there, file and link
records, tab-separated. IMAGE, the container image, is listed by its
digests; IMAGES gives each platform's download. CREDITS is what the
release's credits function prints. Its time is SOURCE_DATE_EPOCH and its
serial number is derived from its content.
"""
import hashlib
import json
import os
import sys
import tarfile
import urllib.parse
import uuid
from datetime import datetime, timezone


def licences(credits_path):
    table = {}
    with open(credits_path, encoding="utf-8") as credits:
        for line in credits:
            source, licence, _ = line.rstrip("\n").split("\t")
            table[source] = licence
    return table


def licence_entry(expression):
    # An id, which the schema checks against the SPDX list, or an expression.
    if " " in expression:
        return [{"expression": expression}]
    return [{"license": {"id": expression}}]


def purl(package, version):
    name, _, arch = package.partition(":")
    qualifiers = {"distro": "debian-12"}
    if arch:
        qualifiers["arch"] = arch
    return "pkg:deb/debian/{}@{}?{}".format(
        name, urllib.parse.quote(version, safe=""),
        urllib.parse.urlencode(sorted(qualifiers.items())))


def images(version, archive_path, images_path, programs):
    """The image's component: its index, and each platform's image."""
    holds = {}
    with open(images_path, encoding="utf-8") as lines:
        for line in lines:
            platform, download = line.rstrip("\n").split("\t")
            holds[platform] = programs[download]
    with tarfile.open(archive_path) as archive:
        def read(name):
            return archive.extractfile(name).read()
        top = json.loads(read("index.json"))["manifests"][0]
        index = json.loads(read("blobs/sha256/" + top["digest"].split(":")[1]))
    name = os.path.basename(archive_path)
    platforms = []
    for manifest in index["manifests"]:
        place = manifest["platform"]
        platform = "/".join([place["os"], place["architecture"]] + [place[k] for k in ("variant",) if k in place])
        platforms.append({"type": "container", "bom-ref": "{}#{}".format(name, platform), "name": "setwalk",
                          "version": version,
                          "hashes": [{"alg": "SHA-256", "content": manifest["digest"].split(":")[1]}],
                          "properties": [{"name": "setwalk:platform", "value": platform},
                                         {"name": "setwalk:program", "value": holds.pop(platform)}]})
    if holds:
        sys.exit("sbom.py: {} holds no image for {}".format(name, ", ".join(sorted(holds))))
    return {"type": "container", "bom-ref": name, "name": "setwalk", "version": version,
            "hashes": [{"alg": "SHA-256", "content": top["digest"].split(":")[1]}],
            "properties": [{"name": "setwalk:download", "value": name},
                           {"name": "setwalk:tag", "value": top["annotations"]["org.opencontainers.image.ref.name"]}],
            "components": platforms}


def main(version, credits_path, shipped_path, archive_path=None, images_path=None):
    credit = licences(credits_path)
    binaries = []
    with open(shipped_path, encoding="utf-8") as listing:
        for line in listing:
            download, path, local, records = line.rstrip("\n").split("\t")
            with open(local, "rb") as program:
                digest = hashlib.sha256(program.read()).hexdigest()
            ref = "{}/{}".format(download, path)
            inside = {}
            with open(records, encoding="utf-8") as record_lines:
                for record in record_lines:
                    package, pversion, source, sversion = record.split("\t")[:4]
                    if source not in credit:
                        sys.exit("sbom.py: no licence for " + source)
                    inside[package] = {
                        "type": "library", "bom-ref": "{}#{}".format(ref, package), "name": package.partition(":")[0],
                        "version": pversion, "purl": purl(package, pversion), "licenses": licence_entry(credit[source]),
                        "properties": [{"name": "debian:source", "value": source},
                                       {"name": "debian:source-version", "value": sversion}]}
            binaries.append({"type": "application", "bom-ref": ref, "name": path, "version": version,
                             "hashes": [{"alg": "SHA-256", "content": digest}], "licenses": licence_entry("MIT"),
                             "properties": [{"name": "setwalk:download", "value": download}],
                             "components": [inside[p] for p in sorted(inside)]})
    containers = []
    if archive_path:
        containers.append(images(version, archive_path, images_path,
                                 {b["properties"][0]["value"]: b["bom-ref"] for b in binaries}))
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    bom = {
        "bomFormat": "CycloneDX", "specVersion": "1.5", "version": 1,
        "metadata": {"timestamp": datetime.fromtimestamp(epoch, timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
                     "component": {"type": "application", "bom-ref": "setwalk", "name": "setwalk",
                                   "version": version, "licenses": licence_entry("MIT")}},
        "components": binaries + containers,
        "dependencies": [{"ref": "setwalk", "dependsOn": [b["bom-ref"] for b in binaries + containers]}]
        + [{"ref": b["bom-ref"], "dependsOn": [c["bom-ref"] for c in b["components"]]}
           for b in binaries + containers]
        + [{"ref": c["bom-ref"], "dependsOn": [c["properties"][1]["value"]]}
           for image in containers for c in image["components"]],
    }
    content = json.dumps(bom, sort_keys=True).encode()
    serial = uuid.uuid5(uuid.NAMESPACE_URL, "setwalk-sbom:" + hashlib.sha256(content).hexdigest())
    bom = {"$schema": "http://cyclonedx.org/schema/bom-1.5.schema.json",
           "bomFormat": bom.pop("bomFormat"), "specVersion": bom.pop("specVersion"),
           "serialNumber": "urn:uuid:{}".format(serial), **bom}
    json.dump(bom, sys.stdout, indent=2)
    sys.stdout.write("\n")


if __name__ == "__main__":
    if len(sys.argv) not in (4, 6):
        sys.exit("usage: sbom.py VERSION CREDITS SHIPPED [IMAGE IMAGES]")
    main(*sys.argv[1:])
