#!/usr/bin/env bash
# The installer package under Wine: installed with msiexec /qn, its three programs in Program
# Files with a Start-menu shortcut and an uninstall entry, the installed pelmora-feed.exe listing
# a sample feed as the build's own does; then removed with /x, leaving none of it behind.
# Usage: msi-test.sh WINDOWS_BUILD SOURCE_DIR VERSION
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")
version=$3
msi=$build/pelmora-$version-win64.msi
fail() {
    echo "msi-test: $*" >&2
    exit 1
}
cmake --build "$build" --target msi >/dev/null || fail "the package could not be built"
[[ -f "$msi" ]] || fail "no $msi"
# A prefix of its own, so that nothing installed stays in the one the other tests use.
export WINEPREFIX=$build/wine-msi
rm -rf "$WINEPREFIX"
wine_run=$source_dir/scripts/wine-run.sh
"$wine_run" msiexec /i "$(winepath -w "$msi" 2>/dev/null || echo "Z:${msi//\//\\}")" /qn ||
    fail "msiexec /i failed"

folder="$WINEPREFIX/drive_c/Program Files/Pelmora"
for program in pelmora.exe pelmora-feed.exe lumxml.exe; do
    [[ -f "$folder/$program" ]] || fail "$program is not in Program Files\\Pelmora"
done
shortcut=$(find "$WINEPREFIX/drive_c" -iname 'Pelmora.lnk' | head -1)
[[ -n "$shortcut" && "$shortcut" == *"Start Menu/Programs"* ]] || fail "no Start-menu shortcut"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
entries() {
    "$wine_run" reg query "$uninstall" /s 2>/dev/null | tr -d '\r' | grep -c "DisplayName.*Pelmora" || true
}
[[ "$(entries)" -ge 1 ]] || fail "no uninstall entry"

# The installed tool lists a sample as the build's own tool does.
sample=$source_dir/samples/rss2-utf8.xml
installed=$("$wine_run" "$folder/pelmora-feed.exe" "$sample")
built=$("$wine_run" "$build/tools/pelmora-feed.exe" "$sample")
[[ -n "$installed" && "$installed" == "$built" ]] ||
    fail "the installed pelmora-feed.exe listed:"$'\n'"$installed"

"$wine_run" msiexec /x "Z:${msi//\//\\}" /qn || fail "msiexec /x failed"
[[ ! -e "$folder/pelmora.exe" && ! -e "$folder/pelmora-feed.exe" && ! -e "$folder/lumxml.exe" ]] ||
    fail "programs left in Program Files after removal"
[[ -z "$(find "$WINEPREFIX/drive_c" -iname 'Pelmora.lnk')" ]] || fail "the shortcut stayed"
[[ "$(entries)" -eq 0 ]] || fail "the uninstall entry stayed"
echo "msi-test: $(basename "$msi") ($(stat -c %s "$msi") bytes) installed, listed a feed, removed"
