#!/usr/bin/env bash
# Builds the Debian package twice from the last commit and checks that both are the same
# bytes.
# SPDX-License-Identifier: MIT
#
#   scripts/reproducible_check.sh          this machine's package
#   scripts/reproducible_check.sh ARCH     another machine's (arm64, armhf, i386)
#
# The two builds differ in what must not matter: the folder (its name and depth, the build
# tree outside the source tree once and inside it once), the time (the second starts when
# the first has ended), the umask, the time zone and the locale. SOURCE_DATE_EPOCH is the
# last commit's time for both. On a difference it names the package members that differ.
# Installs nothing; needs what scripts/build_package.sh needs, and git.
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

say "building $commit in $one"
first=$(umask 022 && TZ=UTC LC_ALL=C "$one/scripts/build_package.sh" "$one" "$work/one-build" $arch)
say "building $commit in $two"
second=$(umask 077 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 \
  "$two/scripts/build_package.sh" "$two" "$two/build/package" $arch)

if cmp "$first" "$second"; then
  say "OK: $(basename "$first") is the same bytes both times ($(sha256sum <"$first" | cut -c1-16)...)"
  exit 0
fi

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
