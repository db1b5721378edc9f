# Linux on Debian's s390x: IBM Z, big-endian: built and tested, not shipped.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(MSGSWEEP_TRIPLET s390x-linux-gnu)
set(MSGSWEEP_MULTIARCH s390x-linux-gnu)
set(MSGSWEEP_QEMU s390x)
set(MSGSWEEP_DEBIAN_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
