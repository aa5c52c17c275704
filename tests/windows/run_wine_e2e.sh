#!/bin/bash
# The Windows build, tested under Wine: builds vandrel.exe and callbookd.exe
# with the MinGW-w64 cross toolchain, runs the tests of the Windows platform
# folder (win32_platform_tests.exe), the end-to-end tests of the Linux build
# (e2e_tests) against vandrel.exe with the same expected files, and one name
# lookup through callbookd.exe's named pipe.
#
#   tests/windows/run_wine_e2e.sh
#
# Missing tools are installed with apt-get when the script runs as root:
#   apt-get install -y --no-install-recommends g++-mingw-w64-x86-64 \
#     mingw-w64-x86-64-dev wine wine64 dpkg-dev tcl make
# It ends with "SKIPPED" and status 0 only when they cannot be had.
# BUILD_DIR (default build) is the Linux build, WIN_BUILD_DIR (default
# build-win) the cross build; both are made when missing. WIN_PROGRAMS_DIR,
# when set, is a folder that holds the vandrel.exe and callbookd.exe under
# test (the download unpacked, as a sysop would have them): the tests run
# against those, and the cross build only for the platform tests.
set -euo pipefail

cd "$(dirname "$0")/../.."
source_dir=$PWD
build_dir=${BUILD_DIR:-build}
win_build_dir=${WIN_BUILD_DIR:-build-win}
jobs=${JOBS:-$(nproc)}

have_tools() {
  command -v x86_64-w64-mingw32-g++-posix > /dev/null && command -v wine > /dev/null &&
    command -v dpkg-source > /dev/null && command -v tclsh > /dev/null
}

install_tools() {
  [[ $(id -u) == 0 ]] && command -v apt-get > /dev/null || return 1
  local packages=(g++-mingw-w64-x86-64 mingw-w64-x86-64-dev wine wine64 dpkg-dev tcl make)
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends "${packages[@]}" > /dev/null 2>&1 ||
    { apt-get update -qq > /dev/null 2>&1 &&
      apt-get install -y -qq --no-install-recommends "${packages[@]}" > /dev/null 2>&1; }
}

if ! have_tools; then
  echo "Installing the MinGW-w64 toolchain and Wine"
  install_tools || true
fi
if ! have_tools; then
  echo "SKIPPED: the MinGW-w64 toolchain or Wine cannot be installed here"
  exit 0
fi

echo "== Linux build (the e2e test driver)"
if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
cmake --build "$build_dir" -j"$jobs" --target e2e_tests > /dev/null
linux_build=$(cd "$build_dir" && pwd)

echo "== Windows cross build"
if [[ ! -f "$win_build_dir/CMakeCache.txt" ]]; then
  cmake -S . -B "$win_build_dir" --toolchain cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
cmake --build "$win_build_dir" -j"$jobs" > /dev/null
win_build=$(cd "$win_build_dir" && pwd)
programs=${WIN_PROGRAMS_DIR:+$(cd "$WIN_PROGRAMS_DIR" && pwd)}
programs=${programs:-$win_build}
ls -l "$programs/vandrel.exe" "$programs/callbookd.exe"

# A Wine prefix of our own, kept in the build folder, and one wineserver for
# the whole run (each test starts the program anew).
export WINEPREFIX="$win_build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# A wineserver that ends on its own would race with the next test's start.
mkdir -p "$WINEPREFIX"
wineserver -k 2> /dev/null || true
wineserver -p
trap 'wineserver -k 2> /dev/null || true' EXIT
wineboot -i > /dev/null 2>&1 || true

if [[ -x "$win_build/win32_platform_tests.exe" ]]; then
  echo "== Tests of the Windows platform folder under Wine"
  wine "$win_build/win32_platform_tests.exe" --gtest_brief=1
fi

echo "== End-to-end tests against vandrel.exe under Wine"
# On Windows drive letters are real. The sample installation keeps its drive
# D: in examples/sample/drive_d (on Linux through VANDREL_DRIVE_D): drive D:
# of the prefix is a copy of that folder. The check's tables of faults map
# drive D: test by test, expect the Linux advice for an unmapped drive (the
# Windows check reports a missing drive as "which does not exist") and name
# the companion's Unix socket (Windows names its pipe), so they stay out.
# Two more stay out for what Wine is, not for what
# the program does: a Linux file name holding the byte FFh is no UTF-8, and
# Wine shows it under another name; and a hundred thousand requests in one
# run take Wine longer than the driver's minute (every file opened per
# request is a round trip to the wineserver).
drive_d=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-wine-d.XXXXXX")
cp -r examples/sample/drive_d/. "$drive_d/"
ln -sfn "$drive_d" "$WINEPREFIX/dosdevices/d:"
trap 'rm -rf "$drive_d"; wineserver -k 2> /dev/null || true' EXIT
VANDREL_TEST_EXE="$programs/vandrel.exe" VANDREL_TEST_RUNNER=wine \
  "$build_dir/tests/e2e_tests" --gtest_brief=1 \
  --gtest_filter='-Check.*:HostilePatterns.NamesWithControlBytesAreNeverListed:HostileRequests.AHundredThousandTinyMessagesAreEachAnswered'

