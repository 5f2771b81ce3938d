#pragma once

// Version numbers as releases write them: dotted numbers ("1.4", "1.4.2"), where a missing part
// counts as 0, optionally followed by a pre-release suffix ("1.4.0-beta.2", "1.4rc1") that
// sorts below the release it precedes.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlot::update {

class Version {
public:
    // None for anything else: empty parts, signs, spaces, a leading "v", numbers too large.
    static std::optional<Version> parse(std::string_view text);

    // "1.2" and "1.2.0" are equal. Pre-release suffixes compare part by part (parts split on
    // "."): numbers numerically and below words, words by their characters, and a suffix that
    // is the start of another sorts first.
    friend std::strong_ordering operator<=>(const Version& a, const Version& b);
    friend bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }

private:
    std::vector<std::uint64_t> numbers_;
    std::vector<std::string> preRelease_;
};

} // namespace quenlot::update
