#!/usr/bin/env bash
# Builds the Debian package of the source tree this script sits in, for the
# machine's architecture or for ARCH (arm64, armhf: cross-built with Debian's
# cross compilers; armhf with the armel ones, for every 32-bit Raspberry
# Pi), and puts the .deb files into OUT_DIR:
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
# The armhf programs are linked statically with the armel libraries (they run
# on the ARMv6 Raspberry Pis too; see debian/rules). The static SQLite and
# zlib of armel come from their -dev packages, unpacked here when they are
# not installed (their libc6:armel may lag behind the machine's libc6, which
# blocks an install, not an unpacking); apt needs the armel architecture
# (dpkg --add-architecture armel && apt-get update).
if [ "$arch" = armhf ]; then
  armel_libs=/usr/lib/arm-linux-gnueabi
  if [ ! -f "$armel_libs/libsqlite3.a" ] || [ ! -f "$armel_libs/libz.a" ]; then
    mkdir "$work/armel"
    (cd "$work/armel" && apt-get download libsqlite3-dev:armel zlib1g-dev:armel)
    for deb in "$work"/armel/*.deb; do dpkg-deb -x "$deb" "$work/armel/root"; done
    export VANDREL_ARMEL_ROOT="$work/armel/root"
  fi
fi
(cd "$tree" && dpkg-buildpackage -b --no-sign "${cross[@]}")
mv "$work"/*.deb "$out/"
ls "$out"/*_"$arch".deb
