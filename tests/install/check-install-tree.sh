#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks it as a user and a developer would meet
# it: the file list, the desktop entry, the AppStream metadata, the icons, the man pages, the
# programs, and a program of someone else's built against the engine through CMake and through
# pkg-config, after the whole prefix has been moved (both packages must find their files
# wherever they lie).
# Environment: PELMORA_SOURCE_DIR, PELMORA_BUILD_DIR, PELMORA_QT_WINDOW, PELMORA_VERSION,
# PELMORA_CXX (the build's compiler).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"

cmake --install "$PELMORA_BUILD_DIR" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; exit 1; }

# Everything but the headers and the engine's further libraries is known by name; nothing else
# may be installed. The consumers below prove the headers and libraries whole.
expected=(
    share/applications/pelmora.desktop
    share/icons/hicolor/scalable/apps/pelmora.svg
    share/man/man1/pelmora.1.gz share/man/man1/pelmora-feed.1.gz share/man/man1/lumxml.1.gz
    share/metainfo/org.example.Pelmora.metainfo.xml
    lib/libpelmora_xml.a lib/libpelmora_platform_core.a
    lib/cmake/PelmoraXML/PelmoraXMLConfig.cmake
    lib/cmake/PelmoraXML/PelmoraXMLConfigVersion.cmake
    lib/cmake/PelmoraXML/PelmoraXMLTargets.cmake
    "lib/cmake/PelmoraXML/PelmoraXMLTargets-$(tr '[:upper:]' '[:lower:]' \
        <<<"${PELMORA_BUILD_TYPE:-relwithdebinfo}").cmake"
    lib/pkgconfig/pelmora-xml.pc
)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/pelmora.png")
done
for program in $(programs); do
    expected+=("bin/$program")
done
actual=$(cd "$prefix" && find . -type f ! -path './include/pelmora/*' | sed 's|^\./||' | sort)
extra_libraries=$(grep -xE 'lib/libpelmora_[a-z0-9_]+\.a' <<<"$actual" |
                  grep -vxE 'lib/libpelmora_(xml|platform_core)\.a' || true)
wanted=$(printf '%s\n' "${expected[@]}" $extra_libraries | sort)
[[ "$actual" == "$wanted" ]] ||
    fail "installed files differ from the expected list:
$(diff <(echo "$wanted") <(echo "$actual") | grep '^[<>]')"

for program in $(programs); do
    [[ -x "$prefix/bin/$program" ]] || fail "bin/$program is not executable"
done

desktop="$prefix/share/applications/pelmora.desktop"
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
[[ -z "$report" ]] || fail "desktop-file-validate says: $report"
# The entry starts the installed program with the address it is handed, for the feed types
# and feed: links, and shows the installed icon.
grep -qx 'Exec=pelmora %u' "$desktop" || fail "the desktop entry does not run pelmora %u"
mime_types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n')
for type in application/rss+xml application/atom+xml application/rdf+xml x-scheme-handler/feed; do
    grep -qxF "$type" <<<"$mime_types" || fail "the desktop entry does not name $type"
done
grep -qx 'Icon=pelmora' "$desktop" || fail "the desktop entry does not show the pelmora icon"
grep -q '^Name\[cs\]=' "$desktop" && grep -q '^Comment\[cs\]=' "$desktop" ||
    fail "the desktop entry has no Czech name or comment"

for size in "${sizes[@]}"; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/pelmora.png"
    [[ -f "$icon" ]] || continue
    actual_size=$(png_size "$icon")
    [[ "$actual_size" == "${size}x${size}" ]] ||
        fail "icon ${size}x${size} is ${actual_size:-not a PNG}"
done
svg="$prefix/share/icons/hicolor/scalable/apps/pelmora.svg"
grep -q '<svg[^>]*viewBox="0 0 256 256"' "$svg" || fail "pelmora.svg is not a square SVG"

