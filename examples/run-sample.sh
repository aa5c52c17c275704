#!/usr/bin/env bash
# Builds vandrel and its callbook companion, runs vandrel on a copy of the
# sample installation and shows the replies it wrote: REQDIR.OUT and the hold
# files (NNNN.OUT) of VANDPART.CFG, then the report of the activity log.
# callbookd answers with the names of callbook.csv, so that the replies greet
# the requesters by name.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(dirname "$here")"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target vandrel callbookd vandrel-report >/dev/null
work="$(mktemp -d)"
callbook_pid=""
cleanup() {
  if [ -n "$callbook_pid" ]; then
    kill "$callbook_pid" 2>/dev/null || true
    wait "$callbook_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/bbs"
cp -R "$here/sample/." "$work/bbs/"

# The companion, on a socket folder of this run only.
export SAMAPI_DIR="$work/samapi"
mkdir -p "$SAMAPI_DIR"
"$top/build/callbookd" import --db "$work/callbook.db" "$here/callbook.csv" >/dev/null
"$top/build/callbookd" serve --db "$work/callbook.db" >/dev/null &
callbook_pid=$!
for _ in $(seq 50); do
  [ -S "$SAMAPI_DIR/153.sock" ] && break
  sleep 0.1
done

# The third area of the setup file is on drive D:.
export VANDREL_DRIVE_D="$work/bbs/drive_d"
cd "$work/bbs"
echo "--- vandrel --check ---"
"$top/build/vandrel" --check
echo "--- vandrel ---"
"$top/build/vandrel"
for reply in *.OUT; do
  echo "--- $reply ---"
  tr -d '\r' < "$reply"
done
# The sample's activity log holds a week of requests; this run added its own.
echo "--- vandrel-report ---"
"$top/build/vandrel-report"
