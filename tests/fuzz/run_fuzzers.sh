#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for SECONDS (default 20),
# starting from its seed corpus in tests/fuzz/corpus/<target>/.
#
#   tests/fuzz/run_fuzzers.sh 20            # every target, 20 s each, one per core (CI)
#   tests/fuzz/run_fuzzers.sh 3600 program  # one target for an hour
#
# New inputs the fuzzer finds go to the build folder (build-fuzz/fuzz-work/),
# never into the repository; an input that makes a target fail is written to
# build-fuzz/fuzz-artifacts/ and the script ends with status 1. Keep such an
# input by copying it into the target's corpus folder: the test suite then
# runs it on every build.
set -euo pipefail

seconds="${1:-20}"
shift || true
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VANDREL_FUZZ_BUILD:-$root/build-fuzz}"
all_targets=(request_reader setup_file part_settings rotate_trailer listing_pattern number program multiplex_frame activity_log)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

need="apt-get install -y clang libclang-rt-14-dev"
command -v clang++ >/dev/null || { echo "clang++ is missing ($need)" >&2; exit 2; }
runtime="$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a"
[ -f "$runtime" ] || { echo "the libFuzzer runtime is missing ($need)" >&2; exit 2; }
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DVANDREL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

# One target per core at a time: each fuzzer runs on one thread, and a
# machine of two cores then fuzzes every target in half the wall time.
# FUZZ_JOBS sets another number.
jobs="${FUZZ_JOBS:-$(nproc)}"
fuzz_one() {
  local target=$1 work="$build/fuzz-work/$1" artifacts="$build/fuzz-artifacts"
  mkdir -p "$work" "$artifacts"
  local status=0
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
    "$work" "$root/tests/fuzz/corpus/$target" >"$build/fuzz-$target.log" 2>&1 || status=$?
  echo "$status" > "$build/fuzz-$target.status"
}
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

failed=()
for target in "${targets[@]}"; do
  log="$build/fuzz-$target.log"
  status=$(cat "$build/fuzz-$target.status" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(ls "$build/fuzz-work/$target" | wc -l)
  if [ "$status" -eq 0 ]; then
    echo "$target: ${runs:-?} executions in ${seconds} s, $corpus new corpus inputs, no finding"
  else
    echo "$target: FAILED (status $status) after ${runs:-?} executions; see $log and $build/fuzz-artifacts/"
    grep -m5 -E "ERROR:|fuzz check failed|runtime error" "$log" || true
    failed+=("$target")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "findings in: ${failed[*]}" >&2; exit 1; }
