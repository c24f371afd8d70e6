#!/usr/bin/env bash
# The Windows part of `make test`: installs MinGW-w64 and Wine, cross-builds the engine, the tools
# and their tests, and runs them under Wine: lumxml.exe and pelmora-feed.exe against the Linux
# build's tools, pelmora-feed.exe against the Linux side's test server.
# Usage: scripts/test-windows.sh LINUX_BUILD WINDOWS_BUILD JOBS
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=$(realpath "$1")
windows_build=$2
jobs=$3

if ! bash scripts/install-deps.sh windows; then
    echo "test-windows: SKIPPED, MinGW-w64 or Wine could not be installed"
    exit 0
fi
start=$SECONDS
bash scripts/build-windows.sh "$windows_build" "$jobs" "$linux_build"
rm -f "$windows_build/lumxml-comparison.txt" "$windows_build/pelmora-feed-comparison.txt" \
    "$windows_build/pelmora-feed-paced.txt"
# Wine's server and helper programs up before the tests start side by side.
WINEPREFIX=$(realpath "$windows_build")/wine scripts/wine-run.sh cmd /c exit >/dev/null 2>&1 || true
ctest --test-dir "$windows_build" --output-on-failure -j "$jobs"
cat "$windows_build/lumxml-comparison.txt" "$windows_build/pelmora-feed-comparison.txt" \
    "$windows_build/pelmora-feed-paced.txt"
echo "test-windows: the Windows part took $((SECONDS - start)) s"
