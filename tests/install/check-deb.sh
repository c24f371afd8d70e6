#!/usr/bin/env bash
# Builds the Debian packages with cpack and checks their fields, their contents, their copyright
# and changelog, lintian's verdict and that every shared library the programs link is covered
# by Depends. With PELMORA_TEST_APT=1, as root, they are then installed with apt, the installed
# programs are run, and apt removes them again leaving none of their files; otherwise apt only
# simulates the install, which must resolve.
# Environment: as check-install-tree.sh, and PELMORA_TEST_APT.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-deb.XXXXXX")
installed_by_us=()
cleanup() {
    if [[ ${#installed_by_us[@]} -gt 0 ]]; then
        apt-get remove -y -qq -o DPkg::Lock::Timeout=600 "${installed_by_us[@]}" \
            >/dev/null 2>&1 || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

cpack --config "$PELMORA_BUILD_DIR/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; exit 1; }
arch=$(dpkg --print-architecture)
reader="$scratch/pelmora_${PELMORA_VERSION}_$arch.deb"
dev="$scratch/pelmora-xml-dev_${PELMORA_VERSION}_$arch.deb"
for deb in "$reader" "$dev"; do
    [[ -f "$deb" ]] || { echo "FAIL: cpack made no ${deb##*/}" >&2; ls "$scratch" >&2; exit 1; }
done

# The regular files a package holds, as absolute paths.
package_files() {
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|' | sort
}

check_fields() {
    local deb=$1 name=$2 section=$3 field
    [[ "$(dpkg-deb -f "$deb" Package)" == "$name" ]] || fail "${deb##*/} is not package $name"
    [[ "$(dpkg-deb -f "$deb" Version)" == "$PELMORA_VERSION" ]] || fail "$name: wrong Version"
    [[ "$(dpkg-deb -f "$deb" Section)" == "$section" ]] || fail "$name: Section is not $section"
    for field in Maintainer Description; do
        [[ -n "$(dpkg-deb -f "$deb" "$field")" ]] || fail "$name: no $field"
    done
    dpkg-deb -f "$deb" Maintainer | grep -q '<.*@.*>' || fail "$name: Maintainer has no address"
    # A long description under the summary line.
    [[ $(dpkg-deb -f "$deb" Description | wc -l) -gt 1 ]] || fail "$name: no long description"
}

check_fields "$reader" pelmora net
check_fields "$dev" pelmora-xml-dev libdevel
# A feed in Chinese, Japanese or Korean needs a font that covers it.
dpkg-deb -f "$reader" Recommends | grep -qw fonts-wqy-microhei ||
    fail "pelmora recommends no CJK font"
# Links and enclosures open through xdg-open, which a minimal system lacks.
dpkg-deb -f "$reader" Recommends | grep -qw xdg-utils || fail "pelmora recommends no xdg-utils"

reader_files=$(package_files "$reader")
dev_files=$(package_files "$dev")
for program in $(programs); do
    grep -qx "/usr/bin/$program" <<<"$reader_files" || fail "pelmora holds no /usr/bin/$program"
done
for path in /usr/share/applications/pelmora.desktop /usr/share/man/man1/pelmora-feed.1.gz \
        /usr/share/icons/hicolor/48x48/apps/pelmora.png \
        /usr/share/icons/hicolor/scalable/apps/pelmora.svg \
        /usr/share/metainfo/org.example.Pelmora.metainfo.xml; do
    grep -qx "$path" <<<"$reader_files" || fail "pelmora holds no $path"
done
for path in /usr/lib/libpelmora_xml.a /usr/lib/pkgconfig/pelmora-xml.pc \
        /usr/lib/cmake/PelmoraXML/PelmoraXMLConfig.cmake \
        /usr/include/pelmora/xml/LumXMLParser.h; do
    grep -qx "$path" <<<"$dev_files" || fail "pelmora-xml-dev holds no $path"
done
grep -v '^/usr/\(bin\|share\)/' <<<"$reader_files" && fail "pelmora holds files for developers"
grep '^/usr/bin/' <<<"$dev_files" && fail "pelmora-xml-dev holds programs"
# The two packages must be installable side by side.
comm -12 <(echo "$reader_files") <(echo "$dev_files") | grep . && fail "both packages hold these"

# Each package's copyright and changelog where Debian keeps them: the copyright file
# machine-readable with the licence's years and holder, the changelog's newest entry this
# version (a package built from its own sources is native, so its changelog is changelog.gz).
unpacked="$scratch/unpacked"
licence_holder=$(sed -n 's/^Copyright (c) //p' "$PELMORA_SOURCE_DIR/LICENSE")
for deb in "$reader" "$dev"; do
    name=$(dpkg-deb -f "$deb" Package)
    dpkg-deb -x "$deb" "$unpacked"
    doc="$unpacked/usr/share/doc/$name"
    if [[ -f "$doc/copyright" ]]; then
        head -n1 "$doc/copyright" | grep -qx \
            'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
            fail "$name: the copyright file is not machine-readable"
        grep -qxF "Copyright: $licence_holder" "$doc/copyright" ||
            fail "$name: the copyright file does not name LICENSE's $licence_holder"
    else
        fail "$name holds no /usr/share/doc/$name/copyright"
    fi
    if [[ -f "$doc/changelog.gz" ]]; then
        newest=$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)
        [[ "$newest" == "$PELMORA_VERSION" ]] ||
            fail "$name: the changelog's newest entry is $newest, not $PELMORA_VERSION"
    else
        fail "$name holds no /usr/share/doc/$name/changelog.gz"
    fi
done

# Lintian, as Debian checks a package. What it still warns of: the engine's .pc file lies in
# /usr/lib/pkgconfig with its library, where a cross build's pkg-config does not look.
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning \
        --suppress-tags pkg-config-unavailable-for-cross-compilation \
        "$reader" "$dev" >"$scratch/lintian.log" 2>&1 ||
        fail "lintian finds fault with the packages: $(grep -v '^running with root' \
            "$scratch/lintian.log")"
else
    echo "lintian: not installed; the packages are not checked by it"
fi

# The installed package that holds a library; dpkg may know it under /lib or /usr/lib.
owner_of() {
    local path
    for path in "$1" "$(realpath "$1")" "${1#/usr}" "/usr${1#/usr}"; do
        dpkg -S "$path" 2>/dev/null | head -n1 | cut -d: -f1 | grep . && return 0
    done
    return 0
}

# Depends must cover every shared library the programs link directly.
depends=$(dpkg-deb -f "$reader" Depends)
depended=$(tr ',|' '\n' <<<"$depends" | awk '{ print $1 }')
for program in $(programs); do
    binary="$unpacked/usr/bin/$program"
    file -b "$binary" | grep -q 'stripped' && ! file -b "$binary" | grep -q 'not stripped' ||
        fail "/usr/bin/$program is not stripped"
    resolved=$(ldd "$binary")
    for soname in $(objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }'); do
        library=$(awk -v so="$soname" '$1 == so && $2 == "=>" { print $3; exit }' <<<"$resolved")
        owner=$([[ -n "$library" ]] && owner_of "$library")
        [[ -n "$owner" ]] || { fail "no installed package holds $soname"; continue; }
        grep -qxF "$owner" <<<"$depended" ||
            fail "$program needs $soname from $owner, which Depends lacks: $depends"
    done
done

apt_for_real() {
    [[ "${PELMORA_TEST_APT:-}" == 1 && $(id -u) -eq 0 ]] && command -v apt-get >/dev/null
}

if ! apt_for_real; then
    echo "apt: simulating only (set PELMORA_TEST_APT=1 and run as root to install for real)"
    # As a reinstall, so that a copy installed already (as the README's apt-get install leaves
    # it) is still simulated, not skipped as the newest version.
    apt-get install --simulate --reinstall "$reader" "$dev" >"$scratch/apt.log" 2>&1 ||
        { cat "$scratch/apt.log" >&2; fail "apt cannot resolve the packages' dependencies"; }
    grep -q '^Inst pelmora ' "$scratch/apt.log" || fail "apt would not install pelmora"
    finish
    exit 0
fi

# PELMORA_TEST_APT=1 says this machine may be changed; a copy left by a killed run is replaced.
for name in pelmora pelmora-xml-dev; do
    if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
        echo "apt: $name was already installed; it is replaced, then removed"
    fi
done

export DEBIAN_FRONTEND=noninteractive
source "$PELMORA_SOURCE_DIR/scripts/apt-lock.sh"
wait_for_apt_lock deb_package_test || { fail "apt stayed busy"; finish; }
installed_by_us=(pelmora pelmora-xml-dev)
apt-get install -y -qq --reinstall "${apt_lock_options[@]}" "$reader" "$dev" \
    >"$scratch/apt.log" 2>&1 ||
    { cat "$scratch/apt.log" >&2; fail "apt could not install the packages"; finish; }
echo "apt: installed pelmora and pelmora-xml-dev"

check_programs_run /usr/bin
check_fetch_from_read_only_folder /usr/bin
report=$(desktop-file-validate /usr/share/applications/pelmora.desktop 2>&1) ||
    fail "the installed desktop entry does not validate: $report"
# Slim Debian images tell dpkg to leave man pages out; elsewhere man must find ours.
if grep -rqsE '^path-exclude[= ]+/usr/share/man' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d; then
    echo "apt: dpkg leaves man pages out on this machine; not looking for them"
elif [[ "$(man -w pelmora-feed 2>/dev/null)" != /usr/share/man/man1/pelmora-feed.1* ]]; then
    fail "man does not find pelmora-feed(1)"
fi
# The engine as the system's CMake and pkg-config find it, with no path given.
consumer_source="$PELMORA_SOURCE_DIR/tests/install/consumer"
cmake -S "$consumer_source" -B "$scratch/consumer" -DCMAKE_CXX_COMPILER="$PELMORA_CXX" \
    >"$scratch/consumer.log" 2>&1 && cmake --build "$scratch/consumer" >>"$scratch/consumer.log" \
    2>&1 && "$scratch/consumer/consumer" >/dev/null ||
    { cat "$scratch/consumer.log" >&2; fail "the CMake consumer failed against /usr"; }
read -r -a flags <<<"$(env -u PKG_CONFIG_PATH pkg-config --cflags --libs pelmora-xml)"
"$PELMORA_CXX" "$consumer_source/main.cpp" -o "$scratch/pc-consumer" "${flags[@]}" &&
    "$scratch/pc-consumer" >/dev/null ||
    fail "a program did not build and run with the system's pkg-config flags"

wait_for_apt_lock deb_package_test || true
apt-get remove -y -qq "${apt_lock_options[@]}" pelmora pelmora-xml-dev >"$scratch/apt.log" 2>&1 ||
    { cat "$scratch/apt.log" >&2; fail "apt could not remove the packages"; }
installed_by_us=()
echo "apt: removed pelmora and pelmora-xml-dev"
for name in pelmora pelmora-xml-dev; do
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' &&
        fail "$name is still installed"
done
left=$(for path in $reader_files $dev_files; do [[ -e "$path" ]] && echo "$path"; done || true)
[[ -z "$left" ]] || fail "files left after removal: $left"

finish
