#include "XEmbedTray.h"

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
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && iterator.rem; ++i) xcb_screen_next(&iterator);
    const xcb_screen_t* screen = iterator.data;
    root_ = screen->root;
    // A white square in the bottom right corner, above the windows, as a panel's tray area.
    frame_ = QRect(screen->width_in_pixels - side - 8, screen->height_in_pixels - side - 8, side, side);
    window_ = xcb_generate_id(connection_);
    const std::uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, static_cast<std::int16_t>(frame_.x()),
                      static_cast<std::int16_t>(frame_.y()), side, side, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection_, window_);

    const std::uint32_t selection = atom(("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber)).c_str());
    xcb_set_selection_owner(connection_, window_, selection, XCB_CURRENT_TIME);
    auto* owner = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr);
    ready_ = owner && owner->owner == window_;
    std::free(owner);
    if (!ready_) return;

    // As the tray protocol asks: tell every client on the root window that the tray is here.
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = root_;
    manager.type = atom("MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = window_;
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
    xcb_flush(connection_);
}

XEmbedTray::~XEmbedTray() {
    if (!connection_) return;
    // Its window goes with the connection, and with it the selection.
    xcb_disconnect(connection_);
}

QRect XEmbedTray::frame() const { return frame_; }

std::uint32_t XEmbedTray::atom(const char* name) const {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t value = reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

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
    xcb_client_message_event_t notify{};
    notify.response_type = XCB_CLIENT_MESSAGE;
    notify.format = 32;
    notify.window = icon;
    notify.type = atom("_XEMBED");
    notify.data.data32[0] = XCB_CURRENT_TIME;
    notify.data.data32[1] = embeddedNotify;
    notify.data.data32[3] = window_;
    notify.data.data32[4] = 0;  // the protocol's version
    xcb_send_event(connection_, 0, icon, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_map_window(connection_, icon);
    xcb_flush(connection_);
}

} // namespace quenlot::journey
