#!/usr/bin/env bash
# The page of vandrel-report in a real browser: Debian's chromium, headless,
# opens a page made from a generated installation's log from file://, dumps
# its DOM and takes screenshots at a wide and at a narrow window. The log
# holds labels of 18 capitals, 16 KB of NULs at its end without a line end,
# and ERROR.LOG a record of each kind. Laid out 390 and 1280 pixels wide, the
# page must not be wider than the window, its dates must be readable and
# apart, and no label may run under its bar. The DOM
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

python3 "$source/bench/gen_activity_log.py" --install "$work/bbs" --records 3990 --days 30
log="$work/bbs/home/VANDACT.LOG"
printf 'line that is no record\r\n' >> "$log"
for n in 1 2 3 4 5; do
  printf '01-2%s-2026 20:00:00  Q1AAA W ABCDEFGHIJKLMNOPQR ** Invalid directory  **\r\n' "$n" >> "$log"
  printf '01-2%s-2026 20:00:00  Q1AAA FIND WWWWWWWWWWWWWWWWWW ** OK **\r\n' "$n" >> "$log"
done
head -c 16384 /dev/zero >> "$log"
rule=------------------------------------------------------------------
printf '%s\r\n' '*** Vandrel *** Execution error )' \
  'Type of error > Check ERROR.DOC or, Contact Tamsk with this number > 62' '  Subject > W' \
  '01-20-2026 10:00:00  Q1AAA W ** OK **' "$rule" \
  '*** Vandrel *** Repair of a reply file )' 'File > REQDIR.OUT' 'Repair > 80 bytes cut back' \
  'Date > 01-21-2026 06:00:00' "$rule" \
  '*** Vandrel *** Callbook not answering )' 'Requests without a name > 12' \
  'Date > 01-22-2026 07:00:00' "$rule" > "$work/bbs/ERROR.LOG"
(cd "$work/bbs" && "$report" --json > "$work/figures.json" && "$report" --html "$work/page.html")
cp "$source/tests/report/measure_page.html" "$work/measure.html"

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
for width in 390 1280; do
  run_browser --allow-file-access-from-files --virtual-time-budget=10000 --window-size=1400,1000 \
    --dump-dom "file://$work/measure.html#$width" > "$work/measure-$width.html"
done

# It prints: a PDF of more than one page (the charts are not cut away).
if ! head -c 5 "$work/page.pdf" | grep -q '%PDF-' ||
   [ "$(grep -a -o '/Type */Pages\?' "$work/page.pdf" | grep -c -v 'Pages$')" -lt 2 ]; then
  echo "printing the page gave no PDF of two pages or more"
  exit 1
fi
python3 "$source/tests/report/check_page.py" "$work/figures.json" "$work/dom.html" \
  "$work/net.json" "$work/control.json" "$work/wide.png" "$work/narrow.png" \
  "$work/measure-390.html" "$work/measure-1280.html"
