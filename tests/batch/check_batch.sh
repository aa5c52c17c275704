#!/usr/bin/env bash
# The BBS batch wrapper examples/vandrel-batch.sh on copies of the sample
# installation: the export is answered into the import file and no request
# is lost, neither one left by an unfinished run, nor one of an export that
# a failed run left taken, nor one that comes in while another run is busy;
# every request kept is a failure on standard error, and nothing goes to
# standard output when it is no terminal.
#
#   check_batch.sh VANDREL_EXE SOURCE_DIR
set -uo pipefail
export VANDREL=$1
source=$2
batch="$source/examples/vandrel-batch.sh"
base="$(mktemp -d)"
trap 'rm -rf "$base"' EXIT
# A callbook folder of the test's own, holding none: a callbookd that serves
# this machine's default folder must not answer these runs.
export SAMAPI_DIR="$base/no-callbook"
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

# Runs the wrapper with extra arguments before the three folders; its
# standard output must stay empty, since it is no terminal.
batch_run() {
  local status=0
  "$batch" "$@" "$base/bbs" "$base/spool/REQDIR.EXP" "$base/spool/REQDIR.IMP" >"$base/out" 2>"$base/err" ||
    status=$?
  [ -s "$base/out" ] && fail "standard output is not a terminal, yet the wrapper wrote: $(head -n 3 "$base/out")"
  return "$status"
}

replies() { grep -c '^/EX' "$base/spool/REQDIR.IMP" 2>/dev/null || echo 0; }

# request CALL SUBJECT: one request message as the BBS exports it.
request() { printf 'SP REQDIR < %s $1_Q5ZZZ\r\n%s\r\nR:261223/0905Z @:Q5ZZZ.#RGN.ST.CTY\r\n\r\nHi.\r\n/EX\r\n' "$1" "$2"; }
# The addressees of the replies handed over, in order.
addressees() { tr -d '\r' < "$base/spool/REQDIR.IMP" | sed -n 's/^SP \([^ @]*\).*/\1/p' | tr '\n' ' '; }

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

# While another run holds the installation, the export waits for the next
# run, and the wrapper says so with a status of its own.
fresh
exec 8<"$base/bbs"
flock 8
batch_run
status=$?
[ "$status" = 75 ] || fail "a run meeting a busy installation exits $status, not 75"
grep -q "another run holds $base/bbs" "$base/err" || fail "no word on the busy installation: $(cat "$base/err")"
[ -e "$base/spool/REQDIR.EXP" ] || fail "the export was taken while another run was busy"
exec 8<&-
batch_run || fail "the next run exits $?"
[ "$(replies)" = 7 ] || fail "the next run answers the waiting export"
[ -s "$base/err" ] && fail "a run without trouble wrote to standard error: $(cat "$base/err")"

# vandrel cannot be run: the requests stay, and the run fails with a word.
fresh
VANDREL=$base/no-such-vandrel batch_run && fail "a run whose vandrel cannot start exits 0"
[ -e "$base/bbs/REQDIR.IN" ] || fail "the requests are lost when vandrel cannot start"
grep -q "not answered in full" "$base/err" || fail "no word on the requests kept: $(cat "$base/err")"
batch_run || fail "the run after vandrel is back exits $?"
[ "$(replies)" = 7 ] || fail "the requests kept are answered by the next run, found $(replies)"

# An export a run took but could not append (here REQDIR.IN is a folder)
# stays taken; the next runs pick up every such export, oldest first, before
# the new one, and none is lost.
fresh
request Q1AAA W > "$base/spool/REQDIR.EXP"
mkdir "$base/bbs/REQDIR.IN"
batch_run && fail "a run that could not append the export exits 0"
grep -q "could not add" "$base/err" || fail "no word on the export left taken: $(cat "$base/err")"
ls "$base/spool/REQDIR.EXP.vandrel."* >/dev/null 2>&1 || fail "the export taken is not kept"
touch -d '2 minutes ago' "$base/spool/REQDIR.EXP.vandrel."*
request Q2BBB W > "$base/spool/REQDIR.EXP"
batch_run && fail "a second run that could not append the export exits 0"
touch -d '1 minute ago' "$(ls -t "$base/spool/REQDIR.EXP.vandrel."* | head -n 1)"
rmdir "$base/bbs/REQDIR.IN"
request Q3CCC W > "$base/spool/REQDIR.EXP"
batch_run || fail "the run that picks up the exports left taken exits $?"
[ "$(addressees)" = "Q1AAA Q2BBB Q3CCC " ] ||
  fail "the exports left taken are answered oldest first, then the new one: $(addressees)"
ls "$base/spool/REQDIR.EXP.vandrel."* >/dev/null 2>&1 && fail "an export left taken stays after it was answered"

# A request file left without its last line end (an aborted append): the
# new requests start on a line of their own, and all are answered.
fresh
printf 'SP REQDIR < Q4DDD $1_Q5ZZZ\r\nW\r\nR:261223/0905Z @:Q5ZZZ.#RGN.ST.CTY\r\n\r\n/EX' > "$base/bbs/REQDIR.IN"
request Q5EEE W > "$base/spool/REQDIR.EXP"
batch_run || fail "a run over a request file without its last line end exits $?"
[ "$(addressees)" = "Q4DDD Q5EEE " ] ||
  fail "both the request left and the new one are answered: $(addressees)"
# The same for an import file that ends without its line end.
fresh
printf 'SP Q9XXX < SYSOP\r\nhello\r\n\r\n/EX' > "$base/spool/REQDIR.IMP"
batch_run || fail "a run onto an import file without its last line end exits $?"
tr -d '\r' < "$base/spool/REQDIR.IMP" | sed -n 4,5p | grep -qx '/EX' ||
  fail "the BBS's own last message is glued to the first reply"
