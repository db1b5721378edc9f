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
# keeps a .comment section or names a build folder, and on any hardening-check failure.
# hardening-check's control-flow test is required only where the C library's start files
# carry the x86 IBT/SHSTK marks: where they do not (Debian 12), no linked program can carry
# them, and the program's own objects are checked for the marks instead. Installs the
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

say() { echo "package_lint: $*" >&2; }
fail() {
  say "FAIL: $*"
  exit 1
}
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

# Another machine than amd64: no IBT/SHSTK marks to test but on x86; hardening-check's
# stack-clash test looks for x86-64 code alone (on i386 it finds none either), so there
# the build's debug information vouches for the flag.
check_other_machine() {
  [ "$arch" != amd64 ] || return 0
  if [ "$arch" != i386 ]; then
    say "$arch: the control-flow test (x86 IBT/SHSTK marks) does not apply"
    checks+=(--nocfprotection)
  fi
  [ -n "$build" ] || return 0
  local producers
  producers=$(readelf --debug-dump=info "$build/msgsweep" 2>/dev/null | grep 'DW_AT_producer.*GNU C++')
  [ -n "$producers" ] || fail "no compilation units in the debug information of $build/msgsweep"
  ! grep -v -- -fstack-clash-protection <<<"$producers" >/dev/null ||
    fail "a compilation unit of the program lacks -fstack-clash-protection"
  say "every compilation unit of the program has -fstack-clash-protection ($(wc -l <<<"$producers") units)"
}

# The C library's start files decide whether a linked program can carry the IBT/SHSTK marks.
arch=$target_arch
checks=()
if [ "$arch" = amd64 ] || [ "$arch" = i386 ]; then
  unmarked=()
  for start in Scrt1.o crti.o crtn.o; do
    file=$("$target_cxx" -print-file-name="$start")
    readelf -n "$file" 2>/dev/null | grep -q "x86 feature: IBT, SHSTK" || unmarked+=("$start")
  done
  if [ ${#unmarked[@]} -gt 0 ]; then
    say "the C library's ${unmarked[*]} carry no IBT/SHSTK marks: the control-flow test is skipped"
    checks+=(--nocfprotection)
    if [ -n "$build" ]; then
      objects=$(find "$build/CMakeFiles" -path '*/msgsweep*.dir/*' -name '*.o')
      [ -n "$objects" ] || fail "no objects of the program in $build"
      for object in $objects; do
        readelf -n "$object" | grep -q "x86 feature: IBT, SHSTK" ||
          fail "${object#"$build"/} was compiled without -fcf-protection"
      done
      say "every object of the program carries the IBT/SHSTK marks ($(wc -w <<<"$objects") objects)"
    fi
  fi
fi
check_other_machine
hardening-check "${checks[@]}" "$installed_program" || fail "hardening-check failed"
say "OK: $(basename "$deb")"
