#pragma once

// A short confirmation shown in the notch: the restore's report reads as one.
#include <optional>
#include <string>

namespace quenlot {

struct NotchToast {
    std::string symbol;  // the name of a symbol image
    std::string title;
    std::optional<std::string> detail;
    friend bool operator==(const NotchToast&, const NotchToast&) = default;
};

} // namespace quenlot
