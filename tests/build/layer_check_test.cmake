# Shows that the layer walls refuse a back-edge. Run as
#   cmake -DSOURCE=<source dir> -DWORK=<scratch dir> [-DCXX=<compiler>] -P layer_check_test.cmake
# 1. The include check, on a scratch source, refuses every spelling of an
#    include of a layer it may not use and passes the allowed ones.
# 2. A scratch project of two layers made by kelpod3_library, "low" and
#    "high" above it, whose low layer includes a header of high: its build
#    stops at the check, and its source alone does not compile either,
#    because low's include root has no high in it.
cmake_minimum_required(VERSION 3.20)
set(failures "")
macro(failed what)
  string(APPEND failures "\n  ${what}")
endmacro()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/tree/low ${WORK}/tree/high)

# 1. Every spelling, refused or passed.
set(refused [[#include "high/b.h"]] [[# include "high/b.h"]] [[#include  "high/b.h"]]
            [[  #  include"high/b.h"]] [[#include <high/b.h>]] [[#include "../high/b.h"]])
set(passed [[#include "low/a.h"]] [[#include "a.h"]] [[#include <vector>]]
           [[#include <gtest/gtest.h>]] [[// #include "high/b.h"]])
foreach(kind refused passed)
  foreach(line IN LISTS ${kind})
    file(WRITE ${WORK}/tree/low/a.cc "${line}\nint a();\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK}/tree -DALLOWED=low
                            -DFILES=${WORK}/tree/low/a.cc -P ${SOURCE}/cmake/check_includes.cmake
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
    if(kind STREQUAL "refused" AND NOT (status AND error MATCHES "outside their layer"))
      failed("the check lets through: ${line}")
    elseif(kind STREQUAL "passed" AND NOT status EQUAL 0)
      failed("the check refuses: ${line} (${error})")
    endif()
  endforeach()
endforeach()

# 2. A scratch project with a back-edge.
set(project ${WORK}/project)
file(MAKE_DIRECTORY ${project}/cmake ${project}/low ${project}/high)
file(COPY ${SOURCE}/cmake/kelpod3_library.cmake ${SOURCE}/cmake/check_includes.cmake
     DESTINATION ${project}/cmake)
file(WRITE ${project}/CMakeLists.txt [[
cmake_minimum_required(VERSION 3.20)
project(walls LANGUAGES CXX)
include(cmake/kelpod3_library.cmake)
add_subdirectory(low)
add_subdirectory(high)
]])
file(WRITE ${project}/low/CMakeLists.txt "kelpod3_library(low SOURCES a.cc)\n")
file(WRITE ${project}/high/CMakeLists.txt "kelpod3_library(high SOURCES b.cc DEPENDS low)\n")
file(WRITE ${project}/high/b.h "int b();\n")
file(WRITE ${project}/high/b.cc "#include \"high/b.h\"\n#include \"low/a.h\"\nint b() { return a(); }\n")
file(WRITE ${project}/low/a.h "int a();\n")
file(WRITE ${project}/low/a.cc "#include \"low/a.h\"\n#include <high/b.h>\nint a() { return 1; }\n")

set(build ${WORK}/project-build)
if(CXX)
  set(compiler -DCMAKE_CXX_COMPILER=${CXX})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -G "Unix Makefiles" ${compiler} -S ${project} -B ${build}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  failed("the scratch project does not configure: ${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT (status AND output MATCHES "outside their layer"))
  failed("the build of a back-edge does not stop at the check: ${output}")
endif()
execute_process(COMMAND make -C ${build}/low a.cc.o
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT (status AND output MATCHES "high/b.h.*(No such file|not found)"))
  failed("the compiler finds a header above its layer: ${output}")
endif()

# Without the back-edge the same project builds.
file(WRITE ${project}/low/a.cc "#include \"low/a.h\"\nint a() { return 1; }\n")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  failed("the scratch project without the back-edge does not build: ${output}")
endif()

file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "The layer walls fail:${failures}")
endif()
message(STATUS "every back-edge refused, by the check and by the compiler")
