# Cross-building the Windows programs with Debian's mingw-w64 (x86_64-w64-mingw32).
# The "posix" compiler variant: GoogleTest needs std::mutex, which the "win32" variant of
# GCC 12 lacks; winpthreads is linked in statically like the rest of the run time.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVANE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC 12 warns falsely of overlapping memcpy inside std::string's operator+ when it
# inlines it at -O2 and above (GCC bug 105329); the Linux build is -O0 and never sees it.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# One file per program: the C and C++ run-time libraries are linked in, so only the
# system's own DLLs are needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest (and test discovery) run the Windows executables under Wine, quietly (Debian's
# wine wrapper prints a hint about the 32-bit loader unless WINEDEBUG turns messages off).
find_program(KORVANE_WINE NAMES wine wine64)
if(KORVANE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEDEBUG=-all ${KORVANE_WINE})
endif()

# find_package(GTest) builds GoogleTest from its sources (cmake/windows/FindGTest.cmake).
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/windows)
