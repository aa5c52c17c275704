#!/bin/bash
# callbookd measured for daily operation:
#  - imports: `callbookd import --uls EN.dat` of 1,500,000 ULS records and `callbookd import` of
#    a 1,000,000-row CSV, each side by side with the sqlite3 shell's `.import --csv` of the same
#    call,name rows into a table keyed by the call sign, as the callbook is (wall time ratio,
#    peak memory), and for reference into a plain two-column table;
#  - lookups per second through the socket with 1, 16 and 256 clients at once against the
#    imported ULS callbook (each client a `callbookd query --repeat K`, which makes the lookup
#    as vandrel does: three calls over its one kept connection).
#
#   bench/callbook_bench.sh [--build DIR] [--data DIR] [--rounds N] [--lookups N]
#
# The data (about 230 MB) is made by bench/gen_callbook.py when DIR holds none. Rounds
# alternate which side goes first; every import goes into a new database file.
set -euo pipefail

build=build
data=
rounds=3
lookups=200000
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --lookups) lookups=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--data DIR] [--rounds N] [--lookups N]" >&2; exit 1 ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
callbookd=$(cd "$build" && pwd)/callbookd
[ -x "$callbookd" ] || { echo "no $callbookd: build first" >&2; exit 1; }
command -v sqlite3 > /dev/null || { echo "needs the sqlite3 shell (apt-get install sqlite3)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
[ -n "$data" ] || data=$work/data
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2> /dev/null || true; wait "$server" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
if [ ! -f "$data/EN.dat" ]; then
  echo "making the data in $data" >&2
  python3 "$here/gen_callbook.py" "$data"
fi
export LC_ALL=C

# Runs "$@" once into a new database $work/t.db; prints "seconds peak-KiB".
measure() {
  rm -f "$work"/t.db*
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" > /dev/null 2> "$work/err.txt" ||
    { cat "$work/err.txt" >&2; exit 1; }
  cat "$work/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }'; }

import_pair() {  # name, callbookd arguments..., -- , shell CSV
  local name=$1; shift
  local args=()
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  local csv=$2
  : > "$work/$name.prog"; : > "$work/$name.anchor"; : > "$work/$name.ratio"; : > "$work/$name.plain"
  local keyed="CREATE TABLE t(call TEXT PRIMARY KEY, name TEXT) WITHOUT ROWID"
  for round in $(seq "$rounds"); do
    # For reference: the shell into a plain table, without an index.
    measure sqlite3 "$work/t.db" "CREATE TABLE t(call TEXT, name TEXT)" ".import --csv $csv t" >> "$work/$name.plain"
    if [ $((round % 2)) -eq 1 ]; then
      p=$(measure "$callbookd" import --db "$work/t.db" "${args[@]}"); a=$(measure sqlite3 "$work/t.db" "$keyed" ".import --csv $csv t")
    else
      a=$(measure sqlite3 "$work/t.db" "$keyed" ".import --csv $csv t"); p=$(measure "$callbookd" import --db "$work/t.db" "${args[@]}")
    fi
    echo "$p" >> "$work/$name.prog"; echo "$a" >> "$work/$name.anchor"
    echo "$p $a" | awk '{ printf "%.3f\n", $1 / $3 }' >> "$work/$name.ratio"
  done
  local pt at pm am
  pt=$(cut -d' ' -f1 "$work/$name.prog" | median); at=$(cut -d' ' -f1 "$work/$name.anchor" | median)
  pm=$(cut -d' ' -f2 "$work/$name.prog" | sort -n | tail -1); am=$(cut -d' ' -f2 "$work/$name.anchor" | sort -n | tail -1)
  printf "| %s | %.2f s | %.2f s | %.2f (%s) | %.1f MiB | %.1f MiB | %.2f s |\n" "$name" "$pt" "$at" \
    "$(median < "$work/$name.ratio")" "$(range < "$work/$name.ratio")" \
    "$(echo "$pm" | awk '{ print $1 / 1024 }')" "$(echo "$am" | awk '{ print $1 / 1024 }')" \
    "$(cut -d' ' -f1 "$work/$name.plain" | median)"
}

echo "## Imports ($rounds rounds)"
echo
echo "| import | callbookd | sqlite3 .import, keyed table | ratio (range) | callbookd peak RSS | sqlite3 peak RSS | sqlite3 .import, plain table |"
echo "|---|---|---|---|---|---|---|"
import_pair "ULS EN.dat, $(wc -l < "$data/EN.dat") records" --uls "$data/EN.dat" -- "$data/uls-rows.csv"
import_pair "CSV, $(($(wc -l < "$data/callbook.csv") - 1)) rows" "$data/callbook.csv" -- "$data/callbook.csv"

# The lookups, against the ULS callbook.
"$callbookd" import --db "$work/lookup.db" --uls "$data/EN.dat" > /dev/null 2>&1
mkdir "$work/sock"
"$callbookd" serve --db "$work/lookup.db" --dir "$work/sock" 2> "$work/serve.log" &
server=$!
first=$(head -1 "$data/calls.txt")
for _ in $(seq 500); do
  "$callbookd" query --dir "$work/sock" "$first" > /dev/null 2>&1 && break
  sleep 0.01
done
mapfile -t calls < "$data/calls.txt"
echo
echo "## Lookups through the socket ($lookups in all a row)"
echo
echo "| clients | lookups | wall | lookups per second | per lookup and client | server CPU per lookup |"
echo "|---|---|---|---|---|---|"
tick=$(getconf CLK_TCK)
server_cpu() { awk '{ print $14 + $15 }' "/proc/$server/stat"; }
for clients in 1 16 256; do
  cpu_before=$(server_cpu)
  each=$((lookups / clients))
  start=$(date +%s.%N)
  pids=()
  for c in $(seq "$clients"); do
    "$callbookd" query --dir "$work/sock" --repeat "$each" "${calls[$((c % ${#calls[@]}))]}" \
      > "$work/q$c.txt" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  end=$(date +%s.%N)
  cpu_after=$(server_cpu)
  if grep -q "(no name)" "$work"/q*.txt; then echo "a lookup found no name" >&2; exit 1; fi
  rm -f "$work"/q*.txt
  echo "$start $end $clients $each $cpu_before $cpu_after $tick" | awk '{ w = $2 - $1; n = $3 * $4;
    printf "| %d | %d | %.2f s | %.0f | %.1f us | %.1f us |\n", $3, n, w, n / w, w * 1e6 / $4,
      ($6 - $5) / $7 * 1e6 / n }'
done
