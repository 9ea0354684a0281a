#!/bin/sh
# Runs every benchmark over a release build and prints one table; the table
# also goes to RESULTS_FILE with the machine, the date and the command (to
# keep it with the sources, copy it over bench/RESULTS.md).
#   bench/run_bench.sh [BUILD_DIR [RESULTS_FILE]]
#   (make bench: BUILD_DIR = build-bench, RESULTS_FILE = build-bench/RESULTS.md)
set -eu

BUILD=${1:-build-bench}
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=${2:-$BUILD/RESULTS.md}
ROWS=$(mktemp)
trap 'rm -f "$ROWS"' EXIT INT TERM

B="$BUILD/bench"
SIM="$BUILD/tools/qd6sim/qd6sim"
for f in "$SIM" "$BUILD/qd6a" "$BUILD/qd6d" "$B/qd6bench_link_a" "$B/qd6bench_link_d" \
         "$B/qd6bench_term" "$B/qd6bench_codec_a" "$B/qd6bench_codec_d" \
         "$BUILD/qd6tool" "$B/qd6bench_tool_a" "$B/qd6bench_tool_d"; do
    [ -x "$f" ] || { echo "run_bench.sh: $f is missing (make bench builds it)" >&2; exit 1; }
done

START=$(date +%s)
echo "rows 1-3: the radio link against qd6sim, also through ser2net (about 90 s) ..." >&2
"$B/qd6bench_link_a" "$SIM" --read --program --ser2net --runs 9 >>"$ROWS"
"$B/qd6bench_link_d" "$SIM" --program --runs 9 >>"$ROWS"
echo "rows 1, 7 and 8: qd6tool program on one radio, on 8 and 64 at once, an idle --watch (about 6 min) ..." >&2
"$B/qd6bench_tool_a" "$SIM" "$BUILD/qd6tool" --radios 8 --radios 64 >>"$ROWS"
"$B/qd6bench_tool_d" "$SIM" "$BUILD/qd6tool" --radios 8 --radios 64 >>"$ROWS"
echo "rows 4-5: qd6a and qd6d in a pseudo-terminal ..." >&2
"$B/qd6bench_term" "$BUILD/qd6a" --runs 10 >>"$ROWS"
"$B/qd6bench_term" "$BUILD/qd6d" --runs 10 >>"$ROWS"
echo "row 6: decode_image and encode_image (Google Benchmark) ..." >&2
for fam in a d; do
    "$B/qd6bench_codec_$fam" --benchmark_format=csv --benchmark_min_time=0.5 2>/dev/null |
        awk -F, -v fam="qd6$fam" 'NR > 1 {
            gsub(/"/, "", $1); sub(/^BM_/, "", $1)
            printf "ROW\t6\t%s (%s), full program\t%.2f us\t%d iterations\t%.2f us\tfor reference\tyes\n",
                   $1, fam, $3 / 1000, $2, $3 / 1000 }' >>"$ROWS"
done
ELAPSED=$(( $(date +%s) - START ))

TABLE=$(sort -s -t "$(printf '\t')" -k2,2n "$ROWS" | awk -F '\t' '
    BEGIN { print "| row | measurement | measured | reference | result | goal | met |"
            print "|---|---|---|---|---|---|---|" }
    $1 == "ROW" { printf "| %s | %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6, $7, $8 }')

CPU=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
{
    echo "# Benchmark results"
    echo
    echo "- machine: \`$(uname -srvmo)\`, $(nproc) CPUs, ${CPU:-unknown CPU}"
    echo "- date: $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
    echo "- command: \`make bench\` (release build in \`$BUILD\`, then \`bench/run_bench.sh $BUILD\`); ${ELAPSED} s"
    echo
    echo "$TABLE"
    echo
    cat "$HERE/method.md"
} >"$OUT"

echo "$TABLE"
echo
echo "(written to $OUT; ${ELAPSED} s)"
if grep -q "	NO$" "$ROWS"; then
    echo "some rows miss their goal" >&2
fi
