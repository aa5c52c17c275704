# shellcheck shell=bash
# Sourced by the wrapper tests (tests/batch, tests/fbb): a vandrel for a
# wrapper that, besides running the real one, has a run beside the wrapper
# take VANDREL.LCK and keep it (a hung run) at one moment between the
# wrapper's run and its hand-over.
#
#   make_lock_taker SCRIPT VANDREL MOMENT DIR
#
# writes SCRIPT, which runs VANDREL with its arguments and then, once, at
# MOMENT (`run`: after the plain run, so before the wrapper's --mend; `mend`:
# after the --mend) starts `flock VANDREL.LCK sleep 30` in a session of its
# own and waits until it holds the lock. DIR/holder then holds its process
# id, which is also its process group's: `kill -- -ID` ends it.
make_lock_taker() {
  rm -f "$4/held" "$4/holder"
  cat > "$1" <<EOF
#!/bin/sh
status=0
"$2" "\$@" || status=\$?
case "$3:\${1:-}" in
  run:|mend:--mend)
    if [ ! -e "$4/held" ]; then
      : > "$4/held"
      setsid flock VANDREL.LCK sleep 30 < /dev/null > /dev/null 2>&1 &
      echo \$! > "$4/holder"
      for _ in \$(seq 500); do flock -n VANDREL.LCK true || break; sleep 0.01; done
    fi ;;
esac
exit \$status
EOF
  chmod +x "$1"
}
