# Linux on 64-bit RISC-V (RV64GC): a release architecture of Debian from Debian 13; Debian 12
# has its cross compiler and the C library's cross copy, no libc6:riscv64, and so no
# package: the static program alone.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(MSGSWEEP_TRIPLET riscv64-linux-gnu)
set(MSGSWEEP_MULTIARCH riscv64-linux-gnu)
set(MSGSWEEP_QEMU riscv64)
set(MSGSWEEP_DEBIAN_ARCH riscv64)
set(MSGSWEEP_LINUX_MACHINE riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
