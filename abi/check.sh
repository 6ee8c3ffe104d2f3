#!/bin/sh
# SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
# SPDX-License-Identifier: MIT

# The ABI of the installed libraries against the baselines of 1.0.0 in this folder.
#   abi/check.sh <build>...          compares; fails on a change that breaks a client
#   abi/check.sh --write <build>...  writes the baselines anew (only when SOVERSION moves)
# Each build is installed into a scratch prefix; only the types of the installed
# headers count. Additions pass (and are listed); removals and changes fail.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
write=no
if [ "${1:-}" = "--write" ]; then
    write=yes
    shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [--write] <build>..." >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
failed=0
for build in "$@"; do
    prefix=$scratch/$(basename "$build")
    cmake --install "$build" --prefix "$prefix" >/dev/null
    # The widget library, then the stand-ins in its private folder; the module
    # loaded at run time exports nothing.
    for library in $(find "$prefix/lib" -name 'lib*.so.*.*.*' -type f | sort); do
        name=$(basename "$library" | sed 's/\.so\..*//')
        folder=$(basename "$(dirname "$library")")
        case $folder in
            lib) flavour=${name#lib} ;;
            *) flavour=$folder ;;
        esac
        headers=$prefix/include/$flavour
        [ "$folder" = lib ] || headers=$headers/${name#lib}
        baseline=$here/$flavour/$name.abi.xz
        current=$scratch/$flavour-$name.abi
        abidw --drop-private-types --no-corpus-path --no-show-locs --type-id-style hash \
            --headers-dir "$headers" --out-file "$current" "$library"
        if [ "$write" = yes ]; then
            mkdir -p "$(dirname "$baseline")"
            xz -9 -c "$current" > "$baseline"
            echo "abi: wrote $baseline"
            continue
        fi
        if [ ! -f "$baseline" ]; then
            echo "abi: no baseline $baseline for $library" >&2
            failed=1
            continue
        fi
        xz -d -c "$baseline" > "$scratch/baseline.abi"
        status=0
        abidiff --drop-private-types "$scratch/baseline.abi" "$current" > "$scratch/report" || status=$?
        # abidiff: 1 an error, 2 a usage error, 4 a change, 8 an incompatible change.
        if [ $((status & 11)) -ne 0 ]; then
            echo "abi: $flavour/$name breaks the ABI of 1.0.0:" >&2
            cat "$scratch/report" >&2
            failed=1
        elif [ $((status & 4)) -ne 0 ]; then
            echo "abi: $flavour/$name is compatible with 1.0.0, with additions:"
            cat "$scratch/report"
        else
            echo "abi: $flavour/$name is the ABI of 1.0.0"
        fi
    done
done
exit $failed
