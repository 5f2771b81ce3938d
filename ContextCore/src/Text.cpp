#include "ContextCore/Text.h"

#include "IcuString.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quenlot::text {

using icu_bridge::toIcu;
using icu_bridge::toUtf8;

std::string lowercased(std::string_view s) {
    bool ascii = true;
    for (unsigned char c : s) ascii = ascii && c < 0x80;
    if (ascii) {  // the common case (hosts, keys) without a round trip through UTF-16
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString u = toIcu(s);
    u.toLower(icu::Locale::getRoot());
    return toUtf8(u);
}

namespace {

template <class IsSpace>
std::string trimmedWhere(std::string_view s, IsSpace isSpace) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !isSpace(c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !isSpace(c)) break;
        end = previous;
    }
    return std::string(s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

} // namespace

std::string trimmed(std::string_view s) {
    return trimmedWhere(s, [](UChar32 c) { return u_isUWhiteSpace(c) || c == 0x85 || c == 0x2028 || c == 0x2029; });
}

std::string trimmedSpaces(std::string_view s) {
    return trimmedWhere(s, [](UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; });
}

namespace {
bool isValidUtf8(std::string_view s) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}
} // namespace

std::string percentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out.push_back(s[i]);
            continue;
        }
        if (i + 2 >= s.size()) return std::string(s);
        int hi = hexDigitValue(s[i + 1]);
        int lo = hexDigitValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::string(s);
        out.push_back(static_cast<char>(hi << 4 | lo));
        i += 2;
    }
    return isValidUtf8(out) ? out : std::string(s);
}

} // namespace quenlot::text
