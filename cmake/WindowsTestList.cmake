# The Windows-only tests: the file layer on real files (win32.cpp) and the program's start.
file(GLOB win32_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/*Test.cpp)
list(FILTER win32_tests EXCLUDE REGEX "(StartupWin32Test|FormWin32Test|DpiFunctionsWin32Test|IconWin32Test|InstallerWin32Test|HandOverWin32Test)")
foreach(t ${win32_tests})
  get_filename_component(n ${t} NAME_WE)
  kairon_gtest(win32/${n} kairon_filetimes)
endforeach()
target_link_libraries(RestoreWin32Test PRIVATE kairon_restore)
kairon_cases_that_may_skip(FileTimesWin32Test FileTimesWin32Test.WritesTheCreationTimeOnlyWhenChosen
                           FileTimesWin32Test.NamesOnAShareWork
                           FileTimesWin32Test.AListFileInTheAnsiCodePageNamesItsFiles)
kairon_cases_that_may_skip(RestoreWin32Test ConsoleStreamWin32Test.AConsoleGetsWideText)

# Has its own main (it starts itself again) and reads the resources of kairon.exe.
add_executable(StartupWin32Test win32/StartupWin32Test.cpp)
kairon_test_header(StartupWin32Test)
target_link_libraries(StartupWin32Test PRIVATE kairon_filetimes GTest::gtest version)
file(RELATIVE_PATH kairon_from_tests ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_BINARY_DIR}/kairon.exe)
string(REPLACE "/" "\\\\" kairon_from_tests "${kairon_from_tests}")
target_compile_definitions(StartupWin32Test PRIVATE KAIRON_EXE_FROM_TESTS="${kairon_from_tests}")
add_dependencies(StartupWin32Test kairon)
target_include_directories(StartupWin32Test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_test(NAME StartupWin32Test COMMAND StartupWin32Test)
set_tests_properties(StartupWin32Test PROPERTIES ENVIRONMENT "TZ=Europe/Berlin;LC_ALL=C.UTF-8")
kairon_under_wine(StartupWin32Test)

# The window, driven in-process with real keys, on the wine tests' display
# (cmake/WindowsTests.cmake); it takes the desktop's foreground, so it holds wine_desktop.
add_executable(FormWin32Test win32/FormWin32Test.cpp)
kairon_test_header(FormWin32Test UNICODE)
target_link_libraries(FormWin32Test PRIVATE kairon_win32 GTest::gtest_main)
target_include_directories(FormWin32Test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(FormWin32Test PRIVATE KAIRON_EXE_FROM_TESTS="${kairon_from_tests}")
add_dependencies(FormWin32Test kairon)
add_test(NAME FormWin32Test COMMAND FormWin32Test)
set_tests_properties(FormWin32Test PROPERTIES ENVIRONMENT "TZ=Europe/Berlin;LC_ALL=C.UTF-8"
                     RESOURCE_LOCK wine_desktop)
kairon_under_wine(FormWin32Test)
kairon_cases_that_may_skip(FormWin32Test FormWin32Test.AListInTheAnsiCodePageShowsItsNames
                           FormWin32Test.AScreenReaderReadsTheSameNamesAsOnLinux)

# The DPI calls found at run time, and the window started without them.
add_executable(DpiFunctionsWin32Test win32/DpiFunctionsWin32Test.cpp)
kairon_test_header(DpiFunctionsWin32Test UNICODE)
target_link_libraries(DpiFunctionsWin32Test PRIVATE kairon_win32 GTest::gtest_main)
target_include_directories(DpiFunctionsWin32Test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_test(NAME DpiFunctionsWin32Test COMMAND DpiFunctionsWin32Test)
set_tests_properties(DpiFunctionsWin32Test PROPERTIES ENVIRONMENT "TZ=Europe/Berlin;LC_ALL=C.UTF-8"
                     RESOURCE_LOCK wine_desktop)
kairon_under_wine(DpiFunctionsWin32Test)

# kairon.exe read natively: its import table, manifest and icon (objdump of the toolchain).
add_test(NAME KaironProgramFileTest
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/program.sh ${CMAKE_OBJDUMP}
                 $<TARGET_FILE:kairon> ${PROJECT_SOURCE_DIR})

# The icon resource of kairon.exe.
add_executable(IconWin32Test win32/IconWin32Test.cpp)
kairon_test_header(IconWin32Test UNICODE)
target_link_libraries(IconWin32Test PRIVATE kairon_filetimes GTest::gtest_main shell32)
target_compile_definitions(IconWin32Test PRIVATE KAIRON_EXE_FROM_TESTS="${kairon_from_tests}")
target_include_directories(IconWin32Test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(IconWin32Test kairon)
add_test(NAME IconWin32Test COMMAND IconWin32Test)
kairon_under_wine(IconWin32Test)

# The installer in its own wine prefix: install, the context-menu verb, Send To, uninstall.
# It packs both builds' programs, so it runs once both are built (scripts/build-windows.sh).
add_executable(InstallerWin32Test win32/InstallerWin32Test.cpp)
kairon_test_header(InstallerWin32Test UNICODE)
target_link_libraries(InstallerWin32Test PRIVATE GTest::gtest_main ole32 uuid shell32 shlwapi)
target_include_directories(InstallerWin32Test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(InstallerWin32Test kairon kairon-restore)
add_test(NAME InstallerWin32Test
         COMMAND xvfb-run -a -s "-screen 0 1280x800x24"
                 bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/installer.sh ${PROJECT_SOURCE_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR} $<TARGET_FILE:InstallerWin32Test> ${KAIRON_WINEARCH})
# Its prefix, its wine session and its display are its own.
set_tests_properties(InstallerWin32Test PROPERTIES ENVIRONMENT "TZ=Europe/Berlin;LC_ALL=C.UTF-8")
# Its own prefix, but wine as the others need it.
if(NOT KAIRON_WINE_RUNS_BUILD)
  set_tests_properties(InstallerWin32Test PROPERTIES DISABLED TRUE)
endif()

# Files handed over by name: the names taken, the private list file.
kairon_gtest(win32/HandOverWin32Test kairon_handover)
