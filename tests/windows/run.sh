#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
# SPDX-License-Identifier: MIT
# Cross-compiles the Windows parts (this folder's CMake project) for 64-bit and
# 32-bit Windows, in build-win64/ and build-win32/ of the source tree, and runs
# their tests under wine, on an Xvfb display when none is set. Where wine cannot
# run programs of a width here, those are built and not run, and one line says
# why. Exits non-zero when a build or a test that ran fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${JOBS:-2}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

status=0
for target in x86_64:64 i686:32; do
    arch=${target%%:*}
    bits=${target##*:}
    build=$root/build-win$bits
    cmake -S "$root/tests/windows" -B "$build" --toolchain "$root/cmake/mingw-w64-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build" -j "$jobs"

    # The prefix and DLL path the tests get from their CMake file; the first
    # run makes the prefix and shows whether wine runs such programs at all.
    export WINEPREFIX=$build/wineprefix
    lib=$build/lib
    export WINEPATH="Z:${lib//\//\\}"
    if ! probe=$(wine "$build/bin/tst_kivregistry_win.exe" --list 2>&1 >/dev/null); then
        reason=$(printf '%s\n' "$probe" | grep -v -e '^$' -e 'configuration' | head -n 1)
        echo "test-windows: wine cannot run $bits-bit programs here (${reason:-no message}); built, not run."
        continue
    fi
    run_tests=(ctest --test-dir "$build" --output-on-failure)
    if [ -z "${DISPLAY:-}" ]; then
        # The load error box needs a display; wine's windows go to a private Xvfb.
        run_tests=(xvfb-run -a -s "-screen 0 1024x768x24" "${run_tests[@]}")
    fi
    "${run_tests[@]}" || status=1
    # wine's server outlives the program by a few seconds; let it end first.
    wineserver -w || true
done
exit $status
