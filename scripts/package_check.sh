#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get, runs the installed msgsweep once on
# a copy of the sample netmail, renders its manual page, and removes the package again.
# Exits non-zero on any failure.
# SPDX-License-Identifier: MIT
#
#   scripts/package_check.sh          build in build/package
#   scripts/package_check.sh ARCH     another machine's package (arm64, armhf, i386, armel,
#                                     mips64el, mipsel, ppc64el), in build/package-ARCH
#   PACKAGE_BUILD_DIR=DIR scripts/package_check.sh [ARCH]
#
# Installing uses apt-get, as root or through sudo. Another machine's package is not
# installed: its Architecture field, its program's machine and loader are checked, and the
# program as packaged runs under qemu-user on the target's own C library (libc6:ARCH,
# installed or, where dpkg cannot have it here, its unpacked copy: scripts/target_libc.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
. scripts/package_target.sh
package_target "${1:-}"
build=${PACKAGE_BUILD_DIR:-$repo/$target_build}

# shellcheck source=scripts/lib.sh
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib.sh"

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || fail "not root and no sudo: cannot install the package"
  sudo=(sudo)
fi
apt() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }

work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then
    apt remove -y -qq msgsweep >/dev/null || say "could not remove the package"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

install_package() {
  if dpkg-query -W -f='${Status}' msgsweep 2>/dev/null | grep -q "install ok installed"; then
    fail "msgsweep is installed already; remove it first (apt-get remove msgsweep)"
  fi
  apt install -y -qq "$deb" >/dev/null
  installed=1
  dpkg -S /usr/bin/msgsweep >/dev/null || fail "/usr/bin/msgsweep does not belong to a package"
}

# Another machine's program: built for that machine, and loaded by that machine's C library
# (the loader it names belongs to libc6:ARCH, whose version Depends asks for).
check_foreign_program() {
  local file=$1 machine class loader owner
  machine=$(readelf -h "$file" | sed -n 's/^ *Machine: *//p')
  class=$(readelf -h "$file" | sed -n 's/^ *Class: *//p')
  if [ "$machine" != "$target_machine" ] || [ "$class" != "$target_class" ]; then
    fail "the program is for \"$machine\" ($class), not \"$target_machine\" ($target_class, $target_arch)"
  fi
  loader=$(readelf -l "$file" | sed -n 's/.*Requesting program interpreter: \(.*\)]$/\1/p')
  [ -n "$target_root" ] || fail "no libc6:$target_arch (scripts/target_libc.sh --get $target_arch)"
  if [ "$target_root" = / ]; then
    owner=$(dpkg -S "$loader" 2>/dev/null | cut -d: -f1,2) ||
      fail "the program's loader $loader belongs to no installed package"
  else
    # The unpacked copy of libc6:ARCH (scripts/target_libc.sh): its control file names it.
    [ -e "$target_root$loader" ] || fail "the program's loader $loader is not in $target_root"
    owner=$(sed -n 's/^Package: //p; s/^Architecture: //p' "$target_root/DEBIAN/control" |
      paste -sd:)
  fi
  [ "$owner" = "libc6:$target_arch" ] || fail "the program's loader $loader is $owner's"
  grep -q "libc6 (>= " <<<"$(dpkg-deb -f "$deb" Depends)" ||
    fail "Depends names no libc6 version: $(dpkg-deb -f "$deb" Depends)"
  say "the program is for $machine, loaded by $loader of libc6:$target_arch; Depends: $(dpkg-deb -f "$deb" Depends)"
}

say "building the package in $build"
deb=$(scripts/build_package.sh "$repo" "$build" "$target_arch")
say "made $(basename "$deb")"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/msgsweep ./usr/share/man/man1/msgsweep.1.gz \
  ./usr/share/doc/msgsweep/changelog.gz ./usr/share/doc/msgsweep/copyright \
  ./usr/share/doc/msgsweep/README ./usr/share/doc/msgsweep/examples/MSGSWEEP.CFG \
  ./usr/share/doc/msgsweep/examples/msgsweep-event ./usr/share/doc/msgsweep/examples/msgsweep-log \
  ./usr/share/doc/msgsweep/examples/msgsweep.service ./usr/share/doc/msgsweep/examples/msgsweep.timer; do
  grep -q " $path\$" <<<"$contents" || fail "$path is not in the package"
done
# The changelog and copyright file in Debian's forms only; a plain install's are left out.
for path in ./usr/share/doc/msgsweep/CHANGELOG.md ./usr/share/doc/msgsweep/LICENSE; do
  ! grep -q " $path\$" <<<"$contents" || fail "$path is in the package"
done

[ "$(dpkg-deb -f "$deb" Architecture)" = "$target_arch" ] ||
  fail "the package's Architecture is $(dpkg-deb -f "$deb" Architecture), not $target_arch"
dpkg-deb -x "$deb" "$work/root"
# The example scripts run the packaged program.
for script in msgsweep-event msgsweep-log; do
  grep -q "^bindir='/usr/bin'" "$work/root/usr/share/doc/msgsweep/examples/$script" ||
    fail "the packaged $script does not run /usr/bin/msgsweep"
done
# One run of the program as packaged on a copy of the sample netmail, every console byte
# and every file checked (scripts/sample_sweep.sh).
if [ "$target_native" = 1 ]; then
  install_package
  scripts/sample_sweep.sh /usr/bin/msgsweep
else
  check_foreign_program "$work/root/usr/bin/msgsweep"
  scripts/sample_sweep.sh "$work/root/usr/bin/msgsweep" "${target_run[@]}"
fi

# The manual page as packaged renders without a warning.
if ! command -v man >/dev/null; then
  say "installing man-db"
  apt update -qq
  apt install -y -qq --no-install-recommends man-db >/dev/null
fi
page=$work/root/usr/share/man/man1/msgsweep.1.gz
manual=(msgsweep)
[ "$target_native" = 1 ] || manual=(-l "$page")
MANWIDTH=80 man "${manual[@]}" >"$work/man.txt" 2>"$work/man.err" || fail "man msgsweep failed: $(cat "$work/man.err")"
[ ! -s "$work/man.err" ] || fail "man msgsweep warned: $(cat "$work/man.err")"
grep -q "Stripping #" "$work/man.txt" || fail "the rendered page lacks its text"
if command -v groff >/dev/null; then
  warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "groff warned: $warnings"
fi
say "the manual page renders"

if [ "$installed" = 1 ]; then
  apt remove -y -qq msgsweep >/dev/null
  installed=0
  [ ! -e /usr/bin/msgsweep ] || fail "/usr/bin/msgsweep is left after the removal"
fi
say "OK: $(basename "$deb")"
