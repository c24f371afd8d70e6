#!/usr/bin/env bash
# Installs the Debian packages a set of Pelmora's targets needs, only those missing.
# Usage: scripts/install-deps.sh [build|run|bench|fuzz|icons|windows]...   (default: build)
set -euo pipefail

# util-linux and mount: setpriv, unshare and mount, for the tests that drop to another user or
# fill a small file system; desktop-file-utils, dpkg-dev, file, groff-base and man-db check the
# installed tree and build the Debian packages, lintian and appstream check the packages and
# their AppStream metadata; xvfb and xauth give the window tests an X server and xdotool types
# keys through it; openssl serves TLS with a certificate nobody trusts; python3 reads the real
# feeds independently of the engine and, with at-spi2-core, pyatspi, its introspection data and
# a session bus (dbus, dbus-x11), reads the window as a screen reader does; unicode-data holds
# the files the link rule's character tables are generated from, which a test compares them with.
# windows: the MinGW-w64 cross compiler (posix threads), its zlib (gzip bodies), python3 for the
# window's .ico, wixl and msitools for the installer package, and the 64-bit Wine alone, never
# wine32, whose i386 packages would upgrade the C library and spoil an existing Wine prefix.
declare -A sets=(
    [build]="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev qt6-base-dev
             libcurl4-openssl-dev zlib1g-dev desktop-file-utils dpkg-dev file
             groff-base man-db lintian appstream util-linux mount xvfb xauth xdotool openssl
             python3 at-spi2-core python3-pyatspi gir1.2-atspi-2.0 dbus dbus-x11 unicode-data"
    [run]="xvfb xauth xdotool imagemagick"
    [bench]="libbenchmark-dev libpugixml-dev libtinyxml2-dev libxml2-dev libexpat1-dev"
    [fuzz]="clang-14 libclang-rt-14-dev"
    [icons]="librsvg2-bin"
    [windows]="g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 wine googletest util-linux
               python3 wixl msitools"
)

wanted=()
for set in "${@:-build}"; do
    [[ -n "${sets[$set]+x}" ]] || { echo "install-deps: unknown set '$set'" >&2; exit 2; }
    read -r -d "" -a pkgs <<<"${sets[$set]}" || true  # the lists may span lines
    wanted+=("${pkgs[@]}")
done

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "install-deps: installing ${missing[*]}"
source "$(dirname "${BASH_SOURCE[0]}")/apt-lock.sh"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# apt-get update does not wait for the lists' lock by itself.
wait_for_apt_lock install-deps
"${sudo[@]}" apt-get update -qq
wait_for_apt_lock install-deps
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${apt_lock_options[@]}" \
    "${missing[@]}"
