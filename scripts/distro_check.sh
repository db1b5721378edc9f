#!/usr/bin/env bash
# Builds the source as a distribution does, from the release's source tarball outside any
# git checkout, and checks what it installs.
# SPDX-License-Identifier: MIT
#
#   scripts/distro_check.sh           the tarball of the last commit (git archive, as
#                                     scripts/release.sh makes it)
#   scripts/distro_check.sh FILE      that tarball (dist/msgsweep-V.tar.gz)
#
# In a fresh folder outside the checkout:
#   1. the tarball, unpacked, configured as Debian's dh_auto_configure does (debhelper 13,
#      --buildsystem=cmake+ninja): -DCMAKE_BUILD_TYPE=None, -DCMAKE_INSTALL_PREFIX=/usr and
#      the rest of its cache entries, in obj-<multiarch>/ inside the source, with the flags
#      of `dpkg-buildflags` (hardening=+all) in the environment and CPPFLAGS appended to
#      CXXFLAGS; built, every test run, installed with DESTDIR into a staging folder. The
#      staged tree must hold exactly the program, the manual page, CHANGELOG.md, LICENSE,
#      the README and the examples, with their modes, the scripts naming /usr/bin as the
#      program's folder; the install component `deb` must hold the package's changelog
#      and copyright file instead; the program must run and pass
#      scripts/hardening_check.sh, and the systemd units systemd-analyze verify, the
#      service with an exposure (systemd-analyze security) of 2.0 or below.
#   2. the same with -DBUILD_TESTING=OFF (the distribution's nocheck), GoogleTest and
#      Python kept out of reach (CMAKE_DISABLE_FIND_PACKAGE_*): the program alone.
#   3. the tree, tests included, in None with clang and the same flags, and in every other
#      build type with GCC and clang: compiled, not run.
# Warnings are errors throughout (-DMSGSWEEP_WERROR=ON): a distribution builds without,
# and must see none. Installs nothing; needs cmake, ninja, g++, clang, GoogleTest,
# dpkg-dev (dpkg-buildflags, dpkg-architecture), devscripts (hardening-check), systemd
# (systemd-analyze), man-db, and git when no tarball is given.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/lib.sh
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib.sh"
for tool in cmake ninja g++ clang++ dpkg-buildflags dpkg-architecture hardening-check \
  systemd-analyze man; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
jobs=$(nproc)

