#!/usr/bin/env bash
# pelmora.exe under Wine driven by real input through the X server: a feed's address typed into
# the address box, Enter, then a double-click on the list, and the link the shell is handed
# (a stand-in xdg-open writes it down). Skipped where xvfb-run or xdotool is missing.
# Usage: win32-xinput-test.sh WINDOWS_BUILD
set -euo pipefail
build=$(realpath "$1")
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "win32-xinput-test: SKIPPED, no $tool"; exit 0; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-xinput.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$scratch/opened.txt" >"$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"
# Every row's link is the same, so that wherever the double-click lands on the list, one link is
# handed on; the window shows the address typed only by listing this feed.
link=https://example.org/typed-by-hand
printf '<rss><channel><title>typed</title><link>%s</link><item><title>row</title><link>%s</link></item></channel></rss>\n' \
    "$link" "$link" >"$scratch/typed.xml"
export PATH=$scratch/bin:$PATH
export WINEPREFIX=$build/wine-window WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export PELMORA_EXE=$build/app/pelmora.exe PELMORA_FEED_URL="file:///Z:$scratch/typed.xml"

cat >"$scratch/drive.sh" <<'DRIVE'
set -euo pipefail
wine "$PELMORA_EXE" &
program=$!
window=$(timeout 60 xdotool search --sync --name '^Pelmora  $' | head -1)
sleep 1
# The address box's field, then the whole text replaced by the typed address.
xdotool mousemove --window "$window" 300 18 click 1
xdotool key --window "$window" ctrl+a BackSpace
xdotool type --delay 5 "$PELMORA_FEED_URL"
xdotool key Return
sleep 2
# The list below the band: its rows start under the column headers.
xdotool mousemove --window "$window" 60 100 click --repeat 2 --delay 80 1
for _ in $(seq 50); do [[ -s "$OPENED" ]] && break; sleep 0.2; done
# The Wine side of the program and its helpers end together.
wineserver -k 2>/dev/null || true
wait "$program" || true
DRIVE
OPENED=$scratch/opened.txt timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" \
    env OPENED="$scratch/opened.txt" bash "$scratch/drive.sh" 2> >(grep -v XGetInputFocus >&2)
opened=$(cat "$scratch/opened.txt" 2>/dev/null || true)
if [[ "$opened" != "$link" ]]; then
    echo "win32-xinput-test: the shell was handed '$opened', not '$link'" >&2
    exit 1
fi
echo "win32-xinput-test: typed, fetched, double-clicked: the shell was handed $link"
