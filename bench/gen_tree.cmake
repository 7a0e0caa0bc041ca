# The tree generator, gen_tree, which the benchmarks and the limits tests of
# tests/faults both run: made once, by whichever of the two comes first.
if(NOT TARGET gen_tree)
  add_library(kelpod3_bench_output STATIC ${CMAKE_CURRENT_LIST_DIR}/output_file.cc)
  target_include_directories(kelpod3_bench_output PUBLIC ${PROJECT_SOURCE_DIR})
  add_executable(gen_tree ${CMAKE_CURRENT_LIST_DIR}/gen_tree.cc)
  target_link_libraries(gen_tree PRIVATE kelpod3_bench_output)
endif()
