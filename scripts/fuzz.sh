#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one for a while over its seed corpus.
# Usage: scripts/fuzz.sh [SECONDS]   (default: $FUZZ_SECONDS, else 60 seconds per target;
#        FUZZ_JOBS targets at a time, default 1; FUZZ_BUILD_JOBS compile jobs, default every core;
#        FUZZ_TARGETS names the targets to run, as "display listing", default every one)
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
    -DPELMORA_FUZZ=ON -DPELMORA_QT_WINDOW=OFF -DPELMORA_TESTS=OFF -DPELMORA_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzzers -j "${FUZZ_BUILD_JOBS:-$(nproc)}"

work=${FUZZ_WORK_DIR:-}
if [[ -z "$work" ]]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-fuzz.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$root/fuzz/artifacts" "$work"

export ASAN_OPTIONS=detect_leaks=1:${ASAN_OPTIONS:-}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}

shopt -s nullglob
regressions=("$root"/tests/xml/regression/*)
shopt -u nullglob

# One target: replays every input that ever crashed, then fuzzes from the seeds; prints its
# outcome and returns non-zero on failure.
run_target() {
    local binary=$1 target=${1##*/fuzz-}
    local corpus=$work/$target artifacts=$root/fuzz/artifacts/$target log=$work/$target.log
    # A target with a dictionary of its own (fuzz/<target>.dict) uses it instead of the XML one.
    local dict=$root/fuzz/$target.dict
    [[ -f "$dict" ]] || dict=$root/fuzz/xml.dict
    mkdir -p "$corpus" "$artifacts"
    cp -n "$root/fuzz/corpus/common/"* "$root/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
    : >"$log"
    local status=0
    if [[ ${#regressions[@]} -gt 0 ]]; then
        "$binary" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" \
            "${regressions[@]}" >>"$log" 2>&1 || status=$?
    fi
    if [[ $status -eq 0 ]]; then
        "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
            -dict="$dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
            "$corpus" >>"$log" 2>&1 || status=$?
    fi
    if [[ $status -ne 0 ]]; then
        echo "fuzz: $target FAILED (exit $status); log follows, inputs in $artifacts" >&2
        tail -n 80 "$log" >&2
        return 1
    fi
    grep -E '^stat::number_of_executed_units|^Done ' "$log" | sed "s/^/fuzz: $target: /" || true
}

# FUZZ_JOBS (default 1) targets run side by side; their reports are printed in target order.
jobs=${FUZZ_JOBS:-1}
if [[ ! "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz: FUZZ_JOBS must be a whole number > 0" >&2
    exit 2
fi
targets=()
for binary in "$build"/fuzz/fuzz-*; do
    [[ -x "$binary" && -f "$binary" ]] || continue
    if [[ -n ${FUZZ_TARGETS:-} && " $FUZZ_TARGETS " != *" ${binary##*/fuzz-} "* ]]; then
        continue
    fi
    targets+=("$binary")
done
if [[ ${#targets[@]} -eq 0 ]]; then
    echo "fuzz: no target to run${FUZZ_TARGETS:+ among: $FUZZ_TARGETS}" >&2
    exit 2
fi
echo "fuzz: ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
failed=()
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
    pids=()
    for binary in "${targets[@]:first:jobs}"; do
        run_target "$binary" >"$work/${binary##*/fuzz-}.report" 2>&1 &
        pids+=($!)
    done
    for i in "${!pids[@]}"; do
        binary=${targets[first + i]}
        status=0
        wait "${pids[i]}" || status=$?
        cat "$work/${binary##*/fuzz-}.report"
        [[ $status -eq 0 ]] || failed+=("${binary##*/fuzz-}")
    done
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzz: failed: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: every target ran ${seconds}s without a crash, leak or timeout"
