#!/usr/bin/env bash
# Runs every fuzzer of the sanitizer build for a bounded time, each over a scratch copy of its seed
# corpus (the repository's seeds are never written), and fails when any of them finds a crash.
# Usage: scripts/run-fuzzers.sh [seconds per fuzzer, default 20] [fuzzer names...]
# A crashing input is kept in build-asan/fuzz-findings/<fuzzer>/; fix the fault, then add the input
# to tests/fuzz/corpus/<fuzzer>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
[ $# -gt 0 ] && shift
bin=build-asan/fuzz
findings=build-asan/fuzz-findings
if [ $# -gt 0 ]; then
    fuzzers=("$@")
else
    mapfile -t fuzzers < <(cd tests/fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
fi

symbolizer=external_symbolizer_path=/usr/lib/llvm-16/bin/llvm-symbolizer
export ASAN_OPTIONS=${ASAN_OPTIONS:-$symbolizer}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:$symbolizer}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()
for name in "${fuzzers[@]}"; do
    if [ ! -x "$bin/$name" ]; then
        echo "$name: not built (cmake --build --preset asan)" >&2
        failed+=("$name")
        continue
    fi
    mkdir -p "$work/$name/corpus" "$work/$name/found"
    cp -R "tests/fuzz/corpus/$name/." "$work/$name/corpus/"
    start=$(date +%s)
    if "$bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/$name/found/" "$work/$name/corpus" >"$work/$name/log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name/log")
        echo "$name: clean, ${runs:-?} inputs in $(($(date +%s) - start)) s"
    else
        echo "$name: FAILED" >&2
        grep -E "ERROR|SUMMARY|runtime error|==[0-9]+==" "$work/$name/log" | head -20 >&2 || true
        mkdir -p "$findings/$name"
        cp "$work/$name/log" "$findings/$name/"
        cp -R "$work/$name/found/." "$findings/$name/" 2>/dev/null || true
        echo "  log and inputs: $findings/$name/" >&2
        failed+=("$name")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzers that failed: ${failed[*]}" >&2
    exit 1
fi
