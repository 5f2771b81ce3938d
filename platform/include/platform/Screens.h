#pragma once

// The displays, in desktop coordinates (top-left origin), and the pointer over them.
#include "platform/Geometry.h"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ScreenInfo {
    std::string id;       // stable across re-plugging (the output's name and monitor)
    std::string name;     // for people
    Rect frame;
    Rect visibleFrame;    // without the panels that reserve space
    bool isBuiltIn = false;
    // A camera housing cut into the top edge, where the screen has one.
    std::optional<Rect> notch;
    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

class Screens : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The primary screen first.
    virtual std::vector<ScreenInfo> screens() const = 0;
    virtual Point pointerPosition() const = 0;

    // Pointer moves are reported only between these calls (they cost something).
    virtual void startPointerTracking() = 0;
    virtual void stopPointerTracking() = 0;

signals:
    // Emitted on the GUI thread.
    void screensChanged();
    void pointerMoved(double x, double y);
};

} // namespace platform
