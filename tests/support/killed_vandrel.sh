#!/bin/sh
# A vandrel killed in the middle of a reply, for the wrappers' tests:
#   killed_vandrel.sh REAL_VANDREL NTH [ARGS...]
# runs REAL_VANDREL in the current folder (the installation), killed as it
# is about to make its NTH write. When that was a reply's (the run journal
# names it open, and nothing of it is in REQDIR.OUT), the first half of the
# reply is put there, as a kill between two pages of the write leaves it:
# its bytes come from a run on a copy of the installation. Any other command
# line (--mend) goes to REAL_VANDREL as it is.
real=$1
nth=$2
shift 2
if [ $# -gt 0 ]; then exec "$real" "$@"; fi
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -R . "$copy/"
(cd "$copy" && "$real" < /dev/null > /dev/null 2>&1)
# (A leak checker cannot work under ptrace: it is kept out of the killed run.)
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
  strace -o /dev/null -e trace=write -e "inject=write:signal=KILL:when=$nth" "$real"
# The reply line of the journal's latest slot (the higher sequence).
line=$(tr -d '\000' < VANDREL.JNL 2>/dev/null | awk '
  /^sequence / { s = $2 + 0; r = "" }
  /^reply / { r = $0 }
  /^end / { if (s >= best) { best = s; latest = r } }
  END { print latest }')
case $line in
  *" open REQDIR.OUT")
    set -- $line
    if [ "$(wc -c < REQDIR.OUT 2>/dev/null || echo 0)" -eq "$2" ] && [ -f "$copy/REQDIR.OUT" ]; then
      tail -c +$(($2 + 1)) "$copy/REQDIR.OUT" | head -c $(($3 / 2)) >> REQDIR.OUT
    fi
    ;;
esac
exit 137
