#!/usr/bin/env bash
# pelmora.exe --help and --version under Wine with no display: each prints its text to the
# standard output it was given (a pipe here, and a file through cmd's redirection) and ends
# with 0, without a window. A window would wait for its close: the timeout fails it then.
# Without a display and without --help, it ends with 1 and the reason on its error output.
# Usage: pelmora-exe-info-test.sh WINDOWS_BUILD SOURCE_DIR VERSION [LINUX_BUILD]
# With LINUX_BUILD, --help's text is the Linux program's, byte for byte.
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")
version=$3
linux_build=${4:-}
export WINEPREFIX=$build/wine
run=("$source_dir/scripts/wine-run.sh")
fail() { echo "pelmora-exe-info-test: $*" >&2; exit 1; }

printed=$(timeout 60 "${run[@]}" "$build/app/pelmora.exe" --version) ||
    fail "--version ended with $?"
[[ "$printed" == "pelmora $version" ]] || fail "--version printed '$printed'"

help=$(timeout 60 "${run[@]}" "$build/app/pelmora.exe" --help) || fail "--help ended with $?"
[[ "$help" == "usage: pelmora [--] [URL]"* ]] || fail "--help printed '$help'"
[[ "$help" == *"--version"* ]] || fail "--help names no --version: '$help'"
if [[ -n "$linux_build" && -x "$linux_build/app/pelmora" ]]; then
    # No CR before the line feeds in a pipe.
    cmp <(timeout 60 "${run[@]}" "$build/app/pelmora.exe" --help) \
        <("$linux_build/app/pelmora" --help) || fail "--help differs from the Linux program's"
fi

# Started by cmd with its output sent to a file, as a user on Windows would ask for it.
rm -f "$WINEPREFIX/drive_c/pelmora-version.txt"
windows_exe="Z:${build//\//\\}\\app\\pelmora.exe"
timeout 60 "${run[@]}" cmd /c "$windows_exe --version > C:\\pelmora-version.txt" ||
    fail "cmd /c pelmora.exe --version ended with $?"
[[ "$(cat "$WINEPREFIX/drive_c/pelmora-version.txt")" == "pelmora $version" ]] ||
    fail "through cmd: '$(cat "$WINEPREFIX/drive_c/pelmora-version.txt")'"
# Without a display no window can be made: the program says so and ends with 1, not with the
# runtime's abort.
status=0
error=$(timeout 60 "${run[@]}" "$build/app/pelmora.exe" 2>&1 >/dev/null) || status=$?
[[ $status -eq 1 && "$error" == *"pelmora: Okno nelze vytvořit."* && "$error" != *terminate* ]] ||
    fail "without a display it ended with $status: $error"
echo "pelmora-exe-info-test: --help and --version printed and ended with 0, no window;" \
    "without a display it ended with 1"
