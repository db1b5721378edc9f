# msgsweep_program_targets(<out> <program>): the program and the project's libraries it links.
# SPDX-License-Identifier: MIT
#
# Follows LINK_LIBRARIES from <program> through every target of this project (interface
# libraries such as msgsweep_warnings and imported ones left out), so that release flags
# reach every object in the program, and no test, fuzz or benchmark code.
include_guard(GLOBAL)

# The configurations the program is built in as it ships, optimised and hardened: every one
# but Debug. None (a distribution's build type, which leaves the flags to the environment)
# and a build without a type are among them.
set(MSGSWEEP_SHIPPED_CONFIG "$<NOT:$<CONFIG:Debug>>")

function(msgsweep_program_targets out program)
  set(found)
  set(pending ${program})
  while(pending)
    list(POP_FRONT pending target)
    if(NOT TARGET ${target} OR target IN_LIST found)
      continue()
    endif()
    get_target_property(imported ${target} IMPORTED)
    get_target_property(type ${target} TYPE)
    if(imported OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    list(APPEND found ${target})
    get_target_property(links ${target} LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
