#!/usr/bin/env bash
# Measure vandrel side by side with its anchors, pair by pair.
#
#   bench/run.sh [--data DIR] [--vandrel CMD] [--callbookd CMD] [--rounds N]
#                [--runs N] [--loop-runs N] [--requests FILE] [--out FILE]
#                [--pairs rare,common,listing,loop,loop50,loop50mixed,callbook,kinds]
#
# DIR is a data set written by bench/gen_data.py (default /tmp/vandrel-bench).
# CMD is the program to measure (default: build/vandrel of this checkout); a
# stand-in such as `true` checks the data set and this script before the
# program can do the work.  Each pair runs in N alternating rounds (program
# first in odd rounds, anchor first in even ones), each command --runs times
# per round under hyperfine (--loop-runs for the run-loop pair), with the
# request file restored and every output removed before each run, outside
# the timing.  Printed per pair: medians of all runs, the ratio
# program/anchor with the range of the per-round ratios, and the peak
# resident memory of one extra run of each under /usr/bin/time -v.  The last
# thing printed (and written to FILE with --out) is a Markdown table.
# The pair `kinds` (or kind-catalogue, kind-listing, kind-find, kind-info,
# kind-other) sets 10,000 requests of one kind against the floor; `loop50`
# is the loop on fifty areas, `loop50mixed` on fifty areas spelled in lower
# and mixed case; each loop pair with the suffix -bare (loop-bare, ...) is
# set against the bare floor (bare_floor.c) instead of floor.c, and
# `floors` stands for all six; `callbook` is the loop with a live callbookd
# (CMD, default build/callbookd) serving a million calls against the same
# loop without it.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
data=/tmp/vandrel-bench
vandrel="$repo/build/vandrel"
callbookd="$repo/build/callbookd"
rounds=5
runs=3
loop_runs=1
pairs=rare,common,listing,loop,loop50,callbook
loop_requests=mixed-100k.in
out=

usage() { sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit "${1:-0}"; }
while [ $# -gt 0 ]; do
  case "$1" in
    --data) data=$2; shift 2 ;;
    --vandrel) vandrel=$2; shift 2 ;;
    --callbookd) callbookd=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --loop-runs) loop_runs=$2; shift 2 ;;
    --pairs) pairs=$2; shift 2 ;;
    --requests) loop_requests=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) usage 0 ;;
    *) echo "run.sh: unknown option $1" >&2; usage 2 >&2 ;;
  esac
done

for tool in hyperfine /usr/bin/time python3 cc; do
  command -v "$tool" >/dev/null || {
    echo "run.sh: $tool is missing (apt-get install -y hyperfine time python3 gcc)" >&2; exit 1; }
done
[ -f "$data/manifest.txt" ] || {
  echo "run.sh: no data set in $data; write one with: python3 bench/gen_data.py $data" >&2; exit 1; }
data=$(cd "$data" && pwd)
manifest() { sed -n "s/^$1=//p" "$data/manifest.txt"; }

# A program given by path is made absolute, since every run starts in its
# installation folder.
read -r -a prog_argv <<<"$vandrel"
case "${prog_argv[0]}" in
  */*) [ -x "${prog_argv[0]}" ] || { echo "run.sh: ${prog_argv[0]} is not an executable" >&2; exit 1; }
       prog_argv[0]=$(cd "$(dirname "${prog_argv[0]}")" && pwd)/$(basename "${prog_argv[0]}") ;;
esac

# No callsign database during the runs: the presence check fails at once.
# One locale for every command: vandrel takes text as bytes anyway, and
# grep and find then compare bytes too.
export SAMAPI_DIR="$data/no-callbook" LC_ALL=C

floor="$data/bin/floor"
if [ ! -x "$floor" ] || [ "$here/floor.c" -nt "$floor" ]; then
  mkdir -p "$data/bin"
  cc -O2 -Wall -Wextra -o "$floor" "$here/floor.c"
fi
bare_floor="$data/bin/bare_floor"
if [ ! -x "$bare_floor" ] || [ "$here/bare_floor.c" -nt "$bare_floor" ]; then
  mkdir -p "$data/bin"
  cc -O2 -Wall -Wextra -o "$bare_floor" "$here/bare_floor.c"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-run.XXXXXX")
server=
stop_server() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  server=
}
trap 'stop_server; rm -rf "$work"' EXIT

# The shell command that puts an installation back as the data set wrote it.
reset_cmd() { # INSTALL REQUEST
  printf 'cd %q && cp -f pristine/ROTATE.TRL ROTATE.TRL && cp -f pristine/%q REQDIR.IN && rm -f -- *.OUT VANDACT.LOG INPUT.TXT ERROR.LOG' \
    "$1" "$2"
}

# Words in single quotes, the form hyperfine splits without a shell.
words() {
  local w out=
  for w in "$@"; do out+="'${w//\'/\'\\\'\'}' "; done
  printf '%s' "${out% }"
}

index_files=()
for f in "$data"/areas/*/INDEX; do [ -f "$f" ] && index_files+=("$f"); done

