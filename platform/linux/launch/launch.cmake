# Launching applications and opening files and pages through desktop entries (GIO), and the
# Linux file system. Included from platform/CMakeLists.txt.
pkg_check_modules(GIO_UNIX REQUIRED IMPORTED_TARGET gio-unix-2.0)

set(LAUNCH_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(platform_launch
  include/platform/linux/DesktopLauncher.h
  include/platform/linux/LinuxFileSystem.h
  ${LAUNCH_DIR}/AddressPolicy.cpp
  ${LAUNCH_DIR}/AddressPolicy.h
  ${LAUNCH_DIR}/DesktopLauncher.cpp
  ${LAUNCH_DIR}/LinuxFileSystem.cpp
)
target_link_libraries(platform_launch PUBLIC platform PRIVATE PkgConfig::GIO_UNIX)
quenlot_warnings(platform_launch)

if(BUILD_TESTING)
  # The address rule and the file system's pieces: no desktop needed.
  quenlot_add_test(LaunchUnitTests
    SOURCES
      ${LAUNCH_DIR}/tests/AddressPolicyTests.cpp
      ${LAUNCH_DIR}/tests/LinuxFileSystemTests.cpp
    LIBS platform_launch
  )
  target_include_directories(LaunchUnitTests PRIVATE ${LAUNCH_DIR})

  # Real launches of a test-owned desktop entry.
  quenlot_add_desktop_test(LaunchDesktopTests
    SOURCES
      ${LAUNCH_DIR}/tests/DesktopLauncherTests.cpp
    LIBS platform_launch platform_testing
    QT_MAIN
  )
endif()
