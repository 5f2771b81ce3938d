#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenlot {

// A random (version 4) UUID, written in canonical upper-case text.
class Uuid {
public:
    constexpr Uuid() = default;  // the nil UUID
    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text);  // either letter case

    std::string string() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    friend auto operator<=>(const Uuid&, const Uuid&) = default;
    friend bool operator==(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace quenlot

template <>
struct std::hash<quenlot::Uuid> {
    std::size_t operator()(const quenlot::Uuid& u) const noexcept;
};
