# SQLite for the Windows build of callbookd: compiled from the amalgamation
# (sqlite3.c) that sqlite-amalgamation.sh makes from Debian's source package
# of SQLite, since Debian has no MinGW build of the library. Give
# -DVANDREL_SQLITE_AMALGAMATION=DIR to use a folder that holds sqlite3.c and
# sqlite3.h already; otherwise they are made once in the build folder.
#
# The result stands in for find_package(SQLite3): the target SQLite::SQLite3
# and the variables FindSQLite3 looks for, so that callbookd's own CMake file
# needs no second way.
set(VANDREL_SQLITE_AMALGAMATION "${CMAKE_BINARY_DIR}/sqlite-amalgamation"
    CACHE PATH "Folder with sqlite3.c and sqlite3.h for the Windows build")

if(NOT EXISTS "${VANDREL_SQLITE_AMALGAMATION}/sqlite3.c")
  message(STATUS "Making the SQLite amalgamation from Debian's source package")
  execute_process(
    COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/sqlite-amalgamation.sh" "${VANDREL_SQLITE_AMALGAMATION}"
    RESULT_VARIABLE sqlite_result)
  if(NOT sqlite_result EQUAL 0)
    message(FATAL_ERROR "No SQLite amalgamation for callbookd.exe (see above); "
                        "give -DVANDREL_SQLITE_AMALGAMATION=DIR with sqlite3.c and sqlite3.h")
  endif()
endif()

add_library(vandrel_sqlite3 STATIC "${VANDREL_SQLITE_AMALGAMATION}/sqlite3.c")
target_include_directories(vandrel_sqlite3 SYSTEM PUBLIC "${VANDREL_SQLITE_AMALGAMATION}")
# callbookd loads no extensions; the library's own warnings are not ours.
# -O2 builds it in half the time of -O3, and a lookup is one indexed query.
target_compile_definitions(vandrel_sqlite3 PRIVATE SQLITE_OMIT_LOAD_EXTENSION)
target_compile_options(vandrel_sqlite3 PRIVATE -w -O2)
add_library(SQLite::SQLite3 ALIAS vandrel_sqlite3)
set(SQLite3_INCLUDE_DIR "${VANDREL_SQLITE_AMALGAMATION}" CACHE PATH "" FORCE)
set(SQLite3_LIBRARY vandrel_sqlite3 CACHE STRING "" FORCE)
