#!/usr/bin/env bash
# Builds the Debian package of the source tree this script sits in, for the
# machine's architecture or for ARCH (arm64, armhf: cross-built with Debian's
# cross compilers), and puts the .deb files into OUT_DIR:
#
#   packaging/build-deb.sh OUT_DIR [ARCH]
#
# The build runs in a copy of the tree in a temporary folder, since
# dpkg-buildpackage writes its results beside the source tree. DEB_BUILD_OPTIONS
# is passed on (nocheck: no tests; parallel=N), and so is VANDREL_CTEST_ARGS.
set -euo pipefail
out=$(mkdir -p "$1" && cd "$1" && pwd)
arch=${2:-$(dpkg --print-architecture)}
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Tests run programs of the build as the user nobody, who must reach them.
chmod 755 "$work"
tree="$work/vandrel-$version"
mkdir "$tree"
# The files under version control (with changes not yet committed), never
# the build folders beside them; from a tree without git, all but those.
if git -C "$source_dir" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 cp --parents -t "$tree")
else
  tar -C "$source_dir" --exclude='./build*' --exclude=./out --exclude=./obj-* -cf - . |
    tar -C "$tree" -xf -
fi

cross=()
[ "$arch" = "$(dpkg --print-architecture)" ] || cross=(--host-arch "$arch")
(cd "$tree" && dpkg-buildpackage -b --no-sign "${cross[@]}")
mv "$work"/*.deb "$out/"
ls "$out"/*_"$arch".deb
