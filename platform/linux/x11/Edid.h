#pragma once

// The identity of a display from its EDID block, so that a screen keeps its id when it is
// plugged into another port or comes back after a sleep.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform::x11 {

struct EdidIdentity {
    std::string manufacturer;  // three letters, "DEL"
    std::uint16_t product = 0;
    std::uint32_t serial = 0;
    std::optional<std::string> name;          // the display's name descriptor
    std::optional<std::string> serialText;    // the serial number descriptor
    friend bool operator==(const EdidIdentity&, const EdidIdentity&) = default;
};

// None when the block is too short or lacks the EDID header.
std::optional<EdidIdentity> parseEdid(std::span<const std::uint8_t> edid);
// "DEL-a0b1-CN0123" (the serial descriptor when there is one, else the number).
std::string edidKey(const EdidIdentity& identity);

} // namespace platform::x11
