#!/usr/bin/env bash
# Runs COMMAND while a callbookd serves the default socket
# /run/samapi/153.sock, as on a PC or Pi where callbookd.service runs, with a
# callbook that knows every call sign of the tests and examples (named
# "Systemwide"): a test that reaches the system's companion instead of its
# own (or none) then finds a name in its replies and fails. Exits with
# COMMAND's status. CI runs the README's test command under it; it needs
# root and a machine where no other callbookd serves (use `unshare -m` with
# a tmpfs on /run to try it beside a live one).
#
#   with_default_callbook.sh CALLBOOKD_EXE SOURCE_DIR COMMAND...
set -euo pipefail
callbookd=$(realpath "$1")
source=$2
shift 2
sockets=/run/samapi

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2> /dev/null || true; wait "$server" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

grep -rhoIE '\b[A-Z]{1,2}[0-9]{1,2}[A-Z]{1,4}\b' "$source/tests" "$source/examples" |
  sort -u | sed 's/$/,Systemwide/' > "$work/calls.csv"
"$callbookd" import --db "$work/callbook.db" "$work/calls.csv" > /dev/null
mkdir -p "$sockets"
chmod 755 "$sockets" "$work"
"$callbookd" serve --db "$work/callbook.db" --dir "$sockets" > "$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  [ -S "$sockets/153.sock" ] && break
  kill -0 "$server" 2> /dev/null || break
  sleep 0.1
done
if ! "$callbookd" query --dir "$sockets" Q1AAA | grep -q Systemwide; then
  echo "with_default_callbook.sh: no callbookd of this script answers on $sockets/153.sock" >&2
  cat "$work/serve.log" >&2
  exit 2
fi
echo "callbookd serves $(wc -l < "$work/calls.csv") call signs on $sockets/153.sock"
status=0
"$@" || status=$?
exit "$status"
