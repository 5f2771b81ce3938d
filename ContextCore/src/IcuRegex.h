#pragma once

// A fixed regular expression compiled once, with one matcher per thread: a RegexPattern may be
// shared across threads, but a matcher holds the text it works on. Matching a short text then
// costs no allocation. Meant for static instances that live as long as the process.
#include <unicode/regex.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace quenlot::icu_bridge {

class FixedRegex {
public:
    explicit FixedRegex(const char16_t* pattern) : slot_(nextSlot()++) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString(pattern), parseError, status));
        if (U_FAILURE(status)) pattern_.reset();
    }
    FixedRegex(const FixedRegex&) = delete;
    FixedRegex& operator=(const FixedRegex&) = delete;

    // This thread's matcher, reset to `text`; null when the pattern did not compile. The
    // matcher keeps a reference to `text`, which must outlive every use of the matcher.
    icu::RegexMatcher* matcher(const icu::UnicodeString& text) const {
        if (!pattern_) return nullptr;
        thread_local std::vector<std::unique_ptr<icu::RegexMatcher>> matchers;
        if (matchers.size() <= slot_) matchers.resize(slot_ + 1);
        auto& matcher = matchers[slot_];
        if (!matcher) {
            UErrorCode status = U_ZERO_ERROR;
            matcher.reset(pattern_->matcher(status));
            if (U_FAILURE(status)) {
                matcher.reset();
                return nullptr;
            }
        }
        matcher->reset(text);
        return matcher.get();
    }
    // A temporary would be gone before the match reads it.
    icu::RegexMatcher* matcher(const icu::UnicodeString&& text) const = delete;

private:
    // Each pattern's matchers sit at its own index of every thread's list.
    static std::atomic<std::size_t>& nextSlot() {
        static std::atomic<std::size_t> next{0};
        return next;
    }

    std::size_t slot_;
    std::unique_ptr<icu::RegexPattern> pattern_;
};

} // namespace quenlot::icu_bridge
