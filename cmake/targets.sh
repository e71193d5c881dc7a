#!/bin/bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# Reads the table of targets for every script that follows it, and stops,
# naming the row, on one that cannot be released: its columns disagree, a
# download of it would have another row's name, its installer another's
# UpgradeCode, or its Debian architecture or Windows processor is unknown:
#
#   cmake/targets.sh [TABLE]
#
# Prints each row of TABLE (cmake/targets beside this script) in its order,
# tab-separated, - for a column it leaves out, DOWNLOADS separated by commas:
#
#   NAME DEBIAN RPM TOOLCHAIN DOWNLOADS WINE MSI UPGRADE-CODE PROGRAM PROCESSOR MINGW
#
# What follows from a Windows processor is said here alone: the wine's width,
# the installer's platform, what `file` says of the program, the MinGW triplet.
set -euo pipefail
table=${1:-$(dirname "$0")/targets}
awk '
BEGIN {
    made_of["x86"] = "win32\tIntel\tPE32 executable (console) Intel 80386\ti686-w64-mingw32"
    made_of["x64"] = "win64\tx64\tPE32+ executable (console) x86-64\tx86_64-w64-mingw32"
}
function wrong(why) { printf "%s line %d: %s\n", FILENAME, FNR, why > "/dev/stderr"; failed = 1; exit 1 }
# taken WHAT KEY: the row that took KEY for WHAT before; else this row takes it.
function taken(what, key) { if ((what, key) in owner) return owner[what, key]; owner[what, key] = $1; return "" }
FNR == NR { if (!/^#/ && NF) processor[$1] = 1; next }
/^#/ || NF == 0 { next }
{
    if (NF < 5) wrong("a row has a name, a Debian architecture, an RPM one, a toolchain and downloads")
    seen_any = 1
    if ($1 !~ /^[a-z][a-z0-9_-]*$/ || seen[$1]++) wrong("\"" $1 "\" is not a new target name")
    n = split($5, format, ",")
    linux = windows = rpm = 0
    for (i = 1; i <= n; i++) {
        if (format[i] ~ /^(tarball|deb|rpm)$/) linux++
        else if (format[i] ~ /^(zip|msi)$/) windows++
        else wrong($1 " has a download format no script makes, " format[i])
        if (format[i] == "rpm") rpm = 1
    }
    if (linux && windows) wrong($1 " has both Linux and Windows downloads")
    if (linux && $2 == "-") wrong($1 " has Linux downloads but no Debian architecture")
    if (rpm != ($3 != "-")) wrong($1 " names an RPM architecture exactly when it has an rpm download")
    if (windows && ($2 != "-" || NF != 7))
        wrong($1 " has Windows downloads: no Debian architecture, and its processor and upgrade code")
    if (windows && !($6 in made_of)) wrong($1 " is for " $6 ", a Windows processor that cmake/targets.sh does not know")
    if (linux && NF > 5) wrong($1 " is a Linux target, which has no Windows columns")
    if (linux && !($2 in processor)) wrong($1 " is for " $2 ", which cmake/processors has no row for")
    if (windows && (other = taken("upgrade code", $7)) != "") wrong($1 " has the UpgradeCode of " other)
    # Two downloads of one name: one would overwrite the other.
    for (i = 1; i <= n; i++)
        if (format[i] == "deb" && (other = taken("deb", $2)) != "" || format[i] == "rpm" && (other = taken("rpm", $3)) != "")
            wrong($1 " would have " (format[i] == "rpm" ? "an " : "a ") format[i] " of the name of " other "'"'"'s")
    split(windows ? made_of[$6] : "-\t-\t-\t-", facts, "\t")
    printf "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", $1, $2, $3, $4, $5, facts[1], facts[2], \
        windows ? $7 : "-", facts[3], windows ? $6 : "-", facts[4]
}
END { if (!failed && !seen_any) wrong("no target") }' "$(dirname "$table")/processors" "$table"
