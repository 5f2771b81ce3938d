#include "ContextCore/TitleNormalizer.h"

#include "IcuRegex.h"
#include "IcuString.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace quenlot::TitleNormalizer {

namespace {

struct Step {
    const char16_t* pattern;
    const char16_t* replacement;
    // No match is possible without one of these characters, so a title without any skips the
    // step (titles are short, the regex engine is not).
    const char16_t* needs;
    // When set, no match is possible unless the title's last character that is not white
    // space is one of these (the edited marker ends its title, in either letter case).
    const char16_t* mustEndWith = nullptr;
};

// Applied in this order, each to every match.
constexpr std::array<Step, 5> decorations{{
    {u"^\\s*\\(\\d+\\+?\\)\\s*", u"", u"("},                                                  // leading counter "(3) "
    {u"\\s*\\(\\d+\\+?\\)\\s*$", u"", u"("},                                                  // trailing counter
    {u"(?i)\\s*[\\x{2014}\\x{2013}-]\\s*(edited|modified|modifiée?)\\s*$", u"", u"\u2014\u2013-", u"dDeE\u00E9\u00C9"},  // " — Edited"
    {u"^\\s*[•●◦*]+\\s*", u"", u"•●◦*"},                                                     // leading unsaved marks
    {u"\\s*[•●◦*]+\\s*$", u"", u"•●◦*"},                                                     // trailing unsaved marks
}};
// The last step, "/\s+/" to one space, is collapseSpaces below.

template <std::size_t... I>
std::array<icu_bridge::FixedRegex, sizeof...(I)> compile(std::index_sequence<I...>) {
    return {icu_bridge::FixedRegex(decorations[I].pattern)...};
}

const std::array<icu_bridge::FixedRegex, decorations.size()>& compiledPatterns() {
    static const auto patterns = compile(std::make_index_sequence<decorations.size()>());
    return patterns;
}

bool containsAnyOf(const icu::UnicodeString& text, const char16_t* characters) {
    for (const char16_t* c = characters; *c; ++c)
        if (text.indexOf(static_cast<char16_t>(*c)) >= 0) return true;
    return false;
}

bool lastVisibleIsOneOf(const icu::UnicodeString& text, const char16_t* characters) {
    for (int32_t i = text.length(); i > 0;) {
        UChar32 c = text.char32At(i - 1);
        i -= U16_LENGTH(c);
        if (u_isUWhiteSpace(c)) continue;
        for (const char16_t* candidate = characters; *candidate; ++candidate)
            if (c == *candidate) return true;
        return false;
    }
    return false;
}

bool mayMatch(const Step& step, const icu::UnicodeString& text) {
    if (!containsAnyOf(text, step.needs)) return false;
    return !step.mustEndWith || lastVisibleIsOneOf(text, step.mustEndWith);
}

// "\s+" to one space, as ICU's regex engine would: its "\s" is the White_Space property
// (vertical tab and next line included).
icu::UnicodeString collapseSpaces(const icu::UnicodeString& text) {
    icu::UnicodeString out;
    bool inRun = false;
    int32_t kept = 0;  // where the run of characters not yet copied begins
    for (int32_t i = 0; i < text.length();) {
        const int32_t at = i;
        UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        if (u_isUWhiteSpace(c)) {
            out.append(text, kept, at - kept);
            if (!inRun) out.append(u' ');
            inRun = true;
            kept = i;
        } else {
            inRun = false;
        }
    }
    out.append(text, kept, text.length() - kept);
    return out;
}

// The decorations' trigger characters, and white space, as the code points the rules name.
bool isDecorationCharacter(UChar32 c) {
    switch (c) {
    case u'(': case u'-': case u'*': case 0x2014: case 0x2013: case 0x2022: case 0x25CF: case 0x25E6: return true;
    default: return false;
    }
}

// The same result as the regex path for a title without a possible decoration, read in UTF-8
// directly: no conversion to UTF-16 and back, one allocation. Empty when the title is not valid
// UTF-8 or a decoration may be present; the regex path then decides.
std::optional<std::string> normalizeUndecorated(std::string_view title) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(title.data());
    const auto length = static_cast<int32_t>(std::min<std::size_t>(title.size(), INT32_MAX));
    if (static_cast<std::size_t>(length) != title.size()) return std::nullopt;
    std::string out;
    out.reserve(title.size());
    bool inRun = false;
    bool dash = false;
    UChar32 lastVisible = -1;
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return std::nullopt;  // ICU would put U+FFFD in its place
        if (u_isUWhiteSpace(c)) {
            if (!inRun) out.push_back(' ');
            inRun = true;
            continue;
        }
        inRun = false;
        lastVisible = c;
        if (c == 0x2014 || c == 0x2013 || c == u'-') dash = true;
        else if (isDecorationCharacter(c)) return std::nullopt;
        out.append(title.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    // The edited marker needs a dash and ends its title with one of these letters.
    if (dash) {
        for (const char16_t* end = decorations[2].mustEndWith; *end; ++end)
            if (lastVisible == *end) return std::nullopt;
    }
    // As ICU's trim: a space, or any character u_isWhitespace names, at either end.
    const auto* trimmed = reinterpret_cast<const uint8_t*>(out.data());
    const auto outLength = static_cast<int32_t>(out.size());
    int32_t end = outLength;
    while (end > 0) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(trimmed, 0, previous, c);
        if (c != 0x20 && !u_isWhitespace(c)) break;
        end = previous;
    }
    int32_t begin = 0;
    while (begin < end) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(trimmed, next, end, c);
        if (c != 0x20 && !u_isWhitespace(c)) break;
        begin = next;
    }
    if (begin > 0 || end < outLength) out = out.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
    return out;
}

