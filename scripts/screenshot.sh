#!/usr/bin/env bash
# Makes docs/screenshot.png: the real window under Xvfb, listing a sample feed opened by its
# file:// address, as a user would type it, then sorted by date with the find line open.
# Usage: scripts/screenshot.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
sample="samples/rss2-windows-1250.xml"
output="docs/screenshot.png"

[[ -n "${SCREENSHOT_NO_DEPS:-}" ]] || bash scripts/install-deps.sh build run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target pelmora

display=""
for n in $(seq 90 140); do
    if [[ ! -e "/tmp/.X11-unix/X$n" && ! -e "/tmp/.X$n-lock" ]]; then display=":$n"; break; fi
done
[[ -n "$display" ]] || { echo "screenshot: no free X display number" >&2; exit 1; }

xvfb_pid=""
app_pid=""
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x640x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do [[ -S "/tmp/.X11-unix/X${display#:}" ]] && break; sleep 0.1; done

bash scripts/run-window.sh "$build" &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pelmora  $' | head -n 1)
[[ -n "$window" ]] || { echo "screenshot: the window did not appear" >&2; exit 1; }

# Type the sample's address over the default one and press OK.
xdotool mousemove --window "$window" 300 18 click 1
xdotool key ctrl+a
xdotool type --delay 2 "file://$PWD/$sample"
xdotool mousemove --window "$window" 632 20 click 1
sleep 2
# Sorted by date (a click on its header), then the find line open with a word typed.
xdotool mousemove --window "$window" "${DATE_HEADER_X:-560}" "${HEADER_Y:-72}" click 1
sleep 0.5
xdotool key ctrl+f
xdotool type --delay 20 "${FIND_WORDS:-zlutoucky}"
# Away from the controls, and past the next clock tick.
xdotool mousemove --window "$window" 660 200
sleep 1.5

mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "screenshot: wrote $output"
