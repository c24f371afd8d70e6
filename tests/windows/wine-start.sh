# Sourced by the Windows tests' scripts, after they set WINEPREFIX.
#
# wine_start PROGRAM [ARGS...] runs a console program under Wine (scripts/wine-run.sh) with its
# standard output, standard error and exit code. Our programs never fail without a message: a
# nonzero exit with nothing on standard error is Wine failing to start or run the program, which
# a loaded machine sometimes sees. Such a start is made once more, and the reason kept on
# standard error.
pelmora_wine_run=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/wine-run.sh

wine_start() {
    local out err rc=0
    out=$(mktemp "${TMPDIR:-/tmp}/pelmora-wine-start.XXXXXX")
    err=$(mktemp "${TMPDIR:-/tmp}/pelmora-wine-start.XXXXXX")
    "$pelmora_wine_run" "$@" >"$out" 2>"$err" </dev/null || rc=$?
    if [[ $rc != 0 && ! -s $err ]]; then
        echo "wine-start: $(basename "$1") $(printf '%q ' "${@:2}")exited $rc without a" \
             "message; started again" >&2
        rc=0
        "$pelmora_wine_run" "$@" >"$out" 2>"$err" </dev/null || rc=$?
    fi
    cat "$out"
    cat "$err" >&2
    rm -f "$out" "$err"
    return "$rc"
}

# Names the line and command of a script that stops on an unexpected failure, which set -e
# alone would end without a word.
wine_test_stops_aloud() {
    set -E
    trap "echo \"$1: stopped at line \$LINENO: \$BASH_COMMAND (exit \$?)\" >&2" ERR
}