# Peak resident set size, in KiB, of one run (no shell in between, so the
# figure is the command's own).  Its standard output goes to OUTPUT.
peak_kib() { # INSTALL REQUEST OUTPUT COMMAND...
  local inst=$1 request=$2 output=$3
  shift 3
  bash -c "$(reset_cmd "$inst" "$request")"
  (cd "$inst" && /usr/bin/time -v "$@" 2>"$work/time.txt" >"$output") || {
    echo "run.sh: failed in $inst: $*" >&2; cat "$work/time.txt" >&2; exit 1; }
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt"
}

# Output checks after the memory run of the program: an early warning that
# the program measured did not do the work.
check_pair() { # NAME INSTALL REQUEST
  local replies
  replies=$(cat "$2"/*.OUT 2>/dev/null || true)
  case "$1" in
    rare|common)
      local phrase want got
      phrase=$(manifest "${1}_phrase")
      want=$(manifest "${1}_lines")
      got=$(printf '%s' "$replies" | grep -v -e '^Accepted >' -e '^for { ' -e '^Vandpart #' |
            grep -c -F -i -- "$phrase" || true)
      echo "  check: the reply holds $got lines with \"$phrase\", the INDEX files $want" \
           "$([ "$got" = "$want" ] || echo '(MISMATCH)')" ;;
    listing)
      echo "  check: the reply holds $(printf '%s' "$replies" | grep -o '\.ZIP ' | wc -l) .ZIP cells" \
           "in $(printf '%s' "$replies" | grep -c '' || true) lines" ;;
    loop|loop50|loop50mixed|loop*-bare|kind-*)
      echo "  check: $(printf '%s' "$replies" | grep -c '^/EX' || true) reply parts for" \
           "$(grep -c '^SP REQDIR' "$2/pristine/$3") messages" ;;
    callbook)
      echo "  check: $(printf '%s' "$replies" | grep -c '^/EX' || true) reply parts for" \
           "$(grep -c '^SP REQDIR' "$2/pristine/$3") messages," \
           "$(printf '%s' "$replies" | grep -cE '^(Hello|Sorry), [A-Z][a-z]' || true) greeting the requester by name" ;;
  esac
  if [ -f "$2/ERROR.LOG" ]; then echo "  ERROR.LOG:"; sed 's/^/    /' "$2/ERROR.LOG"; fi
}

# Medians over all runs; the median and the range of the per-round ratios of
# the two sides' medians.
stats() { # NAME
  python3 - "$work" "$1" "$rounds" <<'EOF'
import json, statistics, sys
work, name, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
def times(side, r):
    with open("%s/%s-%s-%d.json" % (work, name, side, r)) as f:
        return json.load(f)["results"][0]["times"]
prog = [t for r in range(1, rounds + 1) for t in times("prog", r)]
anch = [t for r in range(1, rounds + 1) for t in times("anchor", r)]
per_round = [statistics.median(times("prog", r)) / statistics.median(times("anchor", r))
             for r in range(1, rounds + 1)]
print("%.6f %.6f %.3f %.3f %.3f %d" % (statistics.median(prog), statistics.median(anch),
      statistics.median(per_round), min(per_round), max(per_round), len(prog)))
EOF
}

fmt_s() { python3 -c "import sys; t=float(sys.argv[1]); print('%.1f ms' % (t*1e3) if t < 1 else '%.2f s' % t)" "$1"; }
fmt_mib() { python3 -c "import sys; print('%.1f MiB' % (int(sys.argv[1]) / 1024))" "$1"; }

# run_pair NAME LABEL INSTALL REQUEST ANCHOR_LABEL TARGET RUNS, with the
# anchor's words in the array anchor_argv.  The program's console output is
# dropped; the anchor's standard output goes to a file, as vandrel's replies
# do (grep stops at the first match when its output is /dev/null).
rows=()
run_pair() {
  local name=$1 label=$2 inst=$3 request=$4 anchor_label=$5 target=$6 n=$7
  local prep prog anchor
  prep=$(words bash -c "$(reset_cmd "$inst" "$request")")
  [ ${#side_argv[@]} -gt 0 ] || side_argv=("${prog_argv[@]}")
  prog=$(words "${side_argv[@]}")
  anchor=$(words "${anchor_argv[@]}")
  echo "== $label   vs   $anchor_label"
  local rss_prog rss_anchor
  rss_prog=$(peak_kib "$inst" "$request" /dev/null "${side_argv[@]}")
  check_pair "$name" "$inst" "$request"
  # The bare floor writes the bytes of the replies of this very run.
  cat "$inst"/*.OUT >"$work/replies.bin" 2>/dev/null || : >"$work/replies.bin"
  rss_anchor=$(peak_kib "$inst" "$request" "$work/anchor.out" "${anchor_argv[@]}")
  local r side cmd output order
  for ((r = 1; r <= rounds; r++)); do
    if ((r % 2)); then order="prog anchor"; else order="anchor prog"; fi
    for side in $order; do
      if [ "$side" = prog ]; then cmd=$prog output=null; else cmd=$anchor output=$work/anchor.out; fi
      (cd "$inst" && hyperfine -N --style none --runs "$n" --prepare "$prep" --output="$output" \
          --export-json "$work/$name-$side-$r.json" "$cmd" >/dev/null) || {
        echo "run.sh: hyperfine failed in $inst on: $cmd" >&2; exit 1; }
    done
  done
  local mp ma ratio lo hi count
  read -r mp ma ratio lo hi count <<<"$(stats "$name")"
  printf '  vandrel %s, anchor %s (median of %d runs each)\n' "$(fmt_s "$mp")" "$(fmt_s "$ma")" "$count"
  printf '  ratio %s (per round %s to %s), target %s\n' "$ratio" "$lo" "$hi" "${target/–/none}"
  printf '  peak RSS: vandrel %s, anchor %s\n' "$(fmt_mib "$rss_prog")" "$(fmt_mib "$rss_anchor")"
  rows+=("| $label | $(fmt_s "$mp") | $anchor_label | $(fmt_s "$ma") | $ratio ($lo–$hi) | $target | $(fmt_mib "$rss_prog") |")
  side_argv=()
}
side_argv=()

# Starts callbookd on the data set's callbook (imported once into
# callbook/callbook.db) with its socket in a folder of its own; sets
# callbook_dir to that folder.
start_callbook() {
  local cb="$data/callbook"
  [ -f "$cb/calls.csv" ] || {
    echo "run.sh: no $cb/calls.csv; write it with: python3 bench/gen_data.py $data --only callbook" >&2; exit 1; }
  [ -x "$callbookd" ] || { echo "run.sh: $callbookd is not an executable" >&2; exit 1; }
  if [ ! -f "$cb/callbook.db" ] || [ "$cb/calls.csv" -nt "$cb/callbook.db" ]; then
    rm -f "$cb/callbook.db"
    "$callbookd" import --db "$cb/callbook.db" "$cb/calls.csv" >/dev/null
  fi
  callbook_dir="$work/samapi"
  mkdir -p "$callbook_dir"
  "$callbookd" serve --db "$cb/callbook.db" --dir "$callbook_dir" 2>"$work/callbookd.log" &
  server=$!
  local tries=0
  until [ -S "$callbook_dir/153.sock" ] &&
        "$callbookd" query --dir "$callbook_dir" Q1AB >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 500 ] || { echo "run.sh: callbookd did not start" >&2; cat "$work/callbookd.log" >&2; exit 1; }
    sleep 0.01
  done
}

pairs=${pairs//kinds/kind-catalogue,kind-listing,kind-find,kind-info,kind-other}
pairs=${pairs//floors/loop,loop-bare,loop50,loop50-bare,loop50mixed,loop50mixed-bare}
IFS=, read -r -a wanted <<<"$pairs"
for p in "${wanted[@]}"; do
  case "$p" in
    rare|common)
      anchor_argv=(grep -F -i -- "$(manifest "${p}_phrase")" "${index_files[@]}")
      target='≤ 0.7'
      [ "$p" = rare ] && target='≤ 0.5'
      run_pair "$p" "\`FIND\` $p phrase ($(manifest "${p}_lines") lines)" "$data/search" \
        "find-$p.in" "\`grep -F -i\`" "$target" "$runs" ;;
    listing)
      anchor_argv=(find "$data/files100k" -maxdepth 1 -type f -iname '*.zip' -printf '%s %f\n')
      run_pair listing "\`W BIGDIR *.ZIP\` ($(manifest dir_files) files)" "$data/listing" \
        list-zip.in "\`find -iname '*.zip'\`" "≤ 0.7" "$runs" ;;
    loop|loop-bare|loop50|loop50-bare|loop50mixed|loop50mixed-bare)
      inst=${p%-bare}
      [ -d "$data/$inst" ] || {
        echo "run.sh: no $inst in $data; write it with: python3 bench/gen_data.py $data --only $inst" >&2; exit 1; }
      messages=$(grep -c '^SP REQDIR' "$data/$inst/pristine/$loop_requests")
      case "$inst" in
        loop) label="$messages mixed requests" ;;
        loop50) label="$messages requests, 50 areas" ;;
        loop50mixed) label="$messages requests, 50 areas in mixed case" ;;
      esac
      if [ "$p" = "$inst" ]; then
        anchor_argv=("$floor") anchor_label="C floor"
      else
        anchor_argv=("$bare_floor" REQDIR.IN "$work/replies.bin" "$messages") anchor_label="bare floor"
      fi
      run_pair "$p" "$label" "$data/$inst" "$loop_requests" "$anchor_label" "≤ 1.25" "$loop_runs" ;;
    callbook)
      start_callbook
      side_argv=(env "SAMAPI_DIR=$callbook_dir" "${prog_argv[@]}")
      anchor_argv=(env "SAMAPI_DIR=$SAMAPI_DIR" "${prog_argv[@]}")
      run_pair callbook "$(grep -c '^SP REQDIR' "$data/loop/pristine/$loop_requests") requests, live callbook" \
        "$data/loop" "$loop_requests" "the loop without it" "≤ 1.25" "$loop_runs"
      echo "  callbookd peak RSS: $(sed -n 's/^VmHWM:[[:space:]]*//p' "/proc/$server/status" 2>/dev/null || echo unknown)"
      stop_server ;;
    kind-*)
      [ -f "$data/loop/pristine/$p.in" ] || { echo "run.sh: no $p.in in $data/loop/pristine" >&2; exit 1; }
      anchor_argv=("$floor")
      run_pair "$p" "$(grep -c '^SP REQDIR' "$data/loop/pristine/$p.in") ${p#kind-} requests" \
        "$data/loop" "$p.in" "C floor" "–" "$loop_runs" ;;
    *) echo "run.sh: unknown pair $p" >&2; exit 2 ;;
  esac
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
commit=$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)
{
  echo
  echo "Machine: $(nproc) cores (\`nproc\`), ${cpu:-unknown CPU}, $(uname -sr);"
  echo "program: \`${prog_argv[*]}\` (checkout at $commit);"
  echo "data: \`gen_data.py --seed $(manifest seed) --scale $(manifest scale)\`" \
       "($(manifest index_bytes) bytes of INDEX); $rounds alternating rounds of hyperfine runs."
  echo
  echo "| Pair | vandrel (median) | Anchor | Anchor (median) | Ratio (per-round range) | Target | vandrel peak RSS |"
  echo "|---|---|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
} | tee ${out:+"$out"}
