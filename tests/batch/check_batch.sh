#!/usr/bin/env bash
# The BBS batch wrapper examples/vandrel-batch.sh on copies of the sample
# installation: the export is answered into the import file and no request
# is lost, neither one left by an unfinished run nor one that comes in while
# another run is busy.
#
#   check_batch.sh VANDREL_EXE SOURCE_DIR
set -uo pipefail
export VANDREL=$1
source=$2
batch="$source/examples/vandrel-batch.sh"
base="$(mktemp -d)"
trap 'rm -rf "$base"' EXIT
failed=0

fail() {
  echo "FAILED: $*"
  failed=1
}

# A fresh copy of the sample with its requests moved to the BBS's export.
fresh() {
  rm -rf "$base/bbs" "$base/spool"
  mkdir -p "$base/bbs" "$base/spool"
  cp -R "$source/examples/sample/." "$base/bbs/"
  mv "$base/bbs/REQDIR.IN" "$base/spool/REQDIR.EXP"
  export VANDREL_DRIVE_D="$base/bbs/drive_d"
}

batch_run() {
  "$batch" "$base/bbs" "$base/spool/REQDIR.EXP" "$base/spool/REQDIR.IMP" >/dev/null 2>"$base/err"
}

replies() { grep -c '^/EX' "$base/spool/REQDIR.IMP" 2>/dev/null || echo 0; }

# The export is answered: replies into the import file, nothing left over.
fresh
batch_run || fail "a complete run exits $?"
[ -e "$base/spool/REQDIR.EXP" ] && fail "the export is not taken"
[ -e "$base/bbs/REQDIR.IN" ] && fail "the request file is left"
[ -e "$base/bbs/REQDIR.OUT" ] && fail "the reply file is not handed over"
[ "$(replies)" = 7 ] || fail "7 replies for the BBS expected, found $(replies)"
[ -e "$base/bbs/3000.OUT" ] || fail "the hold file stays in the installation"

# Nothing exported: nothing happens.
batch_run || fail "a run without requests exits $?"
[ "$(replies)" = 7 ] || fail "a run without requests changed the import file"

# Requests left by an unfinished run are answered with the new export.
fresh
cp "$base/spool/REQDIR.EXP" "$base/bbs/REQDIR.IN"
batch_run || fail "a run over a left request file exits $?"
[ "$(replies)" = 14 ] || fail "left and new requests: 14 replies expected, found $(replies)"

# A broken setup answers nothing: the requests stay and the wrapper says so.
fresh
printf 'REQDIR\r\n' > "$base/bbs/VANDCONF.CFG"
batch_run && fail "a run that answers nothing exits 0"
[ -e "$base/bbs/REQDIR.IN" ] || fail "unanswered requests are lost"
grep -q "not answered in full" "$base/err" || fail "no word on the unanswered requests"

# While another run holds the installation, the export waits for the next run.
fresh
exec 8<"$base/bbs"
flock 8
batch_run || fail "a run meeting a busy installation exits $?"
[ -e "$base/spool/REQDIR.EXP" ] || fail "the export was taken while another run was busy"
exec 8<&-
batch_run || fail "the next run exits $?"
[ "$(replies)" = 7 ] || fail "the next run answers the waiting export"

# With an import lock: taken and given back around the handover; while the
# BBS holds it, the replies wait in REQDIR.OUT and go with the next run.
fresh
export VANDREL_IMPORT_LOCK="$base/spool/mail.lck" VANDREL_IMPORT_WAIT=1
batch_run || fail "a run with an import lock exits $?"
[ "$(replies)" = 7 ] || fail "with an import lock: 7 replies expected, found $(replies)"
[ -e "$VANDREL_IMPORT_LOCK" ] && fail "the import lock is left behind"
fresh
echo 1 > "$VANDREL_IMPORT_LOCK"
batch_run && fail "a run that cannot hand its replies over exits 0"
[ "$(replies)" = 0 ] || fail "replies were appended while the BBS held its lock"
[ -s "$base/bbs/REQDIR.OUT" ] || fail "the replies that could not be handed over are lost"
[ -e "$VANDREL_IMPORT_LOCK" ] || fail "the BBS's own lock was removed"
rm "$VANDREL_IMPORT_LOCK"
batch_run || fail "the run after the lock exits $?"
[ "$(replies)" = 7 ] || fail "the waiting replies go with the next run, found $(replies)"
unset VANDREL_IMPORT_LOCK VANDREL_IMPORT_WAIT

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "batch wrapper: all cases passed"
