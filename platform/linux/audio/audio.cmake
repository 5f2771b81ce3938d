# Whether the default microphone is in use, from the PulseAudio client library.
pkg_check_modules(LIBPULSE REQUIRED IMPORTED_TARGET libpulse)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../../include/platform/linux/PulseAudioInput.h
  ${CMAKE_CURRENT_LIST_DIR}/PulseAudioInput.cpp
)
target_link_libraries(platform PRIVATE PkgConfig::LIBPULSE)

if(BUILD_TESTING)
  quenlot_add_test(AudioInputTests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PulseStateTests.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/PulseReconnectTests.cpp
    LIBS platform platform_testing
    QT_MAIN
  )
  quenlot_add_desktop_test(AudioInputDesktopTests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PulseDesktopTests.cpp
    LIBS platform platform_testing
    QT_MAIN
  )
endif()
