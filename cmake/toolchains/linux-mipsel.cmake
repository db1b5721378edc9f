# Linux on Debian's mipsel: 32-bit MIPS, little-endian.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(MSGSWEEP_TRIPLET mipsel-linux-gnu)
set(MSGSWEEP_MULTIARCH mipsel-linux-gnu)
set(MSGSWEEP_QEMU mipsel)
set(MSGSWEEP_DEBIAN_ARCH mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
