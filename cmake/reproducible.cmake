# msgsweep_reproducible(<program>): builds that do not depend on where they were made.
# SPDX-License-Identifier: MIT
#
# In every build but Debug (None and a build without a type included) of <program> and the
# project's libraries it links, debug information and macros name the source tree "." and
# the build tree "build", so that two builds of one commit in different folders give the
# same bytes: the ELF build ID, taken over the whole unstripped program, comes out the same
# too. A Windows image gets no link time stamp. Time stamps elsewhere (packages, archives)
# come from SOURCE_DATE_EPOCH, which the release scripts take from the last commit.
include(CheckCXXCompilerFlag)
include(${CMAKE_CURRENT_LIST_DIR}/program_targets.cmake)

check_cxx_compiler_flag(-ffile-prefix-map=/a=b MSGSWEEP_CXX_HAS_FILE_PREFIX_MAP)

function(msgsweep_reproducible program)
  if(NOT TARGET ${program})
    return()
  endif()
  msgsweep_program_targets(targets ${program})
  set(optimised "${MSGSWEEP_SHIPPED_CONFIG}")
  if(MSGSWEEP_CXX_HAS_FILE_PREFIX_MAP)
    # The more specific map last, as the last match wins: a build tree inside the source
    # tree is "build" too.
    set(maps "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.;-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
    foreach(target IN LISTS targets)
      target_compile_options(${target} PRIVATE "$<${optimised}:${maps}>")
    endforeach()
    # A link-time optimised program is compiled once more when it is linked, in the build
    # tree: the same maps apply there.
    target_link_options(${program} PRIVATE "$<${optimised}:${maps}>")
  endif()
  if(MINGW)
    target_link_options(${program} PRIVATE "$<${optimised}:LINKER:--no-insert-timestamp>")
  endif()
endfunction()
