#!/usr/bin/env bash
# The Windows zip as a developer meets it: its file list, lumxml.exe and pelmora-feed.exe each
# alone in a folder of its own, every header compiling on its own with MinGW, and a program of someone else's built
# against the engine through CMake and through pkg-config, then run under Wine.
# Usage: check-package.sh WINDOWS_BUILD SOURCE_DIR VERSION
set -euo pipefail
build=$(realpath "$1")
source_dir=$2
version=$3
export WINEPREFIX=$build/wine
mingw_cxx=x86_64-w64-mingw32-g++-posix

fail() {
    echo "check-package: $*" >&2
    exit 1
}
source "$source_dir/tests/windows/wine-start.sh"
wine_test_stops_aloud check-package

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-winpackage.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G ZIP >"$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
zip=$build/pelmora-$version-win64.zip
[[ -f "$zip" ]] || fail "no $zip"
(cd "$scratch" && cmake -E tar xf "$zip")
root=$scratch/pelmora-$version-win64
[[ -d "$root" ]] || fail "the zip holds no folder pelmora-$version-win64"

# Everything but the headers is known by name; nothing else may be there.
expected=(
    bin/lumxml.exe bin/pelmora-feed.exe bin/pelmora.exe
    lib/libpelmora_xml.a lib/libpelmora_platform_core.a
    lib/cmake/PelmoraXML/PelmoraXMLConfig.cmake
    lib/cmake/PelmoraXML/PelmoraXMLConfigVersion.cmake
    lib/cmake/PelmoraXML/PelmoraXMLTargets.cmake
    lib/cmake/PelmoraXML/PelmoraXMLTargets-relwithdebinfo.cmake
    lib/pkgconfig/pelmora-xml.pc
)
actual=$(cd "$root" && find . -type f ! -path './include/pelmora/*/*.h' | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ "$actual" == "$wanted" ]] || fail "the zip holds:"$'\n'"$actual"
[[ -f "$root/include/pelmora/xml/LumXMLParser.h" ]] || fail "the engine's headers are missing"
leaks=$(grep -rlF -e "$source_dir" -e "$build" "$root/lib/cmake" "$root/lib/pkgconfig" \
        "$root/include" || true)
[[ -z "$leaks" ]] || fail "files in the zip name the source or build tree: $leaks"

# lumxml.exe with nothing beside it gives the build's own output.
mkdir "$scratch/alone"
cp "$root/bin/lumxml.exe" "$scratch/alone/"
sample=$source_dir/samples/rss2-utf8.xml
wine_start "$scratch/alone/lumxml.exe" tree "$sample" >"$scratch/alone.out" ||
    fail "lumxml.exe from the zip did not run on its own"
wine_start "$build/tools/lumxml.exe" tree "$sample" >"$scratch/build.out"
cmp -s "$scratch/alone.out" "$scratch/build.out" ||
    fail "lumxml.exe from the zip printed another tree"

# pelmora-feed.exe alone fetches a file: address through its work file beside it, which goes.
cp "$root/bin/pelmora-feed.exe" "$scratch/alone/"
wine_start "$scratch/alone/pelmora-feed.exe" "file://$sample" >"$scratch/alone.rows" ||
    fail "pelmora-feed.exe from the zip did not run on its own"
wine_start "$build/tools/pelmora-feed.exe" "$sample" >"$scratch/build.rows"
cmp -s "$scratch/alone.rows" "$scratch/build.rows" ||
    fail "pelmora-feed.exe from the zip printed other rows"
left=$(cd "$scratch/alone" && ls -A)
[[ "$left" == $'lumxml.exe\npelmora-feed.exe' ]] || fail "pelmora-feed.exe left: $left"

# Alone, and after <windows.h>, whose macros a Windows program has about.
for header in "$root"/include/pelmora/*/*.h; do
    name=${header#"$root/include/pelmora/"}
    echo "#include \"$name\"" |
        "$mingw_cxx" -std=c++20 -fsyntax-only -x c++ -I "$root/include/pelmora" - ||
        fail "header $name does not compile on its own"
    printf '#include <windows.h>\n#include "%s"\n' "$name" |
        "$mingw_cxx" -std=c++20 -fsyntax-only -x c++ -I "$root/include/pelmora" - ||
        fail "header $name does not compile after <windows.h>"
done

# The consumer writes through std::cout in text mode, as a Windows program does: CR LF.
printf 'title\tOne & two\r\ntitle\tThree\r\n' >"$scratch/expected"
consumer_source=$source_dir/tests/install/consumer
if cmake -S "$consumer_source" -B "$scratch/consumer" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
        -DPelmoraXML_DIR="$root/lib/cmake/PelmoraXML" >"$scratch/consumer.log" 2>&1 &&
    cmake --build "$scratch/consumer" >>"$scratch/consumer.log" 2>&1; then
    wine_start "$scratch/consumer/consumer.exe" >"$scratch/consumer.out" ||
        fail "the CMake consumer failed"
    cmp -s "$scratch/consumer.out" "$scratch/expected" ||
        fail "the CMake consumer printed: $(od -c "$scratch/consumer.out")"
else
    cat "$scratch/consumer.log" >&2
    fail "the CMake consumer did not build against the zip's engine"
fi

export PKG_CONFIG_PATH=$root/lib/pkgconfig
[[ "$(pkg-config --modversion pelmora-xml)" == "$version" ]] ||
    fail "pkg-config gives another version than $version"
read -r -a flags <<<"$(pkg-config --cflags --libs pelmora-xml)"
"$mingw_cxx" "$consumer_source/main.cpp" -o "$scratch/pc-consumer.exe" -static "${flags[@]}" ||
    fail "the pkg-config consumer did not build"
wine_start "$scratch/pc-consumer.exe" >"$scratch/pc-consumer.out" ||
    fail "the pkg-config consumer failed"
cmp -s "$scratch/pc-consumer.out" "$scratch/expected" ||
    fail "the pkg-config consumer printed: $(od -c "$scratch/pc-consumer.out")"
echo "check-package: $(basename "$zip") is whole"
