# Packs the Windows build as a zip with cpack and checks that the programs, the README
# and the licence (and libxlsxwriter's, where the programs hold it) lie at the zip's
# root, and nothing else is in it.
#   cmake -DCPACK=... -DBUILD=build-dir -DWORK=scratch-dir -DGUI=0|1 -DXLSX=0|1 -P zip_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CPACK} -G ZIP --config ${BUILD}/CPackConfig.cmake -B ${WORK}
                RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack -G ZIP failed:\n${log}")
endif()
file(GLOB zips ${WORK}/*.zip)
list(LENGTH zips count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one zip in ${WORK}, found: ${zips}")
endif()
message(STATUS "package: ${zips}")

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zips}
                RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE error)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot list ${zips}: ${error}")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" entries "${listing}")
list(SORT entries)
set(expected LICENSE.txt README.txt korvane-scan.exe)
if(GUI)
    list(APPEND expected korvane.exe)
endif()
if(XLSX)
    list(APPEND expected LICENSE-libxlsxwriter.txt)
endif()
list(SORT expected)
if(NOT entries STREQUAL expected)
    message(FATAL_ERROR "the zip holds [${entries}], expected [${expected}]")
endif()

# The README is for Notepad: every line ends in CR LF.
file(ARCHIVE_EXTRACT INPUT ${zips} DESTINATION ${WORK}/root)
# The file is read as hex and cut into bytes, so a match never straddles two bytes.
file(READ ${WORK}/root/README.txt readme HEX)
string(REGEX REPLACE "(..)" "\\1;" bytes "${readme}")
string(REPLACE "0d;0a;" "CRLF;" bytes "${bytes}")
if(NOT bytes MATCHES "CRLF;" OR bytes MATCHES "(^|;)0a;")
    message(FATAL_ERROR "README.txt has lines that do not end in CR LF")
endif()
