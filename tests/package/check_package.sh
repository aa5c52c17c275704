#!/usr/bin/env bash
# The Debian package on a machine of its own (CI), through its whole life:
# installed, what it made checked, the sample run in /var/lib/vandrel as the
# user vandrel as the units run it (with callbookd started from its unit's
# ExecStart line), vandrel-check, a BBS user of the group vandrel exporting,
# running vandrel itself and taking the replies, the example drop-in's run for
# an import file elsewhere, the logs rotated with the package's logrotate file,
# the units checked with systemd-analyze, then installed over itself,
# upgraded twice to packages of a higher version, removed and purged; and
# purges of a folder made beforehand and of one that asked to be deleted.
# Needs root; refuses a machine where Vandrel is installed already.
#
# systemd need not run: the check runs in a mount namespace of its own with
# a tmpfs on /run, where /run/systemd/system tells the maintainer scripts
# that it does, and systemctl is tests/package/systemctl-standin.sh, which
# records what they ask for and which units run (enabling goes to the real
# systemctl, offline). A policy-rc.d of the machine (a container's "exit
# 101") is replaced by one that allows all, in the namespace only. So the
# upgrade's effect on the units is what the maintainer scripts asked of
# systemctl, read back; the units themselves are checked with
# systemd-analyze verify and security.
#
#   tests/package/check_package.sh vandrel_VERSION_ARCH.deb
set -euo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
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
if [ -z "${VANDREL_PACKAGE_NAMESPACE:-}" ]; then
  exec env VANDREL_PACKAGE_NAMESPACE=1 unshare -m --propagation private -- "$0" "$@"
fi
mount -t tmpfs -o mode=755 tmpfs /run
mkdir -p /run/systemd/system /run/lock
had_user=no
id vandrel > /dev/null 2>&1 && had_user=yes
bbs_user=vandrel-bbs-check

work=$(mktemp -d)
chmod 755 "$work"
callbookd_pid=
cleanup() {
  [ -z "$callbookd_pid" ] || kill "$callbookd_pid" 2> /dev/null || true
  ! id "$bbs_user" > /dev/null 2>&1 || userdel "$bbs_user" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export STANDIN_DIR="$work/systemd"
mkdir -p "$STANDIN_DIR/bin"
cp "$here/systemctl-standin.sh" "$STANDIN_DIR/bin/systemctl"
export PATH="$STANDIN_DIR/bin:$PATH"
if [ -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 0\n' > "$work/policy-rc.d"
  chmod 755 "$work/policy-rc.d"
  mount --bind "$work/policy-rc.d" /usr/sbin/policy-rc.d
fi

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
check_equal() {
  if [ "$2" = "$3" ]; then echo "ok: $1"; else fail "$1: \"$3\", not \"$2\""; fi
}
as_vandrel() { setpriv --reuid=vandrel --regid=vandrel --clear-groups -- "$@"; }
# A unit's setting, as systemd would read it (the last line of that name).
unit_value() { sed -n "s/^$2=//p" "$unit_dir/$1" | tail -n 1; }
units=(callbookd.service vandrel.timer vandrel.path vandrel.service)
# Each unit with its state, e.g. "vandrel.timer=enabled,active".
unit_states() {
  local unit enabled active
  for unit in "${units[@]}"; do
    enabled=$(systemctl is-enabled "$unit" 2> /dev/null || true)
    active=$(systemctl is-active "$unit" || true)
    printf '%s=%s,%s ' "$unit" "${enabled:-none}" "$active"
  done
  echo
}
# What the maintainer scripts asked of the units since the last call.
changes_since_mark() {
  touch "$STANDIN_DIR/changes"
  tail -n +"$(($(cat "$STANDIN_DIR/mark" 2> /dev/null || echo 0) + 1))" "$STANDIN_DIR/changes" | sort | tr '\n' ';'
}
mark() { touch "$STANDIN_DIR/changes"; wc -l < "$STANDIN_DIR/changes" > "$STANDIN_DIR/mark"; }
# The package again, of a higher version: its control file's Version only.
repack() {
  local version=$1 tree="$work/repack-$1"
  dpkg-deb -R "$deb" "$tree"
  sed -i "s/^Version: .*/Version: $version/" "$tree/DEBIAN/control"
  dpkg-deb -b "$tree" "$work/vandrel_${version}.deb" > /dev/null
  echo "$work/vandrel_${version}.deb"
}
# apt runs dpkg with a PATH of its own (DPkg::Path): given this one, the
# maintainer scripts find the stand-in.
apt() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Path="$PATH" -y -q "$@"; }
apt_install() {
  apt install --allow-downgrades "$@" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; return 1; }
}
dpkg_version() { dpkg-query -W -f '${Version}' vandrel 2> /dev/null; }

