#!/usr/bin/env bash
# The package's log rotation (packaging/vandrel.logrotate.in) over a copy of
# the sample installation in a temporary folder: after a rotation the logs
# are gone, not replaced by empty files, so that the next run of vandrel
# writes VANDACT.LOG's header itself; rotated logs are compressed from the
# second rotation on; an empty log is left alone. Prints SKIPPED without
# logrotate.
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

[ "$failed" -eq 0 ] || exit 1
echo "log rotation checked"
