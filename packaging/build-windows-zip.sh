#!/usr/bin/env bash
# Builds the Windows download of the source tree this script sits in:
#
#   packaging/build-windows-zip.sh OUT_DIR
#
# makes OUT_DIR/vandrel-VERSION-windows.zip, which unpacks into one folder,
# Vandrel\, holding vandrel.exe and callbookd.exe (the MinGW-w64 cross build,
# stripped; no DLL needed), README.TXT (the guide for Windows sysops:
# packaging/windows/README.TXT), vandrel-task.xml (a Task Scheduler task
# that runs vandrel every five minutes), ERROR.DOC, LICENSE.TXT,
# callbook.csv (a sample callbook) and sample\, the sample installation
# with its VANDCONF.CFG. The text files have Windows line ends. The entries
# carry the time of the last commit (or SOURCE_DATE_EPOCH), so that the same
# tree makes the same zip.
#
# WIN_BUILD_DIR (default build-win) is the cross build, made when missing;
# it needs the MinGW-w64 toolchain (see docs/windows.md), and zip.
set -euo pipefail
out=$(mkdir -p "$1" && cd "$1" && pwd)
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
cd "$source_dir"
win_build_dir=${WIN_BUILD_DIR:-build-win}
version=$(sed -n 's/^project(vandrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

if [[ ! -f "$win_build_dir/CMakeCache.txt" ]]; then
  cmake -S . -B "$win_build_dir" --toolchain cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
cmake --build "$win_build_dir" -j"${JOBS:-$(nproc)}" --target vandrel callbookd > /dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/Vandrel"
mkdir -p "$folder"
for program in vandrel callbookd; do
  x86_64-w64-mingw32-strip -o "$folder/$program.exe" "$win_build_dir/$program.exe"
done
cp -R examples/sample "$folder/sample"
# Windows line ends for the texts a sysop opens in Notepad; the sample's
# files have them already, as a BBS on Windows writes them.
to_crlf() { sed 's/\r$//; s/$/\r/' "$1" > "$2"; }
to_crlf packaging/windows/README.TXT "$folder/README.TXT"
to_crlf LICENSE "$folder/LICENSE.TXT"
to_crlf examples/callbook.csv "$folder/callbook.csv"
cp examples/sample/ERROR.DOC "$folder/ERROR.DOC"
# The Task Scheduler keeps its exported tasks in UTF-16 with a byte order
# mark, and imports them so.
sed 's/\r$//; s/$/\r/; s/encoding="UTF-8"/encoding="UTF-16"/' packaging/windows/vandrel-task.xml |
  iconv -f UTF-8 -t UTF-16 > "$folder/vandrel-task.xml"

export TZ=UTC
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2> /dev/null || date +%s)}
find "$folder" -exec touch -h -d "@$epoch" {} +
zip_file="$out/vandrel-$version-windows.zip"
rm -f "$zip_file"
# Sorted entries and no Unix extra fields: the same tree gives the same zip.
(cd "$work" && find Vandrel -print | LC_ALL=C sort | zip -q -X -D "$zip_file" -@)
echo "$zip_file"
