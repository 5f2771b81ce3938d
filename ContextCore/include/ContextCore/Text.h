#pragma once

#include <string>
#include <string_view>

// Unicode-aware text helpers (UTF-8 in, UTF-8 out), so that no rule folds only ASCII.
namespace quenlot::text {

std::string lowercased(std::string_view s);
// Removes white space and line breaks at both ends.
std::string trimmed(std::string_view s);
// Decodes %XX escapes; returns the input unchanged when an escape is broken or the
// result is not valid UTF-8.
std::string percentDecoded(std::string_view s);

} // namespace quenlot::text
