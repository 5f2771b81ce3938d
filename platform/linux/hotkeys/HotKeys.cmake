# Global shortcuts: the Qt-free combination value in the core, the X11 key grabs beside the
# other X11 services. Included from platform/CMakeLists.txt.
target_sources(platform_core PRIVATE include/platform/KeyShortcut.h src/KeyShortcut.cpp)
target_sources(platform PRIVATE include/platform/HotKeys.h include/platform/fake/FakeHotKeys.h)

set(HOTKEYS_DIR ${CMAKE_CURRENT_LIST_DIR})
if(TARGET platform_x11)
  pkg_check_modules(HOTKEYS_XCB REQUIRED IMPORTED_TARGET xcb)
  target_sources(platform_x11 PRIVATE include/platform/linux/X11HotKeys.h ${HOTKEYS_DIR}/X11HotKeys.cpp)
  target_link_libraries(platform_x11 PRIVATE PkgConfig::HOTKEYS_XCB Qt6::Core)
endif()

if(BUILD_TESTING)
  quenlot_add_test(KeyShortcutTests
    SOURCES ${HOTKEYS_DIR}/tests/KeyShortcutTests.cpp
    LIBS platform_core
  )
  if(TARGET platform_x11)
    # A second client on the same display stands in for another application.
    quenlot_add_desktop_test(HotKeysDesktopTests
      SOURCES ${HOTKEYS_DIR}/tests/HotKeysDesktopTests.cpp
      LIBS platform_x11 platform_testing PkgConfig::HOTKEYS_XCB
      QT_MAIN
    )
  endif()
endif()
