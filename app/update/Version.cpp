#include "update/Version.h"

#include <algorithm>
#include <charconv>

namespace quenlot::update {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::optional<std::uint64_t> number(std::string_view digits) {
    if (digits.empty() || !std::ranges::all_of(digits, isDigit)) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const auto at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

std::strong_ordering comparePart(const std::string& a, const std::string& b) {
    const auto na = number(a);
    const auto nb = number(b);
    if (na && nb) return *na <=> *nb;
    if (na) return std::strong_ordering::less;
    if (nb) return std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

} // namespace

std::optional<Version> Version::parse(std::string_view text) {
    // The numbers end at the first character that is neither a digit nor a dot.
    const auto end = std::ranges::find_if(text, [](char c) { return !isDigit(c) && c != '.'; });
    const auto numeric = text.substr(0, static_cast<std::size_t>(end - text.begin()));
    auto suffix = text.substr(numeric.size());

    Version version;
    for (const auto part : split(numeric, '.')) {
        const auto value = number(part);
        if (!value) return std::nullopt;
        version.numbers_.push_back(*value);
    }
    if (!suffix.empty()) {
        if (suffix.front() == '-') {
            suffix.remove_prefix(1);
        } else if (!isLetter(suffix.front())) {
            return std::nullopt;
        }
        for (const auto part : split(suffix, '.')) {
            const bool valid = !part.empty() && std::ranges::all_of(part, [](char c) {
                return isDigit(c) || isLetter(c) || c == '-';
            });
            if (!valid) return std::nullopt;
            version.preRelease_.emplace_back(part);
        }
    }
    return version;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
    const auto count = std::max(a.numbers_.size(), b.numbers_.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto x = i < a.numbers_.size() ? a.numbers_[i] : 0;
        const auto y = i < b.numbers_.size() ? b.numbers_[i] : 0;
        if (x != y) return x <=> y;
    }
    // A release sorts above each of its pre-releases.
    if (a.preRelease_.empty() != b.preRelease_.empty()) {
        return a.preRelease_.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    const auto common = std::min(a.preRelease_.size(), b.preRelease_.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const auto order = comparePart(a.preRelease_[i], b.preRelease_[i]); order != 0) return order;
    }
    return a.preRelease_.size() <=> b.preRelease_.size();
}

} // namespace quenlot::update
