#!/usr/bin/env bash
# Builds vandrel, runs it on a copy of the sample installation and shows the
# replies it wrote: REQDIR.OUT and the hold files (NNNN.OUT) of VANDPART.CFG.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(dirname "$here")"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target vandrel >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -R "$here/sample/." "$work/"
# The third area of the setup file is on drive D:.
export VANDREL_DRIVE_D="$work/drive_d"
cd "$work"
echo "--- vandrel --check ---"
"$top/build/vandrel" --check
echo "--- vandrel ---"
"$top/build/vandrel"
for reply in *.OUT; do
  echo "--- $reply ---"
  tr -d '\r' < "$reply"
done
