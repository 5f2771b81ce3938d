#include "ContextCore/TitleNormalizer.h"

#include "IcuString.h"

#include <unicode/regex.h>

#include <array>
#include <memory>

namespace quenlot::TitleNormalizer {

namespace {

struct Step {
    const char16_t* pattern;
    const char16_t* replacement;
};

// Applied in this order, each to every match.
constexpr std::array<Step, 6> steps{{
    {u"^\\s*\\(\\d+\\+?\\)\\s*", u""},                                                // leading counter "(3) "
    {u"\\s*\\(\\d+\\+?\\)\\s*$", u""},                                                // trailing counter
    {u"(?i)\\s*[\\x{2014}\\x{2013}-]\\s*(edited|modified|modifiée?)\\s*$", u""},     // " — Edited"
    {u"^\\s*[•●◦*]+\\s*", u""},                                                       // leading unsaved marks
    {u"\\s*[•●◦*]+\\s*$", u""},                                                       // trailing unsaved marks
    {u"\\s+", u" "},                                                                  // runs of white space
}};

// Compiled once; a RegexPattern is immutable and may be shared across threads, while each
// call makes its own matcher.
const std::array<std::unique_ptr<icu::RegexPattern>, steps.size()>& compiledPatterns() {
    static const auto patterns = [] {
        std::array<std::unique_ptr<icu::RegexPattern>, steps.size()> out;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError;
            out[i].reset(icu::RegexPattern::compile(icu::UnicodeString(steps[i].pattern), parseError, status));
            if (U_FAILURE(status)) std::abort();  // a fixed pattern that does not compile is a build fault
        }
        return out;
    }();
    return patterns;
}

} // namespace

std::string normalize(std::string_view title) {
    const auto& patterns = compiledPatterns();
    icu::UnicodeString text = icu_bridge::toIcu(title);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(patterns[i]->matcher(text, status));
        if (U_FAILURE(status)) continue;
        icu::UnicodeString replaced = matcher->replaceAll(icu::UnicodeString(steps[i].replacement), status);
        if (U_SUCCESS(status)) text = replaced;
    }
    text.trim();  // ICU's trim removes white space and line breaks at both ends
    return icu_bridge::toUtf8(text);
}

} // namespace quenlot::TitleNormalizer
