#!/usr/bin/env bash
# lumxml.exe under Wine against the Linux lumxml: the same standard output, standard error and
# exit code for every command on the samples, the fuzz seeds and generated documents. Then the
# load and save times of both builds on the 10 MB feed, for information.
# Usage: compare-lumxml.sh LINUX_BUILD WINDOWS_BUILD SOURCE_DIR
set -euo pipefail
linux_build=$1
windows_build=$2
source_dir=$3
wine_run=$source_dir/scripts/wine-run.sh
export WINEPREFIX=$windows_build/wine
jobs=${PELMORA_COMPARE_JOBS:-4}

linux_lumxml=$linux_build/tools/lumxml
windows_lumxml=$windows_build/tools/lumxml.exe
for program in "$linux_lumxml" "$windows_lumxml"; do
    [[ -x "$program" ]] || { echo "compare-lumxml: $program is missing" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
generated=$scratch/generated
mkdir -p "$generated"

# The benchmark's seeded documents, small except the 10 MB feed that is timed.
feedgen=$windows_build/tests/windows/pelmora-feedgen.exe
"$wine_run" "$feedgen" feed "$generated/feed-10mb-crlf.xml" --bytes 10000000 --eol crlf >/dev/null
"$wine_run" "$feedgen" feed "$generated/feed-lf.xml" --bytes 300000 --eol lf >/dev/null
"$wine_run" "$feedgen" feed "$generated/feed-rss1.xml" --bytes 300000 --format rss1 >/dev/null
"$wine_run" "$feedgen" feed "$generated/feed-oneline.xml" --bytes 300000 --layout oneline \
    >/dev/null
for shape in attributes text-pieces entity-pieces long-text long-comment long-tag siblings deep
do
    "$wine_run" "$feedgen" scale "$shape" 3000 "$generated/scale-$shape.xml" >/dev/null
done

# Markup soup from a seeded choice of pieces: lines of every length around the 4096-byte window,
# stray "<" and "&", CR alone, high bytes and NUL bytes.
for seed in 1 2 3 4 5 6; do
    awk -v seed="$seed" 'BEGIN {
        srand(seed)
        split("<a>|</a>|<b x=\"1\" y=2>|</b>|<c/>|text|&amp;|&lt;|&|<|>|\r\n|\n|\r|<!-- c -->|" \
              "<?xml-stylesheet href=\"s.xsl\"?>|<!DOCTYPE d>|\t|  |\303\251|\351|\"|=|<![CDATA[x]]>",
              piece, "|")
        n = length(piece)
        for (i = 0; i < 4000 * seed; ++i) {
            k = int(rand() * n) + 1
            printf "%s", piece[k]
            if (rand() < 0.002) { for (j = 0; j < 4090 + int(rand() * 12); ++j) printf "w" }
        }
    }' >"$generated/soup-$seed.xml"
    printf 'x\0<a>\0</a>' >>"$generated/soup-$seed.xml"
done

# A name beyond the ANSI code page reaches lumxml.exe through the UTF-16 command line.
cp "$source_dir/samples/rss2-windows-1250.xml" "$generated/Žluťoučký kůň.xml"

files=()
while IFS= read -r -d '' file; do files+=("$file"); done < <(
    find "$source_dir/samples" "$source_dir/fuzz/corpus" "$generated" -type f -print0 | sort -z)
# And one that is missing: the message names it.
files+=("$generated/chybí soubor.xml")

# Every command on one file, one after the other: a file open in lumxml is locked against a
# second opener, so two runs on the same file at once would fail each other.
compare_file() {
    local file=$1 out=$2 command linux_rc windows_rc
    local -a words
    while IFS= read -r command; do
        read -r -a words <<<"$command"
        linux_rc=0
        windows_rc=0
        "$linux_lumxml" "${words[@]}" "$file" >"$out.lo" 2>"$out.le" || linux_rc=$?
        "$wine_run" "$windows_lumxml" "${words[@]}" "$file" >"$out.wo" 2>"$out.we" ||
            windows_rc=$?
        # lumxml never fails without a message: that is Wine failing to start or run it, which
        # a loaded machine sometimes sees. Started once more, the first exit kept.
        if [[ $windows_rc != 0 && $windows_rc != "$linux_rc" && ! -s "$out.we" ]]; then
            echo "compare-lumxml: lumxml.exe $command $file exited $windows_rc without a" \
                 "message; started again" >&2
            windows_rc=0
            "$wine_run" "$windows_lumxml" "${words[@]}" "$file" >"$out.wo" 2>"$out.we" ||
                windows_rc=$?
        fi
        if [[ $linux_rc != "$windows_rc" ]] || ! cmp -s "$out.lo" "$out.wo" ||
            ! cmp -s "$out.le" "$out.we"; then
            echo "DIFFERS: lumxml $command $file (exit $linux_rc on Linux, $windows_rc on Windows;" \
                 "messages: $(head -c 200 "$out.le") | $(head -c 200 "$out.we"))"
        else
            echo "same"
        fi
    done <"$commands_file"
    rm -f "$out.lo" "$out.le" "$out.wo" "$out.we"
}
commands=("tree" "tree --large" "tokens" "tokens --large" "save" "save --flat" "save --xsl")
commands_file=$scratch/commands
printf '%s\n' "${commands[@]}" >"$commands_file"
export -f compare_file
export linux_lumxml windows_lumxml wine_run commands_file

start=$SECONDS
index=0
for file in "${files[@]}"; do
    printf '%s\0%s\0' "$file" "$scratch/run-$index"
    index=$((index + 1))
done | xargs -0 -n 2 -P "$jobs" bash -c 'compare_file "$@"' _ >"$scratch/results"

compared=$(wc -l <"$scratch/results")
differed=$(grep -c '^DIFFERS' "$scratch/results" || true)
feed=$generated/feed-10mb-crlf.xml
linux_times=$("$linux_build/tests/windows/pelmora-loadsave-timer" "$feed")
windows_times=$("$wine_run" "$windows_build/tests/windows/pelmora-loadsave-timer.exe" "$feed")
# The whole program as a user runs it, Wine's start included: best of three, in milliseconds.
run_time() {
    local best="" round begin elapsed
    for round in 1 2 3; do
        begin=$(date +%s%N)
        "$@" >/dev/null
        elapsed=$((($(date +%s%N) - begin) / 1000000))
        [[ -n "$best" && $best -le $elapsed ]] || best=$elapsed
    done
    echo "$best"
}
linux_run=$(run_time "$linux_lumxml" save "$feed")
windows_run=$(run_time "$wine_run" "$windows_lumxml" save "$feed")
# Kept beside the build, so that make test can show it after ctest.
{
    grep '^DIFFERS' "$scratch/results" || true
    echo "lumxml.exe against lumxml: ${#files[@]} files, ${#commands[@]} commands," \
         "$compared compared, $differed differed ($((SECONDS - start)) s)"
    echo "10 MB feed, best of 5 in one process, Linux:        $linux_times"
    echo "10 MB feed, best of 5 in one process, Windows/Wine: $windows_times"
    echo "lumxml save of the 10 MB feed, whole run: Linux $linux_run ms," \
         "Windows under Wine $windows_run ms"
} | tee "$windows_build/lumxml-comparison.txt"

[[ $compared -eq $((${#files[@]} * ${#commands[@]})) && $differed -eq 0 ]]
