# msgsweep_harden(<program>): hardening of the program, whatever the build type.
# SPDX-License-Identifier: MIT
#
# Applies to <program> and the project's libraries it links (the test, fuzz and benchmark
# code is not shipped and keeps its flags), in every configuration: Release, RelWithDebInfo,
# MinSizeRel, None (the build type of Debian's debhelper, which leaves the flags to the
# environment), a build without a type, and Debug. _FORTIFY_SOURCE needs optimisation and
# is left out of Debug; optimise.cmake sees that None and a build without a type optimise.
#
# On Linux (and the BSDs) the flags are those Debian's dpkg-buildflags gives with every
# hardening feature on (DEB_BUILD_MAINT_OPTIONS=hardening=+all): _FORTIFY_SOURCE, the strong
# stack protector, format checks, -z relro and -z now. What it does not give (an older dpkg,
# or none on this machine) is set here from the same list: -fstack-clash-protection,
# -fcf-protection on x86, each one the compiler takes. The program is PIE. A feature that
# the environment's flags (CXXFLAGS and LDFLAGS, as a distribution's build passes them)
# already set, on or off, is theirs: its flag is not added again, so a _FORTIFY_SOURCE=3
# given there stays 3.
#
# A Windows build (mingw-w64) takes the compiler's part of that list (_FORTIFY_SOURCE, the
# stack protector, -fcf-protection): relro, immediate binding and PIE are ELF notions, and
# the linker marks a PE image for ASLR and DEP by default. Any other target (the DOS build)
# takes nothing. A build under a sanitizer or libFuzzer leaves _FORTIFY_SOURCE out, whose
# checked functions would hide calls from the sanitizer's interceptors.
#
# -DMSGSWEEP_HARDENING=OFF turns all of it off.
option(MSGSWEEP_HARDENING "Build the program with hardening flags" ON)

include(CheckCXXCompilerFlag)
include(CheckPIESupported)
include(${CMAKE_CURRENT_LIST_DIR}/program_targets.cmake)

