# GoogleTest for the Windows cross build: Debian ships no mingw build of it, so it is
# built here from the sources of the googletest package (/usr/src/googletest). Same
# target names as the Linux package's: GTest::gtest and GTest::gtest_main.
set(KORVANE_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest sources for the cross build")
if(NOT TARGET gtest)
    if(NOT EXISTS ${KORVANE_GTEST_SOURCE}/CMakeLists.txt)
        message(FATAL_ERROR "GoogleTest sources not found in ${KORVANE_GTEST_SOURCE} (apt-get install googletest)")
    endif()
    set(INSTALL_GTEST OFF)
    set(gtest_disable_pthreads ON)
    add_subdirectory(${KORVANE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
endif()
set(GTest_FOUND TRUE)
set(GTEST_FOUND TRUE)
