# Fails when one of FILES includes a project header whose folder is not in
# ALLOWED, or includes any name with a `..` component (which could climb from
# an allowed folder into another). Every spelling of an include counts:
# spaces around the `#` and before the name, quotes or angle brackets. A
# quoted name with a folder names that folder; a name in angle brackets names
# a project folder only when ROOT holds a folder of that name (<gtest/gtest.h>
# and <sys/stat.h> are not the project's).
# Run as `cmake -DROOT=<source dir> -DALLOWED=a,b -DFILES=x.cc,y.h [-DSTAMP=f]
# -P check_includes.cmake`; STAMP is touched when every include is allowed.
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" allowed "${ALLOWED}")
string(REPLACE "," ";" files "${FILES}")
set(include_line "^[ \t]*#[ \t]*include[ \t]*[<\"]")
set(broken "")
foreach(file IN LISTS files)
  file(STRINGS ${file} includes REGEX "${include_line}")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "${include_line}" "" name "${line}")
    string(REGEX REPLACE "[\">].*$" "" name "${name}")
    if(name MATCHES "(^|/)\\.\\.(/|$)")
      string(APPEND broken "\n  ${file}: ${line}")
      continue()
    endif()
    if(NOT name MATCHES "^([^/]+)/")
      continue()  # a header of the including file's own folder, or a standard one
    endif()
    set(folder ${CMAKE_MATCH_1})
    if(line MATCHES "#[ \t]*include[ \t]*<" AND NOT IS_DIRECTORY ${ROOT}/${folder})
      continue()
    endif()
    if(NOT folder IN_LIST allowed)
      string(APPEND broken "\n  ${file}: ${line}")
    endif()
  endforeach()
endforeach()
if(broken)
  message(FATAL_ERROR
          "Includes that reach outside their layer or climb with `..` (allowed: ${allowed}):${broken}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
