# The tests of the Windows build: GoogleTest built from Debian's source package for the
# cross compiler, and each test run under wine in one prefix made once per build folder.
set(KAIRON_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${KAIRON_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${KAIRON_GOOGLETEST_SOURCE} "
                      "(Debian package googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KAIRON_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# The sources define GTest::gtest and GTest::gtest_main themselves.

enable_language(RC)

set(KAIRON_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)

# Wine runs 32-bit programs only with its 32-bit half (Debian's wine32:i386), which itself
# needs a kernel that runs 32-bit programs. Where it cannot, the 32-bit build's tests under
# wine are disabled (ctest reports them "Not Run (Disabled)"); the others still run.
set(KAIRON_WINE_RUNS_BUILD ON)
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  execute_process(COMMAND sh -c "wine --version 2>&1"
                  OUTPUT_VARIABLE kairon_wine_says RESULT_VARIABLE kairon_wine_result)
  if(NOT kairon_wine_result EQUAL 0 OR kairon_wine_says MATCHES "wine32 is missing")
    set(KAIRON_WINE_RUNS_BUILD OFF)
    message(STATUS "wine cannot run 32-bit programs here: the 32-bit tests under wine are "
                   "disabled")
  endif()
endif()
# For scripts/build-windows.sh, which then builds only the programs.
set(KAIRON_WINE_RUNS_BUILD ${KAIRON_WINE_RUNS_BUILD} CACHE INTERNAL "wine runs this build")

# Makes the prefix before the first test; later runs find it made. The 32-bit build's
# tests run in a 32-bit prefix, a 32-bit Windows as its users have it.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(KAIRON_WINEARCH win64)
else()
  set(KAIRON_WINEARCH win32)
endif()
#
# Every test under wine runs on one X display of the test run: the prefix's wine session has
# one desktop, started with the session by wine_prefix (which leaves the session running for
# the whole run) and shared by all tests, and a window gets the keyboard only where that
# desktop has a display. Tests that make windows share the desktop's foreground, so they take
# the lock wine_desktop in turn.
set(KAIRON_DISPLAY_FOLDER ${CMAKE_BINARY_DIR}/wine-display)
add_test(NAME wine_display_start
         COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-display.sh start ${KAIRON_DISPLAY_FOLDER})
set_tests_properties(wine_display_start PROPERTIES FIXTURES_SETUP wine_display)
add_test(NAME wine_display_stop
         COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-display.sh stop ${KAIRON_DISPLAY_FOLDER})
set_tests_properties(wine_display_stop PROPERTIES FIXTURES_CLEANUP wine_display)
add_test(NAME wine_prefix
         COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-prefix.sh ${KAIRON_WINEPREFIX})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine FIXTURES_REQUIRED wine_display
  ENVIRONMENT "WINEARCH=${KAIRON_WINEARCH};KAIRON_DISPLAY_FILE=${KAIRON_DISPLAY_FOLDER}/display;KAIRON_WINE_SESSION=1")
# Ends the session that wine_prefix left running for the tests (if it still runs).
add_test(NAME wine_session_end COMMAND sh -c "wineserver -k 2>/dev/null; exit 0")
set_tests_properties(wine_session_end PROPERTIES FIXTURES_CLEANUP wine
  ENVIRONMENT "WINEPREFIX=${KAIRON_WINEPREFIX}")
if(NOT KAIRON_WINE_RUNS_BUILD)
  set_tests_properties(wine_prefix wine_session_end wine_display_start wine_display_stop
                       PROPERTIES DISABLED TRUE)
endif()

# Runs the test under wine in the prefix, on the test run's display. Wine takes the Windows
# zone from TZ; the tests read zones through the Windows calls only, since the C run-time
# would misread TZ.
function(kairon_under_wine name)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT KAIRON_WINEPREFIX=${KAIRON_WINEPREFIX}
               KAIRON_DISPLAY_FILE=${KAIRON_DISPLAY_FOLDER}/display)
  set_property(TEST ${name} PROPERTY FIXTURES_REQUIRED wine wine_display)
  if(NOT KAIRON_WINE_RUNS_BUILD)
    set_property(TEST ${name} PROPERTY DISABLED TRUE)
  endif()
endfunction()
