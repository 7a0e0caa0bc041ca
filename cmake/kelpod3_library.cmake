# kelpod3_library(<folder> SOURCES <.cc files> [DEPENDS <folders>] [TESTS <_test.cc files>]
#                 [TEST_USES <folders>] [HOST_IMPLEMENTATION]
#                 [PROGRAM <name> <source> [PROGRAM_USES <folders>]])
#
# Makes the static library kelpod3_<folder> of the sources in <folder>/, linked
# to the libraries of the folders it depends on. Its code may include headers
# of its own folder and of the folders it depends on, directly or through
# others, and nothing else; its tests may include the fake host (fake/), the
# test helpers of testing/ and the folders of TEST_USES as well (each checked
# in its own folder). Two walls
# keep it so:
# - the compiler finds no other folder: each library's include root (in the
#   build tree) holds only links to its own folder's headers, and a library
#   sees the roots of the libraries it links; as the root's folder is a real
#   directory, a `..` in an include climbs into the root, never into the
#   source tree;
# - the build checks every #include of every source and header in the folder
#   (cmake/check_includes.cmake) and stops at one that reaches another layer,
#   whatever its spelling, or that has a `..` component.
# A HOST_IMPLEMENTATION (the real host, the fake) implements the host's
# interfaces: no library may depend on it; only a program's composition root
# (PROGRAM, which may use the folders of PROGRAM_USES) and tests use one.
# PROGRAM makes the executable <name> of <source>, a file of the folder whose
# includes may name the folders of PROGRAM_USES besides the library's reach
# (what those folders include is checked in their own).
# The tests join the unit test program.
set(KELPOD3_CHECK_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)

# The include root of `folder`: a directory whose folder of that name holds
# a link to each header of the source folder, and nothing else.
function(kelpod3_include_root folder out)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  set(source ${PROJECT_SOURCE_DIR}/${folder})
  if(IS_SYMLINK ${root}/${folder})
    file(REMOVE ${root}/${folder})  # a link to the whole folder, from an older build
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.h)
  file(GLOB_RECURSE links LIST_DIRECTORIES false RELATIVE ${root}/${folder} ${root}/${folder}/*)
  foreach(link IN LISTS links)
    if(NOT link IN_LIST headers)
      file(REMOVE ${root}/${folder}/${link})  # its header was moved or removed
    endif()
  endforeach()
  foreach(header IN LISTS headers)
    if(NOT IS_SYMLINK ${root}/${folder}/${header})
      get_filename_component(directory ${root}/${folder}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${directory})
      file(CREATE_LINK ${source}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${root}/${folder})
  set(${out} ${root} PARENT_SCOPE)
endfunction()

function(kelpod3_library folder)
  cmake_parse_arguments(arg "HOST_IMPLEMENTATION" ""
                        "SOURCES;DEPENDS;TESTS;TEST_USES;PROGRAM;PROGRAM_USES" ${ARGN})
  set(target kelpod3_${folder})
  add_library(${target} STATIC ${arg_SOURCES})
  kelpod3_include_root(${folder} root)
  target_include_directories(${target} PUBLIC ${root})
  set_property(GLOBAL PROPERTY kelpod3_implementation_${folder} ${arg_HOST_IMPLEMENTATION})

  set(allowed ${folder})
  foreach(dependency IN LISTS arg_DEPENDS)
    get_property(implementation GLOBAL PROPERTY kelpod3_implementation_${dependency})
    if(implementation)
      message(FATAL_ERROR "${folder} depends on ${dependency}, which implements the host: only "
                          "a program's composition root and tests may use it")
    endif()
    target_link_libraries(${target} PUBLIC kelpod3_${dependency})
    get_property(reachable GLOBAL PROPERTY kelpod3_reach_${dependency})
    list(APPEND allowed ${reachable})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY kelpod3_reach_${folder} ${allowed})

  # Every file of the folder and its subfolders is checked, listed or not:
  # the tests with the fake host, the test helpers and TEST_USES allowed as
  # well, the program's source with PROGRAM_USES.
  file(GLOB_RECURSE code CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  list(REMOVE_ITEM code ${tests})
  if(arg_PROGRAM)
    list(GET arg_PROGRAM 0 program)
    list(GET arg_PROGRAM 1 program_source)
    set(program_source ${CMAKE_CURRENT_SOURCE_DIR}/${program_source})
    list(REMOVE_ITEM code ${program_source})
    add_executable(${program} ${program_source})
    target_link_libraries(${program} PRIVATE ${target})
    foreach(used IN LISTS arg_PROGRAM_USES)
      target_link_libraries(${program} PRIVATE kelpod3_${used})
    endforeach()
    kelpod3_check_includes(${program}_root "${allowed};${arg_PROGRAM_USES}" ${program_source})
    add_dependencies(${program} kelpod3_layers_${program}_root)
  endif()
  kelpod3_check_includes(${folder}_code "${allowed}" ${code})
  add_dependencies(${target} kelpod3_layers_${folder}_code)
  if(tests)
    kelpod3_check_includes(${folder}_tests "${allowed};fake;testing;${arg_TEST_USES}" ${tests})
  endif()

  if(arg_TESTS)
    list(TRANSFORM arg_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_property(GLOBAL APPEND PROPERTY kelpod3_unit_tests ${arg_TESTS})
    list(TRANSFORM arg_TEST_USES PREPEND kelpod3_)
    set_property(GLOBAL APPEND PROPERTY kelpod3_unit_test_libraries ${target} ${arg_TEST_USES})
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
