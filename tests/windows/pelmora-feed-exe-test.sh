#!/usr/bin/env bash
# A test program of the Linux build's run against pelmora-feed.exe under Wine: pelmorafeed_test
# (the server stays on the Linux side, the cases and their expected rows, messages and exit codes
# are the same; those with no Windows form skip with their reason) or pacedfeed_test (both
# builds side by side against the paced servers, its figures into WINDOWS_BUILD).
# Usage: pelmora-feed-exe-test.sh LINUX_BUILD WINDOWS_BUILD SOURCE_DIR TEST_PROGRAM [ARGS...]
set -euo pipefail
linux_build=$1
windows_build=$(realpath "$2")
source_dir=$(realpath "$3")
export WINEPREFIX=$windows_build/wine
export PELMORA_FEED_WINDOWS=$windows_build/tools/pelmora-feed.exe
export PELMORA_FEED_LAUNCHER=$source_dir/scripts/wine-run.sh
# Wine names the user's folder after the Unix user and sets LOCALAPPDATA from its own profile.
export PELMORA_FEED_CACHE=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Pelmora
export no_proxy=127.0.0.1,localhost,invalid NO_PROXY=127.0.0.1,localhost,invalid
export PELMORA_PACED_FIGURES=$windows_build/pelmora-feed-paced.txt
[[ "$4" != pacedfeed_test ]] || rm -f "$PELMORA_PACED_FIGURES"
exec "$linux_build/tests/feed/$4" "${@:5}"
