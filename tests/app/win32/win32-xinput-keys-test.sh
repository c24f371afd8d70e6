#!/usr/bin/env bash
# pelmora.exe under Wine driven by keys alone through the X server: typed right after start
# (the focus starts in the address box, its text selected), Enter, then a second address typed
# straight away (Enter left the focus in the box), keypad Enter, Tab, Tab to the list and Enter
# on a row: the second feed's link is what the shell is handed (a stand-in xdg-open writes it
# down). Skipped where xvfb-run or xdotool is missing.
# Usage: win32-xinput-keys-test.sh WINDOWS_BUILD
set -euo pipefail
build=$(realpath "$1")
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "win32-xinput-keys-test: SKIPPED, no $tool"; exit 0; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-xkeys.XXXXXX")
served_pid=
cleanup() {
    [[ -z "$served_pid" ]] || kill "$served_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
mkdir "$scratch/bin" "$scratch/served"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$scratch/opened.txt" >"$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"
# Every row of a feed has the same link, so that whichever row Enter opens, one link is handed
# on; only the second feed's rows carry the link looked for.
feed() {
    printf '<rss><channel><title>%s</title><link>%s</link><item><title>row</title><link>%s</link></item></channel></rss>\n' \
        "$1" "$2" "$2" >"$scratch/served/$1.xml"
}
feed first https://example.org/first
feed second https://example.org/second-by-keys
# Served over HTTP, so that its log says when the window has fetched what was typed.
source "$source_dir/tests/support/serve-folder.sh"
serve_folder "$scratch/served" "$scratch/server.log"
port=$served_port
export PATH=$scratch/bin:$PATH
export WINEPREFIX=$build/wine-window WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$source_dir/scripts/wine-prefix.sh"
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
export PELMORA_EXE=$build/app/pelmora.exe SERVER_LOG=$scratch/server.log
export FIRST="http://127.0.0.1:$port/first.xml" SECOND="http://127.0.0.1:$port/second.xml"
# The window keeps its work file beside the program while a fetch runs and lists.
export WORK_FOLDER=$build/app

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
# A feed is listed once the server has sent it and the window's work file is gone again; keys
# sent before that are dropped, as the window drops input during a fetch.
listed() {
    grep -q "GET /$1.xml " "$SERVER_LOG" || return 1
    ! compgen -G "$WORK_FOLDER/local.xml*" >/dev/null &&
        ! compgen -G "$WORK_FOLDER/.local.xml*" >/dev/null
}
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Pelmora  $' | head -1)
# Keys that come before the window takes them are lost on a loaded machine: typed again, with
# the box's text still selected, since nothing but the band was clicked.
for attempt in 1 2 3; do
    # The X server's focus to the window, by a click on the band where no control stands.
    xdotool mousemove --window "$window" 660 50 click 1
    xdotool type --delay 5 "$FIRST"
    xdotool key Return
    within 20 listed first && break
    echo "win32-xinput-keys-test: the first feed was not listed (attempt $attempt)" >&2
done
# The input block ends just after the work file goes.
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 5 "$SECOND"
xdotool key KP_Enter
within 60 listed second || echo "win32-xinput-keys-test: the second feed was not listed" >&2
sleep 0.5
xdotool key Tab Tab Down Return
within 10 test -s "$OPENED" || true
# The Wine side of the program and its helpers end together.
wineserver -k 2>/dev/null || true
wait "$program" || true
DRIVE
timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" \
    env OPENED="$scratch/opened.txt" bash "$scratch/drive.sh" 2> >(grep -v XGetInputFocus >&2)
opened=$(cat "$scratch/opened.txt" 2>/dev/null || true)
if [[ "$opened" != https://example.org/second-by-keys ]]; then
    echo "win32-xinput-keys-test: the shell was handed '$opened'" >&2
    exit 1
fi
echo "win32-xinput-keys-test: typed at start, Enter twice, Tab to the list, Enter: $opened"
