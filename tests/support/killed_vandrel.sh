#!/bin/sh
# A vandrel killed in the middle of a reply, for the wrappers' tests:
#   killed_vandrel.sh REAL_VANDREL NTH [ARGS...]
# runs REAL_VANDREL under strace, killed as it is about to write the run
# journal for the NTH time; when the journal then names a reply open whose
# bytes are all in REQDIR.OUT, the second half of them is taken away, as a
# kill between two pages of the write leaves it. Any other command line
# (--mend) goes to REAL_VANDREL as it is.
real=$1
nth=$2
shift 2
if [ $# -gt 0 ]; then exec "$real" "$@"; fi
strace -o /dev/null -e trace=pwrite64 -e "inject=pwrite64:signal=KILL:when=$nth" "$real"
line=$(grep '^reply .* open REQDIR.OUT' VANDREL.JNL 2>/dev/null)
if [ -n "$line" ]; then
  set -- $line
  size=$(wc -c < REQDIR.OUT)
  if [ "$size" -eq $(($2 + $3)) ]; then truncate -s $(($2 + $3 / 2)) REQDIR.OUT; fi
fi
exit 137
