#pragma once

#include <string>
#include <string_view>

namespace quenlot::TitleNormalizer {

// Strips the decorations applications add to window titles (unread counters, "Edited"
// markers, unsaved-change bullets) and collapses white space, so that one document keeps
// one title while its window title flickers.
std::string normalize(std::string_view title);

} // namespace quenlot::TitleNormalizer