echo "== install"
mark
apt_install "$deb" || exit 1
cp "$work/apt.log" "$work/install.log"
# The sample's requests, for the checks after the package is removed.
requests="$work/REQDIR.IN"
cp /usr/share/vandrel/sample/REQDIR.IN "$requests"

check "a system user vandrel" test "$(id -u vandrel)" -lt 1000
check "$state is vandrel's, group vandrel, setgid and group-writable" \
  test "$(stat -c %U:%G:%a "$state")" = vandrel:vandrel:2775
check "its home/ group-writable too, for the logs of a BBS's own runs" \
  test "$(stat -c %U:%G:%a "$state/home")" = vandrel:vandrel:2775
check "$state is the sample installation" cmp -s /usr/share/vandrel/sample/VANDCONF.CFG "$state/VANDCONF.CFG"
check "the sample's requests are not in $state" test ! -e "$state/REQDIR.IN"
check_equal "the callbook's folder is vandrel's alone" vandrel:2750 "$(stat -c %U:%a "$state/callbook")"
check "the list of the files the package made" grep -q " VANDCONF.CFG$" "$state/.package-files"
check "the programs run" test "$(vandrel --version)" = "Vandrel V2.12F"
for page in man8/vandrel.8 man8/callbookd.8 man8/vandrel-check.8 man1/vandrel-report.1; do
  check "manual page $page" test -f "/usr/share/man/$page.gz"
done
for file in /usr/bin/vandrel /usr/bin/callbookd; do
  check "$file is stripped" sh -c "! readelf -S '$file' | grep -q '\.symtab'"
done
check "the licence" grep -q "Permission is hereby granted" /usr/share/doc/vandrel/copyright
check "the examples beside the documents" test -f /usr/share/doc/vandrel/examples/sample/VANDCONF.CFG
check "callbookd.service enabled, the timer and the path unit not" \
  test "$(unit_states)" = "callbookd.service=enabled,inactive vandrel.timer=disabled,inactive vandrel.path=disabled,inactive vandrel.service=static,inactive "
check "nothing started by the install" test -z "$(changes_since_mark)"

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

check "an aborted run fails vandrel.service" test "$(unit_value vandrel.service Environment)" = VANDREL_ABORT_EXIT=1

echo "== the sample, run as the units run it"
# /run is this check's own, so callbookd serves the default socket folder
# /run/samapi, which the unit's RuntimeDirectory= makes.
install -d -o vandrel -g vandrel -m 0755 /run/samapi
as_vandrel callbookd import --db "$state/callbook/callbook.db" /usr/share/vandrel/callbook.csv > /dev/null
read -r -a serve <<< "$(unit_value callbookd.service ExecStart)"
(cd / && umask "$(unit_value callbookd.service UMask)" && exec setpriv --reuid=vandrel --regid=vandrel --clear-groups -- "${serve[@]}") &
callbookd_pid=$!
for _ in $(seq 100); do
  [ -S /run/samapi/153.sock ] && break
  sleep 0.1
done
check "callbookd serves on the default socket" test -S /run/samapi/153.sock

# vandrel as vandrel.service runs it: its folder, umask, Environment= and
# EnvironmentFile=, ExecStart.
run_vandrel() {
  local dir exec environment
  dir=$(unit_value vandrel.service WorkingDirectory)
  environment=$(unit_value vandrel.service Environment)
  read -r -a exec <<< "$(unit_value vandrel.service ExecStart)"
  (cd "$dir" && umask "$(unit_value vandrel.service UMask)" && export "$environment" &&
    set -a && . /etc/default/vandrel && set +a && as_vandrel "${exec[@]}") > "$work/run.out" 2>&1
}
as_vandrel cp /usr/share/vandrel/sample/REQDIR.IN "$state/"
check "vandrel runs the sample" run_vandrel
check "every request answered" test ! -e "$state/REQDIR.IN"
check "the listing of DOCS" grep -q "Accepted > W DOCS" "$state/REQDIR.OUT"
check "the requester greeted by name" grep -q "Hello, Anna" "$state/REQDIR.OUT"
check "the held reply" grep -q "Accepted > W PROGS" "$state/3000.OUT"
check "the replies vandrel's, group-writable for the group vandrel" \
  test "$(stat -c %U:%G:%a "$state/REQDIR.OUT")" = vandrel:vandrel:664
