#pragma once

// Addresses as other applications write them ("file:///home/ana/my notes.txt", a page whose
// path holds "é" or "[1]") turned into URI text that the strict URL parser accepts.
#include <string>
#include <string_view>

namespace quenlot {

// Percent-encodes what a URI cannot hold as written: white space inside, bytes outside ASCII,
// characters that RFC 3986 does not allow, a "%" that starts no escape, square brackets outside
// the host and a "#" after the first. White space at both ends is dropped. Text that is already a
// URI comes back unchanged.
std::string uriText(std::string_view text);

} // namespace quenlot
