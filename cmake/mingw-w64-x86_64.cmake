# Cross-build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
# the -posix thread-model compilers, since GoogleTest needs std::mutex. Everything is
# linked statically, so the programs import only system DLLs. Tests run under Wine.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MSGSWEEP_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MSGSWEEP_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MSGSWEEP_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${MSGSWEEP_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MSGSWEEP_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Debian puts the 64-bit loader beside the `wine` wrapper script; calling it directly
# saves a shell per test and the wrapper's hint about a missing 32-bit Wine.
find_program(MSGSWEEP_WINE NAMES wine64 wine HINTS /usr/lib/wine)
if(MSGSWEEP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MSGSWEEP_WINE})
endif()
