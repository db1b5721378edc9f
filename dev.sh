#!/usr/bin/env bash
# One entry point for newcomers and CI:
#   ./dev.sh run            install what is missing, build, sweep a copy of the sample netmail
#   ./dev.sh test [preset]  install what is missing, build and run every test
#                           (presets: release, asan; both when none is given)
#   ./dev.sh packages       print the Debian packages that run and test install when missing
#   ./dev.sh packages TARGET...  print what else a stage needs (installed by hand; CI
#                           installs its stages' lists from here): the presets of other
#                           machines (arm64, armhf, i386, s390x, windows, win32, and the
#                           static programs' static-x86_64, static-i686, static-aarch64,
#                           static-arm, static-arm-cortex-a7, static-riscv64, static-ppc64le),
#                           the packages of armel, mips64el, mipsel and ppc64el, dos, and
#                           checks, release and distro (the later stages of .ci/run)
# Installing uses apt-get, as root or through sudo.
# SPDX-License-Identifier: MIT
set -euo pipefail
cd "$(dirname "$0")"

packages=(g++ clang libclang-rt-14-dev cmake ninja-build libgtest-dev libgmock-dev python3 crashmail)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "dev.sh: installing ${missing[*]} with apt-get" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What the other stages need beyond the packages above. The presets of other machines: the
# cross compiler, qemu-user and the target's C library (dpkg --add-architecture ARCH first),
# GoogleTest's sources; mingw-w64 and Wine for Windows. A static program's preset needs no
# C library of its target (static-x86_64 needs nothing more). The packages of armel,
# mips64el, mipsel and ppc64el need the cross compiler and qemu-user, and libc6:ARCH from
# scripts/target_libc.sh --get ARCH (dpkg --add-architecture ARCH first), which installs it
# or, where dpkg cannot have it beside this machine's, unpacks a copy. The DOS build: the
# i686 compiler's -m16, DOSBox and mtools. checks: clang-format, strace and the i686
# compiler for the format, system-call and freestanding checks; release: the package's and
# the zips' tools; distro: a distribution's build tools, systemd-analyze and man-db.
target_packages() {
  case $1 in
    arm64) echo "g++-aarch64-linux-gnu qemu-user googletest libc6:arm64" ;;
    armhf) echo "g++-arm-linux-gnueabihf qemu-user googletest libc6:armhf" ;;
    i386) echo "g++-i686-linux-gnu qemu-user googletest libc6:i386" ;;
    s390x) echo "g++-s390x-linux-gnu qemu-user googletest" ;;
    windows) echo "g++-mingw-w64-x86-64-posix googletest wine wine64" ;;
    win32) echo "g++-mingw-w64-i686-posix googletest wine wine32" ;;
    static-x86_64) echo "" ;;
    static-i686) echo "g++-i686-linux-gnu qemu-user googletest" ;;
    static-aarch64) echo "g++-aarch64-linux-gnu qemu-user googletest" ;;
    static-arm | static-arm-cortex-a7) echo "g++-arm-linux-gnueabi qemu-user googletest" ;;
    static-riscv64) echo "g++-riscv64-linux-gnu qemu-user googletest" ;;
    static-ppc64le) echo "g++-powerpc64le-linux-gnu qemu-user googletest" ;;
    armel) echo "g++-arm-linux-gnueabi qemu-user" ;;
    mips64el) echo "g++-mips64el-linux-gnuabi64 qemu-user" ;;
    mipsel) echo "g++-mipsel-linux-gnu qemu-user" ;;
    ppc64el) echo "g++-powerpc64le-linux-gnu qemu-user" ;;
    dos) echo "g++-i686-linux-gnu dosbox mtools" ;;
    checks) echo "clang-format strace g++-i686-linux-gnu" ;;
    release) echo "lintian devscripts dpkg-dev zip unzip g++-mingw-w64-x86-64-posix" ;;
    distro) echo "dpkg-dev devscripts systemd man-db" ;;
    *)
      echo "dev.sh: no target $1 (arm64, armhf, i386, s390x, windows, win32, static-x86_64," \
        "static-i686, static-aarch64, static-arm, static-arm-cortex-a7, static-riscv64," \
        "static-ppc64le, armel, mips64el, mipsel, ppc64el, dos, checks, release, distro)" >&2
      exit 2
      ;;
  esac
}

cmd=${1:-}
shift || true
case "$cmd" in
  run)
    install_missing
    cmake --preset release >/dev/null
    cmake --build --preset release
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    python3 scripts/make_samples.py "$work"
    echo "dev.sh: sweeping a copy of the sample netmail in $work" >&2
    (cd "$work" && "$OLDPWD/build/release/msgsweep" </dev/null)
    ;;
  test)
    install_missing
    presets=("$@")
    [ ${#presets[@]} -gt 0 ] || presets=(release asan)
    for preset in "${presets[@]}"; do
      echo "dev.sh: test preset $preset" >&2
      cmake --workflow --preset "$preset"
    done
    ;;
  packages)
    if [ $# -eq 0 ]; then
      echo "${packages[*]}"
      exit 0
    fi
    for target in "$@"; do
      target_packages "$target"
    done | tr ' ' '\n' | awk 'NF && !seen[$0]++' | paste -sd ' ' -
    ;;
  *)
    sed -n '2,13p' "$0" >&2
    exit 2
    ;;
esac
