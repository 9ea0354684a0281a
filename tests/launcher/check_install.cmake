# Installs the build into a scratch prefix and checks that exactly the
# PROGRAMS and the other FILES arrive, the programs executable, and that the
# installed qd6tool finds its family builds where they were put.
# -DBUILD_DIR=... -DPREFIX=... -DPROGRAMS=bin/qd6;... -DFILES=share/doc/qd6/README.md;...
# (both relative to the prefix)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed (${rc}): ${out}${err}")
endif()

set(expected)
foreach(f ${FILES})
  list(APPEND expected ${PREFIX}/${f})
endforeach()
foreach(p ${PROGRAMS})
  set(f ${PREFIX}/${p})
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

if(EXISTS ${PREFIX}/bin/qd6tool)
  execute_process(COMMAND ${PREFIX}/bin/qd6tool show ${PREFIX}/share/doc/qd6/examples/DEMO-A.ROM
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^KL640\\(A/B/C\\)")
    message(FATAL_ERROR "the installed qd6tool show ended with ${rc}: ${err}${out}")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
