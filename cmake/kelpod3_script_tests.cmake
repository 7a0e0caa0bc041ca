# kelpod3_script_tests(<prefix> <script> LABEL <label> ARGS <arguments...>)
#
# One CTest test <prefix>.<case> for each case_<case>() function of the shell
# script <script>, run as `bash <script> <arguments...> <case>`, with a limit
# of 60 seconds; a case that exits with 77 is skipped (it prints its reason).
# The cases are read again whenever the script changes.
function(kelpod3_script_tests prefix script)
  cmake_parse_arguments(arg "" "LABEL" "ARGS" ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  file(STRINGS ${script} cases REGEX "^case_[a-z0-9_]+\\(\\)")
  list(TRANSFORM cases REPLACE "^case_([a-z0-9_]+)\\(\\).*" "\\1")
  foreach(case IN LISTS cases)
    add_test(NAME ${prefix}.${case} COMMAND bash ${script} ${arg_ARGS} ${case})
    set_tests_properties(${prefix}.${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60
                                                      LABELS ${arg_LABEL})
  endforeach()
endfunction()
