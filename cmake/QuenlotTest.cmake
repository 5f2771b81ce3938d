# quenlot_add_test(<name> SOURCES ... LIBS ... [OWN_MAIN])
# One GoogleTest binary whose cases are registered with CTest one by one. OWN_MAIN is for
# binaries that bring their own main (a Qt test main that makes the application object).
function(quenlot_add_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quenlot_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
