#pragma once

// The space that panels reserve at the edges of the desktop (_NET_WM_STRUT_PARTIAL), taken off
// each screen. A strut is measured from the edge of the whole desktop, so on several screens it
// belongs to the screen where its inner edge lies: a panel on the left edge of the right-hand
// screen reserves nothing on the screen to its left.
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::x11 {

struct Strut {
    double left = 0, right = 0, top = 0, bottom = 0;
    double leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    double topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
    friend bool operator==(const Strut&, const Strut&) = default;
};

// From _NET_WM_STRUT_PARTIAL's twelve values, or _NET_WM_STRUT's four (which span the whole
// edge of a desktop of `desktop` size); none for other lengths.
std::optional<Strut> strutFrom(std::span<const std::uint32_t> values, Size desktop);

// The part of `screen` that no strut reserves.
Rect withoutStruts(const Rect& screen, const std::vector<Strut>& struts, Size desktop);

} // namespace platform::x11
