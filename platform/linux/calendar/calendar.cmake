# Calendars from .ics files in a folder of ours, read with libical.
pkg_check_modules(LIBICAL REQUIRED IMPORTED_TARGET libical)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../../include/platform/linux/IcsCalendarStore.h
  ${CMAKE_CURRENT_LIST_DIR}/IcsCalendarStore.cpp
)
target_link_libraries(platform PRIVATE PkgConfig::LIBICAL)

if(BUILD_TESTING)
  quenlot_add_test(IcsCalendarStoreTests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/IcsCalendarStoreTests.cpp
    LIBS platform platform_testing
    QT_MAIN
  )
  target_compile_definitions(IcsCalendarStoreTests PRIVATE
    QUENLOT_CALENDAR_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/tests/fixtures")
endif()
