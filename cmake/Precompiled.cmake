# The standard library's, Qt Core's, QCoro's and GoogleTest's headers, parsed once per build instead
# of once per batch of files: that takes nearly a fifth off a cold sanitizer build's processor
# time. Two headers are precompiled, one for Qt code and one for its tests, each by a target of
# its own that every Qt target then reuses; they hold third-party headers only, so that changing
# one of ours rebuilds no precompiled header. Turn it off (with QUENLOT_UNITY) to check that each
# file includes what it uses.
option(QUENLOT_PCH "Precompile the third-party headers that most of the Qt code includes" ON)

set(QUENLOT_PCH_HEADERS
  <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <cstdint> <cstdlib> <filesystem>
  <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set> <span> <sstream>
  <string> <string_view> <utility> <variant> <vector>
  <QCoreApplication> <QDateTime> <QDebug> <QFile> <QLocale> <QObject> <QPointer> <QProcess>
  <QString> <QStringList> <QTemporaryDir> <QThread> <QTimer> <QUrl> <QVariantMap>
  <QCoro/QCoroTask>)

# The targets that own the two headers. A reusing target must be compiled with the same options;
# both inherit the build's (sanitizers included), Qt's and our warnings (-Wpedantic changes what
# GCC predefines), and their definitions are a subset of every reusing target's, which GCC asks
# for.
function(quenlot_add_precompiled_headers)
  if(NOT QUENLOT_PCH)
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Core)
  find_package(QCoro6 REQUIRED COMPONENTS Core)
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/quenlot_pch.cpp)
  file(GENERATE OUTPUT ${stub} CONTENT "// Only compiles the precompiled header.\n")
  # clang stamps a precompiled header with its time by default, which keeps the compiler cache
  # from reusing what was compiled with it.
  set(no_timestamp)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(no_timestamp "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  # -pthread changes what the headers declare; a few of our programs ask for it and all of Qt's
  # code is threaded, so every target that reuses a header compiles with it.
  add_library(quenlot_pch_qt OBJECT ${stub})
  target_compile_options(quenlot_pch_qt PRIVATE -pthread ${no_timestamp})
  target_link_libraries(quenlot_pch_qt PRIVATE Qt6::Core QCoro6::Core)
  quenlot_warnings(quenlot_pch_qt)
  target_precompile_headers(quenlot_pch_qt PRIVATE ${QUENLOT_PCH_HEADERS})
  if(BUILD_TESTING)
    add_library(quenlot_pch_qt_test OBJECT ${stub})
    target_compile_options(quenlot_pch_qt_test PRIVATE -pthread ${no_timestamp})
    target_link_libraries(quenlot_pch_qt_test PRIVATE Qt6::Core QCoro6::Core GTest::gmock)
    quenlot_warnings(quenlot_pch_qt_test)
    target_precompile_headers(quenlot_pch_qt_test PRIVATE ${QUENLOT_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
  endif()
endfunction()

# Whether `target` links a library named like `pattern`, directly or through targets of ours.
function(_quenlot_links target pattern out)
  set(found FALSE)
  set(pending ${target})
  set(seen)
  list(LENGTH pending left)
  while(left GREATER 0 AND NOT found)
    list(POP_FRONT pending current)
    list(LENGTH pending left)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(links ${current} LINK_LIBRARIES)
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface)
      # $<LINK_ONLY:x> and the like carry no compile options of x's.
      if(NOT link OR link MATCHES "^\\$<")
        continue()
      endif()
      if(link MATCHES "${pattern}")
        set(found TRUE)
        break()
      endif()
      list(APPEND pending ${link})
    endforeach()
    list(LENGTH pending left)
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every target of ours below `directory` (built with our warnings) that compiles against Qt reuses
# the matching header.
function(quenlot_use_precompiled_headers directory)
  if(NOT QUENLOT_PCH)
    return()
  endif()
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR target MATCHES "^quenlot_pch_")
      continue()
    endif()
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT "-Wpedantic" IN_LIST options)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
    # Every Qt module brings Qt Core.
    _quenlot_links(${target} "^Qt6?::" qt)
    if(NOT sources OR NOT qt)
      continue()
    endif()
    _quenlot_links(${target} "^GTest::" gtest)
    target_compile_options(${target} PRIVATE -pthread)
    if(BUILD_TESTING AND gtest)
      target_precompile_headers(${target} REUSE_FROM quenlot_pch_qt_test)
    else()
      target_precompile_headers(${target} REUSE_FROM quenlot_pch_qt)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    quenlot_use_precompiled_headers(${subdirectory})
  endforeach()
endfunction()
