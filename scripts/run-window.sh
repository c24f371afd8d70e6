#!/usr/bin/env bash
# Opens the Pelmora window built in BUILD_DIR; says so in one line when there is no display.
# Usage: scripts/run-window.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: scripts/run-window.sh BUILD_DIR}
program="$build/app/pelmora"
[[ -x "$program" ]] || { echo "run-window: $program is not built (run: make build)" >&2; exit 1; }

no_display() {
    echo "run-window: no display to open the window on ($1); run it on a desktop or under Xvfb" >&2
    exit 1
}

case "${QT_QPA_PLATFORM:-}" in
    offscreen*|minimal*|vnc*) exec "$program" ;;
esac
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    no_display "DISPLAY and WAYLAND_DISPLAY are not set"
fi
# A local X display ":N" has its socket here; without it the toolkit would abort at length.
if [[ -z "${WAYLAND_DISPLAY:-}" && "$DISPLAY" =~ ^:([0-9]+)(\.[0-9]+)?$ \
      && ! -S "/tmp/.X11-unix/X${BASH_REMATCH[1]}" ]]; then
    no_display "nothing listens on DISPLAY=$DISPLAY"
fi
exec "$program"