head -c 3 "$state/home/VANDACT.LOG" > "$work/head"
check "VANDACT.LOG begins with its header" grep -q "^SP " "$work/head"

echo "== vandrel-check"
vandrel-check > "$work/check.out" 2>&1 && status=0 || status=$?
check "vandrel-check passes the sample installation" test "$status" = 0
check "and finds the companion" sh -c "! grep -q 'none answers' '$work/check.out'"
cp /etc/default/vandrel "$work/default.saved"
sed -i 's|^VANDREL_DRIVE_D=.*|VANDREL_DRIVE_D="/nonexistent/drive_d"|' /etc/default/vandrel
vandrel-check > "$work/check.out" 2>&1 && status=0 || status=$?
check "vandrel-check takes the drive of an edited /etc/default/vandrel" \
  sh -c "[ $status = 1 ] && grep -q '/nonexistent/drive_d' '$work/check.out'"
cp "$work/default.saved" /etc/default/vandrel
VANDREL_DRIVE_D=/nonexistent/too vandrel-check > "$work/check.out" 2>&1 && status=0 || status=$?
check "and not the caller's environment" test "$status" = 0
setpriv --reuid=nobody --regid=nogroup --clear-groups -- vandrel-check > "$work/check.out" 2>&1 && status=0 || status=$?
check "vandrel-check refuses another user" sh -c "[ $status = 2 ] && grep -q 'as root or as the user vandrel' '$work/check.out'"

echo "== a BBS of its own user in the group vandrel"
useradd --system --no-create-home --shell /usr/sbin/nologin "$bbs_user"
usermod -a -G vandrel "$bbs_user"
as_bbs() { (umask 002 && setpriv --reuid="$bbs_user" --regid="$bbs_user" --init-groups -- "$@"); }
rm -f "$state/REQDIR.OUT" "$state/3000.OUT"
check "the BBS exports into the installation" \
  as_bbs sh -c "sed -n 1,7p /usr/share/vandrel/sample/REQDIR.IN >> '$state/REQDIR.IN'"
check "vandrel answers the BBS's request file" run_vandrel
check "the request answered" test ! -e "$state/REQDIR.IN"
touch "$work/import"
chown "$bbs_user" "$work/import"
check "the BBS takes the replies" as_bbs sh -c "cat '$state/REQDIR.OUT' >> '$work/import' && rm '$state/REQDIR.OUT'"
check "the BBS's import holds them" grep -q "Accepted" "$work/import"
# A BBS that runs vandrel itself (the fbb wrapper does), as its own user with
# the package's environment; the service's run after it writes the same files.
as_bbs cp "$requests" "$state/REQDIR.IN"
rotating=$(md5sum < "$state/home/ROTATE.TRL")
(cd "$state" && set -a && . /etc/default/vandrel && set +a && as_bbs vandrel) > "$work/run.out" 2>&1 ||
  fail "vandrel runs as the BBS user"
check "a run as the BBS user answers the requests" test ! -e "$state/REQDIR.IN" -a -s "$state/3000.OUT"
check "and leaves no abort" test ! -s "$state/ERROR.LOG"
check "and moves on the rotating trailer's counter" test "$(md5sum < "$state/home/ROTATE.TRL")" != "$rotating"
as_vandrel cp "$requests" "$state/REQDIR.IN"
check "the service's run after it" run_vandrel
check "writes where the BBS's run wrote, without an abort" test ! -e "$state/REQDIR.IN" -a ! -s "$state/ERROR.LOG"
rm -f "$state/REQDIR.OUT" "$state/3000.OUT"
# A request file that a run made anew (what a BBS appended at its end).
(umask "$(unit_value vandrel.service UMask)" && as_vandrel touch "$state/REQDIR.IN")
check "the BBS appends to a request file a run made" as_bbs sh -c "echo >> '$state/REQDIR.IN'"
rm -f "$state/REQDIR.IN"

