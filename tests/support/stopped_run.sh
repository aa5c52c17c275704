# shellcheck shell=bash
# Sourced by the wrapper tests (tests/batch, tests/fbb): a vandrel run
# started beside a wrapper and stopped with SIGSTOP, as Ctrl-Z stops it,
# at a moment when it holds its run lock VANDREL.LCK.
#
#   start_stopped_run VANDREL INSTALL_DIR
#
# starts VANDREL in INSTALL_DIR (whose request file should keep it busy for
# a while) as a child of the calling shell and stops it holding the lock;
# sets `stopped` to its process id, and `held` to yes when that worked
# (empty when the run ended first). The run gets a session of its own: a
# stopped process in the caller's process group would be sent SIGHUP and
# SIGCONT by the kernel should that group become orphaned meanwhile (a
# background process of another test ending under ctest), and the run
# would end as an abort.
# shellcheck disable=SC2034 # stopped and held are for the caller
start_stopped_run() {
  (cd "$2" && exec setsid "$1" </dev/null >/dev/null 2>&1) &
  stopped=$!
  held=
  for _ in $(seq 2000); do
    kill -STOP "$stopped" 2>/dev/null || break
    if ! flock -n "$2/VANDREL.LCK" true; then held=yes; break; fi
    kill -CONT "$stopped"
    sleep 0.001
  done
}
