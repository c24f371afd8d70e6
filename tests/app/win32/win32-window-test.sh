#!/usr/bin/env bash
# Runs a window test program of the Windows build under Wine on an X server of its own, with a
# stand-in xdg-open (and xdg-email) on PATH that writes down what the shell would open.
# Usage: win32-window-test.sh WINDOWS_BUILD SOURCE_DIR PROGRAM.exe [ARGS...]
# PELMORA_WINE_DPI=144 runs it at that dpi (in a prefix of that dpi's own), and
# PELMORA_XVFB_SCREEN=1200x900x24 on a screen of that size.
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")
program=$3
shift 3
command -v xvfb-run >/dev/null || { echo "win32-window-test: SKIPPED, no xvfb-run"; exit 0; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-win32window.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
cat >"$scratch/bin/xdg-open" <<'OPEN'
#!/bin/sh
printf '%s\n' "$1" >>"$PELMORA_OPENED_UNIX"
OPEN
# Wine's shell hands mail links to the mail program instead.
cp "$scratch/bin/xdg-open" "$scratch/bin/xdg-email"
chmod +x "$scratch/bin/xdg-open" "$scratch/bin/xdg-email"
export PELMORA_OPENED_UNIX=$scratch/opened.txt
# The same file as the Windows program names it, through Wine's drive Z:.
export PELMORA_OPENED_LOG="Z:${PELMORA_OPENED_UNIX//\//\\}"
export PATH=$scratch/bin:$PATH
# A prefix of its own: the other tests' Wine server runs with no display, where no window opens.
export WINEPREFIX=$build/wine-window WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
dpi=${PELMORA_WINE_DPI:-}
[[ -z "$dpi" ]] || export WINEPREFIX=$build/wine-window-$dpi
# Its browser and mailer lists name the stand-ins alone, and a crash shows no dialog.
"$source_dir/scripts/wine-prefix.sh"
export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost
screen=${PELMORA_XVFB_SCREEN:-1024x768x24}
# The dpi is the user's setting, read as the programs start: set before, the server ended.
if [[ -n "$dpi" ]]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
        >/dev/null 2>&1
    wineserver -w
fi
# The server ends with the X server it came up with.
exec xvfb-run -a -s "-screen 0 $screen" \
    bash -c 'wine "$@"; status=$?; wineserver -k 2>/dev/null; exit $status' wine "$program" "$@"
