# Install rules: the program, its manual page, its changelog, its copyright file, its
# README and its examples.
# SPDX-License-Identifier: MIT
#
# The program goes to bin/, the manual page (gzip -9n) to share/man/man1/, the changelog
# (made from CHANGELOG.md, gzip -9n), the copyright file (made from LICENSE, in Debian's
# machine-readable form) and doc/README to share/doc/msgsweep/, and the files of examples/
# to share/doc/msgsweep/examples/, the scripts among them executable. Nothing is installed
# where a scheduler would find it: the systemd units are examples, enabled by no one but
# the sysop. Without gzip the manual page and changelog are installed uncompressed.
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
install(FILES ${changelog} ${msgsweep_doc_dir}/copyright ${PROJECT_SOURCE_DIR}/doc/README
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(msgsweep_examples ${PROJECT_SOURCE_DIR}/examples)
install(FILES ${msgsweep_examples}/MSGSWEEP.CFG ${msgsweep_examples}/msgsweep.service
              ${msgsweep_examples}/msgsweep.timer DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(PROGRAMS ${msgsweep_examples}/msgsweep-event ${msgsweep_examples}/msgsweep-log
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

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

