#!/usr/bin/env bash
# Makes the tests' Wine prefix WINEPREFIX once (parallel callers wait for it) with what they rely
# on: no crash dialog, so that a crash ends the program at once with winedbg's backtrace on
# standard error instead of a dialog waiting on a display nobody sees; and links handed to
# xdg-open, mail links to xdg-email, as found on PATH where a test puts its stand-ins. Wine's own
# lists try /usr/bin/open first for mail, which xdg-utils makes the system's xdg-open.
# Usage: WINEPREFIX=... scripts/wine-prefix.sh
set -euo pipefail
: "${WINEPREFIX:?wine-prefix: WINEPREFIX is not set}"
# Renamed whenever the settings change, so that an existing prefix takes the new ones.
done_mark=$WINEPREFIX/.pelmora-settings-1
[[ -f "$done_mark" ]] && exit 0

export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their install would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Made with no display: a window test's server must start with the display the test gives it.
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
[[ -f "$done_mark" ]] && exit 0
log=$(mktemp "${TMPDIR:-/tmp}/pelmora-wine-prefix.XXXXXX")
trap 'rm -f "$log"' EXIT
{
    [[ -f "$WINEPREFIX/system.reg" ]] || wineboot -i
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d xdg-open /f
    wine reg add 'HKCU\Software\Wine\WineBrowser' /v Mailers /t REG_SZ /d xdg-email /f
    # The server writes the registry out as it ends.
    wineserver -w
} </dev/null >"$log" 2>&1 ||
    { cat "$log" >&2; echo "wine-prefix: cannot set up $WINEPREFIX" >&2; exit 1; }
for value in ShowCrashDialog Browsers Mailers; do
    grep -q "^\"$value\"=" "$WINEPREFIX/user.reg" ||
        { echo "wine-prefix: $value did not reach $WINEPREFIX/user.reg" >&2; exit 1; }
done
touch "$done_mark"
