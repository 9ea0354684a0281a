# The tests built for Windows and run under Wine (`make test-windows`): every
# test that needs no pseudo-terminal, simulator or POSIX call, for both
# families, and the Windows side's own tests (platform/win32/). ctest runs
# each through scripts/wine-run.sh, in a Wine prefix inside the build folder.
set(QD6_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian's googletest package)")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${QD6_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(QD6_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "the Wine prefix of the Windows tests")
set(CMAKE_CROSSCOMPILING_EMULATOR env QD6_WINEPREFIX=${QD6_WINEPREFIX} sh ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)

# What the tests of both kinds share, built once.
add_library(qd6_test_support STATIC image/image_support.cpp storage/storage_fixture.cpp)
target_include_directories(qd6_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qd6_test_support PUBLIC qd6frame GTest::gtest)

# The tests of the libraries below the screens, built once and run for each
# family (tests/CMakeLists.txt).
file(GLOB QD6_WINDOWS_LIB_TEST_SOURCES CONFIGURE_DEPENDS
  image/*_test.cpp frame/test_*.cpp
  platform/clock_test.cpp platform/cp437_test.cpp platform/telnet_test.cpp platform/private_files_test.cpp
  platform/win32/*.cpp)
add_executable(qd6_lib_tests ${QD6_WINDOWS_LIB_TEST_SOURCES} family/family_main.cpp)
target_link_libraries(qd6_lib_tests PRIVATE qd6_test_support)
foreach(fam a d)
  add_test(NAME lib_${fam} COMMAND qd6_lib_tests --family ${fam})
  set_tests_properties(lib_${fam} PROPERTIES TIMEOUT 600 LABELS family_${fam})
endforeach()

# The screens' tests, per family.
file(GLOB QD6_WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS
  support/fixture.cpp edit/*.cpp reliability/*.cpp
  screens/load_screen_test.cpp screens/save_screen_test.cpp screens/test_configuration.cpp)
foreach(fam a d)
  add_executable(qd6_tests_${fam} ${QD6_WINDOWS_TEST_SOURCES})
  target_link_libraries(qd6_tests_${fam} PRIVATE qd6chosen_${fam} qd6_test_support GTest::gtest_main)
  add_test(NAME unit_${fam} COMMAND qd6_tests_${fam})
  set_tests_properties(unit_${fam} PROPERTIES TIMEOUT 600 LABELS family_${fam})
endforeach()

# qd6tool's file commands in-process, built once and run for each family
# (the radio commands are tried end to end, tests/e2e/wine/).
if(TARGET qd6toolcore)
  add_executable(qd6_tool_tests
    tool/tool_fixture.cpp tool/test_yaml.cpp tool/test_diff_check.cpp tool/test_csv.cpp tool/test_import_hardening.cpp
    family/family_main.cpp)
  target_link_libraries(qd6_tool_tests PRIVATE qd6toolcore qd6_test_support)
  foreach(fam a d)
    add_test(NAME tool_${fam} COMMAND qd6_tool_tests --family ${fam})
    set_tests_properties(tool_${fam} PROPERTIES TIMEOUT 300 LABELS family_${fam})
  endforeach()
endif()

# Who may include whom under src/: the same check, run by the Windows build.
add_executable(qd6_layering_tests layering/layering_test.cpp)
target_compile_definitions(qd6_layering_tests PRIVATE QD6_SOURCE_DIR="Z:${PROJECT_SOURCE_DIR}")
target_link_libraries(qd6_layering_tests PRIVATE GTest::gtest GTest::gtest_main)
add_test(NAME layering COMMAND qd6_layering_tests)

# End-to-end: the Windows programs under Wine in tmux, against the simulated
# radio of the Linux build (QD6_HOST_BIN_DIR, which `make test-windows` sets).
set(QD6_HOST_BIN_DIR "" CACHE PATH "the Linux build folder, whose qd6sim the Windows e2e tests use")
find_program(QD6_PYTHON python3)
find_program(QD6_TMUX tmux)
if(QD6_HOST_BIN_DIR AND QD6_PYTHON AND QD6_TMUX)
  file(GLOB QD6_WINE_E2E_TESTS CONFIGURE_DEPENDS e2e/wine/test_*.py)
  foreach(t ${QD6_WINE_E2E_TESTS})
    get_filename_component(name ${t} NAME_WE)
    add_test(NAME e2e_${name} COMMAND ${QD6_PYTHON} ${t} --bin ${CMAKE_BINARY_DIR} --host-bin ${QD6_HOST_BIN_DIR})
    set_tests_properties(e2e_${name} PROPERTIES TIMEOUT 600)
  endforeach()
endif()

# `make package-windows`: the .zip's contents, and the installer and the
# uninstaller run under Wine.
find_program(QD6_MAKENSIS makensis)
find_program(QD6_UNZIP unzip)
if(QD6_MAKENSIS AND QD6_UNZIP)
  add_test(NAME package_windows
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/package/check_windows_package.sh ${CMAKE_BINARY_DIR}
                   ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
  set_tests_properties(package_windows PROPERTIES TIMEOUT 600)
endif()
