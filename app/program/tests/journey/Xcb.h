#pragma once

// The X plumbing the harness's own clients share: a connection to the display's screen, atoms,
// replies freed with their scope, and the client messages the desktop's protocols are made of.
#include <xcb/xcb.h>

#include <QString>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace quenlot::journey::xcb {

template <typename T>
struct Reply {
    T* value = nullptr;
    explicit Reply(T* reply) : value(reply) {}
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() { std::free(value); }
    T* operator->() const { return value; }
    explicit operator bool() const { return value != nullptr; }
};

struct Screen {
    xcb_connection_t* connection = nullptr;  // none when the display does not answer
    const xcb_screen_t* screen = nullptr;
    int number = 0;
};

// The display of $DISPLAY, at its default screen.
Screen connect();

std::uint32_t atom(xcb_connection_t* connection, const char* name);

// A window's property of 32-bit values (CARDINAL, WINDOW, ATOM...) of `type`; empty when it is
// unset or of another format.
std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, std::uint32_t window, const char* property,
                                     std::uint32_t type);
// A window's text property, of any type, read as UTF-8; empty when it is unset.
QString text(xcb_connection_t* connection, std::uint32_t window, const char* property);

// A 32-bit client message of `type` about `window`, sent to `destination` for the clients
// that select `mask` there, and flushed.
void sendClientMessage(xcb_connection_t* connection, std::uint32_t destination, std::uint32_t mask,
                       std::uint32_t window, std::uint32_t type, const std::array<std::uint32_t, 5>& data);

} // namespace quenlot::journey::xcb
