# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads), linked
# statically so that kairon.exe needs nothing beside it but Windows' own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KAIRON_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAIRON_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAIRON_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KAIRON_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KAIRON_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static also takes winpthread's static library instead of its DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under wine, in a prefix of the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

# -O2 rather than -O3: GCC 12 at -O3 warns falsely about overlapping copies inside
# std::string (-Wrestrict), which warnings-as-errors would turn into a failed build.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of the Release build")
