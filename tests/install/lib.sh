# shellcheck shell=bash
# Checks shared by the installed-tree and the Debian-package tests (sourced, not run).
# The caller sets PELMORA_SOURCE_DIR, PELMORA_BUILD_DIR and PELMORA_QT_WINDOW (ON or OFF).

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Ends the test with the verdict; the caller's EXIT trap still cleans up.
finish() {
    if [[ $failures -gt 0 ]]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "every check passed"
}

# The programs the build makes: the window only when it is built.
programs() {
    [[ "$PELMORA_QT_WINDOW" == ON ]] && echo pelmora
    echo pelmora-feed lumxml
}

# "WIDTHxHEIGHT" of a PNG, read from its IHDR chunk; empty when the file is no PNG.
png_size() {
    local header
    header=$(od -An -tx1 -N24 "$1" | tr -d ' \n')
    [[ "${header:0:16}" == 89504e470d0a1a0a && "${header:24:8}" == 49484452 ]] || return 0
    echo "$((16#${header:32:8}))x$((16#${header:40:8}))"
}

# The installed programs run: the tools give the build tree's bytes for a sample, the window
# starts on the offscreen platform and is still up after two seconds.
check_programs_run() {
    local bindir=$1 sample="$PELMORA_SOURCE_DIR/samples/rss2-utf8.xml"
    local command
    for command in "lumxml tree" "lumxml save" "pelmora-feed"; do
        local words installed built
        read -r -a words <<<"$command"
        installed=$("$bindir/${words[0]}" "${words[@]:1}" "$sample" 2>&1) ||
            fail "installed $command failed: $installed"
        built=$("$PELMORA_BUILD_DIR/tools/${words[0]}" "${words[@]:1}" "$sample" 2>&1)
        [[ -n "$installed" && "$installed" == "$built" ]] ||
            fail "installed $command differs from the build's on $sample"
    done
    [[ "$PELMORA_QT_WINDOW" == ON ]] || return 0
    local status=0 cache
    # A cache folder of its own: the window's start clears the work folder, which for root (who
    # owns the installed folder too) is the cache folder, not the user's real one here.
    cache=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-cache.XXXXXX")
    QT_QPA_PLATFORM=offscreen XDG_CACHE_HOME="$cache" timeout 2 "$bindir/pelmora" >/dev/null 2>&1 ||
        status=$?
    rm -rf "$cache"
    [[ $status -eq 124 ]] || fail "the installed window did not stay up (exit $status)"
}

# The installed tool fetches a feed as a user who cannot write beside it, as under /usr/bin:
# the work file goes to that user's cache folder, the rows are the build's, nothing is left.
# As root the run drops to nobody (root writes anywhere); otherwise the folder loses its write
# bits for the run.
check_fetch_from_read_only_folder() {
    local bindir=$1 home listed expected
    home=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-user.XXXXXX")
    cp "$PELMORA_SOURCE_DIR/samples/rss2-utf8.xml" "$home/feed.xml"
    local run=(env HOME="$home" XDG_CACHE_HOME="$home/cache")
    if [[ $(id -u) -eq 0 ]]; then
        command -v setpriv >/dev/null ||
            { fail "as root setpriv is needed"; rm -rf "$home"; return; }
        chown -R 65534:65534 "$home"
        run=(setpriv --reuid=65534 --regid=65534 --clear-groups -- "${run[@]}")
    else
        chmod a-w "$bindir"
    fi
    listed=$("${run[@]}" "$bindir/pelmora-feed" "file://$home/feed.xml" 2>&1) ||
        fail "the installed pelmora-feed could not fetch from a read-only folder: $listed"
    [[ $(id -u) -eq 0 ]] || chmod u+w "$bindir"
    expected=$("$PELMORA_BUILD_DIR/tools/pelmora-feed" "$home/feed.xml" 2>&1)
    [[ "$listed" == "$expected" ]] || fail "the rows fetched from a read-only folder differ"
    [[ -d "$home/cache/pelmora" ]] || fail "the cache folder was not made"
    [[ -z "$(ls -A "$home/cache/pelmora" 2>/dev/null)" ]] ||
        fail "files left in the cache folder: $(ls -A "$home/cache/pelmora")"
    [[ -z "$(cd "$bindir" && ls -A | grep -E '^\.?local(\.[0-9]+)?\.xml' || true)" ]] ||
        fail "a work file was left beside the installed programs"
    rm -rf "$home"
}

# Every option a tool's usage (on bad usage) and its --help name is described in its man page.
check_usage_in_man_page() {
    local bindir=$1 mandir=$2 tool option
    for tool in pelmora-feed lumxml; do
        local usage page
        usage=$("$bindir/$tool" 2>&1 >/dev/null; "$bindir/$tool" --help 2>/dev/null) || true
        page=$(zcat "$mandir/$tool.1.gz" | groff -man -Tutf8 -P-cbou 2>/dev/null)
        for option in $(grep -o -- '--[a-z-]*' <<<"$usage" | sort -u); do
            grep -q -- "$option" <<<"$page" || fail "$tool.1 does not describe $option"
        done
    done
}

# A man page per program, compressed as Debian wants (gzip -9n: neither name nor time, so the
# bytes follow the page alone), each formatted without a single warning and naming its program.
check_man_pages() {
    local mandir=$1 program
    for program in pelmora pelmora-feed lumxml; do
        local page="$mandir/$program.1.gz"
        [[ -f "$page" ]] || { fail "no man page $page"; continue; }
        # Magic, deflate, no flags (no name), time 0, best compression.
        [[ "$(od -An -tx1 -N9 "$page" | tr -d ' \n')" == 1f8b08000000000002 ]] ||
            fail "$program.1.gz is not compressed with gzip -9n"
        local warnings
        warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
        [[ -z "$warnings" ]] || fail "groff warns on $program.1: $warnings"
        warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
        [[ -z "$warnings" ]] || fail "man warns on $program.1: $warnings"
        man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "man cannot show $program.1"
        man -l "$page" 2>/dev/null | grep -q "^ *$program - " ||
            fail "$program.1 does not name $program"
    done
}
