# quenlot_add_test(<name> SOURCES ... LIBS ... [OWN_MAIN | QT_MAIN])
# One GoogleTest binary whose cases are registered with CTest one by one. OWN_MAIN is for
# binaries that bring their own main; QT_MAIN gives them one that makes Qt's core
# application object first.
add_library(quenlot_qt_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/testmain/QtCoreTestMain.cpp)
find_package(Qt6 REQUIRED COMPONENTS Core)
target_link_libraries(quenlot_qt_test_main PUBLIC Qt6::Core GTest::gtest)

function(quenlot_add_test name)
  cmake_parse_arguments(ARG "OWN_MAIN;QT_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quenlot_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock)
  if(ARG_QT_MAIN)
    target_link_libraries(${name} PRIVATE quenlot_qt_test_main)
  elseif(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# quenlot_add_desktop_test(<name> SOURCES ... LIBS ... [QT_MAIN | OWN_MAIN] [LABELS ...])
# Tests of the Linux backend against a real X server, D-Bus and sound server: labelled
# "desktop" (and any LABELS given), run by ./test inside scripts/headless-desktop, one at a time.
function(quenlot_add_desktop_test name)
  cmake_parse_arguments(ARG "OWN_MAIN;QT_MAIN" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quenlot_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock)
  if(ARG_QT_MAIN)
    target_link_libraries(${name} PRIVATE quenlot_qt_test_main)
  elseif(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  # Each label list separator passes through three rounds of list expansion on its way to the
  # generated test file, hence its escapes.
  string(JOIN "\\\\\\\\\\\\\\;" labels desktop ${ARG_LABELS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "${labels}" RUN_SERIAL TRUE TIMEOUT 300)
endfunction()
