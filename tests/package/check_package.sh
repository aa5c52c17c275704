#!/usr/bin/env bash
# The Debian package on a machine of its own (CI): installs it, checks what
# it made, runs the sample installation in /var/lib/vandrel as the user
# vandrel with callbookd started from its unit's ExecStart line, rotates the
# logs with the package's logrotate file, checks the units with
# systemd-analyze, installs it again over itself, then removes and purges it.
# Needs root; refuses a machine where Vandrel is installed already.
#
#   tests/package/check_package.sh vandrel_VERSION_ARCH.deb
set -euo pipefail
deb=$(realpath "$1")
state=/var/lib/vandrel
unit_dir=/lib/systemd/system

if [ "$(id -u)" != 0 ]; then
  echo "check_package.sh installs a package: run it as root" >&2
  exit 2
fi
if [ -e "$state" ] || dpkg -s vandrel > /dev/null 2>&1; then
  echo "Vandrel is installed here already ($state): not touching it" >&2
  exit 2
fi
had_user=no
id vandrel > /dev/null 2>&1 && had_user=yes

work=$(mktemp -d)
chmod 755 "$work"  # vandrel reaches the socket folder inside
callbookd_pid=
cleanup() {
  [ -z "$callbookd_pid" ] || kill "$callbookd_pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else fail "$what"; fi
}
as_vandrel() { setpriv --reuid=vandrel --regid=vandrel --clear-groups -- "$@"; }
# A unit's setting, as systemd would read it (the last line of that name).
unit_value() { sed -n "s/^$2=//p" "$unit_dir/$1" | tail -n 1; }

echo "== install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }

check "a system user vandrel" test "$(id -u vandrel)" -lt 1000
check "$state belongs to vandrel" test "$(stat -c %U "$state")" = vandrel
check "$state is the sample installation" cmp -s /usr/share/vandrel/sample/VANDCONF.CFG "$state/VANDCONF.CFG"
check "the sample's requests are not in $state" test ! -e "$state/REQDIR.IN"
check "the callbook's folder belongs to vandrel" test "$(stat -c %U "$state/callbook")" = vandrel
check "the programs run" test "$(vandrel --version)" = "Vandrel V2.12F"
for page in vandrel callbookd; do
  check "manual page $page(8)" test -f /usr/share/man/man8/$page.8.gz
done
for file in /usr/bin/vandrel /usr/bin/callbookd; do
  check "$file is stripped" sh -c "! readelf -S '$file' | grep -q '\.symtab'"
done
check "the licence" grep -q "Permission is hereby granted" /usr/share/doc/vandrel/copyright
check "the examples beside the documents" test -f /usr/share/doc/vandrel/examples/sample/VANDCONF.CFG

echo "== the units"
for unit in callbookd.service vandrel.service vandrel.timer vandrel.path; do
  if systemd-analyze verify "$unit_dir/$unit" > "$work/verify.log" 2>&1; then
    echo "ok: systemd-analyze verify $unit"
  else
    cat "$work/verify.log"
    fail "systemd-analyze verify $unit"
  fi
done
for unit in callbookd.service vandrel.service; do
  systemd-analyze security --offline=yes "$unit_dir/$unit" > "$work/security.log" 2>&1 || true
  exposure=$(sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p' "$work/security.log")
  if [ -n "$exposure" ] && awk -v e="$exposure" 'BEGIN { exit !(e <= 2.5) }'; then
    echo "ok: $unit exposure $exposure"
  else
    grep -E '✗|Overall' "$work/security.log" || cat "$work/security.log"
    fail "$unit exposure ${exposure:-unknown}, more than 2.5"
  fi
done

echo "== the sample, run as the units run it"
# The socket folder of this check only: the unit's RuntimeDirectory stands
# for /run/samapi, which another callbookd on this machine may hold.
sockets="$work/samapi"
install -d -o vandrel -g vandrel "$sockets"
as_vandrel callbookd import --db "$state/callbook/callbook.db" /usr/share/vandrel/callbook.csv > /dev/null
read -r -a serve <<< "$(unit_value callbookd.service ExecStart)"
(cd / && exec setpriv --reuid=vandrel --regid=vandrel --clear-groups -- env SAMAPI_DIR="$sockets" "${serve[@]}") &
callbookd_pid=$!
for _ in $(seq 100); do
  [ -S "$sockets/153.sock" ] && break
  sleep 0.1
done
check "callbookd serves on its socket" test -S "$sockets/153.sock"

run_vandrel() {
  local dir exec
  dir=$(unit_value vandrel.service WorkingDirectory)
  read -r -a exec <<< "$(unit_value vandrel.service ExecStart)"
  (cd "$dir" && set -a && . /etc/default/vandrel && set +a &&
    SAMAPI_DIR="$sockets" as_vandrel "${exec[@]}") > "$work/run.out" 2>&1
}
as_vandrel cp /usr/share/vandrel/sample/REQDIR.IN "$state/"
check "vandrel runs the sample" run_vandrel
check "every request answered" test ! -e "$state/REQDIR.IN"
check "the listing of DOCS" grep -q "Accepted > W DOCS" "$state/REQDIR.OUT"
check "the requester greeted by name" grep -q "Anna" "$state/REQDIR.OUT"
check "the held reply" grep -q "Accepted > W PROGS" "$state/3000.OUT"
check "the replies belong to vandrel" test "$(stat -c %U "$state/REQDIR.OUT")" = vandrel
head -c 3 "$state/home/VANDACT.LOG" > "$work/head"
check "VANDACT.LOG begins with its header" grep -q "^SP " "$work/head"

echo "== log rotation"
logrotate -f -s "$work/logrotate.state" /etc/logrotate.d/vandrel
check "VANDACT.LOG rotated" test -f "$state/home/VANDACT.LOG.1"
check "no empty VANDACT.LOG made in its place" test ! -e "$state/home/VANDACT.LOG"
as_vandrel sh -c "sed -n 1,7p /usr/share/vandrel/sample/REQDIR.IN > $state/REQDIR.IN"
check "vandrel runs after the rotation" run_vandrel
check "the new VANDACT.LOG begins with its header" \
  sh -c "head -n 1 '$state/home/VANDACT.LOG' | grep -q '^SP Q5ZZZ < REQDIR'"

kill "$callbookd_pid" 2> /dev/null || true
wait "$callbookd_pid" 2> /dev/null || true
callbookd_pid=
check "callbookd removes its socket when stopped" test ! -e "$sockets/153.sock"

echo "== installed again over itself"
echo "sysop's edit" >> "$state/VANDCONF.CFG"
dpkg -i "$deb" > "$work/reinstall.log" 2>&1 || { cat "$work/reinstall.log"; fail "dpkg -i again"; }
check "the installation folder kept as it was" grep -q "sysop's edit" "$state/VANDCONF.CFG"
check "the replies kept" test -f "$state/REQDIR.OUT"

echo "== remove and purge"
apt-get remove -y -q vandrel > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove"; }
check "the programs removed" test ! -e /usr/bin/vandrel
check "remove keeps the sysop's data" test -f "$state/VANDCONF.CFG"
apt-get purge -y -q vandrel > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt-get purge"; }
check "purge removes the installation folder" test ! -e "$state"
check "purge removes the configuration" test ! -e /etc/logrotate.d/vandrel
# The user stays after a purge (files elsewhere may be its); a user this
# check made goes again, so that the machine is as it was.
[ "$had_user" = yes ] || userdel vandrel 2> /dev/null || true

if [ "$failed" -ne 0 ]; then
  cat "$work/run.out"
  exit 1
fi
echo "package checked"
