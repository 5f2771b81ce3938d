#include "XEmbedTray.h"

#include "Xcb.h"

#include "platform/testing/Wait.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace quenlot::journey {

namespace {

using platform::testing::waitUntil;

constexpr std::uint32_t requestDock = 0;     // SYSTEM_TRAY_REQUEST_DOCK
constexpr std::uint32_t embeddedNotify = 0;  // XEMBED_EMBEDDED_NOTIFY
constexpr int side = 48;
constexpr int iconSide = 22;

} // namespace

XEmbedTray::XEmbedTray() {
    const auto display = xcb::connect();
    connection_ = display.connection;
    if (!connection_) return;
    const xcb_screen_t* screen = display.screen;
    root_ = screen->root;
    // A white square in the bottom right corner, above the windows, as a panel's tray area.
    frame_ = QRect(screen->width_in_pixels - side - 8, screen->height_in_pixels - side - 8, side, side);
    window_ = xcb_generate_id(connection_);
    const std::uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, static_cast<std::int16_t>(frame_.x()),
                      static_cast<std::int16_t>(frame_.y()), side, side, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection_, window_);

    const std::uint32_t selection = atom(("_NET_SYSTEM_TRAY_S" + std::to_string(display.number)).c_str());
    xcb_set_selection_owner(connection_, window_, selection, XCB_CURRENT_TIME);
    const xcb::Reply owner(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr));
    ready_ = owner && owner->owner == window_;
    if (!ready_) return;

    // As the tray protocol asks: tell every client on the root window that the tray is here.
    xcb::sendClientMessage(connection_, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, root_, atom("MANAGER"),
                           {XCB_CURRENT_TIME, selection, window_, 0, 0});
}

XEmbedTray::~XEmbedTray() {
    if (!connection_) return;
    // Its window goes with the connection, and with it the selection.
    xcb_disconnect(connection_);
}

QRect XEmbedTray::frame() const { return frame_; }

std::uint32_t XEmbedTray::atom(const char* name) const { return xcb::atom(connection_, name); }

WindowId XEmbedTray::waitForIcon(int timeoutMs) {
    if (!ready_) return 0;
    const std::uint32_t opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
    WindowId icon = 0;
    waitUntil(
        [&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                    if (message->type == opcode && message->format == 32 && message->data.data32[1] == requestDock) {
                        icon = message->data.data32[2];
                    }
                }
                std::free(event);
            }
            return icon != 0;
        },
        timeoutMs);
    if (icon) embed(icon);
    return icon;
}

void XEmbedTray::embed(WindowId icon) {
    // Into the square, in its middle, and told so: the icon maps itself then.
    const std::uint32_t size[] = {iconSide, iconSide};
    xcb_configure_window(connection_, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_reparent_window(connection_, icon, window_, (side - iconSide) / 2, (side - iconSide) / 2);
    // The last 0: the protocol's version.
    xcb::sendClientMessage(connection_, icon, XCB_EVENT_MASK_NO_EVENT, icon, atom("_XEMBED"),
                           {XCB_CURRENT_TIME, embeddedNotify, 0, window_, 0});
    xcb_map_window(connection_, icon);
    xcb_flush(connection_);
}

} // namespace quenlot::journey
