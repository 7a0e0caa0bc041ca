# Shows that the layer walls refuse every way out of a layer. Run as
#   cmake -DSOURCE=<source dir> -DWORK=<scratch dir> [-DCXX=<compiler>] -P layer_check_test.cmake
# 1. The include check, on a scratch source, refuses every spelling of an
#    include of a layer it may not use, and any include with a `..`
#    component, and passes the allowed ones.
# 2. A scratch project laid out as the program is, made by kelpod3_library:
#    the host's interfaces (host), its real implementation (posix) and its
#    fake (fake), two layers (text, and files above it and host), and a layer
#    on top (app) whose program's root (main.cc) uses the real host. Each
#    planted include (a back-edge, a `..` one, the real host or the fake from
#    a layer's code, the real host from a layer that is not the root) stops
#    the build at the check, and its source alone does not compile either,
#    because the layer's include roots do not hold the header. A layer that
#    names an implementation of the host among its dependencies stops the
#    configuration. Without the plants the project builds, the root and a
#    test of files using the fake included.
cmake_minimum_required(VERSION 3.20)
set(failures "")
macro(failed what)
  string(APPEND failures "\n  ${what}")
endmacro()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/tree/low ${WORK}/tree/high)

# 1. Every spelling, refused or passed.
set(refused [[#include "high/b.h"]] [[# include "high/b.h"]] [[#include  "high/b.h"]]
            [[  #  include"high/b.h"]] [[#include <high/b.h>]] [[#include "../high/b.h"]]
            [[#include "low/../high/b.h"]] [[#include "low/../low/a.h"]]
            [[#include <low/../low/a.h>]] [[#include "../a.h"]] [[#include "low/sub/../a.h"]])
set(passed [[#include "low/a.h"]] [[#include "a.h"]] [[#include <vector>]]
           [[#include <gtest/gtest.h>]] [[// #include "high/b.h"]] [[#include "low/a..h"]])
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

# 2. A scratch project laid out as the program is.
set(project ${WORK}/project)
file(MAKE_DIRECTORY ${project}/cmake)
file(COPY ${SOURCE}/cmake/kelpod3_library.cmake ${SOURCE}/cmake/check_includes.cmake
     DESTINATION ${project}/cmake)
file(WRITE ${project}/CMakeLists.txt [[
cmake_minimum_required(VERSION 3.20)
project(walls LANGUAGES CXX)
include(cmake/kelpod3_library.cmake)
foreach(folder host posix fake text files app)
  add_subdirectory(${folder})
endforeach()
]])
# <folder> <its kelpod3_library arguments after SOURCES <folder's letter>.cc>
# <what its source includes>
function(plant_layer folder arguments includes)
  string(SUBSTRING ${folder} 0 1 name)
  file(WRITE ${project}/${folder}/CMakeLists.txt
       "kelpod3_library(${folder} SOURCES ${name}.cc ${arguments})\n")
  file(WRITE ${project}/${folder}/${name}.h "int ${name}();\n")
  set(source "#include \"${folder}/${name}.h\"\n${includes}int ${name}() { return 1; }\n")
  file(WRITE ${project}/${folder}/${name}.cc "${source}")
  set_property(GLOBAL PROPERTY clean_${folder} "${source}")
endfunction()
plant_layer(host "" "")
plant_layer(posix "HOST_IMPLEMENTATION DEPENDS host" "#include \"host/h.h\"\n")
plant_layer(fake "HOST_IMPLEMENTATION DEPENDS host" "#include \"host/h.h\"\n")
plant_layer(text "" "")
plant_layer(files "DEPENDS host text TESTS f_test.cc" "#include \"host/h.h\"\n#include \"text/t.h\"\n")
plant_layer(app "DEPENDS files PROGRAM program main.cc PROGRAM_USES posix" "#include \"files/f.h\"\n")
file(WRITE ${project}/files/f_test.cc "#include \"fake/f.h\"\n#include \"files/f.h\"\n")
file(WRITE ${project}/app/main.cc
     "#include \"app/a.h\"\n#include \"posix/p.h\"\nint main() { return a() + p(); }\n")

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
if(NOT status EQUAL 0)
  failed("the scratch project without plants does not build: ${output}")
endif()

# <what is planted> <folder> <the included name>
set(plants "a back-edge|text|files/f.h" "a `..` from a layer to one it does not use|text|text/../host/h.h"
           "a `..` from a layer to one it uses|files|files/../host/h.h"
           "the real host from a layer|files|posix/p.h" "the fake from a layer|files|fake/f.h"
           "the real host from a layer's code beside the root|app|posix/p.h")
foreach(plant IN LISTS plants)
  string(REPLACE "|" ";" plant "${plant}")
  list(GET plant 0 what)
  list(GET plant 1 folder)
  list(GET plant 2 header)
  string(SUBSTRING ${folder} 0 1 name)
  get_property(clean GLOBAL PROPERTY clean_${folder})
  file(WRITE ${project}/${folder}/${name}.cc "#include \"${header}\"\n${clean}")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT (status AND output MATCHES "outside their layer"))
    failed("the build of ${what} (${header} in ${folder}/) does not stop at the check: ${output}")
  endif()
  execute_process(COMMAND make -C ${build}/${folder} ${name}.cc.o
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(FIND "${output}" "${header}" named)
  if(NOT (status AND named GREATER -1 AND output MATCHES "No such file|not found"))
    failed("the compiler finds ${header} from ${folder}/ (${what}): ${output}")
  endif()
  file(WRITE ${project}/${folder}/${name}.cc "${clean}")
endforeach()

# A layer that would link the real host stops the configuration.
file(READ ${project}/files/CMakeLists.txt files_lists)
string(REPLACE "DEPENDS host" "DEPENDS posix host" planted "${files_lists}")
file(WRITE ${project}/files/CMakeLists.txt "${planted}")
execute_process(COMMAND ${CMAKE_COMMAND} ${build}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT (status AND output MATCHES "files depends on posix, which implements the host"))
  failed("a layer that depends on the real host configures: ${output}")
endif()
file(WRITE ${project}/files/CMakeLists.txt "${files_lists}")

# Without the plants the same project builds again.
execute_process(COMMAND ${CMAKE_COMMAND} ${build} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
                RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT (status EQUAL 0 AND built EQUAL 0))
  failed("the scratch project without the plants does not build: ${output}")
endif()

file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "The layer walls fail:${failures}")
endif()
message(STATUS "every way out of a layer refused, by the check and by the compiler")
