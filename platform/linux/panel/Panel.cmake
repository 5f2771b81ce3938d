# The X11 side of the notch panel: its place among windows (EWMH), the shapes that decide
# which part takes the mouse and which part shows (XShape), and the keyboard focus it borrows,
# through Qt's own X connection; and the end of a move of a window the program asked for.
find_package(Qt6 REQUIRED COMPONENTS Gui)
pkg_check_modules(PANEL_XCB REQUIRED IMPORTED_TARGET xcb xcb-shape)

add_library(platform_panel
  ${CMAKE_CURRENT_LIST_DIR}/../../include/platform/linux/X11Panel.h
  ${CMAKE_CURRENT_LIST_DIR}/../../include/platform/linux/X11WindowMove.h
  ${CMAKE_CURRENT_LIST_DIR}/QtXcb.h
  ${CMAKE_CURRENT_LIST_DIR}/X11DesktopFocus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/X11Panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/X11PanelStacking.cpp
  ${CMAKE_CURRENT_LIST_DIR}/X11WindowMove.cpp
)
target_link_libraries(platform_panel PUBLIC platform Qt6::Gui PRIVATE PkgConfig::PANEL_XCB)
quenlot_warnings(platform_panel)
