# Windows on a 32-bit PC (i686), with g++-mingw-w64-i686-posix; tests under Wine's 32-bit
# part (wine32, which needs the i386 architecture in dpkg on an amd64 machine).
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MSGSWEEP_MINGW i686-w64-mingw32)
set(MSGSWEEP_WINE_LOADER wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
