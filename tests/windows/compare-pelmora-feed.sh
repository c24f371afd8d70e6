#!/usr/bin/env bash
# pelmora-feed.exe under Wine against the Linux pelmora-feed: the same standard output, standard
# error and exit code on every sample and every real feed beside the source tree (where that
# folder exists), read as a local path, with --raw, and as a file: address. Then every byte of
# the single-byte charsets, and every two-byte sequence of the multi-byte ones, through both
# charset decodings: the single-byte ones must agree, the multi-byte ones are counted.
# Usage: compare-pelmora-feed.sh LINUX_BUILD WINDOWS_BUILD SOURCE_DIR REALFEEDS_DIR
set -euo pipefail
linux_build=$1
windows_build=$2
source_dir=$3
realfeeds=$4
wine_run=$source_dir/scripts/wine-run.sh
export WINEPREFIX=$windows_build/wine
jobs=${PELMORA_COMPARE_JOBS:-4}

linux_tool=$linux_build/tools/pelmora-feed
windows_tool=$windows_build/tools/pelmora-feed.exe
for program in "$linux_tool" "$windows_tool"; do
    [[ -x "$program" ]] || { echo "compare-pelmora-feed: $program is missing" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
folders=("$source_dir/samples")
if [[ -d "$realfeeds" ]]; then
    folders+=("$realfeeds")
else
    echo "compare-pelmora-feed: no real feeds at $realfeeds, the samples alone are compared"
fi
# -L: the folder, or a feed in it, may be a symlink.
files=()
while IFS= read -r -d '' file; do files+=("$file"); done < <(
    find -L "${folders[@]}" -type f \( -name '*.xml' -o -name '*.rss' -o -name '*.atom' -o \
        -name '*.rdf' \) -print0 | sort -z)
real_files=0
for file in "${files[@]}"; do
    [[ "$file" != "$realfeeds"/* ]] || real_files=$((real_files + 1))
done
[[ ! -d "$realfeeds" || $real_files -gt 0 ]] ||
    echo "compare-pelmora-feed: no feeds in $realfeeds, the samples alone are compared"

# Each copy of the tool in a folder of its own, so that the work files of parallel runs never
# meet; the three ways of reading one file, one after the other.
compare_file() {
    local file=$1 run=$2 way linux_rc windows_rc
    local -a args
    mkdir -p "$run/linux" "$run/windows"
    cp "$linux_tool" "$run/linux/"
    cp "$windows_tool" "$run/windows/"
    for way in path raw address; do
        case $way in
        path) args=("$file") ;;
        raw) args=(--raw "$file") ;;
        address) args=("file://$file") ;;
        esac
        linux_rc=0
        windows_rc=0
        "$run/linux/pelmora-feed" "${args[@]}" >"$run/lo" 2>"$run/le" || linux_rc=$?
        "$wine_run" "$run/windows/pelmora-feed.exe" "${args[@]}" >"$run/wo" 2>"$run/we" ||
            windows_rc=$?
        # The tool never fails without a message: that is Wine failing to start or run it,
        # which a loaded machine sometimes sees. Started once more, the first exit kept.
        if [[ $windows_rc != 0 && $windows_rc != "$linux_rc" && ! -s "$run/we" ]]; then
            echo "compare-pelmora-feed: pelmora-feed.exe ${args[*]} exited $windows_rc" \
                 "without a message; started again" >&2
            windows_rc=0
            "$wine_run" "$run/windows/pelmora-feed.exe" "${args[@]}" >"$run/wo" 2>"$run/we" ||
                windows_rc=$?
        fi
        # A path's file: address takes the drive Wine maps "/" to; an address is kept as given.
        [[ $way != path ]] || sed -i 's|file:///Z:/|file:///|g' "$run/wo"
        if [[ $linux_rc != "$windows_rc" ]] || ! cmp -s "$run/lo" "$run/wo" ||
            ! cmp -s "$run/le" "$run/we"; then
            echo "DIFFERS: pelmora-feed ${args[*]} (exit $linux_rc on Linux, $windows_rc on" \
                 "Windows; messages: $(head -c 200 "$run/le") | $(head -c 200 "$run/we"))"
        else
            echo "same"
        fi
    done
    rm -rf "$run"
}
export -f compare_file
export linux_tool windows_tool wine_run

start=$SECONDS
index=0
for file in "${files[@]}"; do
    printf '%s\0%s\0' "$file" "$scratch/run-$index"
    index=$((index + 1))
done | xargs -0 -n 2 -P "$jobs" bash -c 'compare_file "$@"' _ >"$scratch/results"
compared=$(wc -l <"$scratch/results")
differed=$(grep -c '^DIFFERS' "$scratch/results" || true)

"$linux_build/tests/windows/pelmora-charset-probe" >"$scratch/charsets-linux"
"$wine_run" "$windows_build/tests/windows/pelmora-charset-probe.exe" >"$scratch/charsets-windows"
charsets_ok=0
python3 - "$scratch/charsets-linux" "$scratch/charsets-windows" >"$scratch/charsets" <<'PYTHON' ||
import collections
import sys

MULTI_BYTE = {"Shift_JIS", "EUC-JP", "GB2312", "GBK", "GB18030", "Big5", "EUC-KR"}


def load(path):
    lines = {}
    with open(path, "rb") as probe:
        for line in probe:
            charset, given, made = line.rstrip(b"\n").decode("ascii").split("\t")
            lines[(charset, given)] = made
    return lines


linux, windows = load(sys.argv[1]), load(sys.argv[2])
if linux.keys() != windows.keys():
    print("DIFFERS: the two probes decoded different inputs")
    sys.exit(1)
single = collections.Counter()
multi = collections.defaultdict(collections.Counter)
failed = False
for key in sorted(linux):
    charset, given = key
    single_byte = charset not in MULTI_BYTE
    if single_byte:
        single[charset] += 1
    if linux[key] == windows[key]:
        continue
    if single_byte or given == "uses":
        print("DIFFERS: %s %s: %s on Linux, %s on Windows" % (charset, given, linux[key],
                                                             windows[key]))
        failed = True
        continue
    ours, theirs = (bytes.fromhex(linux[key]).decode("utf-8"),
                    bytes.fromhex(windows[key]).decode("utf-8"))
    refused = "\ufffd"
    if refused in ours and refused not in theirs:
        multi[charset]["only Windows decodes"] += 1
    elif refused in theirs and refused not in ours:
        multi[charset]["only Linux decodes"] += 1
    elif refused in ours:
        multi[charset]["refused otherwise"] += 1
    else:
        multi[charset]["decoded otherwise"] += 1
print("charsets: %d single-byte ones, %d bytes each, the same on both systems%s"
      % (len(single), 256, "" if not failed else " but for the lines above"))
for charset in sorted(MULTI_BYTE):
    counts = multi.get(charset, {})
    total = sum(1 for key in linux if key[0] == charset and key[1] != "uses")
    print("charsets: %s, %d two-byte sequences: %s" % (
        charset, total,
        ", ".join("%s %d" % item for item in sorted(counts.items())) or "all the same"))
sys.exit(1 if failed else 0)
PYTHON
    charsets_ok=1

# Kept beside the build, so that make test can show it after ctest.
{
    grep '^DIFFERS' "$scratch/results" || true
    echo "pelmora-feed.exe against pelmora-feed: ${#files[@]} files ($real_files real feeds)," \
         "3 ways each, $compared compared, $differed differed ($((SECONDS - start)) s)"
    cat "$scratch/charsets"
} | tee "$windows_build/pelmora-feed-comparison.txt"

[[ $compared -eq $((${#files[@]} * 3)) && $differed -eq 0 && $charsets_ok -eq 0 ]]
