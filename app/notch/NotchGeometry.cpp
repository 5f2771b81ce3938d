#include "notch/NotchGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace quenlot {

using platform::Point;
using platform::Rect;

// ---- NotchCoordinates ------------------------------------------------------------------------

NotchCoordinates NotchCoordinates::of(const std::vector<platform::ScreenInfo>& screens) {
    return screens.empty() ? NotchCoordinates() : NotchCoordinates(screens.front().frame);
}

// The flip is its own inverse: the bottom edge in one system is the top edge in the other.
Rect NotchCoordinates::toNotch(const Rect& desktop) const {
    return {desktop.x, primaryBottom_ - desktop.maxY(), desktop.width, desktop.height};
}

Rect NotchCoordinates::toDesktop(const Rect& notch) const {
    return {notch.x, primaryBottom_ - notch.maxY(), notch.width, notch.height};
}

Point NotchCoordinates::toNotch(Point desktop) const { return {desktop.x, primaryBottom_ - desktop.y}; }

Point NotchCoordinates::toDesktop(Point notch) const { return {notch.x, primaryBottom_ - notch.y}; }

Point NotchCoordinates::pointer(Point desktop) const { return {desktop.x, primaryBottom_ - (desktop.y + 1)}; }

Rect NotchCoordinates::windowFrame(const Rect& desktop) const {
    return {desktop.x, desktop.y - primaryTop_, desktop.width, desktop.height};
}

NotchScreen NotchCoordinates::screen(const platform::ScreenInfo& info) const {
    NotchScreen s;
    s.id = info.id;
    s.frame = toNotch(info.frame);
    s.visibleFrame = toNotch(info.visibleFrame);
    s.isBuiltIn = info.isBuiltIn;
    if (info.notch) {
        const Rect housing = toNotch(*info.notch);
        const double top = s.frame.maxY();
        s.safeAreaTopInset = std::max(0.0, top - housing.minY());
        const double stripY = top - s.safeAreaTopInset;
        if (housing.minX() > s.frame.minX())
            s.auxiliaryTopLeftArea = Rect{s.frame.minX(), stripY, housing.minX() - s.frame.minX(), s.safeAreaTopInset};
        if (housing.maxX() < s.frame.maxX())
            s.auxiliaryTopRightArea = Rect{housing.maxX(), stripY, s.frame.maxX() - housing.maxX(), s.safeAreaTopInset};
    }
    return s;
}

std::vector<NotchScreen> NotchCoordinates::screens(const std::vector<platform::ScreenInfo>& infos) const {
    std::vector<NotchScreen> result;
    result.reserve(infos.size());
    for (const auto& info : infos) result.push_back(screen(info));
    return result;
}

NotchDesktop NotchDesktop::read(const platform::Screens& desktop) {
    const auto infos = desktop.screens();
    NotchDesktop d;
    d.coordinates = NotchCoordinates::of(infos);
    d.screens = d.coordinates.screens(infos);
    d.source_ = &desktop;
    return d;
}

const std::optional<NotchScreen>& NotchDesktop::keyScreen() const {
    if (!keyScreen_) {
        std::optional<NotchScreen> key;
        if (source_ && !screens.empty()) {
            const Point pointer = coordinates.pointer(source_->pointerPosition());
            const auto holding = std::find_if(screens.begin(), screens.end(),
                                              [&](const NotchScreen& s) { return s.frame.contains(pointer); });
            // A pointer on no screen (some virtual desktops leave it in a gap, or past the
            // edge after a screen went) leaves the main screen.
            key = holding != screens.end() ? *holding : screens.front();
        }
        keyScreen_ = std::move(key);
    }
    return *keyScreen_;
}

// ---- the rules -------------------------------------------------------------------------------

