# Cross-build for Linux on another machine with Debian's cross compiler for
# MSGSWEEP_TRIPLET (g++-<triplet>); the tests run under qemu-user (qemu-MSGSWEEP_QEMU).
# Included by the toolchain files linux-<arch>.cmake, one per Debian architecture, which
# set the names.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${MSGSWEEP_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${MSGSWEEP_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run on the target's own C library where dpkg has it (libc6:<arch>, in
# /lib/<multiarch>, found by the program's own loader path as on the target), otherwise on
# the cross compiler's copy in /usr/<triplet> (qemu's -L). The cross copy of Debian 12
# (2.36-8cross1) hangs or crashes a child process after fork under qemu-user, so the
# tests that fork need the target's own where there is one.
find_program(MSGSWEEP_QEMU_${MSGSWEEP_QEMU} qemu-${MSGSWEEP_QEMU})
if(MSGSWEEP_QEMU_${MSGSWEEP_QEMU})
  if(EXISTS /lib/${MSGSWEEP_MULTIARCH}/libc.so.6)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MSGSWEEP_QEMU_${MSGSWEEP_QEMU}})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MSGSWEEP_QEMU_${MSGSWEEP_QEMU}} -L /usr/${MSGSWEEP_TRIPLET})
  endif()
endif()
