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

# Makes the prefix before the first test; later runs find it made.
add_test(NAME wine_prefix
         COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-prefix.sh ${KAIRON_WINEPREFIX})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)

# Runs the test under wine in the prefix. Wine takes the Windows zone from TZ; the tests
# read zones through the Windows calls only, since the C run-time would misread TZ.
function(kairon_under_wine name)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT KAIRON_WINEPREFIX=${KAIRON_WINEPREFIX})
  set_property(TEST ${name} PROPERTY FIXTURES_REQUIRED wine)
endfunction()
