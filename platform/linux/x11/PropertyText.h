#pragma once

// Text that other applications put in window properties, brought to one form at this boundary:
// valid UTF-8 in Unicode normalisation form C, whatever encoding the property declared.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

enum class PropertyEncoding { utf8, latin1, compoundText };

// Malformed bytes become U+FFFD; trailing NUL bytes are dropped.
std::string decodePropertyText(std::string_view bytes, PropertyEncoding encoding);
// Valid UTF-8 in NFC (for text that is already UTF-8, such as desktop entries).
std::string normalizedText(std::string_view utf8);
// The NUL-separated texts of a list property (WM_CLASS), decoded.
std::vector<std::string> decodePropertyTexts(std::string_view bytes, PropertyEncoding encoding);

} // namespace platform::x11
