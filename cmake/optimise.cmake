# msgsweep_optimise(<program>): link-time optimisation of the program's optimised builds.
# SPDX-License-Identifier: MIT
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
  if(NOT MSGSWEEP_LTO OR CMAKE_CROSSCOMPILING OR MSGSWEEP_FUZZ OR CMAKE_CXX_FLAGS MATCHES
                                                                     "-fsanitize")
    return()
  endif()
  check_ipo_supported(RESULT supported LANGUAGES CXX)
  if(NOT supported)
    return()
  endif()
  msgsweep_program_targets(targets ${program})
  foreach(target IN LISTS targets)
    set_target_properties(
      ${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION_RELEASE ON
                           INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ON
                           INTERPROCEDURAL_OPTIMIZATION_MINSIZEREL ON)
  endforeach()
endfunction()
