#pragma once

// Conversions between the UTF-8 strings of the public interface and ICU's UTF-16 strings.
#include <string>
#include <string_view>

#include <unicode/unistr.h>

namespace quenlot::icu_bridge {

inline icu::UnicodeString toIcu(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

inline std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

} // namespace quenlot::icu_bridge
