# Linux on Debian's arm64: 64-bit ARM (the Raspberry Pi 3 and later under a 64-bit system).
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MSGSWEEP_TRIPLET aarch64-linux-gnu)
set(MSGSWEEP_MULTIARCH aarch64-linux-gnu)
set(MSGSWEEP_QEMU aarch64)
set(MSGSWEEP_DEBIAN_ARCH arm64)
set(MSGSWEEP_LINUX_MACHINE aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
