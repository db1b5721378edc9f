# The version is project(VERSION) and nothing else: the package, the source package, the
# top entries of CHANGELOG.md and of the Debian changelog, and the manual page agree with it.
# SPDX-License-Identifier: MIT
#
#   cmake -DVERSION=1.0.0 -DSOURCE_DIR=... -DBINARY_DIR=... -P version_test.cmake
function(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(SEND_ERROR "${what}: \"${actual}\", expected \"${expected}\"")
  endif()
endfunction()

if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "project(VERSION) is \"${VERSION}\", not MAJOR.MINOR.PATCH")
endif()
set(major_minor "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")

# The package and the source package, as CPack will make them.
foreach(config CPackConfig CPackSourceConfig)
  if(NOT EXISTS ${BINARY_DIR}/${config}.cmake)
    message(FATAL_ERROR "${BINARY_DIR}/${config}.cmake is missing: configure first")
  endif()
endforeach()
include(${BINARY_DIR}/CPackConfig.cmake)
expect("CPACK_PACKAGE_VERSION" "${CPACK_PACKAGE_VERSION}" "${VERSION}")
if(DEFINED CPACK_DEBIAN_PACKAGE_VERSION)
  expect("CPACK_DEBIAN_PACKAGE_VERSION" "${CPACK_DEBIAN_PACKAGE_VERSION}" "${VERSION}")
endif()
expect("CPACK_DEBIAN_FILE_NAME" "${CPACK_DEBIAN_FILE_NAME}" "DEB-DEFAULT")
include(${BINARY_DIR}/CPackSourceConfig.cmake)
expect("CPACK_SOURCE_PACKAGE_FILE_NAME" "${CPACK_SOURCE_PACKAGE_FILE_NAME}"
       "msgsweep-${VERSION}")

# The newest released entry of CHANGELOG.md.
file(STRINGS ${SOURCE_DIR}/CHANGELOG.md headings REGEX "^## \\[")
list(FILTER headings EXCLUDE REGEX "^## \\[Unreleased\\]")
list(GET headings 0 newest)
string(REGEX REPLACE "^## \\[([^]]*)\\].*$" "\\1" newest "${newest}")
expect("CHANGELOG.md's newest entry" "${newest}" "${VERSION}")

# The top line of the Debian changelog made from it.
set(debian ${BINARY_DIR}/doc/changelog)
if(NOT EXISTS ${debian})
  message(FATAL_ERROR "${debian} is missing: build first")
endif()
file(READ ${debian} top)
string(REGEX REPLACE "\n.*" "" top "${top}")
expect("the Debian changelog's top line" "${top}"
       "msgsweep (${VERSION}) unstable; urgency=medium")

# The manual page's footer names the major and minor version.
file(STRINGS ${SOURCE_DIR}/man/msgsweep.1 th REGEX "^\\.TH ")
if(NOT th MATCHES "\"msgsweep ([^\"]*)\"")
  message(SEND_ERROR "man/msgsweep.1: no \"msgsweep <version>\" in ${th}")
endif()
expect("man/msgsweep.1's version" "${CMAKE_MATCH_1}" "${major_minor}")