echo "== Name lookup through callbookd.exe's named pipe"
work=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-wine.XXXXXX")
server=""
cleanup_lookup() {
  if [[ -n "$server" ]]; then kill "$server" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap 'cleanup_lookup; rm -rf "$drive_d"; wineserver -k 2> /dev/null || true' EXIT
cd "$work"
printf 'call,name\r\nQ1AAA,Alice Example\r\n' > calls.csv
wine "$programs/callbookd.exe" import --db callbook.db calls.csv
# A pipe name of this run alone, so that another callbookd cannot answer.
export SAMAPI_DIR="wine-e2e-$$"
wine "$programs/callbookd.exe" serve --db callbook.db 2> serve.log &
server=$!
answer=""
for _ in $(seq 50); do
  answer=$(wine "$programs/callbookd.exe" query Q1AAA 2> /dev/null | tr -d "\r" || true)
  [[ -n "$answer" ]] && break
  sleep 0.2
done
echo "$answer"
# The name is cut where a word ends, within 11 bytes.
if [[ "$answer" != "Q1AAA: Alice" ]]; then
  echo "the lookup through the named pipe gave: '$answer'" >&2
  cat serve.log >&2
  exit 1
fi
# A second server on the same pipe is refused while the first one answers.
if wine "$programs/callbookd.exe" serve --db callbook.db 2> second.log; then
  echo "a second callbookd.exe took over the pipe" >&2
  exit 1
fi
grep -q "another server answers there" second.log || { cat second.log >&2; exit 1; }
# vandrel.exe itself greets the requester by the name it looked up.
mkdir -p bbs/HOME
printf 'REQDIR\r\nQ5ZZZ\r\n\r\n\r\n\r\n\r\n\r\n\r\n50000\r\n2000\r\nHOME\\\r\n\r\n0\r\n' \
  > bbs/VANDCONF.CFG
printf 'SP REQDIR < q1aaa $1_Q5ZZZ\r\nw\r\nR:261223/1015Z @:Q9BBS\r\n\r\nHi\r\n/EX\r\n' > bbs/REQDIR.IN
(cd bbs && wine "$programs/vandrel.exe" > console.txt)
if ! grep -q "Hello, Alice here is the information you requested" bbs/REQDIR.OUT; then
  echo "vandrel.exe did not greet Q1AAA by name:" >&2
  cat bbs/REQDIR.OUT bbs/console.txt >&2
  exit 1
fi
grep -m1 "Hello," bbs/REQDIR.OUT
kill "$server" 2> /dev/null || true
wait "$server" 2> /dev/null || true
server=""
cd "$source_dir"

# The sample installation of the download, run where it was unpacked with
# the download's own programs and callbook: its replies are those of the
# Linux build on the same sample, byte for byte once the clock is masked.
if [[ -d "$programs/sample" ]]; then
  echo "== The download's sample installation"
  mask_clock() { sed -E 's/[0-9]{2}-[0-9]{2}-[0-9]{4}/MM-DD-YYYY/g; s/[0-9]{2}:[0-9]{2}:[0-9]{2}/HH:MM:SS/g' "$1"; }
  linux="$work/linux"
  cp -R "$programs/sample" "$linux"
  export SAMAPI_DIR="$work/samapi"
  mkdir -p "$SAMAPI_DIR"
  "$linux_build/callbookd" import --db "$work/linux.db" "$programs/callbook.csv" > /dev/null
  "$linux_build/callbookd" serve --db "$work/linux.db" 2> "$work/linux-serve.log" &
  server=$!
  for _ in $(seq 50); do [[ -S "$SAMAPI_DIR/153.sock" ]] && break; sleep 0.1; done
  (cd "$linux" && VANDREL_DRIVE_D="$linux/drive_d" "$linux_build/vandrel" > /dev/null)
  kill "$server"; wait "$server" 2> /dev/null || true

  export SAMAPI_DIR="wine-sample-$$"
  ln -sfn "$programs/sample/drive_d" "$WINEPREFIX/dosdevices/d:"
  wine "$programs/callbookd.exe" import --db "$work/wine.db" "$programs/callbook.csv" > /dev/null
  wine "$programs/callbookd.exe" serve --db "$work/wine.db" 2> "$work/wine-serve.log" &
  server=$!
  for _ in $(seq 50); do
    wine "$programs/callbookd.exe" query Q1AAA > /dev/null 2>&1 && break
    sleep 0.2
  done
  (cd "$programs/sample" && wine "$programs/vandrel.exe" > "$work/wine-console.txt")
  replies=0
  for reply in "$linux"/*.OUT; do
    name=$(basename "$reply")
    if ! cmp -s <(mask_clock "$reply") <(mask_clock "$programs/sample/$name"); then
      echo "the download's $name differs from the Linux build's:" >&2
      diff <(mask_clock "$reply") <(mask_clock "$programs/sample/$name") >&2 || true
      exit 1
    fi
    replies=$((replies + 1))
  done
  [[ $replies -gt 0 ]] || { echo "the Linux build wrote no reply on the sample" >&2; exit 1; }
  grep -q "Hello, Anna" "$programs/sample/REQDIR.OUT" ||
    { echo "the download's sample greets nobody by name" >&2; exit 1; }
  [[ ! -e "$programs/sample/REQDIR.IN" ]] || { echo "REQDIR.IN was not answered" >&2; exit 1; }
  echo "$replies reply files as the Linux build wrote them, greeting by name"
fi
echo "Windows build under Wine: all checks passed"
