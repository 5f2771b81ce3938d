#include "Edid.h"

#include "PropertyText.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace platform::x11 {

namespace {

constexpr std::array<std::uint8_t, 8> header{0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
constexpr std::size_t blockSize = 128;
constexpr std::uint8_t nameTag = 0xfc;
constexpr std::uint8_t serialTag = 0xff;

// A text descriptor: up to 13 bytes, ended by a line feed and padded with spaces.
std::string descriptorText(std::span<const std::uint8_t> payload) {
    std::string text;
    for (auto byte : payload) {
        if (byte == '\n' || byte == 0) break;
        text.push_back(static_cast<char>(byte));
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return decodePropertyText(text, PropertyEncoding::latin1);
}

} // namespace

std::optional<EdidIdentity> parseEdid(std::span<const std::uint8_t> edid) {
    if (edid.size() < blockSize || !std::equal(header.begin(), header.end(), edid.begin())) return std::nullopt;
    EdidIdentity identity;
    // Three letters of five bits each, 1 = 'A', big-endian.
    const unsigned packed = (unsigned(edid[8]) << 8) | edid[9];
    for (int shift : {10, 5, 0}) {
        const unsigned letter = (packed >> shift) & 0x1f;
        identity.manufacturer.push_back(letter >= 1 && letter <= 26 ? char('A' + letter - 1) : '?');
    }
    identity.product = static_cast<std::uint16_t>(edid[10] | (edid[11] << 8));
    identity.serial = std::uint32_t(edid[12]) | (std::uint32_t(edid[13]) << 8) | (std::uint32_t(edid[14]) << 16) |
                      (std::uint32_t(edid[15]) << 24);
    for (std::size_t at = 54; at + 18 <= blockSize; at += 18) {
        const auto descriptor = edid.subspan(at, 18);
        // Display descriptors start with three zero bytes; timing descriptors do not.
        if (descriptor[0] != 0 || descriptor[1] != 0 || descriptor[2] != 0) continue;
        const auto text = descriptorText(descriptor.subspan(5));
        if (text.empty()) continue;
        if (descriptor[3] == nameTag) identity.name = text;
        if (descriptor[3] == serialTag) identity.serialText = text;
    }
    return identity;
}

std::string edidKey(const EdidIdentity& identity) {
    std::array<char, 8> product{};
    std::snprintf(product.data(), product.size(), "%04x", identity.product);
    return identity.manufacturer + "-" + product.data() + "-" +
           (identity.serialText ? *identity.serialText : std::to_string(identity.serial));
}

} // namespace platform::x11
