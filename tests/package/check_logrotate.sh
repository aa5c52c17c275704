#!/usr/bin/env bash
# The package's log rotation (packaging/vandrel.logrotate.in) over a copy of
# the sample installation in a temporary folder: after a rotation the logs
# are gone, not replaced by empty files, so that the next run of vandrel
# writes VANDACT.LOG's header itself; rotated logs are compressed from the
# second rotation on; an empty log is left alone; INPUT.TXT is not rotated;
# the rotation waits for a run that holds the run lock, and rotates nothing
# while one holds it past that wait. Prints SKIPPED without logrotate.
#
#   check_logrotate.sh VANDREL_EXE SOURCE_DIR
set -euo pipefail
vandrel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source=$2
if ! command -v logrotate > /dev/null && [ ! -x /usr/sbin/logrotate ]; then
  echo "SKIPPED: logrotate is not installed"
  exit 0
fi
logrotate=$(command -v logrotate || echo /usr/sbin/logrotate)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bbs="$work/bbs"
cp -R "$source/examples/sample" "$bbs"
# The package's file with this folder for the installation; `su` names the
# package's user, and a run as the folder's owner needs none.
sed -e "s|@VANDREL_STATE_DIR@|$bbs|g" -e '/^[[:space:]]*su /d' \
  "$source/packaging/vandrel.logrotate.in" > "$work/logrotate.conf"
rotate() { "$logrotate" -f -s "$work/state" "$work/logrotate.conf"; }
run() { (cd "$bbs" && VANDREL_DRIVE_D="$bbs/drive_d" SAMAPI_DIR="$work/none" "$vandrel" > /dev/null); }
one_request() { sed -n 1,7p "$source/examples/sample/REQDIR.IN" > "$bbs/REQDIR.IN"; }

failed=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
header_of() {
  local first second
  first=$(sed -n 1p "$1" | tr -d '\r')
  second=$(sed -n 2p "$1" | tr -d '\r')
  [ "$first" = "SP Q5ZZZ < REQDIR" ] &&
    [[ $second =~ ^VANDACT\ log\ \>[0-9]{2}-[0-9]{2}-[0-9]{4}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]]
}

run
log="$bbs/home/VANDACT.LOG"
check "the sample's run writes VANDACT.LOG with its header" header_of "$log"

rotate
check "the first rotation keeps the log as VANDACT.LOG.1" header_of "$log.1"
check "no empty VANDACT.LOG is made in its place" test ! -e "$log"

one_request
run
check "the next run writes the header itself" header_of "$log"
check "and its record after it" grep -q "W \*\* OK \*\*" "$log"
records=$(grep -c -- "^-\{66\}" "$log" | tr -d '\r')
check "the new log holds this run's record only" test "$records" = 1

: > "$bbs/ERROR.LOG"
rotate
check "the second rotation compresses the first" test -f "$log.2.gz"
check "an empty ERROR.LOG is not rotated" test -e "$bbs/ERROR.LOG" -a ! -e "$bbs/ERROR.LOG.1"

# INPUT.TXT is no log to rotate: a run writes only its header, when missing.
printf 'SP Q5ZZZLONGCALL < Q5ZZZLONGCALL\r\nINPUT log >01-01-2027 00:00:00\r\n\r\n' > "$bbs/home/INPUT.TXT"
rotate
check "INPUT.TXT is not rotated" test -s "$bbs/home/INPUT.TXT" -a ! -e "$bbs/home/INPUT.TXT.1"

# The rotation waits for a run under way: one that holds VANDREL.LCK and
# writes its last record just before it lets go has that record in the log
# that is rotated, and no new log is begun behind the rotation's back.
one_request
run
flock "$bbs/VANDREL.LCK" sh -c ': > "$1"; sleep 1; echo "the last record" >> "$2"' sh "$work/held" "$log" &
holder=$!
for _ in $(seq 500); do [ -e "$work/held" ] && break; sleep 0.01; done
rotate
wait "$holder"
check "the run's last record is in the rotated log" grep -q "the last record" "$log.1"
check "no log is begun during the rotation" test ! -e "$log"

# A run that holds the lock past the wait (stopped with SIGSTOP): nothing is
# rotated, and logrotate says it failed. (The wait is cut to a second here.)
one_request
run
sed -i 's/flock -w 300 /flock -w 1 /' "$work/logrotate.conf"
grep -q 'flock -w 1 ' "$work/logrotate.conf" || { echo "FAILED: the wait of the lock in the file"; failed=1; }
flock -o "$bbs/VANDREL.LCK" sleep 5 &
holder=$!
sleep 0.3
check "a rotation while a run holds the lock fails" bash -c '! "$0" -f -s "$1" "$2" 2>/dev/null' \
  "$logrotate" "$work/state" "$work/logrotate.conf"
check "and leaves the log in place" header_of "$log"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null || true

[ "$failed" -eq 0 ] || exit 1
echo "log rotation checked"
