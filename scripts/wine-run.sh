#!/usr/bin/env bash
# Runs a Windows program under Wine, headless and quiet, in a Wine prefix of its own (default:
# a folder "wine" beside the build's CMakeCache.txt, found from the working directory up).
# Usage: scripts/wine-run.sh PROGRAM.exe [ARGS...]      (WINEPREFIX=... chooses the prefix)
set -euo pipefail

if [[ -z "${WINEPREFIX:-}" ]]; then
    dir=$PWD
    while [[ "$dir" != / && ! -f "$dir/CMakeCache.txt" ]]; do dir=$(dirname "$dir"); done
    [[ -f "$dir/CMakeCache.txt" ]] || { echo "wine-run: no build folder above $PWD" >&2; exit 2; }
    WINEPREFIX="$dir/wine"
fi
export WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their install would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY  # console programs only; no window may open

# The first run makes the prefix, once, while parallel runs wait for it.
"$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh"
# The server and the prefix's own helper programs started apart, their output nowhere: started
# by a program, they would hold its output pipes open for seconds after it ended. Under the lock,
# so that no parallel run starts them meanwhile.
exec 9>"$WINEPREFIX.lock"
flock 9
if wineserver -p30 </dev/null >/dev/null 2>&1; then
    wine wineboot </dev/null >/dev/null 2>&1 || true
fi
flock -u 9
exec 9>&-
exec wine "$@"
