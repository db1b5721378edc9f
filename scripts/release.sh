#!/usr/bin/env bash
# Makes every download of a release in dist/, from the last commit.
# SPDX-License-Identifier: MIT
#
#   scripts/release.sh
#
# dist/ then holds, for version V (project(VERSION) in CMakeLists.txt, through the package):
#   msgsweep_V_<arch>.deb     the Debian package
#   msgsweep-V-win64.zip      msgsweep.exe, MSGSWEEP.TXT, LICENSE.txt, FILE_ID.DIZ (CR LF)
#   MSGSWxyz.ZIP              the DOS zip, named 8.3 from V = x.y.z (scripts/dos_zip_name.sh):
#                             MSGSWEEP.COM, MSGSWEEP.TXT, LICENSE.TXT, FILE_ID.DIZ (CR LF);
#                             only when CMakePresets.json has a "dos" preset
#   msgsweep-V.tar.gz         the source tree of the commit (git archive)
#   SHA256SUMS                their checksums, for `sha256sum -c SHA256SUMS`
# and for other machines, beside these:
#   msgsweep_V_arm64.deb, msgsweep_V_armhf.deb, msgsweep_V_i386.deb   cross-built packages
#   msgsweep_V_armel.deb, msgsweep_V_mips64el.deb, msgsweep_V_mipsel.deb,
#   msgsweep_V_ppc64el.deb    the same, for Debian 12's other release architectures
#   msgsweep-V-win32.zip      what the win64 zip holds, for 32-bit Windows
#   msgsweep-V-linux-M.tar.gz the static program for any Linux on the machine M (x86_64,
#                             i686, aarch64, arm, riscv64, ppc64le; scripts/build_static.sh):
#                             msgsweep, msgsweep.1, README, LICENSE, examples/
#
# Everything is built from HEAD exported to build/release-work/src, never from the working
# tree: uncommitted changes are left out (and named). Time stamps come from
# SOURCE_DATE_EPOCH, by default the last commit's time, so the same commit gives the same
# package and archives. Installs nothing; needs git, cmake, g++, dpkg-dev, zip and
# g++-mingw-w64-x86-64-posix (and the DOS build's tools for the DOS zip); for the other
# machines' downloads, g++-mingw-w64-i686-posix, the cross compilers g++-aarch64-linux-gnu,
# g++-arm-linux-gnueabihf, g++-i686-linux-gnu, g++-arm-linux-gnueabi,
# g++-mips64el-linux-gnuabi64, g++-mipsel-linux-gnu, g++-powerpc64le-linux-gnu and
# g++-riscv64-linux-gnu, and libc6 of arm64, armhf, i386, armel, mips64el, mipsel and
# ppc64el (dpkg-shlibdeps reads their Depends from the target's C library; installed, or
# unpacked by scripts/target_libc.sh --get ARCH where dpkg cannot install it here).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
dist=$repo/dist
work=$repo/build/release-work

# shellcheck source=scripts/lib.sh
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib.sh"

git rev-parse --verify -q HEAD >/dev/null || fail "not in a git checkout with a commit"
commit=$(git rev-parse --short HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  say "the working tree has uncommitted changes; the release is made from $commit alone"
fi
command -v zip >/dev/null || fail "zip is not installed (apt-get install zip)"
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  fail "no mingw-w64 compiler (apt-get install g++-mingw-w64-x86-64-posix)"

# The other machines' downloads: the Debian packages for arm64, armhf, i386, armel,
# mips64el, mipsel and ppc64el, the 32-bit Windows zip (made beside the 64-bit one, by
# windows_zip below), and the static programs.
other_machines=(arm64 armhf i386 armel mips64el mipsel ppc64el)
. scripts/package_target.sh
. scripts/static_target.sh
check_other_machines() {
  command -v i686-w64-mingw32-g++-posix >/dev/null ||
    fail "no 32-bit mingw-w64 compiler (apt-get install g++-mingw-w64-i686-posix)"
  local arch machine
  for arch in "${other_machines[@]}"; do
    package_target "$arch" || fail "no target $arch"
    command -v "$target_cxx" >/dev/null ||
      fail "no $target_cxx (apt-get install g++-${target_cxx%-g++})"
    [ -n "$target_root" ] ||
      fail "no libc6:$arch (dpkg --add-architecture $arch, apt-get update, scripts/target_libc.sh --get $arch)"
  done
  for machine in "${static_machines[@]}"; do
    static_target "$machine" || fail "no static target $machine"
    command -v "$static_cxx" >/dev/null ||
      fail "no $static_cxx (apt-get install g++-${static_cxx%-g++})"
  done
}
other_machines_packages() {
  local arch other
  for arch in "${other_machines[@]}"; do
    other=$("$src/scripts/build_package.sh" "$src" "$work/package-$arch" "$arch")
    [ "$(dpkg-deb -f "$other" Version)" = "$version" ] || fail "$(basename "$other"): not $version"
    cp "$other" "$dist/"
    say "made $(basename "$other")"
  done
}
check_other_machines

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct HEAD)}
export TZ=UTC LC_ALL=C
umask 022

rm -rf "$work" "$dist"
mkdir -p "$work/src" "$dist"
git archive HEAD | tar -x -C "$work/src"
src=$work/src
say "building $commit in $src"

