# cmake/debian_changelog.cmake: CHANGELOG.md entries as Debian changelog entries, byte for
# byte, and the inputs it refuses.
# SPDX-License-Identifier: MIT
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P debian_changelog_test.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(script ${SOURCE_DIR}/cmake/debian_changelog.cmake)
set(sign " -- Dev <dev@example.org>  ")

# Runs the script on `markdown`; sets `result` and `output` (empty without a file).
function(run markdown)
  file(WRITE ${WORK_DIR}/CHANGELOG.md "${markdown}")
  file(REMOVE ${WORK_DIR}/changelog)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${WORK_DIR}/CHANGELOG.md
            -DOUTPUT=${WORK_DIR}/changelog -DPACKAGE=pkg "-DMAINTAINER=Dev <dev@example.org>"
            -P ${script}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  set(text "")
  if(EXISTS ${WORK_DIR}/changelog)
    file(READ ${WORK_DIR}/changelog text)
  endif()
  set(result "${status}" PARENT_SCOPE)
  set(output "${text}" PARENT_SCOPE)
endfunction()

function(expect_output name markdown expected)
  run("${markdown}")
  if(NOT result EQUAL 0 OR NOT output STREQUAL expected)
    message(SEND_ERROR "${name}: result ${result}, got:\n[${output}]\nexpected:\n[${expected}]")
  endif()
endfunction()

function(expect_refused name markdown)
  run("${markdown}")
  if(result EQUAL 0 OR NOT output STREQUAL "")
    message(SEND_ERROR "${name}: accepted, wrote:\n${output}")
  endif()
endfunction()

# Unreleased and the preamble left out; entries newest first; headings and items; an item's
# continuation lines joined and rewrapped to 80 columns; code and link marks dropped;
# semicolons and brackets kept.
expect_output("two entries" "\
# Changelog

Preamble text, and a [link](https://example.org).

## [Unreleased]

- Not yet.

## [1.1.0] - 2025-03-01

### Fixed

- A short item with `code`; and [a link](https://example.org/x), [another][1.1.0] and [brackets].
- A long item whose words run well past the eightieth column and so must be wrapped
  onto a second line, then a third, where its continuation lines are indented to match.

### Changed

- One more.

## [1.0.0] - 2024-02-29

### Added

- First.

[1.1.0]: https://example.org/1.1.0
" "\
pkg (1.1.0) unstable; urgency=medium

  * Fixed:
    - A short item with code; and a link, another and [brackets].
    - A long item whose words run well past the eightieth column and so must be
      wrapped onto a second line, then a third, where its continuation lines are
      indented to match.
  * Changed:
    - One more.

${sign}Sat, 01 Mar 2025 00:00:00 +0000

pkg (1.0.0) unstable; urgency=medium

  * Added:
    - First.

${sign}Thu, 29 Feb 2024 00:00:00 +0000
")

# The date line's weekday and month, across the turn of a year and of a century.
foreach(case "1999-12-31|Fri, 31 Dec 1999" "2000-01-01|Sat, 01 Jan 2000"
             "2026-12-24|Thu, 24 Dec 2026" "2100-03-01|Mon, 01 Mar 2100")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 date)
  list(GET case 1 expected)
  expect_output("date ${date}" "## [2.0.0] - ${date}\n\n- Item.\n" "\
pkg (2.0.0) unstable; urgency=medium

    - Item.

${sign}${expected} 00:00:00 +0000
")
endforeach()

expect_refused("no date" "## [1.0.0]\n\n- Item.\n")
expect_refused("a date of another form" "## [1.0.0] - 24.12.2026\n\n- Item.\n")
expect_refused("no items" "## [1.0.0] - 2026-12-24\n\n### Added\n\n## [0.9.0] - 2026-01-01\n\n- x\n")
expect_refused("no released entry" "# Changelog\n\n## [Unreleased]\n\n- Soon.\n")

# The repository's own CHANGELOG.md is accepted, every line within 80 columns.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${SOURCE_DIR}/CHANGELOG.md
          -DOUTPUT=${WORK_DIR}/own -DPACKAGE=msgsweep "-DMAINTAINER=Dev <dev@example.org>"
          -P ${script}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(SEND_ERROR "CHANGELOG.md is refused")
else()
  file(STRINGS ${WORK_DIR}/own lines)
  foreach(line IN LISTS lines)
    string(LENGTH "${line}" length)
    if(length GREATER 80)
      message(SEND_ERROR "a line of ${length} columns: ${line}")
    endif()
  endforeach()
endif()
