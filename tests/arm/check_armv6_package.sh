#!/bin/bash
# The armhf package on the oldest Raspberry Pi (ARMv6, the Pi Zero, Zero W
# and 1): its programs run on the sample under qemu-arm emulating the Pi 1's
# ARM1176, with nothing of the system on their path, and write the replies
# that the amd64 package's programs write, byte for byte once the clock is
# masked:
#
#   tests/arm/check_armv6_package.sh ARMHF_DEB AMD64_DEB
#
# An ARMv7 instruction (Debian's armhf code, Thumb-2, VFPv3) stops the
# emulated ARM1176 with SIGILL: a program of Debian's armhf cross compiler is
# run the same way first, and must die so, to show that the emulator tells.
# Needs qemu-user, binutils (readelf) and, for that counter-test,
# g++-arm-linux-gnueabihf.
set -euo pipefail
armhf_deb=$(realpath "$1")
amd64_deb=$(realpath "$2")
fail() { echo "check_armv6_package: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-armv6.XXXXXX")
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# An empty library prefix: nothing of the host or of the multiarch folders
# can be loaded by the emulated programs.
mkdir "$work/empty"
arm1176=(qemu-arm -cpu arm1176 -L "$work/empty")

if command -v arm-linux-gnueabihf-gcc > /dev/null; then
  printf 'int main(void) { return 0; }\n' > "$work/v7.c"
  arm-linux-gnueabihf-gcc -static -O2 -o "$work/v7" "$work/v7.c"
  status=0
  ("${arm1176[@]}" "$work/v7") 2> /dev/null || status=$?
  [[ $status -eq 132 ]] || fail "an ARMv7 program ended with $status on the emulated ARM1176, not SIGILL"
  echo "an ARMv7 program dies on the emulated ARM1176 (SIGILL), as on a Pi 1"
fi

dpkg-deb -x "$armhf_deb" "$work/armhf"
dpkg-deb -x "$amd64_deb" "$work/amd64"
for program in vandrel callbookd vandrel-report; do
  elf="$work/armhf/usr/bin/$program"
  readelf -l "$elf" | grep -q "Requesting program interpreter" && fail "$program needs a loader"
  readelf -d "$elf" | grep -q NEEDED && fail "$program needs libraries"
  arch=$(readelf -A "$elf" | sed -n 's/^ *Tag_CPU_arch: //p')
  [[ "$arch" == v6KZ ]] || fail "$program is made for $arch, not ARMv6KZ"
  echo "$program: static, ARMv6KZ, $(readelf -A "$elf" | sed -n 's/^ *Tag_FP_arch: //p')"
done

# The sample as the package installs it, run once by each package's
# programs, each with its own callbookd serving the sample callbook.
mask_clock() { sed -E 's/[0-9]{2}-[0-9]{2}-[0-9]{4}/MM-DD-YYYY/g; s/[0-9]{2}:[0-9]{2}:[0-9]{2}/HH:MM:SS/g' "$1"; }
run_sample() {  # NAME RUNNER...: the programs of $work/NAME/usr/bin
  local name=$1 bin="$work/$1/usr/bin"
  shift
  local bbs="$work/$name-bbs"
  cp -R "$work/$name/usr/share/vandrel/sample" "$bbs"
  export SAMAPI_DIR="$work/$name-samapi"
  mkdir "$SAMAPI_DIR"
  "$@" "$bin/callbookd" import --db "$work/$name.db" "$work/$name/usr/share/vandrel/callbook.csv" > /dev/null
  "$@" "$bin/callbookd" serve --db "$work/$name.db" 2> "$work/$name-serve.log" &
  servers+=($!)
  for _ in $(seq 100); do [[ -S "$SAMAPI_DIR/153.sock" ]] && break; sleep 0.1; done
  [[ -S "$SAMAPI_DIR/153.sock" ]] || { cat "$work/$name-serve.log" >&2; fail "$name callbookd does not serve"; }
  (cd "$bbs" && VANDREL_DRIVE_D="$bbs/drive_d" "$@" "$bin/vandrel" > "$work/$name-console.txt") ||
    fail "$name vandrel ended with $?"
  [[ ! -e "$bbs/REQDIR.IN" ]] || fail "$name vandrel left the requests unanswered"
}
run_sample amd64 env
run_sample armhf "${arm1176[@]}"

count=0
for reply in "$work"/amd64-bbs/*.OUT; do
  name=$(basename "$reply")
  cmp -s <(mask_clock "$reply") <(mask_clock "$work/armhf-bbs/$name") || {
    diff <(mask_clock "$reply") <(mask_clock "$work/armhf-bbs/$name") >&2 || true
    fail "$name of the armhf programs differs from amd64's"
  }
  count=$((count + 1))
done
[[ $count -gt 0 ]] || fail "the amd64 programs wrote no reply"
grep -q "Hello, Anna" "$work/armhf-bbs/REQDIR.OUT" || fail "the armhf replies greet nobody by name"
ls "$work"/armhf-bbs/*.OUT | xargs -n1 basename | tr '\n' ' '
echo "of the armhf programs under qemu-arm -cpu arm1176: byte-identical to amd64's"
