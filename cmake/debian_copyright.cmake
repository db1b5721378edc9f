# Writes the machine-readable Debian copyright file (format 1.0) from LICENSE.
# SPDX-License-Identifier: MIT
#
#   cmake -DLICENSE=LICENSE -DOUTPUT=copyright -DPACKAGE=msgsweep
#         -DCONTACT="Name <address>" -P debian_copyright.cmake
#
# LICENSE is the MIT licence: a title line, "Copyright (c) <years> <holders>", then the
# text. The copyright file names that holder for every file and carries the text under
# the licence's Debian name, Expat (the name "MIT" covers several texts there).
foreach(var LICENSE OUTPUT PACKAGE CONTACT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "debian_copyright.cmake: -D${var}=... is missing")
  endif()
endforeach()

file(READ "${LICENSE}" text)
if(NOT text MATCHES "^MIT License\n+Copyright \\(c\\) ([^\n]+)\n+(.+)$")
  message(FATAL_ERROR "${LICENSE}: not the MIT licence (\"MIT License\", \"Copyright (c) ...\")")
endif()
set(holder "${CMAKE_MATCH_1}")
set(body "${CMAKE_MATCH_2}")

# The licence text as a field's continuation lines: each line indented by one blank, one
# " ." between paragraphs.
string(REGEX REPLACE "\n+$" "" body "${body}")
string(REGEX REPLACE "\n\n+" "\n\n" body "${body}")
string(REGEX REPLACE "\n\n" "\n.\n" body "${body}")
string(REGEX REPLACE "\n" "\n " body "${body}")

file(WRITE "${OUTPUT}" "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PACKAGE}
Upstream-Contact: ${CONTACT}

Files: *
Copyright: ${holder}
License: Expat

License: Expat
 ${body}
")
