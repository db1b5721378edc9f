# Build MSGSWEEP.COM for DOS with Debian's own GCC and binutils for i686
# (g++-i686-linux-gnu): 32-bit code run in real mode (-m16), for an 80386 or later,
# freestanding, linked by GNU ld with the project's linker script into a flat .COM of one
# 64 KiB segment. The i686 cross compiler rather than g++-multilib, which Debian will not
# install beside the cross compilers of the other Linux targets.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_ASM_COMPILER i686-linux-gnu-gcc)

# -march=i386: DOSBox and old PCs lack the later instructions GCC would otherwise use.
set(MSGSWEEP_DOS_CODE_FLAGS
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector \
-fno-threadsafe-statics -fno-use-cxa-atexit -ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "${MSGSWEEP_DOS_CODE_FLAGS} -nostdlib")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-m16 -nostdlib -static -no-pie -Wl,--gc-sections -Wl,--build-id=none \
-Wl,--no-warn-rwx-segments")

# Nothing here links without the project's start-up code.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(MSGSWEEP_HOST_DOS ON CACHE BOOL "Build the DOS program" FORCE)
