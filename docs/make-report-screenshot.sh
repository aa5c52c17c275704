#!/usr/bin/env bash
# Makes docs/vandrel-report.png, the README's picture of the page that
# vandrel-report writes for the sample installation's activity log.
#
#   docs/make-report-screenshot.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# The build folder as given, relative to the folder the script was started
# in, before the script moves anywhere.
build=$(cd "${1:-$top/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$top/examples/sample/." "$work/"
(cd "$work" && VANDREL_DRIVE_D="$work/drive_d" "$build/vandrel-report" --html page.html)
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars --user-data-dir="$work/profile")
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
chromium "${flags[@]}" --window-size=1000,2200 --screenshot="$top/docs/vandrel-report.png" \
  "file://$work/page.html" 2>/dev/null
