# msgsweep_static(<program>): the program linked statically, for the downloads that run on
# any Linux of their machine, whatever its C library (glibc of any age, musl, none at all).
# SPDX-License-Identifier: MIT
#
# -DMSGSWEEP_STATIC=ON links <program> with the static form of the C library, glibc's
# libc.a from Debian's compiler for the machine (libc6-dev, or libc6-dev-<arch>-cross): no
# interpreter, no needed library. The program uses a few system calls and nothing of the
# name service, the locale or the loader, which glibc's static form cannot give. Its
# objects are those of the dynamic build, compiled as for it (PIE, hardened): only the
# link differs. Where the C library has the start file of a static position-independent
# program (rcrt1.o: Debian 12 has it for x86_64, i686 and aarch64) the program is one
# (-static-pie), loaded at a random address like the dynamic one; elsewhere (arm, riscv64,
# ppc64le) it is a plain static program at a fixed address. A link that warns (glibc's
# static form warns of each function that would need the loader) fails the build.
#
# On a cross build every test and replay program is linked statically too: they run under
# qemu-user with no C library of the target installed (riscv64 has none in Debian 12), and
# the fault sweeps in them are compiled and linked as the program is.
#
# OFF (the default) changes nothing: the dynamic builds keep their bytes.
option(MSGSWEEP_STATIC "Link the program statically (the downloads for any Linux)" OFF)

include(CheckCXXSourceCompiles)

if(MSGSWEEP_STATIC)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    message(FATAL_ERROR "MSGSWEEP_STATIC is for Linux programs")
  endif()
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles("int main() { return 0; }" MSGSWEEP_CXX_HAS_STATIC_PIE)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(MSGSWEEP_CXX_HAS_STATIC_PIE)
    set(MSGSWEEP_STATIC_LINK -static-pie)
  else()
    set(MSGSWEEP_STATIC_LINK -static)
  endif()
  # The program's -pie (its POSITION_INDEPENDENT_CODE, hardening.cmake) would undo
  # -static-pie, the last of the two counting: the program links with this one instead.
  set(CMAKE_CXX_LINK_OPTIONS_PIE ${MSGSWEEP_STATIC_LINK})
  message(STATUS "The program is linked ${MSGSWEEP_STATIC_LINK}")
endif()

function(msgsweep_static program)
  if(NOT MSGSWEEP_STATIC OR NOT TARGET ${program})
    return()
  endif()
  target_link_options(${program} PRIVATE ${MSGSWEEP_STATIC_LINK} LINKER:--fatal-warnings)
endfunction()
