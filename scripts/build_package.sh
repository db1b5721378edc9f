#!/usr/bin/env bash
# Builds the Debian package from a source tree and prints the package's path.
# SPDX-License-Identifier: MIT
#
#   scripts/build_package.sh SOURCE_DIR BUILD_DIR [ARCH]
#
# ARCH is a Debian architecture (arm64, armhf, i386, armel, mips64el, mipsel, ppc64el): the
# package for that machine, cross-built with the toolchain file
# cmake/toolchains/linux-ARCH.cmake, its Depends computed by dpkg-shlibdeps from the
# target's C library (libc6:ARCH, installed or its unpacked copy: scripts/target_libc.sh).
# Without it, this machine's.
# The build is the release one (RelWithDebInfo, hardened, no tests), packaged stripped by
# `cpack -G DEB`. Time stamps in the package are SOURCE_DATE_EPOCH's; when it is unset and
# SOURCE_DIR is a git checkout it is taken from the last commit, so that two builds of one
# commit give the same bytes. Installs nothing; needs cmake, g++ and dpkg-dev (ninja is
# used when present).
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  sed -n '5,16p' "$0" >&2
  exit 2
fi
source_dir=$(cd "$1" && pwd)
mkdir -p "$2"
build=$(cd "$2" && pwd)

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null); then
    export SOURCE_DATE_EPOCH
  else
    unset SOURCE_DATE_EPOCH
    echo "build_package: no SOURCE_DATE_EPOCH and no git history: the package is stamped now" >&2
  fi
fi

# Another machine's package: its toolchain file, and dpkg-shlibdeps told the target (the
# package's Architecture comes from the toolchain file).
cpack_env=()
cross_package() {
  local arch=$1
  [ -n "$arch" ] && [ "$arch" != "$(dpkg --print-architecture)" ] || return 0
  local toolchain=$source_dir/cmake/toolchains/linux-$arch.cmake
  if [ ! -f "$toolchain" ]; then
    echo "build_package: no toolchain file cmake/toolchains/linux-$arch.cmake for $arch" >&2
    exit 2
  fi
  configure+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
  # The target's C library: libc6:ARCH installed (/), or its unpacked copy.
  local root
  root=$("$source_dir/scripts/target_libc.sh" "$arch") || exit 1
  configure+=(-DMSGSWEEP_TARGET_ROOT="$root")
  cpack_env=(DEB_HOST_ARCH="$arch")
}

# As dpkg-buildpackage does: the package's members take their modes from the files CPack
# writes.
umask 022

# The release preset's build type: plain Release (-O3) trips a false -Wrestrict in GCC 12.
configure=(cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DBUILD_TESTING=OFF -DMSGSWEEP_WERROR=ON)
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  configure+=(-G Ninja)
fi
cross_package "${3:-}"
"${configure[@]}" >/dev/null
cmake --build "$build" >/dev/null
rm -f "$build"/msgsweep_*.deb
(cd "$build" && env "${cpack_env[@]}" cpack -G DEB >/dev/null)
debs=("$build"/msgsweep_*.deb)
if [ ! -f "${debs[0]}" ] || [ ${#debs[@]} -ne 1 ]; then
  echo "build_package: cpack made no single msgsweep_*.deb in $build" >&2
  exit 1
fi
echo "${debs[0]}"