# The Debian package; its version names everything else.
deb=$("$src/scripts/build_package.sh" "$src" "$work/package")
version=$(dpkg-deb -f "$deb" Version)
[ -n "$version" ] || fail "the package has no version"
cp "$deb" "$dist/"
say "made $(basename "$deb")"

# Copies a text file with CR LF line ends.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }

# Zips the files of a directory, in the order given, with their times set to
# SOURCE_DATE_EPOCH and no extra attributes: the same files give the same archive.
zip_files() {
  local archive=$1 dir=$2
  shift 2
  (
    cd "$dir"
    touch -h -d "@$SOURCE_DATE_EPOCH" "$@"
    zip -q -X -D "$archive" "$@"
  )
}

# A Windows zip, msgsweep-V-ARCH.zip, of the msgsweep.exe given: the program, its text for
# Windows (doc/win32/MSGSWEEP.TXT), the licence and the file area's description
# (doc/win32/FILE_ID.DIZ), the texts in CR LF. Every Windows zip is made by this one.
windows_zip() {
  local arch=$1 exe=$2
  local dir=$work/zip-$arch
  mkdir "$dir"
  cp "$exe" "$dir/msgsweep.exe"
  crlf "$src/doc/win32/MSGSWEEP.TXT" "$dir/MSGSWEEP.TXT"
  crlf "$src/LICENSE" "$dir/LICENSE.txt"
  crlf "$src/doc/win32/FILE_ID.DIZ" "$dir/FILE_ID.DIZ"
  chmod 644 "$dir"/*
  zip_files "$dist/msgsweep-$version-$arch.zip" "$dir" msgsweep.exe MSGSWEEP.TXT LICENSE.txt \
    FILE_ID.DIZ
  say "made msgsweep-$version-$arch.zip"
}

# A Windows zip of msgsweep.exe as the configure preset PRESET cross-builds it, installed
# stripped: windows_release PRESET ARCH.
windows_release() {
  local preset=$1 arch=$2
  say "cross-building msgsweep.exe for $arch"
  (cd "$src" && cmake --preset "$preset" -DBUILD_TESTING=OFF >/dev/null)
  cmake --build "$src/build/$preset" >/dev/null
  cmake --install "$src/build/$preset" --strip --prefix "$work/$preset-install" >/dev/null
  windows_zip "$arch" "$work/$preset-install/bin/msgsweep.exe"
}
windows_release windows win64

# DOS, once the tree has a dos preset: MSGSWEEP.COM, its text and the file area's
# description, in a zip named 8.3 as file areas carry DOS programs.
dos_zip=
if (cd "$src" && cmake --list-presets=configure) | grep -q '^ *"dos"'; then
  dos_zip=$("$src/scripts/dos_zip_name.sh" "$version") || fail "no 8.3 name for the DOS zip"
  say "building MSGSWEEP.COM"
  (cd "$src" && cmake --preset dos -DBUILD_TESTING=OFF >/dev/null)
  cmake --build "$src/build/dos" >/dev/null
  [ -f "$src/build/dos/MSGSWEEP.COM" ] || fail "the dos preset made no build/dos/MSGSWEEP.COM"
  mkdir "$work/dos"
  cp "$src/build/dos/MSGSWEEP.COM" "$work/dos/MSGSWEEP.COM"
  text=$(find "$src/doc" -maxdepth 1 -type f -iname msgsweep.txt 2>/dev/null | sort | head -1)
  if [ -z "$text" ]; then
    say "no doc/MSGSWEEP.TXT: MSGSWEEP.TXT is README.md"
    text=$src/README.md
  fi
  crlf "$text" "$work/dos/MSGSWEEP.TXT"
  crlf "$src/LICENSE" "$work/dos/LICENSE.TXT"
  crlf "$src/doc/FILE_ID.DIZ" "$work/dos/FILE_ID.DIZ"
  chmod 644 "$work/dos"/*
  zip_files "$dist/$dos_zip" "$work/dos" MSGSWEEP.COM MSGSWEEP.TXT LICENSE.TXT FILE_ID.DIZ
  say "made $dos_zip"
fi

# 32-bit Windows: the win32 preset's msgsweep.exe, in the zip the win64 one has.
windows_release win32 win32
other_machines_packages

# The static programs, one download per machine.
static_downloads() {
  local machine tarball
  for machine in "${static_machines[@]}"; do
    tarball=$("$src/scripts/build_static.sh" "$src" "$work/static-$machine" "$machine" "$dist")
    [ "$(basename "$tarball")" = "msgsweep-$version-linux-$machine.tar.gz" ] ||
      fail "$(basename "$tarball"): not msgsweep-$version-linux-$machine.tar.gz"
    say "made $(basename "$tarball")"
  done
}
static_downloads

# The source tree of the commit; build/ and dist/ are not in git.
git archive --format=tar.gz --prefix="msgsweep-$version/" -o "$dist/msgsweep-$version.tar.gz" HEAD
say "made msgsweep-$version.tar.gz"

(
  cd "$dist"
  files=(msgsweep_"$version"_*.deb msgsweep-"$version"-*.zip msgsweep-"$version"-linux-*.tar.gz
    msgsweep-"$version".tar.gz)
  if [ -n "$dos_zip" ]; then
    files+=("$dos_zip")
  fi
  sha256sum -- "${files[@]}" >SHA256SUMS
)
say "dist/ for msgsweep $version ($commit):"
for file in "$dist"/*; do
  printf '  %8d  %s\n' "$(stat -c %s "$file")" "$(basename "$file")" >&2
done
