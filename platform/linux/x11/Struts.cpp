#include "Struts.h"

#include <algorithm>

namespace platform::x11 {

namespace {

// Whether [start, end] (inclusive, as struts give it) meets [min, max).
bool overlaps(double start, double end, double min, double max) { return start < max && end >= min; }

} // namespace

std::optional<Strut> strutFrom(std::span<const std::uint32_t> values, Size desktop) {
    Strut s;
    if (values.size() == 12) {
        s = {double(values[0]), double(values[1]), double(values[2]), double(values[3]),
             double(values[4]), double(values[5]), double(values[6]), double(values[7]),
             double(values[8]), double(values[9]), double(values[10]), double(values[11])};
        return s;
    }
    if (values.size() == 4) {
        const double lastX = desktop.width - 1;
        const double lastY = desktop.height - 1;
        s = {double(values[0]), double(values[1]), double(values[2]), double(values[3]), 0, lastY, 0, lastY, 0, lastX, 0, lastX};
        return s;
    }
    return std::nullopt;
}

Rect withoutStruts(const Rect& screen, const std::vector<Strut>& struts, Size desktop) {
    double minX = screen.minX(), maxX = screen.maxX(), minY = screen.minY(), maxY = screen.maxY();
    for (const auto& s : struts) {
        if (s.left > 0 && s.left > screen.minX() && s.left <= screen.maxX() &&
            overlaps(s.leftStartY, s.leftEndY, screen.minY(), screen.maxY())) {
            minX = std::max(minX, s.left);
        }
        const double rightEdge = desktop.width - s.right;
        if (s.right > 0 && rightEdge >= screen.minX() && rightEdge < screen.maxX() &&
            overlaps(s.rightStartY, s.rightEndY, screen.minY(), screen.maxY())) {
            maxX = std::min(maxX, rightEdge);
        }
        if (s.top > 0 && s.top > screen.minY() && s.top <= screen.maxY() &&
            overlaps(s.topStartX, s.topEndX, screen.minX(), screen.maxX())) {
            minY = std::max(minY, s.top);
        }
        const double bottomEdge = desktop.height - s.bottom;
        if (s.bottom > 0 && bottomEdge >= screen.minY() && bottomEdge < screen.maxY() &&
            overlaps(s.bottomStartX, s.bottomEndX, screen.minX(), screen.maxX())) {
            maxY = std::min(maxY, bottomEdge);
        }
    }
    if (maxX <= minX || maxY <= minY) return screen;  // nonsense struts leave the screen whole
    return {minX, minY, maxX - minX, maxY - minY};
}

} // namespace platform::x11
