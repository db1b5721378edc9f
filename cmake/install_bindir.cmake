# Run by the install (cmake --install, and CPack's install for the package): writes the
# bin folder of this install into the `bindir=` line (empty in the source) of the example scripts, so that
# a script runs the msgsweep it was installed with wherever the sysop copies it.
# SPDX-License-Identifier: MIT
#
# Set before it is included: MSGSWEEP_BINDIR and MSGSWEEP_SCRIPTS_DIR (the bin folder and
# the scripts' folder, relative to the prefix or absolute) and MSGSWEEP_SCRIPTS (their
# names). The folder written is the one the program runs from, without DESTDIR:
# /usr/bin in the package, PREFIX/bin after `cmake --install --prefix PREFIX`.
set(bindir "${MSGSWEEP_BINDIR}")
if(NOT IS_ABSOLUTE "${bindir}")
  set(bindir "${CMAKE_INSTALL_PREFIX}/${bindir}")
endif()
if(bindir MATCHES "'")
  message(FATAL_ERROR "the bin folder ${bindir} holds a single quote: no script can name it")
endif()
set(scripts_dir "${MSGSWEEP_SCRIPTS_DIR}")
if(NOT IS_ABSOLUTE "${scripts_dir}")
  set(scripts_dir "${CMAKE_INSTALL_PREFIX}/${scripts_dir}")
endif()
foreach(script IN LISTS MSGSWEEP_SCRIPTS)
  set(file "$ENV{DESTDIR}${scripts_dir}/${script}")
  file(READ "${file}" text)
  if(NOT text MATCHES "\nbindir=('[^'\n]*')?[ \n]")
    message(FATAL_ERROR "${file} has no bindir= line")
  endif()
  string(REGEX REPLACE "\nbindir=('[^'\n]*')?([ \n])" "\nbindir='${bindir}'\\2" text "${text}")
  file(WRITE "${file}" "${text}")
endforeach()
