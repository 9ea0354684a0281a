# `make install` (cmake --install) and `make package` (CPack): the commands in
# bin (the launcher starts qd6a and qd6d from the directory that holds it),
# the manual pages compressed, qd6tool's shell completions, and in the doc directory the
# README, the demo programs, the copyright and the changelog.
set(QD6_COMMANDS qd6a qd6d)
foreach(t qd6 qd6sim qd6tool)
  if(TARGET ${t})
    list(APPEND QD6_COMMANDS ${t})
  endif()
endforeach()
install(TARGETS ${QD6_COMMANDS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages, gzipped without a time stamp; qd6a and qd6d have qd6's.
set(QD6_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(QD6_MAN_PAGES qd6.1)
if(TARGET qd6sim)
  list(APPEND QD6_MAN_PAGES qd6sim.1)
endif()
if(TARGET qd6tool)
  list(APPEND QD6_MAN_PAGES qd6tool.1)
endif()
set(QD6_MAN_FILES)
foreach(page ${QD6_MAN_PAGES})
  add_custom_command(OUTPUT ${QD6_MAN_DIR}/${page}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${QD6_MAN_DIR}
                     COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/docs/${page} ${QD6_MAN_DIR}/${page}.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}
                     COMMENT "Compressing the manual page ${page}" VERBATIM)
  list(APPEND QD6_MAN_FILES ${QD6_MAN_DIR}/${page}.gz)
endforeach()
set(QD6_MAN_LINKS)
file(MAKE_DIRECTORY ${QD6_MAN_DIR})
foreach(alias qd6a qd6d)
  file(CREATE_LINK qd6.1.gz ${QD6_MAN_DIR}/${alias}.1.gz SYMBOLIC)
  list(APPEND QD6_MAN_LINKS ${QD6_MAN_DIR}/${alias}.1.gz)
endforeach()
install(FILES ${QD6_MAN_FILES} ${QD6_MAN_LINKS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The changelog, gzipped as Debian keeps it.
set(QD6_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${QD6_CHANGELOG}
                   COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${CMAKE_CURRENT_LIST_DIR}/changelog ${QD6_CHANGELOG}
                   DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog VERBATIM)

# Everything installed that is built: `make install` and `make package` build
# this target only, not the tests.
add_custom_target(installed ALL DEPENDS ${QD6_MAN_FILES} ${QD6_CHANGELOG})
add_dependencies(installed ${QD6_COMMANDS})
if(TARGET qd6tool)
  set(QD6_COMPLETIONS ${CMAKE_CURRENT_LIST_DIR}/completions)
  install(FILES ${QD6_COMPLETIONS}/qd6tool.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME qd6tool)
  install(FILES ${QD6_COMPLETIONS}/_qd6tool DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  install(FILES ${QD6_COMPLETIONS}/qd6tool.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
endif()

install(FILES README.md ${CMAKE_CURRENT_LIST_DIR}/copyright ${QD6_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/DEMO-A.ROM examples/DEMO-D.ROM DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# qd6_<version>_<arch>.deb of the installation above, under /usr, its
# library dependencies found by dpkg-shlibdeps.
set(QD6_MAINTAINER "qd6 maintainers <maintainers@users.noreply.c-seed-b5b0ad2c.example>"
    CACHE STRING "the Maintainer of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qd6)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programming tool for KL640 hand-held VHF/UHF radios")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "qd6 reads the 2048-byte EEPROM of a KL640 radio over a serial cable, edits\n"
    "every setting in full-screen 80 x 25 text forms, keeps programs as .ROM\n"
    "files and writes an edited program back, verifying every block. qd6a and\n"
    "qd6d program the two model families, qd6 chooses between them, qd6sim is\n"
    "a simulated radio to try them without one, and qd6tool shows, converts,\n"
    "compares and checks programs and programs several radios at once from\n"
    "the command line.")
set(CPACK_PACKAGE_CONTACT "${QD6_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
