# The DOS build: MSGSWEEP.COM and the in-DOS test program DOSTEST.COM, both flat .COM
# images in the build directory. No GoogleTest and no host tests here: the DOS tests run
# in DOSBox (scripts/dos_check.sh).
# SPDX-License-Identifier: MIT
enable_language(ASM)

add_compile_definitions(MSGSWEEP_HOST_DOS)

# The start-up code and the library calls the compiler makes.
add_library(msgsweep_dos_start OBJECT src/hosts/dos/start.S src/hosts/dos/mem.S src/hosts/dos/runtime.cpp)
target_include_directories(msgsweep_dos_start PUBLIC src)
target_link_libraries(msgsweep_dos_start PRIVATE msgsweep_warnings)

# The host: INT 21h, and the INT 24h and INT 23h handlers.
add_library(msgsweep_dos_host OBJECT src/hosts/dos/int21_dos.cpp src/hosts/dos/int21_dos.S)
target_include_directories(msgsweep_dos_host PUBLIC src)
target_link_libraries(msgsweep_dos_host PRIVATE msgsweep_warnings)

# The core, as on every host.
add_library(msgsweep_dos_dosfile OBJECT ${MSGSWEEP_DOSFILE_SOURCES})
add_library(msgsweep_dos_sweep OBJECT ${MSGSWEEP_SWEEP_SOURCES})
foreach(core msgsweep_dos_dosfile msgsweep_dos_sweep)
  target_include_directories(${core} PUBLIC src)
  target_link_libraries(${core} PRIVATE msgsweep_warnings)
endforeach()

set(MSGSWEEP_DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/src/hosts/dos/com.ld)

# A .COM program NAME.COM in the build directory from `sources`; building it prints its
# size and its string space.
function(msgsweep_dos_program name)
  add_executable(${name}.elf ${ARGN})
  target_include_directories(${name}.elf PRIVATE src)
  target_link_libraries(${name}.elf PRIVATE msgsweep_dos_start msgsweep_dos_host
                                            msgsweep_warnings)
  target_link_options(${name}.elf PRIVATE -T ${MSGSWEEP_DOS_LINKER_SCRIPT}
                      -Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  set_target_properties(${name}.elf PROPERTIES LINK_DEPENDS ${MSGSWEEP_DOS_LINKER_SCRIPT})
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${name}.COM
    COMMAND ${CMAKE_COMMAND} -DELF=$<TARGET_FILE:${name}.elf>
            -DCOM=${CMAKE_BINARY_DIR}/${name}.COM -DOBJCOPY=${CMAKE_OBJCOPY} -DNM=${CMAKE_NM}
            -P ${PROJECT_SOURCE_DIR}/cmake/dos_com.cmake
    DEPENDS ${name}.elf ${PROJECT_SOURCE_DIR}/cmake/dos_com.cmake
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${CMAKE_BINARY_DIR}/${name}.COM)
endfunction()

msgsweep_dos_program(MSGSWEEP src/hosts/dos/main.cpp)
target_link_libraries(MSGSWEEP.elf PRIVATE msgsweep_dos_sweep msgsweep_dos_dosfile)
set(MSGSWEEP_DOSTEST_SOURCES main.cpp check.cpp dos_calls.cpp host_test.cpp
    critical_errors_test.cpp dosfile_test.cpp)
list(TRANSFORM MSGSWEEP_DOSTEST_SOURCES PREPEND tests/hosts/dos/)
msgsweep_dos_program(DOSTEST ${MSGSWEEP_DOSTEST_SOURCES})
target_link_libraries(DOSTEST.elf PRIVATE msgsweep_dos_dosfile)