[ "$(replies)" = 8 ] || fail "the replies start on a line of their own: $(replies) messages"

# The log: one dated line per step, vandrel's status lines with them; from
# --log or from VANDREL_BATCH_LOG.
fresh
batch_run --log "$base/batch.log" || fail "a run with a log exits $?"
grep -Eq '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} vandrel-batch.sh: run starts in ' "$base/batch.log" ||
  fail "the log has no dated start line: $(head -n 3 "$base/batch.log")"
grep -q 'vandrel-batch.sh: took 9 messages from ' "$base/batch.log" || fail "the log does not say what was taken"
grep -q 'vandrel-batch.sh: run ends with status 0$' "$base/batch.log" || fail "the log has no end line"
grep -q '^SRV>:' "$base/batch.log" || fail "vandrel's status lines are not in the log"
fresh
exec 8<"$base/bbs"
flock 8
VANDREL_BATCH_LOG=$base/env.log batch_run
exec 8<&-
grep -q 'another run holds .*run ends with status 75' <(tr '\n' ' ' < "$base/env.log") ||
  fail "VANDREL_BATCH_LOG does not record the busy run: $(cat "$base/env.log")"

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

# The program's own run lock is a file of its own (VANDREL.LCK), not the
# folder the wrapper locks, so the two never wait on each other: a run
# through the wrapper ends in time with both held, and vandrel started by
# hand while the wrapper's lock stands runs all the same. While another
# vandrel holds the program's lock, the wrapper's run waits for it and then
# answers everything.
fresh
timeout 60 "$batch" "$base/bbs" "$base/spool/REQDIR.EXP" "$base/spool/REQDIR.IMP" >/dev/null 2>&1 ||
  fail "a run through the wrapper, with both locks, exits $? (124: it hung)"
[ "$(replies)" = 7 ] || fail "with both locks: 7 replies expected, found $(replies)"
[ -e "$base/bbs/VANDREL.LCK" ] || fail "vandrel made no lock file of its own"
fresh
cp "$base/spool/REQDIR.EXP" "$base/bbs/REQDIR.IN"
exec 8<"$base/bbs"
flock 8
(cd "$base/bbs" && timeout 60 "$VANDREL" >/dev/null 2>&1) || fail "vandrel under the wrapper's lock exits $? (124: it hung)"
exec 8<&-
[ -e "$base/bbs/REQDIR.IN" ] && fail "vandrel under the wrapper's lock left its requests"
fresh
flock "$base/bbs/VANDREL.LCK" sleep 2 &
holder=$!
sleep 0.5
started=$(date +%s%N)
timeout 60 "$batch" "$base/bbs" "$base/spool/REQDIR.EXP" "$base/spool/REQDIR.IMP" >/dev/null 2>&1 ||
  fail "a run that waited for the program's lock exits $?"
waited=$((($(date +%s%N) - started) / 1000000))
wait "$holder"
[ "$waited" -ge 1000 ] || fail "the run did not wait for the program's lock (${waited} ms)"
[ "$(replies)" = 7 ] || fail "after the wait: 7 replies expected, found $(replies)"

# A vandrel run started beside the wrapper and stopped with SIGSTOP (Ctrl-Z)
# while it holds the program's lock: the wrapper's run waits for it only
# VANDREL_LOCK_WAIT seconds, then leaves with 75, the export taken into
# REQDIR.IN and nothing of REQDIR.OUT handed over (the stopped run may be in
# the middle of a reply). Once that run goes on, everything is answered.
fresh
for n in $(seq 1000 3999); do request "Q$n" W; done > "$base/bbs/REQDIR.IN"
# shellcheck source=../support/stopped_run.sh
. "$(dirname "$0")/../support/stopped_run.sh"
stopped='' held=''
start_stopped_run "$VANDREL" "$base/bbs"
if [ -z "$held" ]; then
  fail "the run beside the wrapper ended before it could be stopped holding its lock"
else
  bytes_of() { if [ -e "$1" ]; then wc -c < "$1"; else echo 0; fi; }
  reply_bytes=$(bytes_of "$base/bbs/REQDIR.OUT")
  VANDREL_LOCK_WAIT=1 timeout 60 "$batch" "$base/bbs" "$base/spool/REQDIR.EXP" "$base/spool/REQDIR.IMP" \
    >"$base/out" 2>"$base/err"
  status=$?
  [ "$status" = 75 ] || fail "a run meeting a stopped vandrel exits $status, not 75 (124: it hung)"
  grep -q "another vandrel run holds $base/bbs/VANDREL.LCK" "$base/err" ||
    fail "no word on the stopped run: $(cat "$base/err")"
  grep -q "vandrel: another run still holds VANDREL.LCK after a wait of 1 s" "$base/err" ||
    fail "vandrel's own line is missing: $(cat "$base/err")"
  [ -e "$base/spool/REQDIR.IMP" ] && fail "replies were handed over while another run held the lock"
  [ -e "$base/spool/REQDIR.EXP" ] && fail "the export was not taken into REQDIR.IN"
  [ "$(bytes_of "$base/bbs/REQDIR.OUT")" = "$reply_bytes" ] ||
    fail "the reply file changed while its run was stopped"
  kill -CONT "$stopped"
  wait "$stopped" || fail "the stopped run, continued, exits $?"
  batch_run
  [ -e "$base/bbs/REQDIR.IN" ] && fail "requests left after the stopped run went on and the next run"
  [ "$(replies)" = 3007 ] || fail "every request answered once after the stop: $(replies) replies, want 3007"
fi

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "batch wrapper: all cases passed"