# The AppStream metadata: valid, naming the installed desktop entry (validate-tree looks for
# it), with this version's release and the size of the screenshot it shows.
metainfo="$prefix/share/metainfo/org.example.Pelmora.metainfo.xml"
if command -v appstreamcli >/dev/null; then
    report=$(appstreamcli validate-tree --no-net "$prefix" 2>&1) ||
        fail "appstreamcli does not accept the AppStream metadata: $report"
else
    echo "appstreamcli: not installed; the AppStream metadata is not validated"
fi
grep -q "<launchable type=\"desktop-id\">pelmora.desktop</launchable>" "$metainfo" ||
    fail "the AppStream metadata does not launch pelmora.desktop"
first_release=$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
[[ "$first_release" == "$PELMORA_VERSION" ]] ||
    fail "the AppStream metadata's newest release is ${first_release:-none}, not $PELMORA_VERSION"
size=$(png_size "$PELMORA_SOURCE_DIR/docs/screenshot.png")
grep -q "<image type=\"source\" width=\"${size%x*}\" height=\"${size#*x}\">" "$metainfo" ||
    fail "the AppStream screenshot's size is not that of docs/screenshot.png, $size"

check_man_pages "$prefix/share/man/man1"
zgrep -q "Pelmora $PELMORA_VERSION" "$prefix/share/man/man1/pelmora.1.gz" ||
    fail "pelmora.1 does not carry version $PELMORA_VERSION"
check_usage_in_man_page "$prefix/bin" "$prefix/share/man/man1"
version=$("$prefix/bin/lumxml" --version) || fail "lumxml --version failed"
[[ "$version" == "lumxml $PELMORA_VERSION" ]] || fail "lumxml --version says: $version"
check_programs_run "$prefix/bin"
# The other user must reach the installed programs inside the scratch folder.
chmod 0755 "$scratch"
check_fetch_from_read_only_folder "$prefix/bin"

# No installed file may point back into the source or build tree.
leaks=$(grep -rlF -e "$PELMORA_SOURCE_DIR" -e "$PELMORA_BUILD_DIR" "$prefix/lib/cmake" \
        "$prefix/lib/pkgconfig" "$prefix/include" || true)
[[ -z "$leaks" ]] || fail "installed files name the source or build tree: $leaks"

# Every installed header compiles on its own: the set is whole.
mv "$prefix" "$scratch/moved"
prefix="$scratch/moved"
for header in "$prefix"/include/pelmora/*/*.h; do
    name=${header#"$prefix/include/pelmora/"}
    echo "#include \"$name\"" |
        "$PELMORA_CXX" -std=c++20 -fsyntax-only -x c++ -I "$prefix/include/pelmora" - ||
        fail "installed header $name does not compile on its own"
done

consumer_source="$PELMORA_SOURCE_DIR/tests/install/consumer"
expected_output=$'title\tOne & two\ntitle\tThree'
if cmake -S "$consumer_source" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_CXX_COMPILER="$PELMORA_CXX" >"$scratch/consumer.log" 2>&1 &&
    cmake --build "$scratch/consumer" >>"$scratch/consumer.log" 2>&1; then
    output=$("$scratch/consumer/consumer") || fail "the CMake consumer failed"
    [[ "$output" == "$expected_output" ]] || fail "the CMake consumer printed: $output"
else
    cat "$scratch/consumer.log" >&2
    fail "the CMake consumer did not build against the installed package"
fi

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
[[ "$(pkg-config --modversion pelmora-xml)" == "$PELMORA_VERSION" ]] ||
    fail "pkg-config gives another version than $PELMORA_VERSION"
read -r -a flags <<<"$(pkg-config --cflags --libs pelmora-xml)"
if "$PELMORA_CXX" "$consumer_source/main.cpp" -o "$scratch/pc-consumer" "${flags[@]}"; then
    output=$("$scratch/pc-consumer") || fail "the pkg-config consumer failed"
    [[ "$output" == "$expected_output" ]] || fail "the pkg-config consumer printed: $output"
else
    fail "the one-file program did not build with pkg-config's flags: ${flags[*]}"
fi

finish
