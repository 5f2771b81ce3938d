# The X11 desktop backend: windows, applications and screens over one xcb connection with an
# event thread; desktop entries through GIO. Included from platform/CMakeLists.txt.
pkg_check_modules(X11_BACKEND REQUIRED IMPORTED_TARGET xcb xcb-randr xcb-xinput xcb-res gio-unix-2.0)
find_package(ICU 72 REQUIRED COMPONENTS uc)

set(X11_DIR ${CMAKE_CURRENT_LIST_DIR})
# What is read of one desktop entry's bytes and how a window's application is named, without Qt:
# the fuzz target takes it too.
pkg_check_modules(X11_ENTRIES REQUIRED IMPORTED_TARGET gio-unix-2.0)
add_library(platform_x11_entries STATIC
  ${X11_DIR}/ApplicationIdentity.cpp
  ${X11_DIR}/DesktopEntryFile.cpp
  ${X11_DIR}/PropertyText.cpp
)
target_link_libraries(platform_x11_entries PUBLIC platform_core PRIVATE PkgConfig::X11_ENTRIES ICU::uc)
quenlot_warnings(platform_x11_entries)

add_library(platform_x11
  include/platform/linux/X11Desktop.h
  ${X11_DIR}/Connection.cpp
  ${X11_DIR}/DesktopEntries.cpp
  ${X11_DIR}/Edid.cpp
  ${X11_DIR}/ProcessWindows.cpp
  ${X11_DIR}/Struts.cpp
  ${X11_DIR}/X11Screens.cpp
  ${X11_DIR}/X11WindowSystem.cpp
  ${X11_DIR}/X11Workspace.cpp
)
target_link_libraries(platform_x11 PUBLIC platform platform_launch platform_x11_entries
                                   PRIVATE PkgConfig::X11_BACKEND ICU::uc)
quenlot_warnings(platform_x11)

if(QUENLOT_FUZZ)
  # Desktop entries, which any program of the user can put where they are read.
  add_executable(fuzz-entries ${X11_DIR}/fuzz/FuzzEntries.cpp)
  target_link_libraries(fuzz-entries PRIVATE platform_x11_entries)
  target_include_directories(fuzz-entries PRIVATE ${X11_DIR})
  target_link_options(fuzz-entries PRIVATE -fsanitize=fuzzer)
  quenlot_warnings(fuzz-entries)
endif()

if(BUILD_TESTING)
  # The parts that need no display.
  quenlot_add_test(X11BackendUnitTests
    SOURCES
      ${X11_DIR}/tests/UnitTests.cpp
    LIBS platform_x11 PkgConfig::X11_BACKEND
    OWN_MAIN
  )
  target_include_directories(X11BackendUnitTests PRIVATE ${X11_DIR})

  # A small Qt window that the desktop tests drive: its title from its standard input.
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(quenlot-test-window ${X11_DIR}/tests/TestWindow.cpp)
  target_link_libraries(quenlot-test-window PRIVATE Qt6::Gui PkgConfig::X11_BACKEND)
  quenlot_warnings(quenlot-test-window)

  quenlot_add_desktop_test(X11BackendDesktopTests
    SOURCES
      ${X11_DIR}/tests/DesktopTests.cpp
    LIBS platform_x11 platform_testing PkgConfig::X11_BACKEND
    QT_MAIN
  )
  target_include_directories(X11BackendDesktopTests PRIVATE ${X11_DIR})
  add_dependencies(X11BackendDesktopTests quenlot-test-window)
  target_compile_definitions(X11BackendDesktopTests PRIVATE
    QUENLOT_TEST_WINDOW="$<TARGET_FILE:quenlot-test-window>")
endif()

if(QUENLOT_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(X11Bench ${PROJECT_SOURCE_DIR}/bench/X11Bench.cpp)
  target_link_libraries(X11Bench PRIVATE platform_x11 benchmark::benchmark)
  quenlot_warnings(X11Bench)
endif()
