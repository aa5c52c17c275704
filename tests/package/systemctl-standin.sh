#!/bin/sh
# A stand-in for systemctl, for tests of the package's maintainer scripts on a
# machine where systemd does not run. It records every call (one line each,
# in $STANDIN_DIR/calls) and keeps which units run as files in
# $STANDIN_DIR/active: start, stop, restart and try-restart change that, the
# last only for a running unit, as systemd does; is-active answers from it.
# Enabling is left to the real systemctl, working on the unit files offline
# (--root=/), which is where deb-systemd-helper puts its links too.
set -u
dir=${STANDIN_DIR:?}
echo "$*" >> "$dir/calls"
mkdir -p "$dir/active"
all="$*"
quiet=no
args=
for arg in "$@"; do
  case $arg in
    --quiet | -q) quiet=yes ;;
    -*) ;;
    *) args="$args $arg" ;;
  esac
done
# shellcheck disable=SC2086
set -- $args
verb=${1:-}
[ $# -gt 0 ] && shift
case $verb in
  daemon-reload) ;;
  start | restart)
    for unit in "$@"; do : > "$dir/active/$unit"; echo "$verb $unit" >> "$dir/changes"; done ;;
  try-restart)
    for unit in "$@"; do
      [ -e "$dir/active/$unit" ] && echo "restart $unit" >> "$dir/changes"
    done ;;
  stop)
    for unit in "$@"; do
      [ -e "$dir/active/$unit" ] && echo "stop $unit" >> "$dir/changes"
      rm -f "$dir/active/$unit"
    done ;;
  is-active)
    status=0
    for unit in "$@"; do
      if [ -e "$dir/active/$unit" ]; then word=active; else word=inactive; status=3; fi
      [ "$quiet" = yes ] || echo "$word"
    done
    exit "$status" ;;
  enable | disable | is-enabled | preset | mask | unmask | reenable)
    # shellcheck disable=SC2086
    case " $all" in
      *" --root="*) exec /usr/bin/systemctl $all ;;
      *) exec /usr/bin/systemctl --root=/ $all ;;
    esac ;;
  *)
    echo "systemctl stand-in: $verb is not known here" >&2
    exit 1 ;;
esac
exit 0
