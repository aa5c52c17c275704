#!/usr/bin/env bash
# Whether two builds of vandrel write the same bytes on a loop mix: each
# runs once in its own copy of an installation of the benchmark data set,
# and the replies (*.OUT, the hold files), VANDACT.LOG, ERROR.LOG, the
# console output and ROTATE.TRL are compared with dates and times masked.
#
#   bench/same_output.sh OLD_VANDREL NEW_VANDREL [--data DIR] [--install loop|loop50|loop50mixed]
#                        [--requests FILE] [--callbook SOCKET_DIR]
#
# With --callbook both runs look their senders up in the callbookd serving
# in SOCKET_DIR (bench/run.sh starts one for its callbook pair); without,
# they run with no callbook.
#
# Exit status 0 when every file is the same, 1 with the differences shown.
set -euo pipefail

[ $# -ge 2 ] || { sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
old=$(realpath "$1") new=$(realpath "$2")
shift 2
data=/tmp/vandrel-bench install=loop requests=mixed-10k.in callbook=
while [ $# -gt 0 ]; do
  case "$1" in
    --data) data=$2; shift 2 ;;
    --install) install=$2; shift 2 ;;
    --requests) requests=$2; shift 2 ;;
    --callbook) callbook=$2; shift 2 ;;
    *) echo "same_output.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-same.XXXXXX")
trap 'rm -rf "$work"' EXIT
export SAMAPI_DIR="${callbook:-$work/no-callbook}" LC_ALL=C

# The installation's setup file names its own folder as the home folder, so
# each side runs in the data set's installation in turn, its outputs moved
# aside after the run.
inst="$data/$install"
run_side() { # NAME PROGRAM
  (cd "$inst" && cp -f pristine/ROTATE.TRL ROTATE.TRL && cp -f "pristine/$requests" REQDIR.IN &&
     rm -f -- *.OUT VANDACT.LOG INPUT.TXT ERROR.LOG VANDREL.JNL && "$2" >"$work/$1.console")
  mkdir "$work/$1"
  for f in "$inst"/*.OUT "$inst"/VANDACT.LOG "$inst"/ERROR.LOG "$inst"/ROTATE.TRL; do
    [ -f "$f" ] && cp "$f" "$work/$1/"
  done
  cp "$work/$1.console" "$work/$1/console.txt"
  (cd "$inst" && rm -f -- *.OUT VANDACT.LOG INPUT.TXT ERROR.LOG VANDREL.JNL && cp -f pristine/ROTATE.TRL ROTATE.TRL)
}
run_side old "$old"
run_side new "$new"

mask() { sed -E 's/[0-9]{2}-[0-9]{2}-[0-9]{4}/MM-DD-YYYY/g; s/[0-9]{2}:[0-9]{2}:[0-9]{2}/HH:MM:SS/g; s/Mem = [0-9]+/Mem = N/' "$1"; }
status=0
files=$( (cd "$work/old" && ls; cd "$work/new" && ls) | sort -u)
for f in $files; do
  if [ ! -f "$work/old/$f" ] || [ ! -f "$work/new/$f" ]; then
    echo "only one side wrote $f"; status=1; continue
  fi
  if ! cmp -s <(mask "$work/old/$f") <(mask "$work/new/$f"); then
    # diff's own status (and its SIGPIPE once head has enough) must not end
    # the script under pipefail before the other files are compared.
    echo "$f differs:"; { diff <(mask "$work/old/$f") <(mask "$work/new/$f") || true; } | head -20; status=1
  else
    echo "$f: same ($(wc -c <"$work/new/$f") bytes)"
  fi
done
exit $status
