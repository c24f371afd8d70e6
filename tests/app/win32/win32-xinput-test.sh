#!/usr/bin/env bash
# pelmora.exe under Wine driven by real input through the X server: a feed's address typed into
# the address box, Enter, then a double-click on the list, and the link the shell is handed
# (a stand-in xdg-open writes it down). Each step waits for what it causes (the feed server's
# log, the written link) and is repeated if that does not come. Skipped where xvfb-run or
# xdotool is missing.
# Usage: win32-xinput-test.sh WINDOWS_BUILD
set -euo pipefail
build=$(realpath "$1")
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "win32-xinput-test: SKIPPED, no $tool"; exit 0; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-xinput.XXXXXX")
served_pid=
cleanup() {
    [[ -z "$served_pid" ]] || kill "$served_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
mkdir "$scratch/bin" "$scratch/served"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$scratch/opened.txt" >"$scratch/bin/xdg-open"
# A double-click that lands before the listing opens the start row's mail link: kept apart.
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$scratch/mailed.txt" >"$scratch/bin/xdg-email"
chmod +x "$scratch/bin/xdg-open" "$scratch/bin/xdg-email"
# Every row's link is the same, so that wherever the double-click lands on the list, one link is
# handed on; the window shows the address typed only by listing this feed.
link=https://example.org/typed-by-hand
printf '<rss><channel><title>typed</title><link>%s</link><item><title>row</title><link>%s</link></item></channel></rss>\n' \
    "$link" "$link" >"$scratch/served/typed.xml"
# Served over HTTP, so that its log says when the window has fetched what was typed.
source "$source_dir/tests/support/serve-folder.sh"
serve_folder "$scratch/served" "$scratch/server.log"
port=$served_port
export PATH=$scratch/bin:$PATH
export WINEPREFIX=$build/wine-window WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$source_dir/scripts/wine-prefix.sh"
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
export PELMORA_EXE=$build/app/pelmora.exe PELMORA_FEED_URL="http://127.0.0.1:$port/typed.xml"
export OPENED=$scratch/opened.txt SERVER_LOG=$scratch/server.log

# Each step is repeated until what it should cause is seen: input that comes before the window
# takes it is lost, and a loaded machine may take seconds for that.
cat >"$scratch/drive.sh" <<'DRIVE'
set -euo pipefail
wine "$PELMORA_EXE" &
program=$!
# Whether the condition comes true within SECONDS, asked every tenth of a second.
within() {
    local seconds=$1
    shift
    for ((tenth = 0; tenth < seconds * 10; ++tenth)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
fetched() { grep -q 'GET /typed.xml ' "$SERVER_LOG"; }
opened() { [[ -s "$OPENED" ]]; }
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Pelmora  $' | head -1)
for attempt in 1 2 3 4 5; do
    # The address box's field, then the whole text replaced by the typed address.
    xdotool mousemove --window "$window" 300 18 click 1
    xdotool key --window "$window" ctrl+a BackSpace
    xdotool type --delay 5 "$PELMORA_FEED_URL"
    xdotool key Return
    within 10 fetched && break
    echo "win32-xinput-test: the typed address was not fetched (attempt $attempt)" >&2
done
for attempt in $(seq 10); do
    # The list below the band: its rows start under the column headers.
    xdotool mousemove --window "$window" 60 100 click --repeat 2 --delay 80 1
    within 3 opened && break
done
# The Wine side of the program and its helpers end together.
wineserver -k 2>/dev/null || true
wait "$program" || true
DRIVE
timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" bash "$scratch/drive.sh" \
    2> >(grep -v XGetInputFocus >&2)
fetched=$(grep -c 'GET /typed.xml ' "$scratch/server.log" || true)
opened=$(sort -u "$scratch/opened.txt" 2>/dev/null || true)
if [[ "$fetched" -eq 0 ]]; then
    echo "win32-xinput-test: the window never fetched the typed $PELMORA_FEED_URL" >&2
    exit 1
fi
if [[ "$opened" != "$link" ]]; then
    echo "win32-xinput-test: the shell was handed '$opened', not '$link'" >&2
    exit 1
fi
echo "win32-xinput-test: typed, fetched, double-clicked: the shell was handed $link"
