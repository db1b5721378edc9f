# msgsweep_optimise(<program>): link-time optimisation of the program's optimised builds,
# and -O2 for its Release build.
# SPDX-License-Identifier: MIT
#
# A message costs the program a few system calls and the short stretch of its own code
# between them, which the kernel's work evicts from the caches every time: how much code
# that stretch spans counts for more than how few instructions it runs. -O3's unrolling
# and inlining grow it, and measured slower than -O2 on the benchmark, so Release compiles
# (and links, where link-time optimisation compiles again) the program with -O2, as
# RelWithDebInfo does.
#
# The program's work per message is a chain of small calls across the three layers (a
# statement, its check, a file service, a host request); across their object files only
# the linker can inline them. Applies to <program> and the project's libraries it links, in
# the optimised configurations, on a native ELF build with GCC or clang and no sanitizer.
# -DMSGSWEEP_LTO=OFF turns it off.
option(MSGSWEEP_LTO "Build the optimised configurations with link-time optimisation" ON)

include(CheckIPOSupported)
include(${CMAKE_CURRENT_LIST_DIR}/program_targets.cmake)

function(msgsweep_optimise program)
  msgsweep_program_targets(targets ${program})
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    foreach(target IN LISTS targets)
      target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O2>)
    endforeach()
    target_link_options(${program} PRIVATE $<$<CONFIG:Release>:-O2>)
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
    set_target_properties(
      ${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION_RELEASE ON
                           INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ON
                           INTERPROCEDURAL_OPTIMIZATION_MINSIZEREL ON)
  endforeach()
endfunction()