echo "== the example drop-in: an import file outside the installation"
# Its ExecStart as the unit would run it, with the BBS's folder of the
# example moved into this check's own.
reqdir="$work/reqdir"
read -r -a batch <<< "$(sed -n "s|^ExecStart=\(..*\)|\1|p" /usr/share/vandrel/bbs-import.conf | sed "s|/var/bpq/reqdir|$reqdir|g")"
install -d -o "$bbs_user" -g vandrel -m 2775 "$reqdir"
as_bbs sh -c "sed -n 1,7p '$requests' > '$reqdir/export.txt'"
(cd / && umask "$(unit_value vandrel.service UMask)" && export "$(unit_value vandrel.service Environment)" &&
  set -a && . /etc/default/vandrel && set +a && as_vandrel "${batch[@]}") > "$work/batch.out" 2>&1 ||
  { cat "$work/batch.out"; fail "the drop-in's ExecStart runs"; }
check "the drop-in's run takes the BBS's export" test ! -e "$reqdir/export.txt"
check "and appends the replies to its import file" grep -q "^SP " "$reqdir/import.txt"
check "which the BBS may take" as_bbs rm "$reqdir/import.txt"

echo "== log rotation"
logrotate -f -s "$work/logrotate.state" /etc/logrotate.d/vandrel
check "VANDACT.LOG rotated" test -f "$state/home/VANDACT.LOG.1"
check "no empty VANDACT.LOG made in its place" test ! -e "$state/home/VANDACT.LOG"
as_vandrel cp /usr/share/vandrel/sample/REQDIR.IN "$state/"
check "vandrel runs after the rotation" run_vandrel
check "the new VANDACT.LOG begins with its header" \
  sh -c "head -n 1 '$state/home/VANDACT.LOG' | grep -q '^SP '"

kill "$callbookd_pid" 2> /dev/null || true
wait "$callbookd_pid" 2> /dev/null || true
callbookd_pid=
check "callbookd removes its socket when stopped" test ! -e /run/samapi/153.sock

echo "== installed again over itself"
echo "sysop's edit" >> "$state/VANDCONF.CFG"
mark
dpkg -i "$deb" > "$work/reinstall.log" 2>&1 || { cat "$work/reinstall.log"; fail "dpkg -i again"; }
check "the installation folder kept as it was" grep -q "sysop's edit" "$state/VANDCONF.CFG"
check "the replies kept" test -f "$state/REQDIR.OUT"
check "nothing started or stopped" test -z "$(changes_since_mark)"

echo "== upgrades keep the units as the sysop left them"
# Each case: what the sysop did before the upgrade, the units' state then
# and after, and what the maintainer scripts did to them. vandrel.service
# runs (a run in progress) in both, and is left alone.
upgrade_cases=(
  "2.99.1|systemctl enable vandrel.timer; systemctl start callbookd.service vandrel.timer vandrel.service|restart callbookd.service;restart vandrel.timer;"
  "2.99.2|systemctl stop callbookd.service vandrel.timer; systemctl start vandrel.path vandrel.service|restart vandrel.path;"
)
for case in "${upgrade_cases[@]}"; do
  IFS='|' read -r version sysop expected <<< "$case"
  sh -c "$sysop"
  before=$(unit_states)
  echo "before $version: $before"
  mark
  apt_install "$(repack "$version")" || fail "the upgrade to $version"
  after=$(unit_states)
  echo "after  $version: $after"
  check "upgraded to $version" test "$(dpkg_version)" = "$version"
  check "the units as before the upgrade to $version" test "$after" = "$before"
  check_equal "restarted what ran, stopped nothing ($version)" "$expected" "$(changes_since_mark)"
done
check "the installation folder kept through the upgrades" grep -q "sysop's edit" "$state/VANDCONF.CFG"

echo "== remove"
systemctl start callbookd.service vandrel.timer vandrel.path
systemctl stop vandrel.service
mark
apt remove vandrel > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove"; }
echo "after remove: $(unit_states)"
check_equal "remove stops the companion, the timer and the path unit" \
  "stop callbookd.service;stop vandrel.path;stop vandrel.timer;" "$(changes_since_mark)"
