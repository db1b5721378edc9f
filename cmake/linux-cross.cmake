# Cross-build for Linux on another machine with Debian's cross compiler for
# MSGSWEEP_TRIPLET (g++-<triplet>), the tests run under qemu-user (qemu-MSGSWEEP_QEMU) with
# the target's libraries from /usr/<triplet>. Included by the toolchain files linux-<arch>.cmake,
# one per Debian architecture, which set the three names.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${MSGSWEEP_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${MSGSWEEP_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(MSGSWEEP_QEMU_${MSGSWEEP_QEMU} qemu-${MSGSWEEP_QEMU})
if(MSGSWEEP_QEMU_${MSGSWEEP_QEMU})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MSGSWEEP_QEMU_${MSGSWEEP_QEMU}} -L /usr/${MSGSWEEP_TRIPLET})
endif()
