#!/usr/bin/env bash
# Checks what scripts/release.sh left in dist/: every artifact there, named for the one
# version, opening, and matching its checksum.
# SPDX-License-Identifier: MIT
#
#   scripts/release_check.sh
#
# The version is the package's; the top entry of the changelog in the package must name it
# too. Each archive must open (dpkg-deb -I, unzip -t, tar -tzf) and hold exactly its files,
# text files with CR LF line ends; SHA256SUMS must list exactly the artifacts and pass
# `sha256sum -c`. The DOS zip is expected when CMakePresets.json has a "dos" preset: its
# name and its members' are 8.3 names in upper case. Each zip's MSGSWEEP.TXT is printable
# ASCII, and its FILE_ID.DIZ the file areas' description: at most 10 lines of at most 45
# characters, printable ASCII. Each static download (msgsweep-V-linux-MACHINE.tar.gz) holds
# exactly its folder's files, owned by 0:0, with their modes and one time; its program is
# static, stripped and for its machine (the arm one for ARMv5TE, with no ARMv7 or Thumb-2
# code), and sweeps the sample netmail (scripts/sample_sweep.sh): under qemu-user on the
# other machines (the arm one under -cpu arm1176, then cortex-a7), the x86_64 one in an
# empty root (here, when this machine allows no root of its own).
# Installs nothing; needs dpkg-deb, unzip, tar, sha256sum, binutils, python3 and qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
dist=$PWD/dist

# shellcheck source=scripts/lib.sh
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib.sh"
failed=0
check() {
  if "$@"; then
    return 0
  fi
  say "FAIL: $*"
  failed=1
  return 1
}

arch=$(dpkg --print-architecture)
debs=("$dist"/msgsweep_*_"$arch".deb)
if [ ! -f "${debs[0]}" ] || [ ${#debs[@]} -ne 1 ]; then
  say "FAIL: no single msgsweep_*_$arch.deb in $dist"
  exit 1
fi
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
say "msgsweep $version"

# The files a release of this version consists of, and nothing else.
expected=("msgsweep_${version}_${arch}.deb" "msgsweep-$version-win64.zip"
  "msgsweep-$version.tar.gz")
other_machines=(arm64 armhf i386 armel mips64el mipsel ppc64el)
for other in "${other_machines[@]}"; do
  expected+=("msgsweep_${version}_$other.deb")
done
expected+=("msgsweep-$version-win32.zip")
. scripts/static_target.sh
for machine in "${static_machines[@]}"; do
  expected+=("msgsweep-$version-linux-$machine.tar.gz")
done
has_dos=0
if cmake --list-presets=configure | grep -q '^ *"dos"'; then
  has_dos=1
  dos_zip=$(scripts/dos_zip_name.sh "$version") || exit 1
  expected+=("$dos_zip")
fi
check diff <(printf '%s\n' "${expected[@]}" SHA256SUMS | sort) \
  <(find "$dist" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)

# The package.
package_holds() {
  local deb=$1 changelog_top
  check dpkg-deb -I "$deb" >/dev/null || return 0
  changelog_top=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/msgsweep/changelog.gz |
    gzip -dc | head -1)
  check test "$changelog_top" = "msgsweep ($version) unstable; urgency=medium"
}
package_holds "$deb"

# The other machines' packages: the version, the Architecture field, and the program's
# machine (readelf's name for it).
. scripts/package_target.sh
other_package_holds() {
  local other=$1 deb=$dist/msgsweep_${version}_$1.deb machine class
  check test -f "$deb" || return 0
  package_holds "$deb"
  check test "$(dpkg-deb -f "$deb" Version)" = "$version"
  check test "$(dpkg-deb -f "$deb" Architecture)" = "$other"
  package_target "$other"
  local program
  program=$(mktemp)
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/msgsweep >"$program"
  machine=$(readelf -h "$program" | sed -n 's/^ *Machine: *//p')
  class=$(readelf -h "$program" | sed -n 's/^ *Class: *//p')
  rm -f "$program"
  check test "$machine" = "$target_machine"
  check test "$class" = "$target_class"
}

# A zip opens, holds exactly the files named, and the text files among them end their
# lines in CR LF.
zip_holds() {
  local zip=$1
  shift
  check unzip -tq "$zip" >/dev/null || return 0
  check diff <(printf '%s\n' "$@" | sed 's/^[*]//') <(unzip -Z1 "$zip")
  local name
  for name in "$@"; do
    case $name in
      \**) ;;  # binary
      *) check test "$(unzip -p "$zip" "$name" | grep -c $'[^\r]$' || true)" = 0 ;;
    esac
  done
}
# A text of a zip holds printable ASCII alone, with CR LF.
printable() { ! unzip -p "$1" "$2" | tr -d '\r\n' | LC_ALL=C grep -q '[^ -~]'; }
# FILE_ID.DIZ: at most 10 lines of at most 45 characters, CR LF not counted.
diz_fits() {
  unzip -p "$1" FILE_ID.DIZ | tr -d '\r' |
    awk 'length > 45 {print "line " NR " has " length " characters"; bad = 1}
         END {if (NR > 10) {print NR " lines"; bad = 1}; exit bad}' >&2
}
windows_zip_holds() {
  local zip=$1
  zip_holds "$zip" "*msgsweep.exe" MSGSWEEP.TXT LICENSE.txt FILE_ID.DIZ
  check test "$(unzip -p "$zip" msgsweep.exe | head -c 2)" = MZ
  check printable "$zip" MSGSWEEP.TXT
  check printable "$zip" FILE_ID.DIZ
  check diz_fits "$zip"
}
win=$dist/msgsweep-$version-win64.zip
if check test -f "$win"; then
  windows_zip_holds "$win"
