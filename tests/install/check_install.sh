#!/usr/bin/env bash
# Installs the build into a throwaway prefix and checks that every file a
# sysop needs is there: the executables, the manual pages (rendered with
# `man -l` where man is installed), ERROR.DOC, the sample installation, the
# sample callbook, the batch wrapper, the documents, and the systemd units,
# the sysusers.d file, the log rotation, the units' environment file, the
# check wrapper vandrel-check and the example drop-in bbs-import.conf.
#
#   check_install.sh BUILD_DIR SOURCE_DIR [EMULATOR...]
#
# EMULATOR (qemu-user in a cross build) runs the installed program.
set -euo pipefail
build=$1
source=$2
shift 2
emulator=("$@")
# Installed below a DESTDIR, so that files of a build that go to absolute
# folders (the package build's units in /lib/systemd/system) are caught too.
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
installed_prefix=/opt/vandrel-check
prefix="$root$installed_prefix"

DESTDIR="$root" cmake --install "$build" --prefix "$installed_prefix" >/dev/null
units="$prefix/lib/systemd/system"
[ -d "$units" ] || units="$root/lib/systemd/system"

expected=(
  bin/vandrel
  bin/callbookd
  bin/vandrel-report
  share/man/man1/vandrel-report.1
  share/man/man8/vandrel.8
  share/man/man8/callbookd.8
  share/doc/vandrel/ERROR.DOC
  share/vandrel/callbook.csv
  share/vandrel/vandrel-batch.sh
  share/vandrel/fbb/vandrel-fbb
  share/vandrel/fbb/vandrel-fbb.conf
  share/vandrel/fbb/fbb.conf.lines
  share/vandrel/sample/VANDCONF.CFG
  share/vandrel/sample/VANDPART.CFG
  share/vandrel/sample/REQDIR.IN
  share/vandrel/sample/ERROR.DOC
  share/vandrel/sample/home/VANDREL.TRL
  share/vandrel/sample/home/ROTATE.TRL
  share/vandrel/sample/home/LIST.TRL
  share/vandrel/sample/home/WHAT.TRL
  share/vandrel/sample/home/VANDREL.REP
  share/vandrel/sample/home/VANDACT.LOG
  share/vandrel/sample/areas/docs/INDEX
  share/vandrel/sample/areas/packet/INDEX
  share/vandrel/sample/areas/packet/UPL/NEWNODE.ZIP
  share/vandrel/sample/drive_d/PROGS/INDEX
  share/doc/vandrel/README.md
  share/doc/vandrel/LICENSE
  share/doc/vandrel/examples/sample/VANDCONF.CFG
  lib/sysusers.d/vandrel.conf
  etc/logrotate.d/vandrel
  etc/default/vandrel
  bin/vandrel-check
  share/man/man8/vandrel-check.8
  share/vandrel/bbs-import.conf
)

failed=0
for file in "${expected[@]}"; do
  if [ ! -f "$prefix/$file" ]; then
    echo "missing: $file"
    failed=1
  fi
done
for program in bin/vandrel bin/callbookd bin/vandrel-report bin/vandrel-check share/vandrel/vandrel-batch.sh \
               share/vandrel/fbb/vandrel-fbb; do
  if [ -f "$prefix/$program" ] && [ ! -x "$prefix/$program" ]; then
    echo "not executable: $program"
    failed=1
  fi
done
if ! cmp -s "$source/examples/sample/VANDCONF.CFG" "$prefix/share/vandrel/sample/VANDCONF.CFG"; then
  echo "the installed sample setup file differs from examples/sample (line ends?)"
  failed=1
fi

# The units, which start the programs where this install put them.
for unit in callbookd.service vandrel.service vandrel.timer vandrel.path vandrel-report.service \
            vandrel-report.timer; do
  [ -f "$units/$unit" ] || { echo "missing: systemd unit $unit"; failed=1; }
done
for unit in callbookd.service vandrel.service vandrel-report.service; do
  exec_start=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$units/$unit" 2>/dev/null)
  case $exec_start in
    "$installed_prefix"/bin/*) ;;
    *) echo "$unit starts \"$exec_start\", not a program of $installed_prefix/bin"; failed=1 ;;
  esac
done
if grep -q '@[A-Z_]*@' "$units"/* "$prefix/etc/logrotate.d/vandrel" "$prefix/etc/default/vandrel" \
     "$prefix/bin/vandrel-check" "$prefix/share/vandrel/bbs-import.conf"; then
  echo "a unit or system file keeps a placeholder of the build"
  failed=1
fi

# The check wrapper and the example drop-in name this install's programs.
grep -qx "vandrel=$installed_prefix/bin/vandrel" "$prefix/bin/vandrel-check" ||
  { echo "bin/vandrel-check does not run $installed_prefix/bin/vandrel"; failed=1; }
grep -qx "defaults=$installed_prefix/etc/default/vandrel" "$prefix/bin/vandrel-check" ||
  { echo "bin/vandrel-check does not read $installed_prefix/etc/default/vandrel"; failed=1; }
grep -q "^ExecStart=$installed_prefix/share/vandrel/vandrel-batch.sh " "$prefix/share/vandrel/bbs-import.conf" ||
  { echo "bbs-import.conf does not start $installed_prefix/share/vandrel/vandrel-batch.sh"; failed=1; }

# ERROR.DOC explains every number the abort message may send the sysop to:
# each number of the program's error table.
numbers=$(sed -n 's/^ *k[A-Za-z]* = \([0-9]*\),.*/\1/p' "$source/src/platform/error.h")
[ "$(echo "$numbers" | wc -w)" -ge 20 ] || { echo "the error numbers were not found in error.h"; failed=1; }
for number in $numbers; do
  if ! grep -Eq "^ ?$number +[a-z]" "$prefix/share/doc/vandrel/ERROR.DOC"; then
    echo "ERROR.DOC does not explain error $number"
    failed=1
  fi
done

# The installed programs run.
if [ "$("${emulator[@]}" "$prefix/bin/vandrel-report" --version)" != "vandrel-report (Vandrel V2.12F)" ]; then
  echo "bin/vandrel-report --version does not answer"
  failed=1
fi
if [ "$("${emulator[@]}" "$prefix/bin/vandrel" --version)" != "Vandrel V2.12F" ]; then
  echo "bin/vandrel --version does not answer"
  failed=1
fi

# The manual pages render without a warning.
if command -v man >/dev/null && command -v groff >/dev/null; then
  for page in man8/vandrel.8 man8/callbookd.8 man8/vandrel-check.8 man1/vandrel-report.1; do
    out="$(MANWIDTH=80 man --warnings -l "$prefix/share/man/$page" 2>&1 >/dev/null || true)"
    if [ -n "$out" ]; then
      echo "man -l $page warns: $out"
      failed=1
    fi
    if ! MANWIDTH=80 man -l "$prefix/share/man/$page" 2>/dev/null | grep -q "^NAME"; then
      echo "man -l $page renders no NAME section"
      failed=1
    fi
  done
else
  echo "man or groff not installed: pages not rendered"
fi

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "installed files complete"
