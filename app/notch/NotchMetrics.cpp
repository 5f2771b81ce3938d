#include "notch/NotchMetrics.h"

#include "ContextCore/Overloaded.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quenlot::metrics {

double notchWingWidth(double h) {
    const double s = std::min(h - 4, 22.0);
    const double p = std::max((h - s) / 2, 2.0);
    return 2 * (s + 2 * p);
}

Surface surface(const SurfaceInput& in) {
    const double w = in.notchWidth;
    const double h = in.notchHeight;
    Surface s;
    switch (in.style) {
    case NotchStyle::notch:
        s.topRowHeight = h;
        s.showsCard = true;
        if (in.expanded) {
            s.topRadius = 14;
            s.bottomRadius = 34;
            s.innerWidth = expandedWidth;
            s.strokeOpacity = 1;
        } else if (in.hasCompact) {
            s.topRadius = 6;
            s.bottomRadius = 0.5 * h;
            s.innerWidth = w + notchWingWidth(h);
            s.showsCompact = true;
        } else {
            s.bottomRadius = 0.4 * h;
            s.innerWidth = w;
        }
        s.outerWidth = s.innerWidth + 2 * s.topRadius;
        break;
    case NotchStyle::island:
    case NotchStyle::glassIsland:
        s.showsCard = true;
        s.topPadding = in.islandTop + 2;
        s.strokeOpacity = in.style == NotchStyle::island ? 1 : 0;
        if (in.expanded) {
            s.bottomRadius = 34;
            s.innerWidth = expandedWidth;
            s.topRowHeight = h;
        } else if (in.hasCompact) {
            s.bottomRadius = 15;
            s.innerWidth = w + 60;
            s.topRowHeight = 30;
            s.showsCompact = true;
        } else {
            s.bottomRadius = 0.5 * h;
            s.innerWidth = w;
            s.topRowHeight = h;
            s.opacity = in.showsIsland ? 1 : 0;
            s.topPadding = in.islandTop;
        }
        s.outerWidth = s.innerWidth;
        break;
    case NotchStyle::pill:
        // The pill draws either its card or its bubbles, never a shape of its own.
        s.showsCard = in.expanded;
        s.showsCompact = !in.expanded && in.hasCompact;
        s.bottomRadius = 28;
        s.innerWidth = in.expanded ? 448 - 2 * 18 : 0;
        s.outerWidth = in.expanded ? 448 : 0;
        s.topRowHeight = s.showsCompact ? pillBubbleHeight(in.menuBarHeight) : 0;
        s.topPadding = in.expanded ? in.menuBarHeight + 8 : pillBubbleTopPadding(in.menuBarHeight);
        break;
    }
    return s;
}

double dayPlanPanelHeight(std::size_t itemCount) { return 215 + 42 * static_cast<double>(itemCount); }

double panelHeight(const NotchContent& content) {
    return std::visit(Overloaded{
                          [](const TaskSwitcher&) { return 500.0; },
                          [](const MorningRecap&) { return 310.0; },
                          [](const ParkedDigest&) { return 320.0; },
                          [](const DayPlan& plan) { return dayPlanPanelHeight(plan.items.size()); },
                          [](const WeekSummary&) { return 370.0; },
                          [](const auto&) { return 240.0; },
                      },
                      content);
}

double cardChrome(const SurfaceInput& in, bool countdownBar) {
    SurfaceInput expanded = in;
    expanded.expanded = true;
    const Surface s = surface(expanded);
    const double bar = countdownBar ? 14 + 3 : 0;
    if (in.style == NotchStyle::pill) return s.topPadding + 2 * 18 + bar;
    return s.topPadding + s.topRowHeight + 10 + 22 + bar;
}

double dayPlanCardHeight(std::size_t itemCount, const SurfaceInput& in) {
    return std::max(0.0, dayPlanPanelHeight(itemCount) - cardChrome(in, true));
}

double notchShapeBottomRadius(double width, double height, double topRadius, double bottomRadius) {
    return std::max(0.0, std::min({(width - 2 * topRadius) / 2, bottomRadius, height / 2}));
}

double pillBubbleHeight(double menuBarHeight) { return menuBarHeight >= 36 ? menuBarHeight : 30; }
double pillBubbleTopPadding(double menuBarHeight) { return menuBarHeight >= 36 ? 0 : menuBarHeight + 6; }

double compactElementSize(CompactLayout layout, double h, std::optional<double> padding) {
    if (layout == CompactLayout::bubbles) return 22;
    if (padding) return h - 2 * *padding;
    return std::min(h - 4, 22.0);
}

double compactWingFrameWidth(double h, std::optional<double> padding) {
    if (padding) return h;
    const double s = compactElementSize(CompactLayout::wings, h, std::nullopt);
    return s + 2 * std::max((h - s) / 2, 2.0);
}

double compactBubbleSpacing(double gap) { return std::max(gap, 8.0) + 12; }

double ringLineWidth(double size) { return size > 18 ? 2.5 : 2; }

double drawnRingProgress(double progress, double size) {
    if (!(progress > 0)) return 0;
    if (progress >= 1) return 1;
    // A quarter point along the circle is the least move of the arc's end that shows.
    const double steps = std::ceil(4 * std::numbers::pi * std::max(size, 1.0));
    // A started ring still shows its first dot, and an unfinished one its gap.
    return std::clamp(std::round(progress * steps), 1.0, steps - 1) / steps;
}

namespace {
// Minutes from `t` up to `until`, rounded up, never below 0.
long long minutesUntil(Date until, Date t) {
    const double minutes = std::ceil((until - t) / 60);
    return minutes > 0 ? static_cast<long long>(minutes) : 0;
}
} // namespace

std::optional<Ring> compactRing(const CompactActivity& activity, Date t) {
    return std::visit(
        Overloaded{
            [&](const compactActivity::Focus& f) -> std::optional<Ring> {
                double length = f.end - f.start;
                if (!(length > 1)) length = 1;
                return Ring{minutesUntil(f.end, t), std::clamp((t - f.start) / length, 0.0, 1.0)};
            },
            [&](const compactActivity::Meeting& m) -> std::optional<Ring> {
                const long long minutes = minutesUntil(m.start, t);
                return Ring{minutes, 1 - std::min(static_cast<double>(minutes) / 15, 1.0)};
            },
            [](const compactActivity::Drift&) -> std::optional<Ring> { return std::nullopt; },
        },
        activity);
}

Motion contentMotion(NotchChange change, bool reduceMotion) {
    if (reduceMotion) return Motion{false, 0.2, 1};
    switch (change) {
    case NotchChange::opening: return Motion{true, 0.5, 0.8};
    case NotchChange::update: return Motion{true, 0.25, 1.0};
    case NotchChange::closing:
    case NotchChange::swap: return Motion{true, 0.4, 1.0};
    }
    return Motion{true, 0.4, 1.0};
}

Motion compactMotion(bool compactPresent, bool reduceMotion) {
    if (reduceMotion) return Motion{false, 0.2, 1};
    return compactPresent ? Motion{true, 0.5, 0.8} : Motion{true, 0.4, 1.0};
}

} // namespace quenlot::metrics
