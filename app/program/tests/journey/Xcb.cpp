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

std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, std::uint32_t window, const char* property,
                                     std::uint32_t type) {
    const Reply reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom(connection, property), type, 0, 4096), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.value));
    return {values, values + xcb_get_property_value_length(reply.value) / 4};
}

QString text(xcb_connection_t* connection, std::uint32_t window, const char* property) {
    const Reply reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, atom(connection, property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr));
    if (!reply || reply->format != 8) return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.value)),
                             xcb_get_property_value_length(reply.value));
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
