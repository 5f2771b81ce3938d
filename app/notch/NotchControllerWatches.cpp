// The pointer and the notch: which part of the panel takes the mouse, when the hover sensor
// runs, and the two watches that end a card by themselves (a countdown running out, the
// pointer leaving the task switcher).
#include "notch/NotchController.h"

#include <algorithm>
#include <memory>

namespace quenlot {

namespace {

constexpr Duration countdownInterval = 0.1;
constexpr Duration switcherInterval = 0.03;
// How long the pointer may be away from the switcher before it closes.
constexpr Duration switcherGrace = 0.15;
// The switcher's zone reaches this far beyond the surface and the notch.
constexpr double switcherMargin = 2;

platform::Rect united(const platform::Rect& a, const platform::Rect& b) {
    const double x = std::min(a.minX(), b.minX());
    const double y = std::min(a.minY(), b.minY());
    return {x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y};
}

} // namespace

void NotchController::updateHoverMonitoring() {
    const bool wanted = hoverEnabled || model_.content().has_value();
    if (wanted && !hoverSensor_.isActive) {
        hoverSensor_.isActive = true;
        hoverSensor_.startMonitors();
    } else if (!wanted && hoverSensor_.isActive) {
        hoverSensor_.isActive = false;
        hoverSensor_.stopMonitors();
    }
}

void NotchController::updateMousePassThrough(platform::Point) {
    // The panel's input region is the drawn surface alone, so clicks beside it reach the windows
    // below without the pointer being followed. A card's surface takes the mouse, and so do the
    // island and the compact activity while they are drawn: a right click on them opens the menu
    // where no tray holds it, instead of reaching the desktop behind.
    const bool compactDrawn = compactScreen_ && (model_.compact() || model_.showsIsland());
    const bool ignores = !(model_.content() || compactDrawn) || model_.surfaceFrame().isEmpty();
    if (panel_->ignoresMouseEvents() != ignores) panel_->setIgnoresMouseEvents(ignores);
}

platform::Rect NotchController::upToTheTopEdge(const platform::Rect& zone) const {
    // Up to the top of the panel, the screen's top edge, as a camera notch's zone: a pointer
    // thrown up against the edge, over a top panel, finds the notch.
    const double top = std::max(zone.maxY(), panelFrame().maxY());
    return {zone.x, zone.y, zone.width, top - zone.y};
}

std::optional<platform::Rect> NotchController::extraHoverZone() const {
    if (model_.content()) return std::nullopt;
    if (!model_.compact() && !model_.showsIsland()) return std::nullopt;
    if (!panel_->isVisible() || model_.surfaceFrame().isEmpty()) return std::nullopt;
    return upToTheTopEdge(surfaceOnScreen());
}

void NotchController::restartCountdownWatch() {
    dismissTask_.cancel();
    if (!model_.countdown()) return;

    // One pass; false once the watch has ended (it cancelled itself, or sent the time-out).
    auto pass = [this] {
        if (!model_.countdown()) {
            dismissTask_.cancel();
            return false;
        }
        updateMousePassThrough(pointer());
        const Date t = now();
        const bool shouldPause = model_.isHovering() || model_.isInputActive();
        const bool isPaused = model_.countdown()->pausedAt.has_value();
        if (shouldPause && !isPaused) model_.pauseCountdown(t);
        else if (!shouldPause && isPaused) model_.resumeCountdown(t);
        if (model_.countdown() && model_.countdown()->isExpired(t)) {
            // Cancelled before the time-out is sent: its handler may present a card with a
            // watch of its own.
            dismissTask_.cancel();
            model_.send(action::TimedOut{});
            return false;
        }
        return true;
    };
    // The first pass runs once the presentation is over, then one every interval.
    dismissTask_ = scheduler_.after(0, [this, pass] {
        if (pass()) dismissTask_ = scheduler_.every(countdownInterval, [pass] { pass(); });
    });
}

void NotchController::startSwitcherHoverWatch() {
    dismissTask_.cancel();
    // When the pointer was first seen outside the switcher; shared by the passes, which the
    // scheduler may run from copies.
    auto outsideSince = std::make_shared<std::optional<Date>>();
    auto pass = [this, outsideSince] {
        if (!model_.content() || !std::holds_alternative<TaskSwitcher>(*model_.content())) {
            dismissTask_.cancel();
            return false;
        }
        const platform::Point position = pointer();
        updateMousePassThrough(position);
        const platform::Rect surface = surfaceOnScreen();
        platform::Rect zone = surface.isEmpty() ? hoverAnchor_ : united(surface, hoverAnchor_);
        zone = {zone.x - switcherMargin, zone.y - switcherMargin, zone.width + 2 * switcherMargin,
                zone.height + 2 * switcherMargin};
        // Whatever opened the switcher keeps it open: the island's zone reaches the top edge.
        if (upToTheTopEdge(zone).contains(position)) {
            outsideSince->reset();
        } else if (!*outsideSince) {
            *outsideSince = now();
        } else if (now() - **outsideSince >= switcherGrace) {
            dismissTask_.cancel();
            model_.send(action::TimedOut{});
            return false;
        }
        return true;
    };
    dismissTask_ = scheduler_.after(0, [this, pass] {
        if (pass()) dismissTask_ = scheduler_.every(switcherInterval, [pass] { pass(); });
    });
}

} // namespace quenlot
