#!/usr/bin/env bash
# Builds the static program for one machine from a source tree, makes its download, and
# prints the download's path.
# SPDX-License-Identifier: MIT
#
#   scripts/build_static.sh SOURCE_DIR BUILD_DIR MACHINE [OUT_DIR]
#
# MACHINE is one of scripts/static_target.sh's static_machines, as `uname -m` names it
# (x86_64, i686, aarch64, arm, riscv64, ppc64le). The build is the release one
# (RelWithDebInfo, hardened, no tests) with -DMSGSWEEP_STATIC=ON, cross-built with the
# machine's toolchain file but on x86_64; it fails on any warning, the link's included. The
# download, OUT_DIR/msgsweep-V-linux-MACHINE.tar.gz (OUT_DIR defaults to BUILD_DIR), holds
# one folder of the same name:
#   msgsweep       the program, static and stripped
#   msgsweep.1     its manual page (man ./msgsweep.1)
#   README         doc/linux/README: installing and running it
#   LICENSE
#   examples/      the package's examples (examples/)
# The program is checked before it is packed: no interpreter, no needed library, the
# machine's ELF machine and class, no symbol table. The archive is the same bytes for the
# same sources and SOURCE_DATE_EPOCH (taken from the last commit when SOURCE_DIR is a git
# checkout and it is unset): its members sorted by name, their times SOURCE_DATE_EPOCH,
# owned by 0:0, with fixed modes, gzip without a name or time. Installs nothing; needs cmake,
# ninja or make, the machine's compiler (g++, or the cross compiler of its toolchain file),
# binutils, tar and gzip.
set -euo pipefail

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  sed -n '6,26p' "$0" >&2
  exit 2
fi
source_dir=$(cd "$1" && pwd)
mkdir -p "$2"
build=$(cd "$2" && pwd)
machine=$3
out=${4:-$build}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# shellcheck source=scripts/lib.sh
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib.sh"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) ||
    fail "no SOURCE_DATE_EPOCH and no git history to take it from"
  export SOURCE_DATE_EPOCH
fi

cd "$source_dir"
. scripts/package_target.sh
. scripts/static_target.sh
static_target "$machine" || fail "no static download for the machine $machine"
command -v "$static_cxx" >/dev/null || fail "no $static_cxx (apt-get install g++-${static_cxx%-g++})"

umask 022
configure=(cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DBUILD_TESTING=OFF -DMSGSWEEP_WERROR=ON -DMSGSWEEP_STATIC=ON)
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  configure+=(-G Ninja)
fi
[ -z "$static_toolchain" ] || configure+=(-DCMAKE_TOOLCHAIN_FILE="$source_dir/$static_toolchain")
"${configure[@]}" >"$build/configure.log" 2>&1 || {
  cat "$build/configure.log" >&2
  fail "the configuration failed"
}
# Every step anew, so that the log holds every compiler's and the linker's words.
cmake --build "$build" --clean-first >"$build/build.log" 2>&1 || {
  tail -40 "$build/build.log" >&2
  fail "the build failed"
}
! grep -i 'warning' "$build/build.log" >&2 || fail "the build warned (above)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
name=msgsweep-$version-linux-$machine
stage=$build/static-stage
rm -rf "$stage" "$build/static-install"
mkdir -p "$stage/$name/examples"
DESTDIR=$build/static-install cmake --install "$build" --strip --prefix /usr >/dev/null
program=$stage/$name/msgsweep
cp "$build/static-install/usr/bin/msgsweep" "$program"

# What the program must be: static, for its machine, stripped.
headers=$(readelf -h -l -d -S -W "$program")
! grep -q 'Requesting program interpreter' <<<"$headers" || fail "the program names an interpreter"
! grep -q '(NEEDED)' <<<"$headers" || fail "the program needs a shared library"
grep -q "^ *Machine: *$static_machine_elf\$" <<<"$headers" ||
  fail "the program is not for $static_machine_elf: $(grep Machine: <<<"$headers")"
grep -q "^ *Class: *$static_class\$" <<<"$headers" || fail "the program is not $static_class"
for section in .symtab .debug_info .comment; do
  ! grep -qF " $section " <<<"$headers" || fail "the program has a $section section"
done

cp man/msgsweep.1 "$stage/$name/msgsweep.1"
cp doc/linux/README "$stage/$name/README"
cp LICENSE "$stage/$name/LICENSE"
cp examples/MSGSWEEP.CFG examples/msgsweep-event examples/msgsweep-log \
  examples/msgsweep.service examples/msgsweep.timer "$stage/$name/examples/"
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$program" "$stage/$name/examples/msgsweep-event" "$stage/$name/examples/msgsweep-log"

tarball=$out/$name.tar.gz
(cd "$stage" && LC_ALL=C tar --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" \
  --owner=0 --group=0 --numeric-owner --no-acls --no-xattrs -cf - "$name") |
  gzip -9n >"$tarball"
echo "$tarball"
