// Where the panel sits: its frame on a screen and the geometry the views draw from, the
// compact activity and the idle island beside the closed notch, and the screens changing
// under it.
#include "notch/NotchController.h"
#include "notch/NotchControllerShared.h"

#include <cmath>
#include <vector>

namespace quenlot {

using notch_controller::orderOutDelay;

namespace {

// Screen changes come in bursts; the panel is re-laid out once, this long after the last.
constexpr Duration screenChangeDebounce = 0.5;

} // namespace

void NotchController::layoutPanel(const NotchScreen& screen, bool forcePill, double height) {
    const NotchCoordinates coordinates = NotchCoordinates::of(screens_.screens());
    const auto scales = qtScreens ? qtScreens() : std::vector<ScreenScale>();
    const ScreenScale scale = NotchGeometry::scaleAt(coordinates.toDesktop(screen.frame), scales);
    const PanelLayout layout = NotchGeometry::panelLayout(screen, coordinates, scale, forcePill, {panelWidth, height});
    const PanelLayout hardware = NotchGeometry::panelLayout(screen, coordinates, scale, false, {panelWidth, height});
    // The views draw in points.
    const NotchPlacement& placement = layout.placement;
    model_.setStyle(placement.style);
    model_.setNotchSize(QSizeF(placement.notchRect.width, placement.notchRect.height));
    model_.setHardwareNotchWidth(hardware.placement.style == NotchStyle::notch ? hardware.placement.notchRect.width : 0);
    model_.setMenuBarHeight(placement.menuBarHeight);
    model_.setIslandTop(placement.screenFrame.maxY() - placement.notchRect.maxY());

    panelDesktopFrame_ = layout.frame;
    panelScale_ = scale;
    const platform::Rect& w = layout.window;
    panel_->setFrame(QRect(static_cast<int>(w.x), static_cast<int>(w.y), static_cast<int>(w.width),
                           static_cast<int>(w.height)));
}

platform::Rect NotchController::hoverAnchorOn(const NotchScreen& screen) const {
    const NotchCoordinates coordinates = NotchCoordinates::of(screens_.screens());
    const auto scales = qtScreens ? qtScreens() : std::vector<ScreenScale>();
    const ScreenScale scale = NotchGeometry::scaleAt(coordinates.toDesktop(screen.frame), scales);
    return NotchGeometry::panelLayout(screen, coordinates, scale, false, {panelWidth, compactHeight}).notchRect;
}

void NotchController::setCompact(std::optional<CompactActivity> activity, std::optional<NotchScreen> screen,
                                 bool forcePill, bool showIsland) {
    bool island = false;
    if (!screen) {
        activity.reset();
    } else if (showIsland) {
        const NotchStyle style = NotchGeometry::notchGeometry(*screen, forcePill).style;
        island = style == NotchStyle::island || style == NotchStyle::glassIsland;
    }

    // Called every second: an unchanged activity touches neither the model nor the panel.
    if (model_.compact() == activity && model_.showsIsland() == island && screen == compactScreen_ &&
        forcePill == compactForcePill_)
        return;
    const bool screenChanged = forcePill != compactForcePill_ || screen != compactScreen_;

    const bool anything = activity || island;
    model_.setCompact(std::move(activity));
    model_.setShowsIsland(island);
    compactScreen_ = screen;
    compactForcePill_ = forcePill;

    // A shown card owns the panel; closing it brings the compact layout back.
    if (model_.content()) return;

    // The drawn surface takes clicks (its menu); pointing at it reaches the hover sensor.
    updateMousePassThrough(pointer());
    if (screen && anything) {
        orderOutTask_.cancel();
        if (screenChanged || !panel_->isVisible()) layoutPanel(*screen, forcePill, compactHeight);
        orderFront();
        return;
    }
    orderOutTask_ = scheduler_.after(orderOutDelay, [this] {
        const bool compactShown = compactScreen_ && (model_.compact() || model_.showsIsland());
        if (!model_.content() && !compactShown) orderOut();
    });
}

void NotchController::screenParametersDidChange() {
    screenChangeTask_ = scheduler_.after(screenChangeDebounce, [this] { relayoutAfterScreenChange(); });
}

void NotchController::relayoutAfterScreenChange() {
    // The next compact refresh counts as a change of screen and lays the panel out anew.
    compactScreen_.reset();
    hoverSensor_.refreshNotchZones();
    if (!model_.content()) return;

    const NotchDesktop now = desktop();
    for (const NotchScreen& screen : now.screens) {
        const bool same = screen.id.empty() ? !openScreenID_ : openScreenID_ == screen.id;
        if (!same) continue;
        layoutPanel(screen, openForcePill_, panelHeight(*model_.content()));
        hoverAnchor_ = hoverAnchorOn(screen);
        return;
    }
    // The screen the card was opened on is gone; the card ends as if it had timed out.
    model_.send(action::TimedOut{});
}

void NotchController::activeSpaceDidChange() {
    // Back above the windows of the workspace the user switched to.
    if (panel_->isVisible()) orderFront();
}

} // namespace quenlot
