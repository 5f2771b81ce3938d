#include "ContextCore/TitleNormalizer.h"

#include "IcuRegex.h"
#include "IcuString.h"

#include <unicode/uchar.h>

#include <array>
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
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        if (u_isUWhiteSpace(c)) {
            if (!inRun) out.append(u' ');
            inRun = true;
        } else {
            out.append(c);
            inRun = false;
        }
    }
    return out;
}

} // namespace

std::string normalize(std::string_view title) {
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

} // namespace quenlot::TitleNormalizer
