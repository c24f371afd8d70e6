#!/usr/bin/env bash
# The installer package under Wine: installed with msiexec /qn, its three programs in Program
# Files with a Start-menu shortcut and an uninstall entry, the installed pelmora-feed.exe listing
# a sample feed as the build's own does, never keeping its work file in Program Files, also where
# its folder cannot be written; then removed with /x, leaving none of it behind.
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
source "$source_dir/tests/windows/wine-start.sh"
wine_test_stops_aloud msi-test
cmake --build "$build" --target msi >/dev/null || fail "the package could not be built"
[[ -f "$msi" ]] || fail "no $msi"
# A prefix of its own, so that nothing installed stays in the one the other tests use.
export WINEPREFIX=$build/wine-msi
rm -rf "$WINEPREFIX"
wine_start msiexec /i "$(winepath -w "$msi" 2>/dev/null || echo "Z:${msi//\//\\}")" /qn ||
    fail "msiexec /i failed"

folder="$WINEPREFIX/drive_c/Program Files/Pelmora"
for program in pelmora.exe pelmora-feed.exe lumxml.exe; do
    [[ -f "$folder/$program" ]] || fail "$program is not in Program Files\\Pelmora"
done
shortcut=$(find "$WINEPREFIX/drive_c" -iname 'Pelmora.lnk' | head -1)
[[ -n "$shortcut" && "$shortcut" == *"Start Menu/Programs"* ]] || fail "no Start-menu shortcut"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
entries() {
    wine_start reg query "$uninstall" /s 2>/dev/null | tr -d '\r' |
        grep -c "DisplayName.*Pelmora" || true
}
[[ "$(entries)" -ge 1 ]] || fail "no uninstall entry"

# The installed tool lists a sample as the build's own tool does.
sample=$source_dir/samples/rss2-utf8.xml
installed=$(wine_start "$folder/pelmora-feed.exe" "$sample")
built=$(wine_start "$build/tools/pelmora-feed.exe" "$sample")
[[ -n "$installed" && "$installed" == "$built" ]] ||
    fail "the installed pelmora-feed.exe listed:"$'\n'"$installed"

# Where Program Files cannot be written (a read-only mount, since root writes anywhere), the
# installed tool fetches into the user's local application data: a feed over HTTP is listed, and
# a body that fails to load leaves its work file there and nothing in Program Files.
cache="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Pelmora"
if unshare -m true 2>/dev/null; then
    served=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-msi.XXXXXX")
    cp "$sample" "$served/feed.xml"
    printf '<rss><![CDATA[x' >"$served/broken.xml"
    source "$source_dir/tests/support/serve-folder.sh"
    served_pid=
    trap '[[ -z $served_pid ]] || kill "$served_pid" 2>/dev/null; rm -rf "$served"' EXIT
    serve_folder "$served" /dev/null
    port=$served_port
    export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
    # Wine's server opens the files for its programs: it too runs inside the mount namespace,
    # started there and ended before the namespace goes.
    read_only() {
        wineserver -k 2>/dev/null || true
        unshare -m bash -c 'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" &&
            ! touch "$1/probe" 2>/dev/null || exit 99
            source "$2"; wine_start "$1/pelmora-feed.exe" "$3"; status=$?
            wineserver -k 2>/dev/null; exit $status' \
            _ "$folder" "$source_dir/tests/windows/wine-start.sh" "$1"
    }
    # Writable as well, Program Files never takes the work file: a UTF-32 body, refused once
    # downloaded, leaves it in the user's local application data.
    printf '\xff\xfe\0\0<\0\0\0/\0\0\0>\0\0\0' >"$served/utf32.xml"
    rm -rf "$cache"
    ! wine_start "$folder/pelmora-feed.exe" "http://127.0.0.1:$port/utf32.xml" >/dev/null 2>&1 ||
        fail "a UTF-32 body was listed"
    [[ -n "$(find "$cache" -type f 2>/dev/null)" ]] || fail "no work file in $cache"
    [[ -z "$(ls -A "$folder" | grep -v '\.exe$')" ]] || fail "files written into Program Files"
    rm -rf "$cache"
    listing=$(read_only "http://127.0.0.1:$port/feed.xml") ||
        fail "the tool failed where its folder is read-only"
    [[ "$listing" == "$built" ]] || fail "read-only, it listed:"$'\n'"$listing"
    ! read_only "http://127.0.0.1:$port/broken.xml" >/dev/null 2>&1 ||
        fail "a broken body was listed"
    [[ -n "$(find "$cache" -type f 2>/dev/null)" ]] || fail "no work file in $cache"
    [[ -z "$(ls -A "$folder" | grep -v '\.exe$')" ]] || fail "files written into Program Files"
else
    echo "msi-test: the read-only folder SKIPPED, no mount namespace (unshare -m)"
fi

wine_start msiexec /x "Z:${msi//\//\\}" /qn || fail "msiexec /x failed"
[[ ! -e "$folder/pelmora.exe" && ! -e "$folder/pelmora-feed.exe" && ! -e "$folder/lumxml.exe" ]] ||
    fail "programs left in Program Files after removal"
[[ -z "$(find "$WINEPREFIX/drive_c" -iname 'Pelmora.lnk')" ]] || fail "the shortcut stayed"
[[ "$(entries)" -eq 0 ]] || fail "the uninstall entry stayed"
echo "msi-test: $(basename "$msi") ($(stat -c %s "$msi") bytes) installed, listed a feed, removed"