check "the programs removed" test ! -e /usr/bin/vandrel
check "remove keeps the sysop's data" test -f "$state/VANDCONF.CFG"

echo "== purge keeps what the BBS has not taken"
# In the installation folder the package made: replies and a hold file not
# imported, a request not answered, the callbook, logs and an edited setup
# file stay, moved to a dated folder; the sample's files left unchanged go.
as_vandrel sh -c "sed -n 1,7p '$requests' > '$state/REQDIR.IN' && echo held >> '$state/3000.OUT'"
kept_files=(REQDIR.OUT 3000.OUT REQDIR.IN callbook/callbook.db home/VANDACT.LOG.1 VANDCONF.CFG)
for file in "${kept_files[@]}"; do
  [ -f "$state/$file" ] || fail "no $file to keep before the purge"
done
(cd "$state" && md5sum "${kept_files[@]}") > "$work/kept.md5"
echo "mine" > "$state/SYSOP.TXT"
apt purge vandrel > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt-get purge"; }
kept=$(ls -d "$state".purged-* 2> /dev/null | head -n 1 || true)
check "purge removes the installation folder" test ! -e "$state"
check "purge moves what it keeps to a dated folder" test -n "$kept"
check "and says where" grep -q "in $kept:" "$work/purge.log"
check "the replies, hold file, request, callbook, logs and edited setup kept whole" \
  sh -c "cd '$kept' && md5sum --quiet -c '$work/kept.md5'"
check "the sysop's own file kept" grep -qx mine "$kept/SYSOP.TXT"
check "the sample's unchanged files gone" test ! -e "$kept/home/VANDREL.REP" -a ! -e "$kept/areas"
check "the run lock and the package's list gone" test ! -e "$kept/VANDREL.LCK" -a ! -e "$kept/.package-files"
check "purge removes the configuration" test ! -e /etc/logrotate.d/vandrel -a ! -e /etc/default/vandrel
check "purge disables the units" sh -c "! ls /etc/systemd/system/*.wants/vandrel.timer /etc/systemd/system/*.wants/callbookd.service 2> /dev/null"
[ -z "$kept" ] || rm -rf "$kept"

echo "== a folder made beforehand"
# Each case: what the sysop's folder holds, and what the install does to it.
# It is handed to vandrel when all in it is root's; purge leaves it whole.
premade_cases=(
  "root|vandrel:vandrel:2775|now belongs to the user vandrel"
  "nobody|root:root:755|chown -R vandrel:vandrel $state"
)
for case in "${premade_cases[@]}"; do
  IFS='|' read -r owner expected message <<< "$case"
  mkdir "$state"
  echo "my notes" > "$state/NOTES.TXT"
  chown "$owner" "$state/NOTES.TXT"
  apt_install "$deb" || fail "install beside a folder with a file of $owner"
  check "a folder holding $owner's file: $expected" test "$(stat -c %U:%G:%a "$state")" = "$expected"
  check "the install says so: $message" grep -qF "$message" "$work/apt.log"
  check "the sample not copied into it" test ! -e "$state/VANDCONF.CFG"
  apt purge vandrel > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt-get purge"; }
  check "purge leaves the folder made beforehand ($owner)" grep -qx "my notes" "$state/NOTES.TXT"
  check "and moves nothing away" sh -c "! ls -d '$state'.purged-* 2> /dev/null"
  rm -rf "$state"
done

echo "== purge asked to delete all"
apt_install "$deb" || fail "install again"
as_vandrel touch "$state/REQDIR.OUT" "$state/DELETE-ON-PURGE"
apt purge vandrel > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt-get purge"; }
check "DELETE-ON-PURGE: the folder deleted, nothing kept" \
  sh -c "[ ! -e '$state' ] && ! ls -d '$state'.purged-* 2> /dev/null"

# The user stays after a purge (files elsewhere may be its); a user this
# check made goes again, so that the machine is as it was.
[ "$had_user" = yes ] || userdel vandrel 2> /dev/null || true

if [ "$failed" -ne 0 ]; then
  cat "$work/run.out"
  exit 1
fi
echo "package checked"
