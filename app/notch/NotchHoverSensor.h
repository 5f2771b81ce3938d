#pragma once

// Notices the pointer entering a camera notch (or an extra zone its owner supplies, such as
// the drawn surface) without the panel taking mouse events: it follows the pointer over the
// whole desktop while its monitors run, hit-tests each move against its zones and reports each
// entry once through onHover and every move through onMove. Lives on the GUI thread.
//
// Zones name their screen by id, never by a pointer to a screen object, and follow the screen
// list as it changes: a screen unplugged while the pointer rests in its zone is simply gone.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "notch/NotchGeometry.h"

#include "platform/Geometry.h"
#include "platform/Screens.h"
#endif

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quenlot {

class NotchHoverSensor final : public QObject {
    Q_OBJECT
public:
    // A notch zone in notch coordinates and the id of its screen.
    struct Zone {
        platform::Rect rect;
        std::string screenID;
        friend bool operator==(const Zone&, const Zone&) = default;
    };

    // `desktop` gives the screens and the pointer; it must outlive the sensor.
    explicit NotchHoverSensor(platform::Screens& desktop, QObject* parent = nullptr);
    ~NotchHoverSensor() override;

    // Called once each time the pointer enters a zone, with that zone's screen.
    std::function<void(const NotchScreen&)> onHover;
    // Called on every move with the pointer position in notch coordinates.
    std::function<void(platform::Point)> onMove;
    // Kept by the owner as it starts and stops the monitors; not read here.
    bool isActive = false;
    // An additional zone in notch coordinates, asked for on every move that misses the notches.
    std::function<std::optional<platform::Rect>()> extraZone;

    const std::vector<Zone>& notches() const { return notches_; }
    bool isInside() const { return isInside_; }
    bool monitorsRunning() const { return !monitors_.empty(); }

    // Rebuilds the zones from the current screens: each camera notch, 2 points taller at the
    // top and at the bottom.
    void refreshNotchZones();
    // Follows the pointer over the desktop and over our own windows.
    void startMonitors();
    void stopMonitors();
    // The common handler of both monitors: at the pointer's position as the server tells it now,
    // or at the position a move reported (desktop coordinates), which costs no round trip.
    void handleMouseMove();
    void handleMouseMoveAt(platform::Point desktopPosition);

protected:
    // Our own windows' pointer moves.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void screensDidChange();

    platform::Screens& desktop_;
    NotchDesktop screens_;  // as read by the last rebuild of the zones
    std::vector<Zone> notches_;
    std::vector<QMetaObject::Connection> monitors_;
    bool filtering_ = false;
    bool isInside_ = false;
    std::optional<platform::Point> lastPosition_;
};

} // namespace quenlot
