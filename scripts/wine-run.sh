#!/usr/bin/env bash
# Runs a Windows program under Wine, headless and quiet, in a Wine prefix of its own (default:
# a folder "wine" beside the build's CMakeCache.txt, found from the working directory up).
# Usage: scripts/wine-run.sh [--again] PROGRAM.exe [ARGS...]   (WINEPREFIX=... chooses the prefix)
# --again, for programs that always print (the test programs): a run that exits nonzero having
# printed nothing at all is Wine failing to start it, which a loaded machine sometimes sees; it
# is made once more and the first exit said. The output then comes when the program has ended.
set -euo pipefail
again=
if [[ ${1:-} == --again ]]; then
    again=1
    shift
fi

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
[[ -n $again ]] || exec wine "$@"
out=$(mktemp "${TMPDIR:-/tmp}/pelmora-wine-run.XXXXXX")
err=$(mktemp "${TMPDIR:-/tmp}/pelmora-wine-run.XXXXXX")
trap 'rm -f "$out" "$err"' EXIT
status=0
wine "$@" >"$out" 2>"$err" || status=$?
if [[ $status != 0 && ! -s $out && ! -s $err ]]; then
    echo "wine-run: $(basename "$1") exited $status without printing; started again" >&2
    status=0
    wine "$@" >"$out" 2>"$err" || status=$?
fi
cat "$out"
cat "$err" >&2
exit "$status"
