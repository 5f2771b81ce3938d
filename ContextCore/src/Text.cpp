#include "ContextCore/Text.h"

#include "IcuString.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <memory>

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

std::vector<std::int32_t> graphemeEnds(std::u16string_view text, std::int32_t limit) {
    std::vector<std::int32_t> ends;
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    const auto wanted = [&] { return limit < 0 || static_cast<std::int32_t>(ends.size()) < limit; };
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) {
        for (std::int32_t i = 0; i < length && wanted(); ++i) {
            if (U16_IS_LEAD(text[static_cast<std::size_t>(i)]) && i + 1 < length) ++i;
            ends.push_back(i + 1);
        }
        return ends;
    }
    // Read in place: the string outlives the iterator.
    const icu::UnicodeString unicode(false, text.data(), length);
    characters->setText(unicode);
    characters->first();
    for (std::int32_t at = characters->next(); at != icu::BreakIterator::DONE && wanted(); at = characters->next()) {
        ends.push_back(at);
    }
    return ends;
}

std::string firstGraphemes(std::string_view text, std::size_t count) {
    const icu::UnicodeString unicode = toIcu(text);
    const std::u16string_view units(unicode.getBuffer(), static_cast<std::size_t>(unicode.length()));
    const auto limit = static_cast<std::int32_t>(std::min<std::size_t>(count, INT32_MAX - 1));
    const auto ends = graphemeEnds(units, limit + 1);
    if (ends.size() <= count) return std::string(text);
    return toUtf8(unicode.tempSubString(0, count == 0 ? 0 : ends[count - 1]));
}

std::string boundedText(std::string_view text, std::size_t maxCharacters, std::size_t maxBytes, std::size_t maxMarks) {
    // The kept code points, and the UTF-8 length of the kept text before each UTF-16 unit.
    icu::UnicodeString kept;
    std::vector<std::size_t> bytesBefore{0};
    std::size_t run = 0;
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    for (std::int32_t at = 0; at < length && bytesBefore.back() <= maxBytes;) {
        UChar32 c = 0;
        U8_NEXT(text.data(), at, length, c);
        if (c < 0) c = 0xFFFD;
        // Marks that extend the character before them, the joiner of emoji sequences included.
        const bool extends = c == 0x200D || u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) ||
                             u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_SPACING_MARK;
        run = extends ? run + 1 : 0;
        if (run > maxMarks) continue;
        kept.append(c);
        const std::size_t bytes = bytesBefore.back() + static_cast<std::size_t>(U8_LENGTH(c));
        bytesBefore.resize(static_cast<std::size_t>(kept.length()) + 1, bytesBefore.back());
        bytesBefore.back() = bytes;
    }
    // Reading stopped one code point past the byte limit, so a character cut there ends past
    // it too and is left out whole; the boundaries before it do not depend on what follows.
    const auto limit = static_cast<std::int32_t>(std::min<std::size_t>(maxCharacters, INT32_MAX - 1));
    const auto ends = graphemeEnds({kept.getBuffer(), static_cast<std::size_t>(kept.length())}, limit);
    std::int32_t end = 0;
    for (const auto e : ends) {
        if (bytesBefore[static_cast<std::size_t>(e)] > maxBytes) break;
        end = e;
    }
    return toUtf8(kept.tempSubString(0, end));
}

} // namespace quenlot::text
