#!/bin/sh
# 1,000 name lookups in a row through callbookd's socket, as vandrel makes
# them (each lookup is three calls: presence check, preliminary request,
# lookup; all over the one connection that a run keeps), against a callbook
# of 100,000 call signs. Prints the time per lookup.
#
#   bench/callbook_bench.sh [BUILD_DIR]      (default: build)
set -eu

build=${1:-build}
callbookd=$build/callbookd
[ -x "$callbookd" ] || { echo "no $callbookd: build first" >&2; exit 1; }

work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

awk 'BEGIN { print "call,name"; for (i = 0; i < 100000; i++) printf "Q%dX%05d,Name %d\n", i % 10, i, i }' \
  > "$work/calls.csv"
"$callbookd" import --db "$work/callbook.db" "$work/calls.csv" > /dev/null

mkdir "$work/sock"
"$callbookd" serve --db "$work/callbook.db" --dir "$work/sock" 2> "$work/serve.log" &
server=$!
tries=0
until "$callbookd" query --dir "$work/sock" Q1X54321 > /dev/null 2>&1; do
  tries=$((tries + 1))
  [ "$tries" -lt 500 ] || { echo "callbookd did not start" >&2; cat "$work/serve.log" >&2; exit 1; }
  sleep 0.01
done

for call in Q1X54321 Q9Z99999; do   # a known and an unknown call sign
  "$callbookd" query --dir "$work/sock" --repeat 1000 "$call"
done
