# Install rules: the program, its manual page, its changelog, its licence, its README and
# its examples.
# SPDX-License-Identifier: MIT
#
# The program goes to bin/, the manual page (gzip -9n) to share/man/man1/, doc/README to
# share/doc/msgsweep/, and the files of examples/ to share/doc/msgsweep/examples/, the
# scripts among them executable, their bindir= line naming the bin folder of the install.
# The changelog and the licence go to share/doc/msgsweep/ in two forms: an install
# (cmake --install) takes CHANGELOG.md and LICENSE as they are; the Debian package takes,
# in their place, the changelog in Debian's form (made from CHANGELOG.md, gzip -9n) and
# the copyright file (made from LICENSE, in Debian's machine-readable form), which are the
# install component `deb`, left out of a plain install. Nothing is installed where a
# scheduler would find it: the systemd units are examples, enabled by no one but the
# sysop. Without gzip the manual page and changelog are installed uncompressed.
# Included from CMakeLists.txt before CPack, after CPACK_DEBIAN_PACKAGE_MAINTAINER is set:
# it signs the changelog and is the copyright file's contact.

# Directories the same whatever the umask of the one who installs or packages.
set(msgsweep_dir_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                             WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${msgsweep_dir_permissions})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${msgsweep_dir_permissions})

install(TARGETS msgsweep RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

find_program(MSGSWEEP_GZIP gzip)
set(msgsweep_doc_dir ${CMAKE_BINARY_DIR}/doc)
set(msgsweep_doc_outputs)

# Adds a build rule for `output`, gzip -9n of `input`, when gzip is here; sets `installed`
# in the caller to the file to install.
function(msgsweep_gzip input output installed)
  if(MSGSWEEP_GZIP)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DGZIP=${MSGSWEEP_GZIP} -DINPUT=${input} -DOUTPUT=${output}
              -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
      DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
      VERBATIM)
    set(${installed} ${output} PARENT_SCOPE)
    set(msgsweep_doc_outputs ${msgsweep_doc_outputs} ${output} PARENT_SCOPE)
  else()
    set(${installed} ${input} PARENT_SCOPE)
  endif()
endfunction()

add_custom_command(
  OUTPUT ${msgsweep_doc_dir}/changelog
  COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
          -DOUTPUT=${msgsweep_doc_dir}/changelog -DPACKAGE=${PROJECT_NAME}
          -DMAINTAINER=${CPACK_DEBIAN_PACKAGE_MAINTAINER}
          -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
  VERBATIM)
add_custom_command(
  OUTPUT ${msgsweep_doc_dir}/copyright
  COMMAND ${CMAKE_COMMAND} -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
          -DOUTPUT=${msgsweep_doc_dir}/copyright -DPACKAGE=${PROJECT_NAME}
          -DCONTACT=${CPACK_DEBIAN_PACKAGE_MAINTAINER}
          -P ${PROJECT_SOURCE_DIR}/cmake/debian_copyright.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/debian_copyright.cmake
  VERBATIM)
list(APPEND msgsweep_doc_outputs ${msgsweep_doc_dir}/changelog ${msgsweep_doc_dir}/copyright)

msgsweep_gzip(${PROJECT_SOURCE_DIR}/man/msgsweep.1 ${msgsweep_doc_dir}/msgsweep.1.gz manual)
msgsweep_gzip(${msgsweep_doc_dir}/changelog ${msgsweep_doc_dir}/changelog.gz changelog)
add_custom_target(msgsweep_doc ALL DEPENDS ${msgsweep_doc_outputs})

install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/doc/README DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT generic)
install(FILES ${changelog} ${msgsweep_doc_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT deb EXCLUDE_FROM_ALL)
# The package: everything but the plain install's changelog and licence.
set(CPACK_INSTALL_CMAKE_PROJECTS ${CMAKE_BINARY_DIR} ${PROJECT_NAME} Unspecified /
                                 ${CMAKE_BINARY_DIR} ${PROJECT_NAME} deb /)

set(msgsweep_examples ${PROJECT_SOURCE_DIR}/examples)
set(msgsweep_scripts msgsweep-event msgsweep-log)
install(FILES ${msgsweep_examples}/MSGSWEEP.CFG ${msgsweep_examples}/msgsweep.service
              ${msgsweep_examples}/msgsweep.timer DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
list(TRANSFORM msgsweep_scripts PREPEND ${msgsweep_examples}/ OUTPUT_VARIABLE msgsweep_script_files)
install(PROGRAMS ${msgsweep_script_files} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The scripts run the msgsweep of their own install (cmake/install_bindir.cmake).
install(CODE "set(MSGSWEEP_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(MSGSWEEP_SCRIPTS_DIR \"${CMAKE_INSTALL_DOCDIR}/examples\")
set(MSGSWEEP_SCRIPTS \"${msgsweep_scripts}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/install_bindir.cmake\")")

# A stripped install (`cmake --install --strip`, and every package) also drops the
# compiler's version notes (.comment) from the program.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF" AND CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(
        COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:msgsweep>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()

