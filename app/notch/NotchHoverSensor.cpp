#include "notch/NotchHoverSensor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventPoint>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace quenlot {

using platform::Point;
using platform::Rect;

NotchHoverSensor::NotchHoverSensor(platform::Screens& desktop, QObject* parent) : QObject(parent), desktop_(desktop) {
    // Zones follow the screens so that none outlives its screen; the owner may still rebuild
    // them whenever it likes.
    connect(&desktop_, &platform::Screens::screensChanged, this, &NotchHoverSensor::screensDidChange);
    screens_ = NotchDesktop::read(desktop_);
}

NotchHoverSensor::~NotchHoverSensor() { stopMonitors(); }

void NotchHoverSensor::refreshNotchZones() {
    screens_ = NotchDesktop::read(desktop_);
    std::vector<Zone> zones;
    for (const auto& screen : screens_.screens) {
        const auto placement = NotchGeometry::notchGeometry(screen, false);
        if (placement.style != NotchStyle::notch || !(placement.notchRect.width > 0)) continue;
        Rect zone = placement.notchRect;
        zone.y -= 2;
        zone.height += 4;
        zones.push_back({zone, screen.id});
    }
    notches_ = std::move(zones);
}

void NotchHoverSensor::screensDidChange() { refreshNotchZones(); }

void NotchHoverSensor::startMonitors() {
    if (!monitors_.empty()) return;
    monitors_.push_back(connect(&desktop_, &platform::Screens::pointerMoved, this,
                                [this](double x, double y) { handleMouseMoveAt({x, y}); }));
    desktop_.startPointerTracking();
    if (auto* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        filtering_ = true;
    }
}

void NotchHoverSensor::stopMonitors() {
    if (filtering_) {
        if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
        filtering_ = false;
    }
    if (!monitors_.empty()) desktop_.stopPointerTracking();
    for (const auto& monitor : monitors_) disconnect(monitor);
    monitors_.clear();
    isInside_ = false;
    lastPosition_.reset();
}

namespace {

Point deviceGlobal(const QWindow& window, QPointF global) {
    const QScreen* screen = QGuiApplication::screenAt(global.toPoint());
    if (!screen) screen = window.screen();
    if (!screen) return {global.x(), global.y()};
    const QPoint corner = screen->geometry().topLeft();
    const ScreenScale scale{Rect{double(corner.x()), double(corner.y()), 0, 0}, screen->devicePixelRatio()};
    return NotchGeometry::toDevice({global.x(), global.y()}, scale);
}

} // namespace

bool NotchHoverSensor::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // The pointer coming onto one of our windows counts as well as moving over it: a pointer
    // put there at once (a remote desktop, a warp) moves no device.
    if ((type == QEvent::MouseMove || type == QEvent::HoverMove || type == QEvent::Enter) && watched->isWindowType()) {
        const auto* window = static_cast<QWindow*>(watched);
        // The event carries the position in Qt's points, which Qt counts from the corner of the
        // screen under the pointer: in device pixels from there, without asking the server.
        const auto* pointed = dynamic_cast<const QSinglePointEvent*>(event);
        const Point desktop = pointed ? deviceGlobal(*window, pointed->globalPosition()) : desktop_.pointerPosition();
        // The desktop may report the same move as well; one move is handled once.
        if (screens_.coordinates.pointer(desktop) != lastPosition_) handleMouseMoveAt(desktop);
    } else if (type == QEvent::Leave && watched->isWindowType()) {
        // The pointer left one of our windows: where to, only the server knows. Taken away at
        // once it moves no device, and the zone it left must not count as entered still, or
        // putting it back would open nothing.
        const Point desktop = desktop_.pointerPosition();
        if (screens_.coordinates.pointer(desktop) != lastPosition_) handleMouseMoveAt(desktop);
    }
    return false;  // the window still gets its event
}

void NotchHoverSensor::handleMouseMove() { handleMouseMoveAt(desktop_.pointerPosition()); }

void NotchHoverSensor::handleMouseMoveAt(Point desktopPosition) {
    const Point position = screens_.coordinates.pointer(desktopPosition);
    lastPosition_ = position;
    if (onMove) onMove(position);

    const NotchScreen* hit = nullptr;
    const auto zone = std::find_if(notches_.begin(), notches_.end(), [&](const Zone& z) { return z.rect.contains(position); });
    if (zone != notches_.end()) {
        const auto screen = std::find_if(screens_.screens.begin(), screens_.screens.end(),
                                         [&](const NotchScreen& s) { return s.id == zone->screenID; });
        if (screen != screens_.screens.end()) hit = &*screen;
    } else {
        const auto extra = extraZone ? extraZone() : std::nullopt;
        if (!extra) {
            isInside_ = false;
            return;
        }
        if (extra->contains(position)) {
            const auto screen = std::find_if(screens_.screens.begin(), screens_.screens.end(),
                                             [&](const NotchScreen& s) { return s.frame.contains(position); });
            if (screen != screens_.screens.end()) hit = &*screen;
        }
    }

    if (!hit) {
        isInside_ = false;
        return;
    }
    if (isInside_) return;
    // Copied first: the callback may change the screens and so the zones.
    const NotchScreen screen = *hit;
    if (onHover) onHover(screen);
    isInside_ = true;
}

} // namespace quenlot

#include "moc_NotchHoverSensor.cpp"
