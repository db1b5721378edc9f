# Linux on Debian's i386: 32-bit PC, i686.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MSGSWEEP_TRIPLET i686-linux-gnu)
set(MSGSWEEP_MULTIARCH i386-linux-gnu)
set(MSGSWEEP_QEMU i386)
set(MSGSWEEP_DEBIAN_ARCH i386)
set(MSGSWEEP_LINUX_MACHINE i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
