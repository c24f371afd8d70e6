#!/usr/bin/env bash
# Cross-builds Pelmora for 64-bit Windows with MinGW-w64: the engine's static libraries,
# lumxml.exe, pelmora-feed.exe, the window pelmora.exe and their tests.
# Usage: scripts/build-windows.sh WINDOWS_BUILD JOBS [LINUX_BUILD]
# With LINUX_BUILD, ctest in WINDOWS_BUILD also compares lumxml.exe with that build's lumxml.
# PELMORA_WERROR=ON (or OFF) sets the build's option of that name: a warning fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
windows_build=$1
jobs=$2
options=()
[[ -z "${3:-}" ]] || options+=("-DPELMORA_LINUX_BUILD=$3")
[[ -z "${PELMORA_WERROR:-}" ]] || options+=("-DPELMORA_WERROR=$PELMORA_WERROR")

cmake -S . -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" "${options[@]}"
cmake --build "$windows_build" -j "$jobs"
