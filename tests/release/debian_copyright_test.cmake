# cmake/debian_copyright.cmake: the MIT licence as a machine-readable copyright file, and a
# refusal of any other text.
# SPDX-License-Identifier: MIT
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P debian_copyright_test.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(script ${SOURCE_DIR}/cmake/debian_copyright.cmake)

function(run licence result_var output_var)
  file(WRITE ${WORK_DIR}/LICENSE "${licence}")
  file(REMOVE ${WORK_DIR}/copyright)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DLICENSE=${WORK_DIR}/LICENSE -DOUTPUT=${WORK_DIR}/copyright
            -DPACKAGE=pkg "-DCONTACT=Dev <dev@example.org>" -P ${script}
    RESULT_VARIABLE result ERROR_VARIABLE error)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(output "")
  if(EXISTS ${WORK_DIR}/copyright)
    file(READ ${WORK_DIR}/copyright output)
  endif()
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# One " ." line between paragraphs however many empty lines part them, every other line
# indented by one blank, and no trailing empty lines.
run("MIT License\n\nCopyright (c) 2025-2026 the authors\n\nFirst paragraph,\nits second line.\n\n\nSecond.\n\n" result output)
set(expected "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: pkg
Upstream-Contact: Dev <dev@example.org>

Files: *
Copyright: 2025-2026 the authors
License: Expat

License: Expat
 First paragraph,
 its second line.
 .
 Second.
")
if(NOT result EQUAL 0 OR NOT output STREQUAL expected)
  message(SEND_ERROR "MIT licence: result ${result}, got:\n${output}\nexpected:\n${expected}")
endif()

foreach(text "BSD License\n\nCopyright (c) 2026 x\n\nText.\n" "MIT License\n\nText alone.\n")
  run("${text}" result output)
  if(result EQUAL 0 OR NOT output STREQUAL "")
    message(SEND_ERROR "accepted a licence that is not the MIT licence: ${text}")
  endif()
endforeach()

# The repository's own LICENSE is accepted.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DLICENSE=${SOURCE_DIR}/LICENSE -DOUTPUT=${WORK_DIR}/own
          -DPACKAGE=msgsweep "-DCONTACT=Dev <dev@example.org>" -P ${script}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(SEND_ERROR "LICENSE is refused")
endif()
