#pragma once

// What the accessibility client reports for one window of another application.
#include "platform/Geometry.h"

#include "ContextCore/Url.h"

#include <optional>
#include <string>

namespace quenlot {

struct AXWindowInfo {
    std::optional<std::string> title;
    std::optional<Url> documentURL;
    // Top-left origin; only when both the position and the size were read.
    std::optional<platform::Rect> frame;
    // The window manager's full-screen state, where it tells; read for the focused window only.
    std::optional<bool> isFullScreen = std::nullopt;

    friend bool operator==(const AXWindowInfo&, const AXWindowInfo&) = default;
};

} // namespace quenlot