fi
if [ $has_dos = 1 ]; then
  dos=$dist/$dos_zip
  check grep -Eqx '[A-Z0-9_]{1,8}\.ZIP' <<<"$dos_zip"
  if check test -f "$dos"; then
    zip_holds "$dos" "*MSGSWEEP.COM" MSGSWEEP.TXT LICENSE.TXT FILE_ID.DIZ
    check test -z "$(unzip -Z1 "$dos" | grep -Evx '[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?' || true)"
    check printable "$dos" MSGSWEEP.TXT
    check printable "$dos" FILE_ID.DIZ
    check diz_fits "$dos"
  fi
fi

# The other machines' downloads: each package names the version and its machine and holds
# a program for that machine; the win32 zip holds what the win64 one does, with a 32-bit
# (PE32, i686) msgsweep.exe where the win64 one's is PE32+ (x86-64). Needs file and
# binutils besides.
windows_zip_width() {
  local zip=$dist/msgsweep-$version-$1.zip kind=$2
  check grep -q "^$kind executable (console)" <<<"$(unzip -p "$zip" msgsweep.exe | file -b -)"
}
windows_zip_width win64 "PE32+"
win32=$dist/msgsweep-$version-win32.zip
if check test -f "$win32"; then
  windows_zip_holds "$win32"
  windows_zip_width win32 PE32
fi
for other in "${other_machines[@]}"; do
  other_package_holds "$other"
done

