# Windows x86-64, with g++-mingw-w64-x86-64-posix; tests under wine64.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MSGSWEEP_MINGW x86_64-w64-mingw32)
set(MSGSWEEP_WINE_LOADER wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
