#!/usr/bin/env bash
# Runs atspi_window_test.py in an X server of its own (xvfb-run) and a private session bus with
# the accessibility bus on it. Skips (exit 77) with one line only where those pieces are missing.
# Usage: atspi-window-test.sh PELMORA PELMORA_FEED SAMPLE...
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIP: $*"; exit 77; }

launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher \
        /usr/lib/at-spi2/at-spi-bus-launcher; do
    [[ -x $candidate ]] && { launcher=$candidate; break; }
done
[[ -n $launcher ]] || skip "at-spi-bus-launcher not found (at-spi2-core)"
command -v dbus-run-session >/dev/null || skip "dbus-run-session not found (dbus)"
command -v xvfb-run >/dev/null || skip "xvfb-run not found (xvfb)"
# Debian's bindings belong to Debian's python, which another python3 on PATH may not be.
python=
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import gi; gi.require_version("Atspi", "2.0"); import pyatspi' \
            2>/dev/null; then
        python=$candidate
        break
    fi
done
[[ -n $python ]] || skip "no python3 with pyatspi and Atspi 2.0 (python3-pyatspi)"

# Inside the bus: the accessibility bus first, the test waits for it to be announced.
inner='"$0" --launch-immediately & launcher=$!
trap "kill $launcher 2>/dev/null; wait $launcher 2>/dev/null || true" EXIT
"$@"'
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
    dbus-run-session -- bash -c "$inner" "$launcher" "$python" "$here/atspi_window_test.py" "$@"
