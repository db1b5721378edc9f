# Turns a linked DOS program into its .COM image and reports the image's size and the
# string space the segment leaves it. cmake -DELF= -DCOM= -DOBJCOPY= -DNM= -P dos_com.cmake
# SPDX-License-Identifier: MIT
execute_process(COMMAND ${OBJCOPY} -O binary ${ELF} ${COM} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
foreach(symbol __string_start __string_end)
  string(REGEX MATCH "([0-9a-f]+) [A-Za-z] ${symbol}\n" found "${symbols}")
  if(NOT found)
    message(FATAL_ERROR "${ELF}: no symbol ${symbol}")
  endif()
  math(EXPR ${symbol} "0x${CMAKE_MATCH_1}")
endforeach()
file(SIZE ${COM} size)
math(EXPR strings "${__string_end} - ${__string_start}")
get_filename_component(name ${COM} NAME)
message(STATUS "${name}: ${size} bytes, string space ${strings} bytes")
