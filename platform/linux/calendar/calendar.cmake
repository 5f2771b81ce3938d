# Calendars from .ics files in a folder of ours, read with libical. The reader of one file, its
# zone judge and its expansion are a Qt-free library of their own, which the store and the fuzz
# target link; the store (the folder's worker, its waiting and its cache) is in the platform.
pkg_check_modules(LIBICAL REQUIRED IMPORTED_TARGET libical)
add_library(platform_calendar STATIC
  ${CMAKE_CURRENT_LIST_DIR}/../../include/platform/CalendarEvent.h
  ${CMAKE_CURRENT_LIST_DIR}/../../include/platform/linux/IcsCalendarLimits.h
  ${CMAKE_CURRENT_LIST_DIR}/IcsCalendarData.h
  ${CMAKE_CURRENT_LIST_DIR}/IcsCalendarData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcsExpansion.h
  ${CMAKE_CURRENT_LIST_DIR}/IcsExpansion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcsFile.h
  ${CMAKE_CURRENT_LIST_DIR}/IcsFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcsRuleReach.h
  ${CMAKE_CURRENT_LIST_DIR}/IcsRuleReach.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcsZoneJudge.h
  ${CMAKE_CURRENT_LIST_DIR}/IcsZoneJudge.cpp
)
target_include_directories(platform_calendar PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../../include)
target_link_libraries(platform_calendar PUBLIC platform_core PkgConfig::LIBICAL)
quenlot_warnings(platform_calendar)

target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../../include/platform/linux/IcsCalendarStore.h
  ${CMAKE_CURRENT_LIST_DIR}/IcsCalendarStore.cpp
)
target_link_libraries(platform PRIVATE platform_calendar)

if(BUILD_TESTING)
  quenlot_add_test(IcsCalendarStoreTests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/IcsCalendarStoreTests.cpp
    LIBS platform platform_testing
    QT_MAIN
  )
  target_compile_definitions(IcsCalendarStoreTests PRIVATE
    QUENLOT_CALENDAR_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/tests/fixtures")
  # The reader's bounds, one table each: the file's guards, the zone judge, the expansion.
  quenlot_add_test(IcsCalendarReaderTests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/IcsFileTests.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/IcsZoneJudgeTests.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/IcsExpansionTests.cpp
    LIBS platform_calendar
  )
  target_compile_definitions(IcsCalendarReaderTests PRIVATE
    QUENLOT_CALENDAR_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/tests/fixtures")
endif()
