# Idle time from the X screen-saver extension; lock, sleep and session changes from D-Bus.
find_package(Qt6 REQUIRED COMPONENTS DBus)
pkg_check_modules(XCB_SCREENSAVER REQUIRED IMPORTED_TARGET xcb xcb-screensaver)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../../include/platform/linux/LinuxIdleSession.h
  ${CMAKE_CURRENT_LIST_DIR}/LinuxIdleSession.cpp
)
# Public: the idle session's header hands it a session-bus connection when the bus comes back.
target_link_libraries(platform PUBLIC Qt6::DBus PRIVATE PkgConfig::XCB_SCREENSAVER)

if(BUILD_TESTING)
  # The login manager and screen savers of the headless desktop's private buses.
  add_executable(quenlot-fake-session ${CMAKE_CURRENT_LIST_DIR}/tests/FakeSessionServices.cpp)
  set_target_properties(quenlot-fake-session PROPERTIES AUTOMOC ON)
  target_link_libraries(quenlot-fake-session PRIVATE Qt6::DBus)
  quenlot_warnings(quenlot-fake-session)

  quenlot_add_test(IdleSessionTests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/NoSessionTests.cpp
    LIBS platform
    QT_MAIN
  )
  quenlot_add_desktop_test(IdleSessionDesktopTests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/SessionDesktopTests.cpp
    LIBS platform platform_private_bus
    QT_MAIN
  )
  add_dependencies(IdleSessionDesktopTests quenlot-fake-session)
  target_compile_definitions(IdleSessionDesktopTests PRIVATE
    QUENLOT_FAKE_SESSION="$<TARGET_FILE:quenlot-fake-session>")
endif()
