#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one for a while over its seed corpus.
# Usage: scripts/fuzz.sh [SECONDS]   (default: $FUZZ_SECONDS, else 60 seconds per target)
# Fails on any crash, leak, timeout or memory blow-up; the input that did it is kept under
# fuzz/artifacts/<target>/. The seeds are copied to a scratch corpus first, so the run never
# adds files to fuzz/corpus/; set FUZZ_WORK_DIR to keep that corpus between runs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-${FUZZ_SECONDS:-60}}
build=${FUZZ_BUILD:-$root/build-fuzz}
max_len=${FUZZ_MAX_LEN:-16384}
# libFuzzer reads -max_total_time=0 as "no limit".
if [[ ! "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz: SECONDS must be a whole number > 0" >&2
    exit 2
fi

bash "$root/scripts/install-deps.sh" build fuzz

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
    -DPELMORA_FUZZ=ON -DPELMORA_GUI=OFF -DPELMORA_TESTS=OFF -DPELMORA_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzzers -j "$(nproc)"

work=${FUZZ_WORK_DIR:-}
if [[ -z "$work" ]]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-fuzz.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$root/fuzz/artifacts" "$work"

export ASAN_OPTIONS=detect_leaks=1:${ASAN_OPTIONS:-}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}

shopt -s nullglob
regressions=("$root"/tests/engine/regression/*)
shopt -u nullglob

failed=()
for binary in "$build"/fuzz/fuzz-*; do
    [[ -x "$binary" && -f "$binary" ]] || continue
    target=${binary##*/fuzz-}
    corpus=$work/$target
    artifacts=$root/fuzz/artifacts/$target
    mkdir -p "$corpus" "$artifacts"
    cp -n "$root/fuzz/corpus/common/"* "$root/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
    log=$work/$target.log
    : >"$log"
    echo "fuzz: $target for ${seconds}s"
    status=0
    # Every input that ever crashed is replayed first, then the target fuzzes from the seeds.
    if [[ ${#regressions[@]} -gt 0 ]]; then
        "$binary" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" \
            "${regressions[@]}" >>"$log" 2>&1 || status=$?
    fi
    if [[ $status -eq 0 ]]; then
        "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
            -dict="$root/fuzz/xml.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
            "$corpus" >>"$log" 2>&1 || status=$?
    fi
    if [[ $status -ne 0 ]]; then
        echo "fuzz: $target FAILED (exit $status); log follows, inputs in $artifacts" >&2
        tail -n 80 "$log" >&2
        failed+=("$target")
    else
        grep -E '^stat::number_of_executed_units|^Done ' "$log" |
            sed "s/^/fuzz: $target: /" || true
    fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzz: failed: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: every target ran ${seconds}s without a crash, leak or timeout"