namespace NotchGeometry {

NotchPlacement notchGeometry(const NotchScreen& screen, bool forcePill) {
    const Rect frame = screen.frame;
    const double top = frame.maxY();

    double menuBarHeight = top - screen.visibleFrame.maxY();
    if (menuBarHeight <= statusBarThickness) menuBarHeight = statusBarThickness;

    const bool hasNotch =
        screen.safeAreaTopInset > 0 && screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea;

    NotchPlacement placement;
    placement.menuBarHeight = menuBarHeight;
    placement.screenFrame = frame;
    if (hasNotch && !forcePill) {
        const double left = screen.auxiliaryTopLeftArea->maxX();
        placement.style = NotchStyle::notch;
        placement.notchRect = {left, top - screen.safeAreaTopInset, screen.auxiliaryTopRightArea->minX() - left,
                               screen.safeAreaTopInset};
    } else if (hasNotch) {
        placement.style = NotchStyle::pill;
        placement.notchRect = {frame.midX(), top - menuBarHeight, 0, menuBarHeight};
    } else {
        placement.style = forcePill ? NotchStyle::glassIsland : NotchStyle::island;
        placement.notchRect = {frame.midX() - islandWidth / 2, top - (menuBarHeight + islandHeight) / 2, islandWidth,
                               islandHeight};
    }
    return placement;
}

ScreenScale scaleAt(const Rect& desktopFrame, std::span<const ScreenScale> qtScreens) {
    const Point centre{desktopFrame.midX(), desktopFrame.midY()};
    for (const auto& s : qtScreens)
        if (s.native.contains(centre)) return s;
    // Qt has not heard of the screen yet (the desktop changed a moment ago): the ratio is the
    // session's, one for all screens unless the user set them apart.
    return {desktopFrame, qtScreens.empty() ? 1.0 : qtScreens.front().ratio};
}

std::vector<ScreenScale> qtScreenScales() {
    std::vector<ScreenScale> result;
    const auto add = [&](const QScreen* screen) {
        // Qt keeps a screen's corner where the desktop has it and divides its size.
        const QRect g = screen->geometry();
        const double ratio = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1;
        result.push_back({Rect{double(g.x()), double(g.y()), std::round(g.width() * ratio), std::round(g.height() * ratio)},
                          ratio});
    };
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) add(primary);
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary) add(screen);
    return result;
}

namespace {

double ratioOf(const ScreenScale& scale) { return scale.ratio > 0 ? scale.ratio : 1; }

} // namespace

Point toDevice(Point qt, const ScreenScale& scale) {
    const Point o = scale.native.origin();
    return {o.x + (qt.x - o.x) * ratioOf(scale), o.y + (qt.y - o.y) * ratioOf(scale)};
}

Point toQt(Point desktop, const ScreenScale& scale) {
    const Point o = scale.native.origin();
    return {o.x + (desktop.x - o.x) / ratioOf(scale), o.y + (desktop.y - o.y) / ratioOf(scale)};
}

PanelLayout panelLayout(const NotchScreen& screen, const NotchCoordinates& coordinates, const ScreenScale& scale,
                        bool forcePill, platform::Size size) {
    const double k = ratioOf(scale);
    // The notch rules count points: the screen shrunk by the ratio about its top-left corner,
    // where the panel hangs from, so that only sizes change.
    const Point corner{screen.frame.minX(), screen.frame.maxY()};
    const auto toPoints = [&](const Rect& r) {
        return Rect{corner.x + (r.x - corner.x) / k, corner.y + (r.y - corner.y) / k, r.width / k, r.height / k};
    };
    const auto toPixels = [&](const Rect& r) {
        return Rect{corner.x + (r.x - corner.x) * k, corner.y + (r.y - corner.y) * k, r.width * k, r.height * k};
    };
    NotchScreen points = screen;
    points.frame = toPoints(screen.frame);
    points.visibleFrame = toPoints(screen.visibleFrame);
    points.safeAreaTopInset = screen.safeAreaTopInset / k;
    if (screen.auxiliaryTopLeftArea) points.auxiliaryTopLeftArea = toPoints(*screen.auxiliaryTopLeftArea);
    if (screen.auxiliaryTopRightArea) points.auxiliaryTopRightArea = toPoints(*screen.auxiliaryTopRightArea);

    PanelLayout layout;
    layout.placement = notchGeometry(points, forcePill);
    layout.notchRect = toPixels(layout.placement.notchRect);

    // Where the panel should show, then in Qt's whole numbers, and where Qt then shows it.
    const double left = corner.x + (layout.placement.notchRect.midX() - corner.x - size.width / 2) * k;
    const double top = coordinates.toDesktop(screen.frame).minY();
    const Point o = scale.native.origin();
    layout.window = {o.x + std::round((left - o.x) / k), o.y + std::round((top - o.y) / k), std::round(size.width),
                     std::round(size.height)};
    layout.frame = {o.x + std::round((layout.window.x - o.x) * k), o.y + std::round((layout.window.y - o.y) * k),
                    std::round(layout.window.width * k), std::round(layout.window.height * k)};
    return layout;
}

