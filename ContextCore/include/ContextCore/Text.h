#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Unicode-aware text helpers (UTF-8 in, UTF-8 out), so that no rule folds only ASCII.
namespace quenlot::text {

std::string lowercased(std::string_view s);
// Removes white space and line breaks at both ends.
std::string trimmed(std::string_view s);
// Removes the space separators and tabs at both ends, as within one line of a title.
std::string trimmedSpaces(std::string_view s);
// Decodes %XX escapes; returns the input unchanged when an escape is broken or the
// result is not valid UTF-8.
std::string percentDecoded(std::string_view s);

// The UTF-16 offsets at which `text`'s user-perceived characters (grapheme clusters: an accented
// letter, a flag, an emoji family) end, in order, the first `limit` of them (all when negative).
// Without ICU's data, code points stand in for characters, which at least never splits one.
std::vector<std::int32_t> graphemeEnds(std::u16string_view text, std::int32_t limit = -1);
// The first `count` characters of UTF-8 `text` (all of it when it has no more).
std::string firstGraphemes(std::string_view text, std::size_t count);
// What of a text from outside may be kept: the longest start of UTF-8 `text` of at most
// `maxCharacters` user-perceived characters and `maxBytes` bytes, ending on a character
// boundary, with each run of combining marks cut to `maxMarks` (the rest of the run is dropped)
// and ill-formed bytes made U+FFFD. One character cannot carry megabytes this way, and the
// work stays linear in the input.
inline constexpr std::size_t maxCombiningMarks = 30;  // Unicode's stream-safe limit
std::string boundedText(std::string_view text, std::size_t maxCharacters, std::size_t maxBytes,
                        std::size_t maxMarks = maxCombiningMarks);

// The value of a hexadecimal digit, or -1.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace quenlot::text
