#pragma once

#include <string>
#include <string_view>

namespace quenlot::TitleNormalizer {

// Strips the decorations applications add to window titles (unread counters, "Edited"
// markers, unsaved-change bullets) and collapses white space, so that one document keeps
// one title while its window title flickers.
// Remembers the titles seen last, so the same title costs one lookup the next time.
std::string normalize(std::string_view title);

namespace detail {
// The two ways to the same result, for tests and the fuzz target to hold against each other:
// the rules as regular expressions over UTF-16, and the whole work without the memory of
// recent titles (which skips the regular expressions where no decoration can be present).
std::string normalizeWithRegexes(std::string_view title);
std::string normalizeUncached(std::string_view title);
} // namespace detail

} // namespace quenlot::TitleNormalizer
