# Compresses one file the way Debian wants its manual pages and changelogs: gzip -9n, no
# name or time stamp stored, so the same input always gives the same bytes.
# SPDX-License-Identifier: MIT
#
#   cmake -DGZIP=/bin/gzip -DINPUT=file -DOUTPUT=file.gz -P gzip_file.cmake
foreach(var GZIP INPUT OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "gzip_file.cmake: -D${var}=... is missing")
  endif()
endforeach()
execute_process(COMMAND "${GZIP}" -9 -n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}.tmp"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "gzip ${INPUT} failed: ${status}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