std::optional<Rect> toScreenCoordinates(const std::optional<Rect>& topLeftFrame, std::span<const NotchScreen> screens) {
    if (!topLeftFrame || screens.empty()) return std::nullopt;
    const double h = screens.front().frame.maxY();
    return Rect{topLeftFrame->x, h - topLeftFrame->maxY(), topLeftFrame->width, topLeftFrame->height};
}

namespace {

template <class KeyScreen>
std::optional<NotchScreen> chooseScreen(const std::optional<Rect>& frontmostFrame, AppSettings::DisplayTarget target,
                                        std::span<const NotchScreen> screens, const KeyScreen& keyScreen) {
    using Target = AppSettings::DisplayTarget;
    std::optional<NotchScreen> builtIn;
    for (const auto& s : screens) {
        if (!s.id.empty() && s.isBuiltIn) {
            builtIn = s;
            break;
        }
    }
    const std::optional<NotchScreen> first = screens.empty() ? std::nullopt : std::optional(screens.front());

    switch (target) {
    case Target::activeWindow:
        if (const auto frame = toScreenCoordinates(frontmostFrame, screens)) {
            const Point centre{frame->midX(), frame->midY()};
            for (const auto& s : screens)
                if (s.frame.contains(centre)) return s;
        }
        return builtIn ? builtIn : keyScreen();
    case Target::builtIn:
        return builtIn ? builtIn : first;
    case Target::main:
        return first;
    }
    return first;
}

} // namespace

std::optional<NotchScreen> screenForTarget(const std::optional<Rect>& frontmostFrame, AppSettings::DisplayTarget target,
                                           std::span<const NotchScreen> screens,
                                           const std::optional<NotchScreen>& keyScreen) {
    return chooseScreen(frontmostFrame, target, screens, [&] { return keyScreen; });
}

std::optional<NotchScreen> screenForTarget(const std::optional<Rect>& frontmostFrame, AppSettings::DisplayTarget target,
                                           const NotchDesktop& desktop) {
    return chooseScreen(frontmostFrame, target, desktop.screens, [&] { return desktop.keyScreen(); });
}

bool isFullScreenWindow(const std::optional<Rect>& frame, std::span<const NotchScreen> screens) {
    const auto window = toScreenCoordinates(frame, screens);
    if (!window) return false;
    const auto near = [](double a, double b) { return std::abs(a - b) < 2; };
    return std::any_of(screens.begin(), screens.end(), [&](const NotchScreen& s) {
        return near(s.frame.minX(), window->minX()) && near(s.frame.minY(), window->minY()) &&
               near(s.frame.width, window->width) && near(s.frame.height, window->height);
    });
}

bool isFullScreen(std::optional<bool> windowManagerState, const std::optional<Rect>& frame,
                  std::span<const NotchScreen> screens) {
    return windowManagerState ? *windowManagerState : isFullScreenWindow(frame, screens);
}

bool anyScreenHasNotch(std::span<const NotchScreen> screens) {
    return std::any_of(screens.begin(), screens.end(), [](const NotchScreen& s) {
        return notchGeometry(s, false).style == NotchStyle::notch;
    });
}

} // namespace NotchGeometry

} // namespace quenlot
