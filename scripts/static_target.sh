# The machines of the static downloads, read by the release scripts (sourced, not run).
# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034,SC2154 # the names are the sourcing script's
#
#   static_machines         every machine with a static download, as `uname -m` names it
#                           there: msgsweep-V-linux-<machine>.tar.gz
#   static_target MACHINE   sets, for one of them:
#     static_native         1 when this machine builds it itself (x86_64 on amd64), else 0
#     static_toolchain      its toolchain file (cmake/toolchains/linux-<arch>.cmake, the one
#                           whose MSGSWEEP_LINUX_MACHINE is MACHINE), empty when native
#     static_arch           the Debian architecture of its compiler (amd64, armel, ...)
#     static_cxx            its C++ compiler
#     static_qemu           the qemu-user program that runs it here, empty when native
#     static_cpus           the processors (qemu's -cpu) it is run under: the oldest it is
#                           for, then a later one; empty for qemu's default
#     static_machine_elf    the ELF machine readelf names for it, and
#     static_class          its ELF class
# Needs scripts/package_target.sh's package_target, sourced first.
static_machines=(x86_64 i686 aarch64 arm riscv64 ppc64le)

static_target() {
  local machine=$1 file
  static_toolchain=
  if [ "$machine" = x86_64 ] && [ "$(dpkg --print-architecture)" = amd64 ]; then
    static_native=1
    static_arch=amd64
  else
    static_native=0
    for file in cmake/toolchains/linux-*.cmake; do
      if [ "$(toolchain_value "$file" MSGSWEEP_LINUX_MACHINE)" = "$machine" ]; then
        static_toolchain=$file
      fi
    done
    if [ -z "$static_toolchain" ]; then
      echo "no toolchain file names the machine $machine (MSGSWEEP_LINUX_MACHINE)" >&2
      return 1
    fi
    static_arch=$(toolchain_value "$static_toolchain" MSGSWEEP_DEBIAN_ARCH)
  fi
  package_target "$static_arch" 2>/dev/null || return 1
  static_cxx=$target_cxx
  static_qemu=
  [ "$static_native" = 1 ] || static_qemu=qemu-$(toolchain_value "$static_toolchain" MSGSWEEP_QEMU)
  static_machine_elf=$target_machine
  static_class=$target_class
  case $machine in
    # The one 32-bit ARM program: ARMv6 (the Raspberry Pi Zero and Pi 1), then ARMv7.
    arm) static_cpus=(arm1176 cortex-a7) ;;
    *) static_cpus=() ;;
  esac
}
