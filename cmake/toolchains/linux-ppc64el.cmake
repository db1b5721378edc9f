# Linux on Debian's ppc64el: 64-bit POWER8 and later, little-endian (ppc64le).
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(MSGSWEEP_TRIPLET powerpc64le-linux-gnu)
set(MSGSWEEP_MULTIARCH powerpc64le-linux-gnu)
set(MSGSWEEP_QEMU ppc64le)
set(MSGSWEEP_DEBIAN_ARCH ppc64el)
set(MSGSWEEP_LINUX_MACHINE ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
