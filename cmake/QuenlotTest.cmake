# Each case a CTest test and a process of its own (to pick cases with `ctest -R`), or each test
# program one test that runs all its cases in one process: starting a program under the
# sanitizers costs far more than most cases, so ./test runs whole programs.
option(QUENLOT_TEST_EACH_CASE "Register every GoogleTest case with CTest, each run as a process of its own" ON)

# quenlot_add_test(<name> SOURCES ... LIBS ... [OWN_MAIN | QT_MAIN])
# One GoogleTest binary. OWN_MAIN is for binaries that bring their own main; QT_MAIN gives them
# one that makes Qt's core application object first.
add_library(quenlot_qt_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/testmain/QtCoreTestMain.cpp)
find_package(Qt6 REQUIRED COMPONENTS Core)
target_link_libraries(quenlot_qt_test_main PUBLIC Qt6::Core GTest::gtest)

# The program itself, built from quenlot_add_test's or quenlot_add_desktop_test's arguments.
function(quenlot_test_program name)
  cmake_parse_arguments(ARG "OWN_MAIN;QT_MAIN" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quenlot_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock)
  if(ARG_QT_MAIN)
    target_link_libraries(${name} PRIVATE quenlot_qt_test_main)
  elseif(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
endfunction()

# Every program of quenlot_add_test, the tests that need no desktop: `--target unit-tests` builds
# them alone.
add_custom_target(unit-tests)

function(quenlot_add_test name)
  quenlot_test_program(${name} ${ARGN})
  add_dependencies(unit-tests ${name})
  if(QUENLOT_TEST_EACH_CASE)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  endif()
endfunction()

# quenlot_add_desktop_test(<name> SOURCES ... LIBS ... [QT_MAIN | OWN_MAIN] [LABELS ...])
# Tests of the Linux backend against a real X server, D-Bus and sound server: labelled
# "desktop" (and any LABELS given), run by ./test inside scripts/headless-desktop, one at a time.
function(quenlot_add_desktop_test name)
  quenlot_test_program(${name} ${ARGN})
  cmake_parse_arguments(ARG "OWN_MAIN;QT_MAIN" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(QUENLOT_TEST_EACH_CASE)
    # Each label list separator passes through three rounds of list expansion on its way to the
    # generated test file, hence its escapes.
    string(JOIN "\\\\\\\\\\\\\\;" labels desktop ${ARG_LABELS})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS "${labels}" RUN_SERIAL TRUE TIMEOUT 300)
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set(labels desktop ${ARG_LABELS})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" RUN_SERIAL TRUE TIMEOUT 1800)
  endif()
endfunction()
