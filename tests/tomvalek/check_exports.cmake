# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DLIB=path/libtomvalek.so -P check_exports.cmake: fails unless the library's
# dynamic symbol table defines exactly the expected functions.
execute_process(COMMAND nm -DC --defined-only ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(names)
foreach(line ${lines})
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
set(want "DispKeyBoard(bool, wxWindow*)" "InitTomvalek()" "TomvalekTestSetHandler(KeyboardHandler*)" "TomvalekTestWindow()")
if(NOT names STREQUAL want)
  message(FATAL_ERROR "libtomvalek.so exports:\n  ${names}\nexpected:\n  ${want}")
endif()
