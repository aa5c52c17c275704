#!/bin/sh
# Hands the REQDIR messages that a BBS exported to vandrel, and the replies
# back to the BBS for import. Meant for cron or for the BBS's own hook.
#
#   vandrel-batch.sh INSTALL_DIR EXPORT_FILE IMPORT_FILE
#
# INSTALL_DIR  the folder holding VANDCONF.CFG (vandrel runs there)
# EXPORT_FILE  where the BBS writes the messages addressed to REQDIR
# IMPORT_FILE  where the BBS picks up messages to import; replies are
#              appended to it
#
# VANDREL names the program (default: vandrel on the PATH). Drive letters of
# the setup file need their VANDREL_DRIVE_X in the environment.
# VANDREL_IMPORT_LOCK, when set, names a lock file that keeps the BBS from
# importing while the replies are appended (for fbb: mail.lck beside the
# import file); the wrapper makes it, waits up to VANDREL_IMPORT_WAIT seconds
# (default 60) while someone else holds it, and removes it again.
#
# Exit status 0 when every request was answered (or there was none, or
# another run is busy), 1 when requests or replies are left for the next run.
set -eu
[ $# -eq 3 ] || { echo "usage: $0 INSTALL_DIR EXPORT_FILE IMPORT_FILE" >&2; exit 2; }
install_dir=$1
export_file=$2
import_file=$3
vandrel=${VANDREL:-vandrel}

cd "$install_dir"
# One run at a time: a run still busy keeps its files; the next cron call
# takes over what came in meanwhile.
exec 9<.
flock -n 9 || exit 0

# Take the export by renaming it first, so that the BBS can start a new one
# while this run reads. It is appended to REQDIR.IN, which still holds the
# requests of an aborted run, if any (see ERROR.LOG): none is lost.
if [ -s "$export_file" ]; then
  taken="$export_file.vandrel.$$"
  mv "$export_file" "$taken"
  cat "$taken" >> REQDIR.IN
  rm "$taken"
fi
if [ -e REQDIR.IN ]; then
  "$vandrel"
fi

# Takes the BBS's import lock; false when someone else keeps it too long.
take_import_lock() {
  waited=0
  until (set -C; echo $$ > "$VANDREL_IMPORT_LOCK") 2>/dev/null; do
    [ "$waited" -ge "${VANDREL_IMPORT_WAIT:-60}" ] && return 1
    sleep 1
    waited=$((waited + 1))
  done
}

# The replies go to the BBS in one piece; the hold files (NNNN.OUT) stay
# for the sysop to hand over at the time of his choice. When the lock cannot
# be had, REQDIR.OUT stays and the next run hands it over with its own.
if [ -s REQDIR.OUT ]; then
  if [ -z "${VANDREL_IMPORT_LOCK:-}" ]; then
    cat REQDIR.OUT >> "$import_file"
    rm REQDIR.OUT
  elif take_import_lock; then
    trap 'rm -f "$VANDREL_IMPORT_LOCK"' EXIT
    cat REQDIR.OUT >> "$import_file"
    rm REQDIR.OUT
    rm -f "$VANDREL_IMPORT_LOCK"
    trap - EXIT
  else
    echo "$0: $VANDREL_IMPORT_LOCK is held: the replies wait in $install_dir/REQDIR.OUT" >&2
    exit 1
  fi
fi

# A complete run deletes its request file. One still there was not answered
# in full (an abort, recorded in ERROR.LOG, or a broken setup file): say so,
# so that cron tells the sysop. The next run starts on it again.
if [ -e REQDIR.IN ]; then
  echo "$0: REQDIR.IN in $install_dir was not answered in full: see ERROR.LOG and run vandrel --check there" >&2
  exit 1
fi
