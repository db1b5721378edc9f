# msgsweep_optimise(<program>): link-time optimisation of the program as it ships, and -O2
# for its Release build and for a build whose flags name no optimisation level.
# SPDX-License-Identifier: MIT
#
# A message costs the program a few system calls and the short stretch of its own code
# between them, which the kernel's work evicts from the caches every time: how much code
# that stretch spans counts for more than how few instructions it runs. -O3's unrolling
# and inlining grow it, and measured slower than -O2 on the benchmark, so Release compiles
# (and links, where link-time optimisation compiles again) the program with -O2, as
# RelWithDebInfo does. The None build type (a distribution's, whose own flags carry the
# level) and a build without a type add no level of their own: when CMAKE_CXX_FLAGS names
# none either, the program gets -O2 there too, which its _FORTIFY_SOURCE needs.
#
# The program's work per message is a chain of small calls across the three layers (a
# statement, its check, a file service, a host request); across their object files only
# the linker can inline them. Applies to <program> and the project's libraries it links, in
# every configuration but Debug, on a native ELF build with GCC or clang and no sanitizer.
# -DMSGSWEEP_LTO=OFF turns it off.
option(MSGSWEEP_LTO "Build the program (not in Debug) with link-time optimisation" ON)

include(CheckIPOSupported)
include(${CMAKE_CURRENT_LIST_DIR}/program_targets.cmake)

function(msgsweep_optimise program)
  msgsweep_program_targets(targets ${program})
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(level "$<CONFIG:Release>")
    if(NOT " ${CMAKE_CXX_FLAGS}" MATCHES " -O")
      set(level "$<OR:${level},$<CONFIG:None>,$<STREQUAL:$<CONFIG>,>>")
    endif()
    foreach(target IN LISTS targets)
      target_compile_options(${target} PRIVATE $<${level}:-O2>)
    endforeach()
    target_link_options(${program} PRIVATE $<${level}:-O2>)
  endif()
  if(NOT MSGSWEEP_LTO OR CMAKE_CROSSCOMPILING OR MSGSWEEP_FUZZ OR CMAKE_CXX_FLAGS MATCHES
                                                                     "-fsanitize")
    return()
  endif()
  check_ipo_supported(RESULT supported LANGUAGES CXX)
  if(NOT supported)
    return()
  endif()
  foreach(target IN LISTS targets)
    # INTERPROCEDURAL_OPTIMIZATION covers every configuration, a build without a type too.
    set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON
                                               INTERPROCEDURAL_OPTIMIZATION_DEBUG OFF)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # clang's link-time objects are bitcode, which only a link with its plugin reads:
      # the tests and the other programs that link these libraries link that way too.
      target_link_options(
        ${target} INTERFACE
        "$<${MSGSWEEP_SHIPPED_CONFIG}:${CMAKE_CXX_COMPILE_OPTIONS_IPO};${CMAKE_CXX_LINK_OPTIONS_IPO}>")
    endif()
  endforeach()
endfunction()
