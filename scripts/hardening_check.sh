#!/usr/bin/env bash
# Runs hardening-check on a build of the program, as a distribution checks its package.
# SPDX-License-Identifier: MIT
#
#   scripts/hardening_check.sh PROGRAM [BUILD_DIR]
#
# hardening-check's control-flow test is required only where the C library's start files
# carry the x86 IBT/SHSTK marks: where they do not (Debian 12), no linked program can carry
# them, and the program's own objects in BUILD_DIR (when given) are checked for the marks
# instead. That test is an x86 one: on another machine it does not apply. Where
# hardening-check cannot find stack-clash probes (its test knows x86-64 code alone), every
# compilation unit of the program in BUILD_DIR is checked to have been compiled with
# -fstack-clash-protection instead, from the build's debug information. The machine is
# this one unless MSGSWEEP_TARGET_ARCH (a Debian architecture) and MSGSWEEP_TARGET_CXX
# (its compiler) name another. Exits non-zero on any failure; needs devscripts
# (hardening-check) and binutils.
set -euo pipefail

# shellcheck source=scripts/lib.sh
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib.sh"
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  sed -n '5p' "$0" >&2
  exit 2
fi
program=$1
build=${2:-}
for tool in hardening-check readelf; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -f "$program" ] || fail "no program $program"

# The C library's start files decide whether a linked program can carry the IBT/SHSTK marks.
arch=${MSGSWEEP_TARGET_ARCH:-$(dpkg --print-architecture 2>/dev/null || uname -m)}
cxx=${MSGSWEEP_TARGET_CXX:-g++}
checks=()
case $arch in
  amd64 | i386 | x86_64 | i686)
    unmarked=()
    for start in Scrt1.o crti.o crtn.o; do
      file=$("$cxx" -print-file-name="$start")
      readelf -n "$file" 2>/dev/null | grep -q "x86 feature: IBT, SHSTK" || unmarked+=("$start")
    done
    if [ ${#unmarked[@]} -gt 0 ]; then
      say "the C library's ${unmarked[*]} carry no IBT/SHSTK marks: the control-flow test is skipped"
      checks+=(--nocfprotection)
      if [ -n "$build" ]; then
        objects=$(find "$build/CMakeFiles" -mindepth 1 -maxdepth 1 -type d -name 'msgsweep*.dir' \
          -exec find {} -name '*.o' \;)
        [ -n "$objects" ] || fail "no objects of the program in $build"
        for object in $objects; do
          readelf -n "$object" | grep -q "x86 feature: IBT, SHSTK" ||
            fail "${object#"$build"/} was compiled without -fcf-protection"
        done
        say "every object of the program carries the IBT/SHSTK marks ($(wc -w <<<"$objects") objects)"
      fi
    fi
    ;;
  *)
    say "$arch: the control-flow test (x86 IBT/SHSTK marks) does not apply"
    checks+=(--nocfprotection)
    ;;
esac

# hardening-check's stack-clash test looks for x86-64 code alone (on i386 it finds none
# either): elsewhere the build's debug information vouches for the flag.
case $arch in
  amd64 | x86_64) ;;
  *)
    if [ -n "$build" ]; then
      producers=$(readelf --debug-dump=info "$build/msgsweep" 2>/dev/null | grep 'DW_AT_producer.*GNU C++' || true)
      [ -n "$producers" ] || fail "no compilation units in the debug information of $build/msgsweep"
      ! grep -v -- -fstack-clash-protection <<<"$producers" >/dev/null ||
        fail "a compilation unit of the program lacks -fstack-clash-protection"
      say "every compilation unit of the program has -fstack-clash-protection ($(wc -l <<<"$producers") units)"
    fi
    ;;
esac
hardening-check "${checks[@]}" "$program" || fail "hardening-check failed on $program"
