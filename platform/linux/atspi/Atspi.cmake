# Documents, web pages and trust over AT-SPI 2 (its D-Bus protocol, spoken through QtDBus) and
# the X display. Only AT-SPI's header of protocol constants is used, not libatspi.
find_package(Qt6 REQUIRED COMPONENTS DBus)
pkg_check_modules(QUENLOT_ATSPI REQUIRED atspi-2)
pkg_check_modules(QUENLOT_ATSPI_XCB REQUIRED IMPORTED_TARGET xcb)
# libdbus itself, under QtDBus, for the one limit QtDBus does not offer: the largest message its
# connection to the accessibility bus reads.
pkg_check_modules(QUENLOT_ATSPI_DBUS REQUIRED IMPORTED_TARGET dbus-1)

add_library(platform_atspi STATIC
  include/platform/linux/Atspi.h
  linux/atspi/AccessibilityBus.cpp
  linux/atspi/AccessibilityBus.h
  linux/atspi/BrowserTabs.cpp
  linux/atspi/BrowserWindows.cpp
  linux/atspi/BrowserWindows.h
  linux/atspi/ChangeCounter.h
  linux/atspi/DocumentHints.cpp
  linux/atspi/DocumentHints.h
  linux/atspi/DocumentSource.cpp
  linux/atspi/Tree.cpp
  linux/atspi/Tree.h
  linux/atspi/Trust.cpp
)
set_target_properties(platform_atspi PROPERTIES AUTOMOC ON)
target_include_directories(platform_atspi PRIVATE linux/atspi)
target_include_directories(platform_atspi SYSTEM PRIVATE ${QUENLOT_ATSPI_INCLUDE_DIRS})
target_link_libraries(platform_atspi PUBLIC platform Qt6::DBus PRIVATE PkgConfig::QUENLOT_ATSPI_XCB PkgConfig::QUENLOT_ATSPI_DBUS)
quenlot_warnings(platform_atspi)

if(BUILD_TESTING)
  add_subdirectory(linux/atspi/tests)
endif()
