#!/usr/bin/env bash
# Builds the benchmark, writes its data files and prints the table (what `make bench` runs).
# Usage: scripts/bench.sh [pelmora-bench options, e.g. --skip-scaling --benchmark_filter=10MB]
# BENCH_REPETITIONS (default: each row its own, more for short rows) sets how many runs every
# median is taken over; BENCH_CPU (default: the last CPU this shell may use) the one core the
# runs are pinned to; BENCH_JOBS (default: every core) how many compile jobs build it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-bench"
data="$root/bench/data"
repetitions=()
if [[ -n ${BENCH_REPETITIONS:-} ]]; then
    repetitions=(--repetitions "$BENCH_REPETITIONS")
fi

bash "$root/scripts/install-deps.sh" build bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMORA_BENCH=ON \
    -DPELMORA_TESTS=OFF >/dev/null
cmake --build "$build" -j "${BENCH_JOBS:-$(nproc)}" --target pelmora-feedgen pelmora-bench-child pelmora-bench

mkdir -p "$data"
echo "Writing the data files into $data"
"$build/bench/pelmora-feedgen" all "$data" >/dev/null

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
memory=$(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
compiler=$(c++ --version | head -n1)
echo
echo "Machine: $cpu, $(nproc) cores, $memory; $(uname -sr); $compiler;" \
    "$(date -u '+%Y-%m-%d %H:%M UTC')"

# One core: the runs and their child processes stay on one CPU, the last allowed unless chosen.
allowed=$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status)
bench_cpu=${BENCH_CPU:-${allowed##*[,-]}}
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c "$bench_cpu")
    echo "Pinned to CPU $bench_cpu"
fi
start=$SECONDS
"${pin[@]}" "$build/bench/pelmora-bench" --data "$data" "${repetitions[@]}" "$@"
echo "The measurements took $((SECONDS - start)) s."
