#pragma once

// The numbers the notch's views are drawn with: the surface's outline and size in each state
// and look, the compact activity's elements and rings, and the curves that animate a change.
// Computed here so that the views only lay them out and the rules are tested without drawing.
#include "notch/NotchContent.h"

#include <cstddef>
#include <optional>

namespace quenlot::metrics {

// ---- the surface ---------------------------------------------------------------------------

// What the root view draws for the model's state. Widths and heights in points.
struct Surface {
    double topRadius = 0;     // the notch's concave top flares; 0 for the island and the pill
    double bottomRadius = 0;  // the notch's bottom corners, the island's corner radius
    double innerWidth = 0;    // the width of the top row and the card area
    double outerWidth = 0;    // the shape's width (the notch adds its flares on both sides)
    double topRowHeight = 0;  // the row beside the closed notch
    double opacity = 1;
    double topPadding = 0;    // above the shape, outside the reported frame
    double strokeOpacity = 0; // the rim drawn around the shape
    bool showsCompact = false;  // the compact activity in the top row (or the pill's bubbles)
    bool showsCard = false;     // the card area (the pill: its card)
    friend bool operator==(const Surface&, const Surface&) = default;
};

struct SurfaceInput {
    NotchStyle style = NotchStyle::notch;
    double notchWidth = 0;   // W
    double notchHeight = 0;  // H
    bool expanded = false;   // content is present
    bool hasCompact = false;
    bool showsIsland = false;
    double islandTop = 0;
    double menuBarHeight = 0;
};

// The width of the card area, and of the expanded notch and island.
inline constexpr double expandedWidth = 468;

Surface surface(const SurfaceInput& in);

// The notch's wings together: 2 × (s + 2 × p) with s = min(H − 4, 22), p = max((H − s) / 2, 2).
double notchWingWidth(double notchHeight);

// The effective bottom radius of the notch outline in a w × h rectangle.
double notchShapeBottomRadius(double width, double height, double topRadius, double bottomRadius);

// The pill's compact bubbles: their height and the padding above them.
double pillBubbleHeight(double menuBarHeight);
double pillBubbleTopPadding(double menuBarHeight);

// ---- the card in its panel ------------------------------------------------------------------

// The panel's height for a card, in points: the controller lays the panel out at it, and the
// expanded surface hangs inside it.
double panelHeight(const NotchContent& content);
double dayPlanPanelHeight(std::size_t itemCount);

// What the expanded surface draws in its panel above and around the card: the top padding, the
// top row, the card area's padding (the pill's card padding), and the countdown bar 14 below the
// card when it shows.
double cardChrome(const SurfaceInput& in, bool countdownBar);

// The day plan's card is as high as its panel leaves it (the panel grows by 42 per item), with
// the countdown bar it always has below it. Its rows are `dayPlanRowHeight` high and 2 apart, so
// the card grows by the panel's 42 per item and the last row never falls out of the panel.
inline constexpr double dayPlanRowHeight = 40;
inline constexpr double dayPlanRowSpacing = 2;
double dayPlanCardHeight(std::size_t itemCount, const SurfaceInput& in);

// ---- the compact activity ------------------------------------------------------------------

enum class CompactLayout { wings, bubbles };

// The side of each element's square.
double compactElementSize(CompactLayout layout, double notchHeight, std::optional<double> padding);
// The width of each wing's frame in the wings layout.
double compactWingFrameWidth(double notchHeight, std::optional<double> padding);
// The space between the two bubbles.
double compactBubbleSpacing(double gap);
// The line width of a countdown ring of that size.
double ringLineWidth(double size);
// The share of a ring of `size` points that is drawn for `progress`: rounded to quarter-point
// steps along the circle, so that a change too small to see does not draw the ring again.
double drawnRingProgress(double progress, double size);

// The right element's ring at time `t`: minutes left and the share of the ring filled. None for
// a drift, which shows the back arrow.
struct Ring {
    long long minutes = 0;
    double progress = 0;
    friend bool operator==(const Ring&, const Ring&) = default;
};
std::optional<Ring> compactRing(const CompactActivity& activity, Date t);

// ---- motion --------------------------------------------------------------------------------

// An animation the views run: a spring (response and damping fraction) or, with reduce motion,
// a 0.2 s ease-out.
struct Motion {
    bool isSpring = true;
    double response = 0.2;  // seconds; the ease-out's duration when not a spring
    double damping = 1.0;
    friend bool operator==(const Motion&, const Motion&) = default;
};

Motion contentMotion(NotchChange change, bool reduceMotion);
Motion compactMotion(bool compactPresent, bool reduceMotion);

} // namespace quenlot::metrics
