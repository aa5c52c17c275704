#!/usr/bin/env bash
# Builds vandrel, runs it on a copy of the sample installation and shows the
# replies it wrote.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(dirname "$here")"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target vandrel >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -R "$here/sample/." "$work/"
(cd "$work" && "$top/build/vandrel")
echo "--- REQDIR.OUT ---"
tr -d '\r' < "$work/REQDIR.OUT"
