#!/usr/bin/env bash
# pelmora.exe under Wine driven by keys alone through the X server: typed right after start
# (the focus starts in the address box, its text selected), Enter, then a second address typed
# straight away (Enter left the focus in the box), keypad Enter, Tab, Tab to the list and Enter
# on a row: the second feed's link is what the shell is handed (a stand-in xdg-open writes it
# down). Skipped where xvfb-run or xdotool is missing.
# Usage: win32-xinput-keys-test.sh WINDOWS_BUILD
set -euo pipefail
build=$(realpath "$1")
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "win32-xinput-keys-test: SKIPPED, no $tool"; exit 0; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-xkeys.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$scratch/opened.txt" >"$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"
# Every row of a feed has the same link, so that whichever row Enter opens, one link is handed
# on; only the second feed's rows carry the link looked for.
feed() {
    printf '<rss><channel><title>%s</title><link>%s</link><item><title>row</title><link>%s</link></item></channel></rss>\n' \
        "$1" "$2" "$2" >"$scratch/$1.xml"
}
feed first https://example.org/first
feed second https://example.org/second-by-keys
export PATH=$scratch/bin:$PATH
export WINEPREFIX=$build/wine-window WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export PELMORA_EXE=$build/app/pelmora.exe
export FIRST="file:///Z:$scratch/first.xml" SECOND="file:///Z:$scratch/second.xml"

cat >"$scratch/drive.sh" <<'DRIVE'
set -euo pipefail
wine "$PELMORA_EXE" &
program=$!
window=$(timeout 60 xdotool search --sync --name '^Pelmora  $' | head -1)
sleep 1
# The X server's focus to the window, by a click on the band where no control stands.
xdotool mousemove --window "$window" 660 50 click 1
xdotool type --delay 5 "$FIRST"
xdotool key Return
sleep 2
xdotool key ctrl+a
xdotool type --delay 5 "$SECOND"
xdotool key KP_Enter
sleep 2
xdotool key Tab Tab Down Return
for _ in $(seq 50); do [[ -s "$OPENED" ]] && break; sleep 0.2; done
# The Wine side of the program and its helpers end together.
wineserver -k 2>/dev/null || true
wait "$program" || true
DRIVE
timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" \
    env OPENED="$scratch/opened.txt" bash "$scratch/drive.sh" 2> >(grep -v XGetInputFocus >&2)
opened=$(cat "$scratch/opened.txt" 2>/dev/null || true)
if [[ "$opened" != https://example.org/second-by-keys ]]; then
    echo "win32-xinput-keys-test: the shell was handed '$opened'" >&2
    exit 1
fi
echo "win32-xinput-keys-test: typed at start, Enter twice, Tab to the list, Enter: $opened"
