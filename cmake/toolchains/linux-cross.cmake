# Cross-build for Linux on another machine with Debian's cross compiler for
# MSGSWEEP_TRIPLET (g++-<triplet>); the tests run under qemu-user (qemu-MSGSWEEP_QEMU).
# Included by the toolchain files linux-<arch>.cmake, one per Debian architecture, which
# set the names; MSGSWEEP_LINUX_MACHINE, where one is set, is the machine as `uname -m`
# names it there, that of its static download (msgsweep-V-linux-<machine>.tar.gz).
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${MSGSWEEP_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${MSGSWEEP_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A static build's programs (MSGSWEEP_STATIC, cmake/static.cmake) need no C library of the
# target, and see this machine's file system as it is, with no -L in between. The
# others run on the target's own C library where dpkg has it (libc6:<arch>, in
# /lib/<multiarch>, found by the program's own loader path as on the target), otherwise on
# the cross compiler's copy in /usr/<triplet> (qemu's -L). The cross copy of Debian 12
# (2.36-8cross1) hangs or crashes a child process after fork under qemu-user, so the
# tests that fork need the target's own where there is one.
#
# Where dpkg cannot install libc6:<arch> beside this machine's C library (the two must be
# of one version, and Debian 12's security updates leave armel, mipsel and mips64el a
# version behind), an unpacked copy of it stands in: MSGSWEEP_TARGET_ROOT, the folder
# scripts/target_libc.sh gives, holding the package's lib/<multiarch> and its control files
# (which the package's Depends are computed from).
#
# MSGSWEEP_QEMU_CPU names the processor qemu-user emulates (`-cpu`): arm1176, the
# Raspberry Pi Zero's and Pi 1's, or cortex-a7; without it, qemu's default, which has
# every feature of the architecture.
find_program(MSGSWEEP_QEMU_${MSGSWEEP_QEMU} qemu-${MSGSWEEP_QEMU})
if(MSGSWEEP_QEMU_${MSGSWEEP_QEMU})
  if(MSGSWEEP_STATIC OR EXISTS /lib/${MSGSWEEP_MULTIARCH}/libc.so.6)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MSGSWEEP_QEMU_${MSGSWEEP_QEMU}})
  elseif(MSGSWEEP_TARGET_ROOT AND EXISTS ${MSGSWEEP_TARGET_ROOT}/lib/${MSGSWEEP_MULTIARCH}/libc.so.6)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MSGSWEEP_QEMU_${MSGSWEEP_QEMU}} -L ${MSGSWEEP_TARGET_ROOT})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MSGSWEEP_QEMU_${MSGSWEEP_QEMU}} -L /usr/${MSGSWEEP_TRIPLET})
  endif()
  if(MSGSWEEP_QEMU_CPU)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -cpu ${MSGSWEEP_QEMU_CPU})
  endif()
endif()
