# The X11 desktop backend: windows, applications and screens over one xcb connection with an
# event thread; desktop entries through GIO. Included from platform/CMakeLists.txt.
pkg_check_modules(X11_BACKEND REQUIRED IMPORTED_TARGET xcb xcb-randr xcb-xinput xcb-res gio-unix-2.0)
find_package(ICU 72 REQUIRED COMPONENTS uc)

set(X11_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(platform_x11
  include/platform/linux/X11Desktop.h
  ${X11_DIR}/ApplicationIdentity.cpp
  ${X11_DIR}/Connection.cpp
  ${X11_DIR}/DesktopEntries.cpp
  ${X11_DIR}/Edid.cpp
  ${X11_DIR}/ProcessWindows.cpp
  ${X11_DIR}/PropertyText.cpp
  ${X11_DIR}/Struts.cpp
  ${X11_DIR}/X11Screens.cpp
  ${X11_DIR}/X11WindowSystem.cpp
  ${X11_DIR}/X11Workspace.cpp
)
target_link_libraries(platform_x11 PUBLIC platform platform_launch PRIVATE PkgConfig::X11_BACKEND ICU::uc)
quenlot_warnings(platform_x11)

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
