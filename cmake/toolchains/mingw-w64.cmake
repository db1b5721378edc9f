# Cross-build for Windows with Debian's mingw-w64 for MSGSWEEP_MINGW (x86_64-w64-mingw32 or
# i686-w64-mingw32, from g++-mingw-w64-x86-64-posix or g++-mingw-w64-i686-posix): the
# -posix thread-model compilers, since GoogleTest needs std::mutex. Everything is linked
# statically, so the programs import only system DLLs. Tests run under Wine, with the
# loader of the program's width. Included by mingw-w64-x86_64.cmake and mingw-w64-i686.cmake.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${MSGSWEEP_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MSGSWEEP_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${MSGSWEEP_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MSGSWEEP_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Debian puts the loaders (wine64; wine, from wine32, for 32-bit programs) beside the `wine`
# wrapper script; calling one directly saves a shell per test and the wrapper's hint about
# a missing 32-bit Wine.
find_program(MSGSWEEP_WINE NAMES ${MSGSWEEP_WINE_LOADER} HINTS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT MSGSWEEP_WINE)
  find_program(MSGSWEEP_WINE NAMES ${MSGSWEEP_WINE_LOADER} wine)
endif()
if(MSGSWEEP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MSGSWEEP_WINE})
endif()
