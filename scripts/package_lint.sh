#!/usr/bin/env bash
# Checks the Debian package as a distribution would: lintian, then hardening-check on the
# program as installed.
# SPDX-License-Identifier: MIT
#
#   scripts/package_lint.sh           build the package in build/package, then check it
#   scripts/package_lint.sh ARCH      the same for another machine's (arm64, armhf, i386),
#                                     in build/package-ARCH
#   scripts/package_lint.sh FILE.deb  check that package
#
# Fails on any lintian error or warning (no overrides), on a program that is not stripped,
# keeps a .comment section or names a build folder, and on any hardening-check failure
# (scripts/hardening_check.sh, which says when the control-flow test applies). Installs the
# package with apt-get, as root or through sudo, and removes it again; needs lintian,
# devscripts (hardening-check) and binutils. Another machine's package is not installed:
# hardening-check reads its program as packaged. Its control-flow test is an x86 one (the
# IBT/SHSTK marks), made for amd64 and i386 alone; and where hardening-check cannot find
# stack-clash probes (its test knows x86-64 code alone), every compilation unit of the
# program is checked to have been compiled with -fstack-clash-protection instead, from the
# build's debug information.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
. scripts/package_target.sh

# shellcheck source=scripts/lib.sh
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib.sh"
for tool in lintian hardening-check readelf; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

build=
case ${1:-} in
  *.deb)
    deb=$(realpath "$1")
    [ -f "$deb" ] || fail "no package $deb"
    package_target "$(dpkg-deb -f "$deb" Architecture)"
    ;;
  *)
    package_target "${1:-}"
    build=$repo/$target_build
    say "building the package in $build"
    deb=$(scripts/build_package.sh "$repo" "$build" "$target_arch")
    ;;
esac
[ -f "$deb" ] || fail "no package $deb"

say "lintian $(basename "$deb")"
lintian --fail-on error,warning --display-info "$deb" 2> >(grep -v "^running with root privileges" >&2) ||
  fail "lintian found errors or warnings"

work=$(mktemp -d)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq msgsweep >/dev/null ||
      say "could not remove the package"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# What the package holds beyond what a user needs.
dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/msgsweep
sections=$(readelf -S -W "$program")
for section in .comment .symtab .debug_info; do
  ! grep -qF " $section " <<<"$sections" || fail "the program has a $section section"
done
for dir in "$repo" "${build:-$repo/build}" "$(dirname "$deb")"; do
  ! grep -rqF "$dir" "$work/root" || fail "the package names the folder $dir"
done
say "the program is stripped, without .comment, and names no build folder"

installed_program=/usr/bin/msgsweep
if [ "$target_native" = 1 ]; then
  if dpkg-query -W -f='${Status}' msgsweep 2>/dev/null | grep -q "install ok installed"; then
    fail "msgsweep is installed already; remove it first (apt-get remove msgsweep)"
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
  installed=1
else
  installed_program=$program  # the same bytes as it installs
fi

MSGSWEEP_TARGET_ARCH=$target_arch MSGSWEEP_TARGET_CXX=$target_cxx \
  scripts/hardening_check.sh "$installed_program" ${build:+"$build"} || fail "hardening-check failed"
say "OK: $(basename "$deb")"
