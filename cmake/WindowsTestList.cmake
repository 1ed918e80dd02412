# The Windows-only tests: the file layer on real files (win32.cpp) and the program's start.
file(GLOB win32_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/*Test.cpp)
list(FILTER win32_tests EXCLUDE REGEX "StartupWin32Test")
foreach(t ${win32_tests})
  get_filename_component(n ${t} NAME_WE)
  kairon_gtest(win32/${n} kairon_filetimes)
endforeach()

# Has its own main (it starts itself again) and carries the program's resources.
add_executable(StartupWin32Test win32/StartupWin32Test.cpp
               ${PROJECT_SOURCE_DIR}/src/win32/Kairon.rc)
target_link_libraries(StartupWin32Test PRIVATE kairon_filetimes GTest::gtest version)
target_include_directories(StartupWin32Test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_test(NAME StartupWin32Test COMMAND StartupWin32Test)
set_tests_properties(StartupWin32Test PROPERTIES ENVIRONMENT "TZ=Europe/Berlin;LC_ALL=C.UTF-8")
kairon_under_wine(StartupWin32Test)