# The static downloads: one folder, exactly these files with these modes, owned by 0:0,
# one time throughout; the program static, stripped, for its machine, sweeping the samples.
static_listing() {
  local name=$1
  printf '%s\n' "drwxr-xr-x $name/" "-rw-r--r-- $name/LICENSE" "-rw-r--r-- $name/README" \
    "drwxr-xr-x $name/examples/" "-rw-r--r-- $name/examples/MSGSWEEP.CFG" \
    "-rwxr-xr-x $name/examples/msgsweep-event" "-rwxr-xr-x $name/examples/msgsweep-log" \
    "-rw-r--r-- $name/examples/msgsweep.service" "-rw-r--r-- $name/examples/msgsweep.timer" \
    "-rwxr-xr-x $name/msgsweep" "-rw-r--r-- $name/msgsweep.1"
}
# No ARMv7 or Thumb-2 code: the build attributes of every object linked, merged.
arm_attributes_v5te() {
  local attributes
  attributes=$(readelf -A "$1")
  grep -q '^ *Tag_CPU_arch: v5TE$' <<<"$attributes" &&
    grep -q '^ *Tag_THUMB_ISA_use: Thumb-1$' <<<"$attributes"
}
static_download_holds() {
  local machine=$1 name=msgsweep-$version-linux-$1
  local tarball=$dist/$name.tar.gz dir program headers cpu status
  check test -f "$tarball" || return 0
  check tar -tzf "$tarball" >/dev/null || return 0
  check diff <(static_listing "$name") <(tar -tvzf "$tarball" | awk '{print $1, $6}')
  check test "$(tar -tvzf "$tarball" | awk '{print $2}' | sort -u)" = 0/0
  check test "$(tar -tvzf "$tarball" --full-time | awk '{print $4, $5}' | sort -u | wc -l)" = 1
  dir=$(mktemp -d)
  tar -xzf "$tarball" -C "$dir"
  program=$dir/$name/msgsweep
  static_target "$machine"
  headers=$(readelf -h -l -d -S -W "$program")
  check test -z "$(grep -E 'Requesting program interpreter|\(NEEDED\)' <<<"$headers" || true)"
  check grep -q "^ *Machine: *$static_machine_elf\$" <<<"$headers"
  check grep -q "^ *Class: *$static_class\$" <<<"$headers"
  check test -z "$(grep -E ' \.(symtab|debug_info|comment) ' <<<"$headers" || true)"
  if [ "$machine" = arm ]; then
    check arm_attributes_v5te "$program"
  fi
  check cmp -s man/msgsweep.1 "$dir/$name/msgsweep.1"
  check cmp -s doc/linux/README "$dir/$name/README"
  check grep -qF "$name.tar.gz" "$dir/$name/README"
  if [ "$static_native" = 1 ]; then
    status=0
    scripts/sample_sweep.sh --empty-root "$program" || status=$?
    if [ $status = 77 ]; then
      check scripts/sample_sweep.sh "$program"
    else
      check test $status = 0
    fi
  elif [ ${#static_cpus[@]} = 0 ]; then
    check scripts/sample_sweep.sh "$program" "$static_qemu"
  else
    for cpu in "${static_cpus[@]}"; do
      check scripts/sample_sweep.sh "$program" "$static_qemu" -cpu "$cpu"
    done
  fi
  rm -rf "$dir"
}
for machine in "${static_machines[@]}"; do
  static_download_holds "$machine"
done

# The source tarball: the tree in one folder, msgsweep-V/, with no build output.
tarball=$dist/msgsweep-$version.tar.gz
if check tar -tzf "$tarball" >/dev/null; then
  listing=$(tar -tzf "$tarball")
  check test -z "$(grep -v "^msgsweep-$version/" <<<"$listing" || true)"
  for file in CMakeLists.txt LICENSE CHANGELOG.md scripts/release.sh; do
    check grep -qx "msgsweep-$version/$file" <<<"$listing"
  done
  check test -z "$(grep -E "^msgsweep-$version/(build|dist)/" <<<"$listing" || true)"
fi

# The checksums: one line per artifact, all good.
check diff <(printf '%s\n' "${expected[@]}" | sort) <(awk '{print $2}' "$dist/SHA256SUMS" | sort)
sums_pass() { (cd "$dist" && sha256sum --quiet -c SHA256SUMS); }
check sums_pass

if [ $failed != 0 ]; then
  exit 1
fi
say "OK: ${expected[*]} SHA256SUMS"
