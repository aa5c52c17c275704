#!/usr/bin/env bash
# The Windows build under Wine beside its floors and the Linux build: each
# pair in alternating rounds (the program first in odd rounds), wall time in
# milliseconds, the median and the per-round range of the ratio printed.
#
#   bench/wine_pairs.sh --data DIR [--win-build DIR] [--linux-build DIR]
#                       [--rounds N] [--requests FILE]
#
# DIR is a data set of bench/gen_data.py (its installations are run in place,
# as bench/run.sh runs them). Pairs:
#   start        Wine's own start and end (wine_floors start), alone
#   rare         FIND of the rare phrase   vs  a plain read of the INDEX files
#   listing      W BIGDIR *.ZIP            vs  a plain read of the folder
#   loop, loop50, loop50mixed (10,000 requests by default)
#                                          vs  the bare floor built for Windows
# and for each the Linux build on the same work. The floors are built here
# with MinGW (bench/wine_floors.c, bench/bare_floor.c with bench/mingw_shim.h);
# the Windows build comes from tests/windows/run_wine_e2e.sh's cross build.
# Needs wine and x86_64-w64-mingw32-gcc. Uses a Wine prefix of its own.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
data='' win_build="$here/../build-win" linux_build="$here/../build" rounds=3 requests=mixed-10k.in
while [ $# -gt 0 ]; do
  case "$1" in
    --data) data=$2; shift 2 ;;
    --win-build) win_build=$2; shift 2 ;;
    --linux-build) linux_build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --requests) requests=$2; shift 2 ;;
    *) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
[ -f "$data/manifest.txt" ] || { echo "wine_pairs.sh: no data set in '$data'" >&2; exit 1; }
data=$(cd "$data" && pwd)
exe=$(cd "$win_build" && pwd)/vandrel.exe linux=$(cd "$linux_build" && pwd)/vandrel

work=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-wine-pairs.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export SAMAPI_DIR="wine-pairs-$$" LC_ALL=C
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
x86_64-w64-mingw32-gcc -O2 -o "$work/wine_floors.exe" "$here/wine_floors.c"
x86_64-w64-mingw32-gcc -O2 -w -include "$here/mingw_shim.h" -o "$work/bare_floor.exe" "$here/bare_floor.c"
mkdir -p "$WINEPREFIX"
wineserver -p  # one server for every run: each start is then Wine's own
wineboot -i >/dev/null 2>&1 || true

winpath() { printf 'Z:%s' "${1//\//\\}"; }
reset() { # INSTALL REQUEST
  (cd "$1" && cp -f pristine/ROTATE.TRL ROTATE.TRL 2>/dev/null || true
   cd "$1" && cp -f "pristine/$2" REQDIR.IN && rm -f -- *.OUT VANDACT.LOG INPUT.TXT ERROR.LOG)
}
# Milliseconds of one run of COMMAND in INSTALL after a reset with REQUEST
# (no reset when REQUEST is -).
timed() { # INSTALL REQUEST COMMAND...
  local inst=$1 req=$2; shift 2
  [ "$req" = - ] || reset "$inst" "$req"
  local start end
  start=$(date +%s%N)
  (cd "$inst" && "$@" >/dev/null 2>&1) || { echo "wine_pairs.sh: failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{v[NR]=$1} END{print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

# PAIR LABEL INSTALL REQUEST ANCHOR_REQUEST -- PROGRAM... -- ANCHOR...
pair() {
  local name=$1 label=$2 inst=$3 req=$4 areq=$5; shift 5
  local prog=() anchor=()
  while [ "$1" != -- ]; do prog+=("$1"); shift; done; shift
  anchor=("$@")
  timed "$inst" "$req" "${prog[@]}" >/dev/null  # warm-up
  local p a ratios=() ps=() as=() linuxs=()
  for ((r = 1; r <= rounds; r++)); do
    if ((r % 2)); then p=$(timed "$inst" "$req" "${prog[@]}"); a=$(timed "$inst" "$areq" "${anchor[@]}")
    else a=$(timed "$inst" "$areq" "${anchor[@]}"); p=$(timed "$inst" "$req" "${prog[@]}"); fi
    ps+=("$p") as+=("$a") ratios+=("$(awk -v p="$p" -v a="$a" 'BEGIN{printf "%.2f", p/a}')")
    linuxs+=("$(timed "$inst" "$req" "$linux")")
  done
  local pm am lm rm rmin rmax
  pm=$(printf '%s\n' "${ps[@]}" | median) am=$(printf '%s\n' "${as[@]}" | median)
  lm=$(printf '%s\n' "${linuxs[@]}" | median) rm=$(printf '%s\n' "${ratios[@]}" | median)
  rmin=$(printf '%s\n' "${ratios[@]}" | sort -n | head -1) rmax=$(printf '%s\n' "${ratios[@]}" | sort -n | tail -1)
  printf '| %s | %s ms | %s ms | %s (%s–%s) | %s ms | %.1f |\n' "$label" "$pm" "$am" "$rm" "$rmin" "$rmax" \
    "$lm" "$(awk -v p="$pm" -v l="$lm" 'BEGIN{print (l > 0 ? p/l : 0)}')"
}

starts=()
for ((r = 1; r <= rounds * 3; r++)); do starts+=("$(timed "$work" - wine "$work/wine_floors.exe" start)"); done
echo "Wine's own start and end (wine_floors start): $(printf '%s\n' "${starts[@]}" | median) ms (median of $((rounds * 3)))"
echo
echo "| Pair | vandrel.exe under Wine | Anchor under Wine | Ratio (per-round range) | Linux build | Wine/Linux |"
echo "|---|---|---|---|---|---|"
index_files=()
for f in "$data"/areas/*/INDEX; do index_files+=("$(winpath "$f")"); done
pair rare "\`FIND\` rare phrase vs a plain read of the INDEX files" "$data/search" find-rare.in - \
  wine "$exe" -- wine "$work/wine_floors.exe" read "${index_files[@]}"
pair listing "\`W BIGDIR *.ZIP\` vs a plain read of the folder" "$data/listing" list-zip.in - \
  wine "$exe" -- wine "$work/wine_floors.exe" dir "$(winpath "$data/files100k")"
for inst in loop loop50 loop50mixed; do
  [ -d "$data/$inst" ] || continue
  # The bare floor writes the bytes of the program's own replies.
  reset "$data/$inst" "$requests"
  (cd "$data/$inst" && "$linux" >/dev/null 2>&1 && cat REQDIR.OUT $(ls -- *.OUT | grep -v '^REQDIR.OUT$') > "$work/replies.bin")
  count=$(grep -c '^SP REQDIR' "$data/$inst/pristine/$requests")
  pair "$inst" "$inst, $count requests, vs the bare floor" "$data/$inst" "$requests" "$requests" \
    wine "$exe" -- wine "$work/bare_floor.exe" REQDIR.IN "$(winpath "$work/replies.bin")" "$count"
done
