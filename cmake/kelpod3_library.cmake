# kelpod3_library(<folder> SOURCES <.cc files> [DEPENDS <folders>] [TESTS <_test.cc files>])
#
# Makes the static library kelpod3_<folder> of the sources in <folder>/, linked
# to the libraries of the folders it depends on. Its code may include headers
# of its own folder and of the folders it depends on, directly or through
# others, and nothing else; its tests may include the fake host and the test
# helpers of testing/ as well. Two walls keep it so:
# - the compiler finds no other folder: each library's include root (in the
#   build tree) holds only a link to its own folder, and a library sees the
#   roots of the libraries it links;
# - the build checks every #include of every source and header in the folder
#   (cmake/check_includes.cmake) and stops at one that reaches another layer,
#   whatever its spelling, a relative `../` one included.
# The tests join the unit test program.
set(KELPOD3_CHECK_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)

# The include root of `folder`: a directory that holds only a link to it.
function(kelpod3_include_root folder out)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

function(kelpod3_library folder)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS;TESTS" ${ARGN})
  set(target kelpod3_${folder})
  add_library(${target} STATIC ${arg_SOURCES})
  kelpod3_include_root(${folder} root)
  target_include_directories(${target} PUBLIC ${root})

  set(allowed ${folder})
  foreach(dependency IN LISTS arg_DEPENDS)
    target_link_libraries(${target} PUBLIC kelpod3_${dependency})
    get_property(reachable GLOBAL PROPERTY kelpod3_reach_${dependency})
    list(APPEND allowed ${reachable})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY kelpod3_reach_${folder} ${allowed})

  # Every file of the folder and its subfolders is checked, listed or not:
  # the tests with the fake host and the test helpers allowed as well.
  file(GLOB_RECURSE code CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  list(REMOVE_ITEM code ${tests})
  kelpod3_check_includes(${folder}_code "${allowed}" ${code})
  add_dependencies(${target} kelpod3_layers_${folder}_code)
  if(tests)
    kelpod3_check_includes(${folder}_tests "${allowed};host;testing" ${tests})
  endif()

  if(arg_TESTS)
    list(TRANSFORM arg_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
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
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DALLOWED=${allowed_list}
            -DFILES=${file_list} -DSTAMP=${stamp} -P ${KELPOD3_CHECK_INCLUDES}
    DEPENDS ${ARGN} ${KELPOD3_CHECK_INCLUDES}
    COMMENT "Checking the layers of ${name}"
    VERBATIM)
  add_custom_target(kelpod3_layers_${name} ALL DEPENDS ${stamp})
endfunction()
