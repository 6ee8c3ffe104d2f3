#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
# SPDX-License-Identifier: MIT
# run.sh <build folder> <seconds>: makes the seed corpora, runs every fuzz
# target at once for <seconds> each, then prints one line per target and
# fails when any of them found a crash, a leak, a hang or a memory blow-up.
set -uo pipefail

build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
out="$build/fuzz"
targets=(fuzz_paste fuzz_thumbnail fuzz_stylesheet fuzz_htmlclean fuzz_registry fuzz_layout fuzz_linktext fuzz_filelist)


export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$here/../sanitizer/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
# The targets' scratch folders, removed after the run whatever way it ended.
export TMPDIR="$out/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"

mkdir -p "$out/logs" "$out/artifacts"
rm -rf "$out/seeds"
"$build/bin/kivfuzz_seeds" "$out/seeds" || exit 1

declare -A pid
for t in "${targets[@]}"; do
    mkdir -p "$out/corpus/$t"
    rm -f "$out/artifacts/$t-"*
    "$build/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$out/artifacts/$t-" \
        "$out/corpus/$t" "$out/seeds/${t#fuzz_}" >"$out/logs/$t.log" 2>&1 &
    pid[$t]=$!
done

failed=0
printf '%-16s %10s %8s %8s %6s %6s %6s %5s\n' target executions exec/s corpus crash leak hang oom
for t in "${targets[@]}"; do
    wait "${pid[$t]}"
    status=$?
    log="$out/logs/$t.log"
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    corpus=$(find "$out/corpus/$t" -type f | wc -l)
    count() { find "$out/artifacts" -name "$t-$1-*" | wc -l; }
    crashes=$(count crash); leaks=$(count leak); hangs=$(count timeout); ooms=$(count oom)
    printf '%-16s %10s %8s %8s %6s %6s %6s %5s\n' "$t" "${execs:-?}" "${rate:-?}" "$corpus" \
        "$crashes" "$leaks" "$hangs" "$ooms"
    if [ "$status" -ne 0 ] || [ $((crashes + leaks + hangs + ooms)) -ne 0 ]; then
        echo "  $t failed (exit $status), see $log" >&2
        failed=1
    fi
done
rm -rf "$TMPDIR"
exit $failed
