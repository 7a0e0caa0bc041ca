# kelpod3_library(<folder> SOURCES <.cc files> [DEPENDS <folders>] [TESTS <_test.cc files>])
#
# Makes the static library kelpod3_<folder> of the sources in <folder>/, linked
# to the libraries of the folders it depends on. Its code may include headers
# of its own folder and of the folders it depends on, directly or through
# others, and nothing else; its tests may include the fake host and the test
# helpers of testing/ as well. The build checks every #include of the folder
# and stops at one that reaches another layer. The tests join the unit test
# program.
function(kelpod3_library folder)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS;TESTS" ${ARGN})
  set(target kelpod3_${folder})
  add_library(${target} STATIC ${arg_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})

  set(allowed ${folder})
  foreach(dependency IN LISTS arg_DEPENDS)
    target_link_libraries(${target} PUBLIC kelpod3_${dependency})
    get_property(reachable GLOBAL PROPERTY kelpod3_reach_${dependency})
    list(APPEND allowed ${reachable})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY kelpod3_reach_${folder} ${allowed})

  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(checked ${arg_SOURCES} ${headers})
  list(TRANSFORM checked PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
  kelpod3_check_includes(${folder}_code "${allowed}" ${checked})
  add_dependencies(${target} kelpod3_layers_${folder}_code)

  if(arg_TESTS)
    list(TRANSFORM arg_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    kelpod3_check_includes(${folder}_tests "${allowed};host;testing" ${arg_TESTS})
    set_property(GLOBAL APPEND PROPERTY kelpod3_unit_tests ${arg_TESTS})
    set_property(GLOBAL APPEND PROPERTY kelpod3_unit_test_libraries ${target})
  endif()
endfunction()

# A build step that fails when one of `files` includes a project header
# outside the folders `allowed`.
function(kelpod3_check_includes name allowed)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/layers)
  set(stamp ${CMAKE_BINARY_DIR}/layers/${name}.checked)
  string(REPLACE ";" "," allowed_list "${allowed}")
  string(REPLACE ";" "," file_list "${ARGN}")
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DALLOWED=${allowed_list} -DFILES=${file_list} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${ARGN} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the layers of ${name}"
    VERBATIM)
  add_custom_target(kelpod3_layers_${name} ALL DEPENDS ${stamp})
endfunction()
