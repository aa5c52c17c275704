#!/bin/bash
# The Windows download as a sysop gets it: the entries of
# vandrel-VERSION-windows.zip (packaging/build-windows-zip.sh), its texts in
# Windows form, and its programs, unpacked, through the Wine end-to-end
# suite and on the download's own sample installation:
#
#   tests/windows/check_windows_zip.sh ZIP
#
# Needs unzip and what tests/windows/run_wine_e2e.sh needs.
set -euo pipefail
zip_file=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
cd "$(dirname "$0")/../.."

fail() { echo "check_windows_zip: $*" >&2; exit 1; }

echo "== The entries of $(basename "$zip_file")"
unzip -Z1 "$zip_file" > /dev/null || fail "no zip file"
entries=$(unzip -Z1 "$zip_file" | grep -v '/$')
top=$(printf '%s\n' "$entries" | grep -v '^Vandrel/sample/' | LC_ALL=C sort)
expected=$(printf '%s\n' Vandrel/ERROR.DOC Vandrel/LICENSE.TXT Vandrel/README.TXT \
  Vandrel/callbook.csv Vandrel/callbookd.exe Vandrel/vandrel-task.xml Vandrel/vandrel.exe)
[[ "$top" == "$expected" ]] || fail "the folder Vandrel holds:"$'\n'"$top"
# The sample installation, whole.
sample=$(printf '%s\n' "$entries" | sed -n 's#^Vandrel/sample/##p' | LC_ALL=C sort)
in_tree=$(cd examples/sample && find . -type f | sed 's#^\./##' | LC_ALL=C sort)
[[ "$sample" == "$in_tree" ]] || fail "sample/ is not the sample installation:"$'\n'"$sample"
printf '%s\n' "$top"
echo "sample/: $(printf '%s\n' "$sample" | wc -l) files, VANDCONF.CFG among them"

work=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -q "$zip_file" -d "$work"
folder="$work/Vandrel"
for program in vandrel callbookd; do
  file "$folder/$program.exe" | grep -q "PE32+ executable (console) x86-64" ||
    fail "$program.exe is no 64-bit Windows console program: $(file "$folder/$program.exe")"
done
for text in README.TXT LICENSE.TXT callbook.csv ERROR.DOC sample/VANDCONF.CFG; do
  # Every line ends in CR LF: no LF without its CR.
  if tr -d '\r' < "$folder/$text" | cmp -s - "$folder/$text" || grep -q $'[^\r]$' "$folder/$text"; then
    fail "$text has lines without Windows line ends"
  fi
done
[[ $(head -c 2 "$folder/vandrel-task.xml" | od -An -tx1 | tr -d ' ') == fffe ]] ||
  fail "vandrel-task.xml is not UTF-16 with a byte order mark"
iconv -f UTF-16 -t UTF-8 "$folder/vandrel-task.xml" | grep -q "<Interval>PT5M</Interval>" ||
  fail "vandrel-task.xml repeats no five-minute run"
grep -q "schtasks /Create" "$folder/README.TXT" || fail "README.TXT has no schtasks line"
echo "texts with Windows line ends, the task in UTF-16"

WIN_PROGRAMS_DIR="$folder" bash tests/windows/run_wine_e2e.sh
