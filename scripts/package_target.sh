# The machine a package is for, read by the package scripts (sourced, not run).
# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # the names are the sourcing script's
#
#   package_target ARCH     sets, for the Debian architecture ARCH (this machine's when empty):
#     target_arch           ARCH
#     target_native         1 for this machine's architecture, 0 for another's
#     target_build          the package's build folder: build/package, build/package-ARCH
#     target_cxx            its C++ compiler (g++, or the cross compiler <triplet>-g++)
#     target_multiarch      where its libraries live: /lib/<multiarch>
#     target_run            the words that run one of its programs here: none, or qemu-user
#                           (with -L the C library's root when that is an unpacked copy)
#     target_root           where its C library is: / (installed by dpkg) or the unpacked
#                           copy of libc6:ARCH that scripts/target_libc.sh gives; empty
#                           when there is neither
#     target_machine        the ELF machine readelf names for it (AArch64, ARM, ...)
#     target_class          its ELF class, ELF32 or ELF64 (mipsel and mips64el are both
#                           "MIPS R3000")
# Another machine's names come from its toolchain file, cmake/toolchains/linux-ARCH.cmake.

# The value of set(NAME value) in a toolchain file.
toolchain_value() { sed -n "s/^set($2 \(.*\))\$/\1/p" "$1"; }

package_target() {
  target_arch=${1:-$(dpkg --print-architecture)}
  target_run=()
  target_root=/
  if [ "$target_arch" = "$(dpkg --print-architecture)" ]; then
    target_native=1
    target_build=build/package
    target_cxx=g++
    target_multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)
  else
    local toolchain=cmake/toolchains/linux-$target_arch.cmake
    if [ ! -f "$toolchain" ]; then
      echo "no toolchain file $toolchain: $target_arch is not a target" >&2
      return 1
    fi
    target_native=0
    target_build=build/package-$target_arch
    target_cxx=$(toolchain_value "$toolchain" MSGSWEEP_TRIPLET)-g++
    target_multiarch=$(toolchain_value "$toolchain" MSGSWEEP_MULTIARCH)
    # The target's own C library (libc6:ARCH), as installed on its machine, or its copy.
    target_run=("qemu-$(toolchain_value "$toolchain" MSGSWEEP_QEMU)")
    target_root=$(scripts/target_libc.sh "$target_arch" 2>/dev/null || true)
    if [ -n "$target_root" ] && [ "$target_root" != / ]; then
      target_run+=(-L "$target_root")
    fi
  fi
  case $target_arch in
    amd64) target_machine="Advanced Micro Devices X86-64" target_class=ELF64 ;;
    arm64) target_machine=AArch64 target_class=ELF64 ;;
    armhf | armel) target_machine=ARM target_class=ELF32 ;;
    i386) target_machine="Intel 80386" target_class=ELF32 ;;
    s390x) target_machine="IBM S/390" target_class=ELF64 ;;
    mips64el) target_machine="MIPS R3000" target_class=ELF64 ;;
    mipsel) target_machine="MIPS R3000" target_class=ELF32 ;;
    ppc64el) target_machine=PowerPC64 target_class=ELF64 ;;
    riscv64) target_machine=RISC-V target_class=ELF64 ;;
    *) target_machine= target_class= ;;
  esac
}
