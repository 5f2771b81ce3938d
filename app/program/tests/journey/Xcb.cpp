#include "Xcb.h"

#include <cstring>

namespace quenlot::journey::xcb {

Screen connect() {
    Screen result;
    result.connection = xcb_connect(nullptr, &result.number);
    if (xcb_connection_has_error(result.connection)) {
        xcb_disconnect(result.connection);
        return {};
    }
    auto iterator = xcb_setup_roots_iterator(xcb_get_setup(result.connection));
    for (int i = 0; i < result.number && iterator.rem; ++i) xcb_screen_next(&iterator);
    result.screen = iterator.data;
    return result;
}

std::uint32_t atom(xcb_connection_t* connection, const char* name) {
    Reply reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

void sendClientMessage(xcb_connection_t* connection, std::uint32_t destination, std::uint32_t mask,
                       std::uint32_t window, std::uint32_t type, const std::array<std::uint32_t, 5>& data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (std::size_t i = 0; i < data.size(); ++i) event.data.data32[i] = data[i];
    xcb_send_event(connection, 0, destination, mask, reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

} // namespace quenlot::journey::xcb
