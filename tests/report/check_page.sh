#!/usr/bin/env bash
# The page of vandrel-report in a real browser: Debian's chromium, headless,
# opens a page made from a generated installation's log from file://, dumps
# its DOM and takes screenshots at a wide and at a narrow window. The DOM
# must hold every chart with one bar per figure of the JSON report, the
# screenshots must show the bars' colours, printing must give a PDF of
# several pages, and the browser's network log
# must show no request made by the page (a control page that asks for an
# outside image must show one). Prints SKIPPED when no
# chromium is installed.
#
#   check_page.sh REPORT_EXE SOURCE_DIR
set -euo pipefail
report=$1
source=$2
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "SKIPPED: no chromium"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$source/bench/gen_activity_log.py" --install "$work/bbs" --records 4000 --days 30
printf 'line that is no record\r\n' >> "$work/bbs/home/VANDACT.LOG"
(cd "$work/bbs" && "$report" --json > "$work/figures.json" && "$report" --html "$work/page.html")

# A fresh profile and no background traffic of the browser's own; the
# sandbox cannot start as root, so it is left out only then.
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars)
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
run_browser() {
  local profile
  profile=$(mktemp -d "$work/profile.XXXXXX")
  timeout 120 "$browser" "${flags[@]}" --user-data-dir="$profile" "$@" 2>>"$work/browser.err"
}
url="file://$work/page.html"
run_browser --log-net-log="$work/net.json" --dump-dom "$url" > "$work/dom.html"
printf '<!DOCTYPE html><html><body><img src="http://127.0.0.1:9/x.png"><link rel="stylesheet" href="https://example.invalid/a.css"></body></html>' > "$work/control.html"
run_browser --log-net-log="$work/control.json" --dump-dom "file://$work/control.html" >/dev/null
run_browser --window-size=1000,1700 --screenshot="$work/wide.png" "$url" >/dev/null
run_browser --window-size=380,4000 --screenshot="$work/narrow.png" "$url" >/dev/null
run_browser --no-pdf-header-footer --print-to-pdf="$work/page.pdf" "$url" >/dev/null

# It prints: a PDF of more than one page (the charts are not cut away).
if ! head -c 5 "$work/page.pdf" | grep -q '%PDF-' ||
   [ "$(grep -a -o '/Type */Pages\?' "$work/page.pdf" | grep -c -v 'Pages$')" -lt 2 ]; then
  echo "printing the page gave no PDF of two pages or more"
  exit 1
fi
python3 "$source/tests/report/check_page.py" "$work/figures.json" "$work/dom.html" \
  "$work/net.json" "$work/control.json" "$work/wide.png" "$work/narrow.png"