// The normalised form of the titles seen last on this thread: the same few titles come back on
// every switch between windows. Direct-mapped, so a lookup is one hash and one comparison.
class RecentTitles {
public:
    const std::string* find(std::string_view title, std::size_t hash) const {
        const Slot& slot = slots_[hash % slots_.size()];
        return slot.used && slot.title == title ? &slot.normalized : nullptr;
    }
    void remember(std::string_view title, std::size_t hash, const std::string& normalized) {
        if (title.size() > longestRemembered) return;  // keeps the memory of the cache small
        Slot& slot = slots_[hash % slots_.size()];
        slot.title.assign(title);
        slot.normalized.assign(normalized);
        slot.used = true;
    }

private:
    static constexpr std::size_t longestRemembered = 512;
    struct Slot {
        bool used = false;
        std::string title;
        std::string normalized;
    };
    std::array<Slot, 64> slots_;
};

} // namespace

namespace detail {

std::string normalizeWithRegexes(std::string_view title) {
    icu::UnicodeString text = icu_bridge::toIcu(title);
    for (std::size_t i = 0; i < decorations.size(); ++i) {
        if (!mayMatch(decorations[i], text)) continue;
        icu::RegexMatcher* matcher = compiledPatterns()[i].matcher(text);
        if (!matcher) continue;  // cannot happen with these fixed patterns; a step then does nothing
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString replaced = matcher->replaceAll(icu::UnicodeString(decorations[i].replacement), status);
        if (U_SUCCESS(status)) text = replaced;
    }
    text = collapseSpaces(text);
    text.trim();  // ICU's trim removes white space and line breaks at both ends
    return icu_bridge::toUtf8(text);
}

std::string normalizeUncached(std::string_view title) {
    if (auto plain = normalizeUndecorated(title)) return std::move(*plain);
    return normalizeWithRegexes(title);
}

} // namespace detail

std::string normalize(std::string_view title) {
    thread_local RecentTitles recent;
    const std::size_t hash = std::hash<std::string_view>{}(title);
    if (const std::string* known = recent.find(title, hash)) return *known;
    std::string normalized = detail::normalizeUncached(title);
    recent.remember(title, hash, normalized);
    return normalized;
}

} // namespace quenlot::TitleNormalizer