set(msgsweep_elf FALSE)
if(CMAKE_SYSTEM_NAME MATCHES "^(Linux|FreeBSD|NetBSD|OpenBSD|DragonFly)$"
   AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  set(msgsweep_elf TRUE)
  check_pie_supported(LANGUAGES CXX)
endif()

set(msgsweep_hardening_compile)
set(msgsweep_hardening_link)
if(NOT MSGSWEEP_HARDENING OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   OR NOT (msgsweep_elf OR WIN32))
  set(msgsweep_hardening_wanted FALSE)
else()
  set(msgsweep_hardening_wanted TRUE)
endif()

set(msgsweep_sanitized FALSE)
if(MSGSWEEP_FUZZ OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(msgsweep_sanitized TRUE)
endif()

# dpkg-buildflags only knows this machine's architecture: it is asked for native builds only.
# Its optimisation and debug levels are the build type's business, and its file prefix map
# is replaced by reproducible.cmake's.
find_program(MSGSWEEP_DPKG_BUILDFLAGS dpkg-buildflags)
if(msgsweep_hardening_wanted AND MSGSWEEP_DPKG_BUILDFLAGS AND msgsweep_elf
   AND NOT CMAKE_CROSSCOMPILING)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${MSGSWEEP_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE flags
      OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
    if(kind STREQUAL "LDFLAGS")
      list(APPEND msgsweep_hardening_link ${flags})
    else()
      list(APPEND msgsweep_hardening_compile ${flags})
    endif()
  endforeach()
endif()

# Adds a compiler flag that dpkg-buildflags did not give, if the compiler takes it (with the
# flags added so far: -Werror=format-security means nothing without -Wformat).
function(msgsweep_harden_with flag)
  if(flag IN_LIST msgsweep_hardening_compile)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "MSGSWEEP_CXX_HAS${flag}" result)
  list(JOIN msgsweep_hardening_compile " " CMAKE_REQUIRED_FLAGS)
  check_cxx_compiler_flag(${flag} ${result})
  if(${result})
    list(APPEND msgsweep_hardening_compile ${flag})
    set(msgsweep_hardening_compile ${msgsweep_hardening_compile} PARENT_SCOPE)
  endif()
endfunction()

# Whether the environment's flags (`given`) already set the feature of `flag`, on or off.
function(msgsweep_flag_given out flag given)
  if(flag MATCHES "_FORTIFY_SOURCE")
    set(pattern "-[DU] *_FORTIFY_SOURCE")
  elseif(flag MATCHES "^-f(stack-protector|stack-clash-protection|cf-protection)")
    set(pattern "-f(no-)?${CMAKE_MATCH_1}")
  elseif(flag MATCHES "relro$")
    set(pattern "-z[ ,]*(no)?relro")
  elseif(flag MATCHES "now$")
    set(pattern "-z[ ,]*(now|lazy)")
  else()
    separate_arguments(words UNIX_COMMAND "${given}")
    if(flag IN_LIST words)
      set(${out} TRUE PARENT_SCOPE)
    else()
      set(${out} FALSE PARENT_SCOPE)
    endif()
    return()
  endif()
  if(" ${given}" MATCHES "[ ,]${pattern}")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

if(msgsweep_hardening_wanted)
  if(NOT msgsweep_hardening_compile MATCHES "-D_FORTIFY_SOURCE=")
    list(APPEND msgsweep_hardening_compile -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  endif()
  msgsweep_harden_with(-fstack-protector-strong)
  msgsweep_harden_with(-Wformat)
  msgsweep_harden_with(-Werror=format-security)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
    msgsweep_harden_with(-fcf-protection)
  endif()
  if(msgsweep_elf)
    # Windows probes each new stack page itself.
    msgsweep_harden_with(-fstack-clash-protection)
    foreach(flag -Wl,-z,relro -Wl,-z,now)
      if(NOT flag IN_LIST msgsweep_hardening_link)
        list(APPEND msgsweep_hardening_link ${flag})
      endif()
    endforeach()
  endif()
  if(msgsweep_sanitized)
    list(FILTER msgsweep_hardening_compile EXCLUDE REGEX "_FORTIFY_SOURCE")
  endif()
  # What the environment's flags set already stays theirs.
  foreach(kind compile link)
    if(kind STREQUAL "compile")
      set(given "${CMAKE_CXX_FLAGS}")
    else()
      set(given "${CMAKE_EXE_LINKER_FLAGS}")
    endif()
    set(kept)
    foreach(flag IN LISTS msgsweep_hardening_${kind})
      msgsweep_flag_given(in_environment "${flag}" "${given}")
      if(NOT in_environment)
        list(APPEND kept ${flag})
      endif()
    endforeach()
    set(msgsweep_hardening_${kind} ${kept})
  endforeach()
  # _FORTIFY_SOURCE apart, as Debug leaves it out.
  set(msgsweep_hardening_fortify ${msgsweep_hardening_compile})
  list(FILTER msgsweep_hardening_fortify INCLUDE REGEX "_FORTIFY_SOURCE")
  list(FILTER msgsweep_hardening_compile EXCLUDE REGEX "_FORTIFY_SOURCE")
  if(MSGSWEEP_DPKG_BUILDFLAGS AND msgsweep_elf AND NOT CMAKE_CROSSCOMPILING)
    set(source "dpkg-buildflags and CMake")
  else()
    set(source "CMake")
  endif()
  list(JOIN msgsweep_hardening_fortify " " fortify)
  list(JOIN msgsweep_hardening_compile " " compile)
  list(JOIN msgsweep_hardening_link " " link)
  message(STATUS "Hardening flags of the program (${source}, beside the environment's): "
                 "${fortify} (not in Debug) ${compile} ${link}")
endif()

function(msgsweep_harden program)
  if(NOT TARGET ${program})
    return()
  endif()
  msgsweep_program_targets(targets ${program})
  foreach(target IN LISTS targets)
    if(msgsweep_elf)
      # Position-independent objects and a -pie program, whatever the compiler's default.
      set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
    if(msgsweep_hardening_fortify)
      target_compile_options(
        ${target} PRIVATE "$<${MSGSWEEP_SHIPPED_CONFIG}:${msgsweep_hardening_fortify}>")
    endif()
    if(msgsweep_hardening_compile)
      target_compile_options(${target} PRIVATE ${msgsweep_hardening_compile})
    endif()
    if(WIN32 AND (msgsweep_hardening_compile OR msgsweep_hardening_fortify))
      # mingw-w64's stack protector and fortified functions live in libssp: every program
      # that links these objects (the tests too) links it after them.
      target_link_libraries(${target} PRIVATE ssp)
    endif()
  endforeach()
  if(msgsweep_hardening_link)
    target_link_options(${program} PRIVATE ${msgsweep_hardening_link})
  endif()
endfunction()
