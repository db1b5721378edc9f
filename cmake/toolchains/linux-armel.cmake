# Linux on Debian's armel: 32-bit ARM, ARMv5TE and later, soft-float calling convention
# (floating point in integer registers, as the program uses none). Its static program is
# the one for every 32-bit ARM Linux, from the Raspberry Pi Zero and Pi 1 (ARMv6) up.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_PROCESSOR armv5te)
set(MSGSWEEP_TRIPLET arm-linux-gnueabi)
set(MSGSWEEP_MULTIARCH arm-linux-gnueabi)
set(MSGSWEEP_QEMU arm)
set(MSGSWEEP_DEBIAN_ARCH armel)
set(MSGSWEEP_LINUX_MACHINE arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
