#include "platform/linux/X11WindowMove.h"

#include "QtXcb.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>

namespace platform::x11 {

void cancelSystemMove(QWindow& window) {
    auto* c = qtxcb::connection();
    if (!c || !window.handle()) return;
    // _NET_WM_MOVERESIZE_CANCEL, from a normal application; the place and button matter only
    // to a move that starts.
    constexpr std::uint32_t cancel = 11;
    constexpr std::uint32_t normalApplication = 1;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = qtxcb::atom(c, "_NET_WM_MOVERESIZE");
    message.data.data32[2] = cancel;
    message.data.data32[4] = normalApplication;
    xcb_send_event(c, 0, qtxcb::defaultRoot(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

} // namespace platform::x11
