#!/usr/bin/env bash
# Another machine's C library, libc6:ARCH, where the package scripts find it: installed by
# dpkg, or an unpacked copy of its package where dpkg cannot install it here.
# SPDX-License-Identifier: MIT
#
#   scripts/target_libc.sh ARCH         prints the root it is found under: / when dpkg has
#                                       libc6:ARCH installed, else the unpacked copy's folder
#                                       (fails, saying how to get it, when there is neither)
#   scripts/target_libc.sh --get ARCH   installs libc6:ARCH with apt-get (as root or through
#                                       sudo) or, where that cannot be, unpacks the package
#                                       into the copy's folder; then prints the root
#
# libc6 is Multi-Arch: same, so dpkg installs libc6:ARCH only at this machine's libc6
# version. Debian 12's security updates leave some architectures (armel, mipsel,
# mips64el) a version behind amd64, and then only a copy can stand in: the package as
# `apt-get download` fetches it, unpacked with `dpkg-deb -R` into
# ${MSGSWEEP_TARGET_ROOTS:-$HOME/.cache/msgsweep}/libc6-ARCH. It holds lib/<multiarch> and
# the loader's link as the package installs them (a link to an absolute path made
# relative, to lead into the copy), and DEBIAN/ with the package's control
# files: qemu-user runs a program there with `-L` that folder, and dpkg-shlibdeps, given
# its lib/<multiarch>, computes a package's Depends from its DEBIAN/symbols as from an
# installed libc6:ARCH's.
set -euo pipefail

get=0
if [ "${1:-}" = --get ]; then
  get=1
  shift
fi
if [ $# -ne 1 ]; then
  sed -n '5,11p' "$0" >&2
  exit 2
fi
arch=$1
# shellcheck source=scripts/lib.sh
. "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib.sh"

installed() {
  dpkg-query -W -f='${Status}' "libc6:$arch" 2>/dev/null | grep -q "install ok installed"
}
copy=${MSGSWEEP_TARGET_ROOTS:-${HOME:-/root}/.cache/msgsweep}/libc6-$arch
copy_version() { sed -n 's/^Version: //p' "$copy/DEBIAN/control" 2>/dev/null || true; }

if [ $get = 1 ] && ! installed; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  apt() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
  if apt -s -qq install "libc6:$arch" >/dev/null 2>&1; then
    apt install -y -qq --no-install-recommends "libc6:$arch" >/dev/null
  else
    candidate=$(apt-cache policy "libc6:$arch" | sed -n 's/^ *Candidate: //p')
    case $candidate in
      "" | "(none)")
        say "no libc6:$arch in the archive (dpkg --add-architecture $arch, apt-get update)"
        exit 1
        ;;
    esac
    if [ "$(copy_version)" != "$candidate" ]; then
      say "libc6:$arch $candidate cannot be installed beside libc6:$(dpkg --print-architecture) $(dpkg-query -W -f='${Version}' "libc6:$(dpkg --print-architecture)"); unpacking it into $copy"
      download=$(mktemp -d)
      (cd "$download" && apt-get download -qq "libc6:$arch=$candidate" 2>/dev/null)
      rm -rf "$copy"
      mkdir -p "$(dirname "$copy")"
      dpkg-deb -R "$download"/libc6_*.deb "$copy"
      rm -rf "$download"
      # A link to an absolute path (mips64el's /lib64/ld.so.1) is made relative, so that
      # it leads into the copy and not to this machine's /lib.
      find "$copy" -type l -lname '/*' | while read -r link; do
        ln -sfn "$(realpath -m --relative-to="$(dirname "/${link#"$copy"/}")" "$(readlink "$link")")" "$link"
      done
    fi
  fi
fi

if installed; then
  echo /
elif [ -f "$copy/DEBIAN/control" ]; then
  echo "$copy"
else
  say "no libc6:$arch: scripts/target_libc.sh --get $arch installs it, or unpacks a copy"
  exit 1
fi
