#!/usr/bin/env bash
# vandrel-report on a year of a busy BBS, side by side with awk counting the
# same outcomes.
#
#   bench/report_bench.sh [--report CMD] [--data DIR] [--rounds N] [--records N]
#
# DIR (default: a new temporary folder) gets a generated VANDACT.LOG of N
# records (default 1,000,000, about 130 MB) and its gzip copy, unless they
# are there. Each pair runs in N alternating rounds (default 5; the program
# first in odd rounds, awk first in even ones), 3 runs a side per round
# under hyperfine. Printed: the medians, the median of the per-round ratios
# program/awk with their range, and the peak resident memory of one run of
# each under /usr/bin/time -v; last, a Markdown table.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
report="$repo/build/vandrel-report"
data=
rounds=5
records=1000000
while [ $# -gt 0 ]; do
  case "$1" in
    --report) report=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --records) records=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
for tool in hyperfine /usr/bin/time python3 awk; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
if [ -z "$data" ]; then
  data=$(mktemp -d)
  trap 'rm -rf "$data"' EXIT
fi
log="$data/VANDACT.LOG"
[ -f "$log" ] || python3 "$here/gen_activity_log.py" --records "$records" "$log"
[ -f "$log.gz" ] || gzip -k -6 "$log"
export LC_ALL=C

# awk counts the records by outcome, the least a sysop's one-liner does.
awk_program='BEGIN { RS = "\r\n" } /^[0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9] / {
  n = split($0, f, / \*\* /); o = f[n]; sub(/ \*\*$/, "", o); c[o]++ }
  END { for (k in c) print k, c[k] }'
printf '%s\n' "$awk_program" > "$data/outcomes.awk"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Mean seconds of 3 runs of a command under hyperfine.
timed() {
  hyperfine -N --warmup 1 --runs 3 --export-json "$data/h.json" "$1" >/dev/null 2>"$data/h.err" ||
    { cat "$data/h.err" >&2; echo "failed: $1" >&2; exit 1; }
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' "$data/h.json"
}
peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 }'; }

declare -A program_cmd=(
  [text]="$report $log"
  [json]="$report --json $log"
  [gzip]="$report $log.gz"
)
declare -A anchor_cmd=(
  [text]="awk -f $data/outcomes.awk $log"
  [json]="awk -f $data/outcomes.awk $log"
  [gzip]="sh -c 'zcat $log.gz | awk -f $data/outcomes.awk'"
)
table="| Pair | vandrel-report | awk | ratio (range) | peak RSS report / awk |
|---|---|---|---|---|"
for pair in text json gzip; do
  : > "$data/p" ; : > "$data/a" ; : > "$data/r"
  for round in $(seq "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then
      p=$(timed "${program_cmd[$pair]}"); a=$(timed "${anchor_cmd[$pair]}")
    else
      a=$(timed "${anchor_cmd[$pair]}"); p=$(timed "${program_cmd[$pair]}")
    fi
    echo "$p" >> "$data/p"; echo "$a" >> "$data/a"
    python3 -c "print($p / $a)" >> "$data/r"
  done
  pm=$(median < "$data/p"); am=$(median < "$data/a"); rm_=$(median < "$data/r")
  lo=$(sort -g "$data/r" | head -1); hi=$(sort -g "$data/r" | tail -1)
  # shellcheck disable=SC2086
  prss=$(peak_kib ${program_cmd[$pair]})
  # shellcheck disable=SC2086
  arss=$(eval peak_kib ${anchor_cmd[$pair]})
  line=$(printf '| %s | %.3f s | %.3f s | %.2f (%.2f-%.2f) | %s KiB / %s KiB |' \
    "$pair" "$pm" "$am" "$rm_" "$lo" "$hi" "$prss" "$arss")
  echo "$line"
  table+=$'\n'"$line"
done
size=$(stat -c %s "$log")
echo
echo "$records records, $((size / 1000000)) MB ($(stat -c %s "$log.gz" | awk '{ printf "%d", $1 / 1000000 }') MB compressed), $rounds rounds"
echo "$table"