work=$(mktemp -d "${TMPDIR:-/tmp}/msgsweep-distro.XXXXXX")
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^project(msgsweep VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project(msgsweep VERSION ...) in CMakeLists.txt"
if [ $# -ge 1 ]; then
  tarball=$(realpath "$1")
else
  tarball=$work/msgsweep-$version.tar.gz
  git archive --format=tar.gz --prefix="msgsweep-$version/" -o "$tarball" HEAD
fi
tar -xzf "$tarball" -C "$work"
src=$work/msgsweep-$version
[ -f "$src/CMakeLists.txt" ] || fail "$(basename "$tarball") holds no msgsweep-$version/"
[ ! -e "$src/.git" ] || fail "the tarball holds a .git"
say "building $(basename "$tarball") in $src"

# The environment of a Debian package build: dpkg-buildflags run in the source tree (its
# file prefix map names that folder), CPPFLAGS appended as debhelper's cmake build system
# does.
eval "$(cd "$src" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS ${CPPFLAGS:?dpkg-buildflags gave no CPPFLAGS}"
export LC_ALL=C.UTF-8
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
dh_configure=(-DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_SYSCONFDIR=/etc
  -DCMAKE_INSTALL_LOCALSTATEDIR=/var -DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON
  -DFETCHCONTENT_FULLY_DISCONNECTED=ON -DCMAKE_INSTALL_RUNSTATEDIR=/run
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_BUILD_RPATH_USE_ORIGIN=ON -GNinja
  "-DCMAKE_INSTALL_LIBDIR=lib/$multiarch" -DMSGSWEEP_WERROR=ON)

# Configures a tree in $src/NAME with the flags given; its log is NAME.log.
configure_tree() {
  local name=$1
  shift
  (cd "$src" && mkdir -p "$name" && cd "$name" && cmake "$@" ..) >"$work/$name.log" 2>&1
}
# Builds a configured tree; fails on a failed configuration or build and on any warning.
make_tree() {
  local name=$1 log=$work/$1.log
  if ! { [ -f "$src/$name/build.ninja" ] && ninja -C "$src/$name" -j "$jobs"; } >>"$log" 2>&1; then
    tail -40 "$log" >&2
    fail "the $name build failed (log above)"
  fi
  ! grep -q 'warning:' "$log" || fail "the $name build warned: $(grep 'warning:' "$log")"
}
build_tree() {
  configure_tree "$@" || true
  make_tree "$1"
}

# 1. As the package is built.
obj=obj-$multiarch
start=$SECONDS
build_tree "$obj" "${dh_configure[@]}"
say "built the None build in $((SECONDS - start)) s"
ctest --test-dir "$src/$obj" -j "$jobs" --output-on-failure --no-tests=error </dev/null \
  >"$work/test.log" 2>&1 || {
  tail -60 "$work/test.log" >&2
  fail "the tests failed (log above)"
}
say "$(grep -E '^[0-9]+% tests passed' "$work/test.log")"
stage=$work/stage
DESTDIR=$stage ninja -C "$src/$obj" install >"$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  fail "the install failed"
}

# The staged tree: these files and directories, these modes, nothing else.
doc=usr/share/doc/msgsweep
expected="drwxr-xr-x usr
drwxr-xr-x usr/bin
-rwxr-xr-x usr/bin/msgsweep
drwxr-xr-x usr/share
drwxr-xr-x usr/share/doc
drwxr-xr-x $doc
-rw-r--r-- $doc/CHANGELOG.md
-rw-r--r-- $doc/LICENSE
-rw-r--r-- $doc/README
drwxr-xr-x $doc/examples
-rw-r--r-- $doc/examples/MSGSWEEP.CFG
-rwxr-xr-x $doc/examples/msgsweep-event
-rwxr-xr-x $doc/examples/msgsweep-log
-rw-r--r-- $doc/examples/msgsweep.service
-rw-r--r-- $doc/examples/msgsweep.timer
drwxr-xr-x usr/share/man
drwxr-xr-x usr/share/man/man1
-rw-r--r-- usr/share/man/man1/msgsweep.1.gz"
diff <(echo "$expected") <(cd "$stage" && find . -mindepth 1 -printf '%M %P\n' | sort -k2) >&2 ||
  fail "the staged tree differs from the expected one (< expected, > staged)"
for file in README CHANGELOG.md LICENSE examples/MSGSWEEP.CFG examples/msgsweep.service \
  examples/msgsweep.timer; do
  source_file=$src/$file
  [ "$file" != README ] || source_file=$src/doc/$file
  cmp "$source_file" "$stage/$doc/$file" || fail "$doc/$file is not the source's"
done
# The scripts as in the source, but for the folder of the program they run.
for file in examples/msgsweep-event examples/msgsweep-log; do
  sed "s|^bindir='/usr/bin'|bindir=|" "$stage/$doc/$file" | cmp "$src/$file" - ||
    fail "$doc/$file is not the source's with bindir='/usr/bin'"
done
gzip -t "$stage/usr/share/man/man1/msgsweep.1.gz" || fail "the manual page is no gzip file"
# The package's own forms, made by the build and installed by the component deb alone.
DESTDIR=$work/stage-deb cmake --install "$src/$obj" --component deb >>"$work/install.log" 2>&1 ||
  fail "the install of the component deb failed"
[ "$(cd "$work/stage-deb" && find . -type f | sort | tr '\n' ' ')" = \
  "./$doc/changelog.gz ./$doc/copyright " ] || fail "the component deb holds $(cd "$work/stage-deb" && find . -type f)"
[ "$(gzip -dc "$work/stage-deb/$doc/changelog.gz" | head -1)" = \
  "msgsweep ($version) unstable; urgency=medium" ] || fail "the changelog does not start with $version"
MANWIDTH=80 man -l "$stage/usr/share/man/man1/msgsweep.1.gz" 2>&1 >/dev/null |
  { ! grep . >&2; } || fail "the manual page warns"
say "the staged tree holds what it should"

# The staged program runs, and is hardened as the package is.
mkdir "$work/empty"
(cd "$work/empty" && "$stage/usr/bin/msgsweep" </dev/null >"$work/out")
printf 'MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing  ...\r\n\r\n\r\n\a** No Files **\r\n\r\n' |
  cmp - "$work/out" || fail "the staged program printed $(od -c "$work/out")"
scripts/hardening_check.sh "$stage/usr/bin/msgsweep" "$src/$obj" >&2 ||
  fail "the None build is not hardened"

# The systemd units as written, but for the wrapper's place: the sysop copies it to
# /usr/local/bin, here it is the staged one. Their manual page is the staged one too.
units=$work/units
mkdir "$units"
cp "$stage/$doc/examples/msgsweep.service" "$stage/$doc/examples/msgsweep.timer" "$units/"
grep -qx 'ExecStart=/usr/local/bin/msgsweep-log .*' "$units/msgsweep.service" ||
  fail "msgsweep.service does not start /usr/local/bin/msgsweep-log"
sed -i "s|^ExecStart=/usr/local/bin/msgsweep-log|ExecStart=$stage/$doc/examples/msgsweep-log|" \
  "$units/msgsweep.service"
MANPATH=$stage/usr/share/man systemd-analyze verify "$units/msgsweep.service" \
  "$units/msgsweep.timer" || fail "systemd-analyze verify failed on the units"
for key in Type=oneshot StandardInput=null User= WorkingDirectory=/ TimeoutStartSec=; do
  grep -q "^$key" "$units/msgsweep.service" || fail "msgsweep.service has no $key"
done
exposure=$(systemd-analyze security --offline=yes --no-pager "$units/msgsweep.service" |
  sed -n 's/.*Overall exposure level for msgsweep.service: \([0-9.]*\).*/\1/p')
awk -v e="$exposure" 'BEGIN {exit !(e != "" && e <= 2.0)}' ||
  fail "msgsweep.service's exposure is ${exposure:-unknown}, above 2.0"
say "the units verify; the service's exposure is $exposure"

# 2. nocheck: the program and its documents alone, GoogleTest and Python out of reach (a
# find_package of either fails the configuration).
start=$SECONDS
build_tree nocheck "${dh_configure[@]}" -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON --no-warn-unused-cli
[ -x "$src/nocheck/msgsweep" ] || fail "the nocheck build made no msgsweep"
others=$(ninja -C "$src/nocheck" -t targets all | grep -E '_tests|gtest|_fuzz|_replay|no_alloc' || true)
[ -z "$others" ] || fail "the nocheck build has more than the program: $others"
say "the nocheck build makes the program alone, without GoogleTest or Python ($((SECONDS - start)) s)"

# 3. None with clang and the same flags, then every other build type with each compiler
# and the flags of CMake alone.
# The configurations run side by side, the builds one after another on every core.
start=$SECONDS
trees=(build-clang-None)
configure_tree build-clang-None "${dh_configure[@]}" -DCMAKE_CXX_COMPILER=clang++ &
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
for compiler in g++ clang++; do
  for type in Debug Release RelWithDebInfo MinSizeRel; do
    trees+=("build-$compiler-$type")
    configure_tree "build-$compiler-$type" -GNinja "-DCMAKE_BUILD_TYPE=$type" \
      "-DCMAKE_CXX_COMPILER=$compiler" -DMSGSWEEP_WERROR=ON &
  done
done
wait
for tree in "${trees[@]}"; do
  make_tree "$tree"
done
say "the other build types compile without a warning ($((SECONDS - start)) s)"
say "OK"
