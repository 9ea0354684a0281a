# Installs the build into a scratch prefix and checks that exactly the
# programs and the manual page arrive, the programs executable.
# -DBUILD_DIR=... -DPREFIX=... -DPROGRAMS=a;b -DPAGES=x.1;y.1 -DBINDIR=bin -DMANDIR=share/man
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed (${rc}): ${out}${err}")
endif()

if(NOT PAGES)
  set(PAGES qd6.1)
endif()
set(expected)
foreach(page ${PAGES})
  list(APPEND expected ${PREFIX}/${MANDIR}/man1/${page})
endforeach()
foreach(p ${PROGRAMS})
  set(f ${PREFIX}/${BINDIR}/${p})
  list(APPEND expected ${f})
  execute_process(COMMAND test -x ${f} RESULT_VARIABLE not_exec)
  if(NOT not_exec EQUAL 0)
    message(FATAL_ERROR "${f} is missing or not executable")
  endif()
endforeach()

file(GLOB_RECURSE installed LIST_DIRECTORIES false ${PREFIX}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()
file(REMOVE_RECURSE ${PREFIX})
