#!/usr/bin/env bash
# Builds the Debian package, or a static download, twice from the last commit and checks
# that both are the same bytes.
# SPDX-License-Identifier: MIT
#
#   scripts/reproducible_check.sh                this machine's package
#   scripts/reproducible_check.sh ARCH           another machine's (arm64, armhf, i386,
#                                                armel, mips64el, mipsel, ppc64el)
#   scripts/reproducible_check.sh linux-MACHINE  the static download of MACHINE
#                                                (msgsweep-V-linux-MACHINE.tar.gz:
#                                                x86_64, i686, aarch64, arm, riscv64, ppc64le)
#
# The two builds differ in what must not matter: the folder (its name and depth, the build
# tree outside the source tree once and inside it once), the time (the second starts when
# the first has ended), the umask, the time zone and the locale. SOURCE_DATE_EPOCH is the
# last commit's time for both. On a difference it names the package members that differ
# (for a download, its files). Installs nothing; needs what scripts/build_package.sh (or
# scripts/build_static.sh) needs, and git.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/lib.sh
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/msgsweep-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH
commit=$(git rev-parse --short HEAD)
arch=${1:-}

one=$work/one/msgsweep
two=$work/second/place/msgsweep-$commit
mkdir -p "$one" "$two"
git archive HEAD | tar -x -C "$one"
git archive HEAD | tar -x -C "$two"

# build SOURCE BUILD: one build of the package or the download, its path printed.
case $arch in
  linux-*) build() { "$1/scripts/build_static.sh" "$1" "$2" "${arch#linux-}"; } ;;
  *) build() { "$1/scripts/build_package.sh" "$1" "$2" $arch; } ;;
esac
say "building $commit in $one"
first=$(umask 022 && TZ=UTC LC_ALL=C build "$one" "$work/one-build")
say "building $commit in $two"
second=$(umask 077 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 build "$two" "$two/build/package")

if cmp "$first" "$second"; then
  say "OK: $(basename "$first") is the same bytes both times ($(sha256sum <"$first" | cut -c1-16)...)"
  exit 0
fi

case $arch in
  linux-*)
    # Which files of the two downloads differ.
    for n in 1 2; do
      tarball=$first
      [ $n = 1 ] || tarball=$second
      mkdir -p "$work/x$n"
      tar -tvzf "$tarball" --full-time >"$work/x$n.listing"
      tar -xzf "$tarball" -C "$work/x$n"
    done
    diff "$work/x1.listing" "$work/x2.listing" >&2 || true
    diff -r "$work/x1" "$work/x2" >&2 || true
    say "FAIL: the two builds differ"
    exit 1
    ;;
esac

# Which members, and which files in them, differ.
for n in 1 2; do
  deb=$first
  [ $n = 1 ] || deb=$second
  mkdir -p "$work/x$n/control" "$work/x$n/data"
  (cd "$work/x$n" && ar x "$deb" && ar tv "$deb" >members)
  tar -xf "$work/x$n"/control.tar.* -C "$work/x$n/control"
  tar -xf "$work/x$n"/data.tar.* -C "$work/x$n/data"
  tar -tvf "$work/x$n"/data.tar.* --full-time >"$work/x$n/listing"
done
diff "$work/x1/members" "$work/x2/members" >&2 || true
diff "$work/x1/listing" "$work/x2/listing" >&2 || true
diff -r "$work/x1/control" "$work/x2/control" >&2 || true
diff -r "$work/x1/data" "$work/x2/data" >&2 || true
say "FAIL: the two builds differ"
exit 1
