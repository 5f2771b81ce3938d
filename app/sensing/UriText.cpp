#include "sensing/UriText.h"

#include "ContextCore/Text.h"

#include <algorithm>

namespace quenlot {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Where the authority ("//host:port") lies, when the text has a scheme and one.
std::pair<std::size_t, std::size_t> authorityOf(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) return {0, 0};
    const auto scheme = text.substr(0, colon);
    if (!std::all_of(scheme.begin(), scheme.end(),
                     [](char c) { return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; })) {
        return {0, 0};
    }
    if (text.substr(colon + 1, 2) != "//") return {0, 0};
    const auto begin = colon + 3;
    const auto end = std::min(text.find_first_of("/?#", begin), text.size());
    return {begin, end};
}

} // namespace

std::string uriText(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);

    static constexpr std::string_view digits = "0123456789ABCDEF";
    const auto [authorityBegin, authorityEnd] = authorityOf(text);
    bool inFragment = false;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool inAuthority = i >= authorityBegin && i < authorityEnd;
        const bool escape = c == '%' && i + 2 < text.size() && text::hexDigitValue(text[i + 1]) >= 0 &&
                            text::hexDigitValue(text[i + 2]) >= 0;
        bool keep = escape || isUnreserved(c) || isSubDelim(c) || c == ':' || c == '/' || c == '?' || c == '@';
        if (c == '#' && !inFragment) {
            keep = true;
            inFragment = true;
        }
        if ((c == '[' || c == ']') && inAuthority) keep = true;
        if (keep) {
            out.push_back(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0x0F]);
        }
    }
    return out;
}

} // namespace quenlot
