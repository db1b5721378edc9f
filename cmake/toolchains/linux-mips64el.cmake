# Linux on Debian's mips64el: 64-bit MIPS, little-endian (the N64 ABI).
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(MSGSWEEP_TRIPLET mips64el-linux-gnuabi64)
set(MSGSWEEP_MULTIARCH mips64el-linux-gnuabi64)
set(MSGSWEEP_QEMU mips64el)
set(MSGSWEEP_DEBIAN_ARCH mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
