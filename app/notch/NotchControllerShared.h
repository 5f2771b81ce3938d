#pragma once

// What the controller's files share: which cards take typing, and how long a closed panel stays.
#include "notch/NotchContent.h"

#include "ContextCore/Date.h"

#include <optional>
#include <variant>

namespace quenlot::notch_controller {

// After a close: the panel leaves the screen, or falls back to the compact layout.
inline constexpr Duration orderOutDelay = 0.7;

inline bool takesTyping(const NotchContent& content) {
    return std::holds_alternative<ResumeQuestion>(content) || std::holds_alternative<ParkPrompt>(content);
}

inline bool takesTyping(const std::optional<NotchContent>& content) { return content && takesTyping(*content); }

} // namespace quenlot::notch_controller
