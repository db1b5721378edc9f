# Linux on Debian's armhf: 32-bit ARM with hardware floating point (Raspberry Pi OS 32-bit).
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_PROCESSOR armv7)
set(MSGSWEEP_TRIPLET arm-linux-gnueabihf)
set(MSGSWEEP_MULTIARCH arm-linux-gnueabihf)
set(MSGSWEEP_QEMU arm)
set(MSGSWEEP_DEBIAN_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
