#!/bin/sh
# Hands the REQDIR messages that a BBS exported to vandrel, and the replies
# back to the BBS for import. Meant for cron or for the BBS's own hook.
#
#   vandrel-batch.sh [--log FILE] INSTALL_DIR EXPORT_FILE IMPORT_FILE
#
# INSTALL_DIR  the folder holding VANDCONF.CFG (vandrel runs there)
# EXPORT_FILE  where the BBS writes the messages addressed to REQDIR
# IMPORT_FILE  where the BBS picks up messages to import; replies are
#              appended to it
# --log FILE   appends one line per step of each run, with date and time, to
#              FILE (default: VANDREL_BATCH_LOG; no log when neither is set);
#              vandrel's own status lines go there too when standard output
#              is no terminal
# Relative names are taken in INSTALL_DIR.
#
# VANDREL names the program (default: vandrel on the PATH). Drive letters of
# the setup file need their VANDREL_DRIVE_X in the environment.
# VANDREL_IMPORT_LOCK, when set, names a lock file that keeps the BBS from
# importing while the replies are appended (for fbb: mail.lck beside the
# import file); the wrapper makes it, waits up to VANDREL_IMPORT_WAIT seconds
# (default 60) while someone else holds it, and removes it again.
#
# Nothing is written to standard output unless it is a terminal, and
# standard error gets a line only when something needs the sysop, so that
# cron mails only failures.
#
# vandrel waits for a run of its own that holds VANDREL.LCK (one started
# by cron, a timer or a sysop beside this wrapper) up to VANDREL_LOCK_WAIT
# seconds (default 300); one still there then, stopped or hung, makes this
# run leave the requests in REQDIR.IN and the replies in REQDIR.OUT (the
# other run may be writing them) with status 75.
#
# Exit status: 0 when every request was answered (or there was none);
# 1 when requests or replies are left for the next run; 2 for a wrong
# command line; 75 when another run holds the installation (this run
# answered nothing; the next one takes over what came in meanwhile).
set -u
me="vandrel-batch.sh"
log_file=${VANDREL_BATCH_LOG:-}
if [ $# -ge 1 ] && [ "$1" = --log ]; then
  [ $# -ge 2 ] || { echo "usage: $me [--log FILE] INSTALL_DIR EXPORT_FILE IMPORT_FILE" >&2; exit 2; }
  log_file=$2
  shift 2
fi
[ $# -eq 3 ] || { echo "usage: $me [--log FILE] INSTALL_DIR EXPORT_FILE IMPORT_FILE" >&2; exit 2; }
install_dir=$1
export_file=$2
import_file=$3
vandrel=${VANDREL:-vandrel}

log() {
  [ -n "$log_file" ] || return 0
  printf '%s %s: %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$me" "$*" >> "$log_file" 2>/dev/null || true
}
# A word for the sysop: on standard error (so cron mails it) and in the log.
say() {
  echo "$me: $*" >&2
  log "$*"
}
finish() {
  log "run ends with status $1"
  exit "$1"
}

cd "$install_dir" || { say "cannot enter $install_dir"; finish 1; }
# One run at a time: a run still busy keeps its files; the next cron call
# takes over what came in meanwhile.
exec 9<.
if ! flock -n 9; then
  say "another run holds $install_dir; nothing taken, the next run takes the export"
  finish 75
fi
log "run starts in $install_dir"

size_of() { if [ -e "$1" ]; then echo $(($(wc -c < "$1"))); else echo 0; fi; }
# A file that does not end with a line end would glue the first line
# appended to its last one; give it a CR LF first.
end_line() {
  if [ -s "$1" ] && [ "$(tail -c 1 -- "$1" | od -An -c | tr -d ' ')" != '\n' ]; then
    printf '\r\n' >> "$1"
  fi
}
# fsync the named files (and folders); fall back to a full sync where the
# sync command takes no names.
to_disk() { sync -- "$@" 2>/dev/null || sync; }
# append FROM TO: FROM whole at the end of TO, on a line of its own and on
# disk; false, with TO as it was, when any step fails.
append() {
  before=$(size_of "$2")
  if end_line "$2" && cat -- "$1" >> "$2" && to_disk "$2" "$(dirname -- "$2")"; then
    return 0
  fi
  # Only our own partial append is taken back.
  truncate -s "$before" -- "$2" 2>/dev/null
  return 1
}

# Take the export by renaming it first, so that the BBS can start a new one
# while this run reads. Each taken export is appended to REQDIR.IN, which
# still holds the requests of an aborted run, if any (see ERROR.LOG), and
# only then removed. One left behind by a run that could not append it is
# taken first, oldest first, so that requests keep their order and none is
# lost.
status=0
if [ -s "$export_file" ] && ! mv -- "$export_file" "$export_file.vandrel.$$"; then
  say "cannot take $export_file; it waits for the next run"
  status=1
fi
# shellcheck disable=SC2012 # the names are ours: the export's name and a number
ls -1tr -- "$export_file".vandrel.* 2>/dev/null | while IFS= read -r taken; do
  if append "$taken" REQDIR.IN; then
    log "took $(grep -c '^SP ' "$taken" 2>/dev/null || echo 0) messages from $taken"
    rm -f -- "$taken"
  else
    say "could not add $taken to $install_dir/REQDIR.IN; it waits for the next run"
  fi
done

# vandrel's status when another run kept VANDREL.LCK past VANDREL_LOCK_WAIT.
lock_busy=75
vandrel_status=0
if [ -e REQDIR.IN ]; then
  # Vandrel's status lines are for a terminal; elsewhere they go to the log.
  if [ -t 1 ]; then
    "$vandrel" 9<&-
  elif [ -n "$log_file" ]; then
    "$vandrel" 9<&- >> "$log_file" 2>&1
  else
    "$vandrel" 9<&- > /dev/null
  fi
  vandrel_status=$?
  log "$vandrel ended with status $vandrel_status"
  if [ "$vandrel_status" -eq "$lock_busy" ]; then
    # Another vandrel holds the installation and may be part way through a
    # reply: nothing of REQDIR.OUT is handed over now.
    say "another vandrel run holds $install_dir/VANDREL.LCK (stopped or hung?): the requests wait in REQDIR.IN, the replies in REQDIR.OUT, for the next run"
    finish 75
  fi
  [ "$vandrel_status" -eq 0 ] || say "$vandrel ended with status $vandrel_status"
fi

# Takes the BBS's import lock; false when someone else keeps it too long.
take_import_lock() {
  waited=0
  until (set -C; echo $$ > "$VANDREL_IMPORT_LOCK") 2>/dev/null; do
    if [ "$waited" -eq 0 ]; then
      say "waiting up to ${VANDREL_IMPORT_WAIT:-60} s for the BBS's import lock $VANDREL_IMPORT_LOCK to hand over the replies (remove it if no import is under way)"
    fi
    [ "$waited" -ge "${VANDREL_IMPORT_WAIT:-60}" ] && return 1
    sleep 1
    waited=$((waited + 1))
  done
}

# The replies go to the BBS in one piece; the hold files (NNNN.OUT) stay
# for the sysop to hand over at the time of his choice. When the lock cannot
# be had, REQDIR.OUT stays and the next run hands it over with its own.
if [ -s REQDIR.OUT ]; then
  if [ -n "${VANDREL_IMPORT_LOCK:-}" ] && ! take_import_lock; then
    say "$VANDREL_IMPORT_LOCK is held: the replies wait in $install_dir/REQDIR.OUT"
    status=1
  else
    [ -z "${VANDREL_IMPORT_LOCK:-}" ] || trap 'rm -f "$VANDREL_IMPORT_LOCK"' EXIT
    if append REQDIR.OUT "$import_file"; then
      rm -f REQDIR.OUT
      log "replies handed over to $import_file"
    else
      say "could not append the replies to $import_file: they wait in $install_dir/REQDIR.OUT"
      status=1
    fi
    if [ -n "${VANDREL_IMPORT_LOCK:-}" ]; then
      rm -f "$VANDREL_IMPORT_LOCK"
      trap - EXIT
    fi
  fi
fi

# A complete run deletes its request file. One still there was not answered
# in full (an abort, recorded in ERROR.LOG, a broken setup file, or vandrel
# not run at all): say so, so that cron tells the sysop. The next run starts
# on it again, and so does one that finds a taken export left behind.
if [ -e REQDIR.IN ]; then
  say "REQDIR.IN in $install_dir was not answered in full: see ERROR.LOG and run vandrel --check there"
  status=1
fi
if ls -- "$export_file".vandrel.* > /dev/null 2>&1; then status=1; fi
finish "$status"
