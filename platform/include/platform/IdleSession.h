#pragma once

// Whether the user is at the computer: input idle time, and the screen lock, sleep and
// session switches.
#include <QObject>

#include <optional>

namespace platform {

class IdleSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Seconds since the last keyboard or pointer input; none when it cannot be read.
    virtual std::optional<double> secondsSinceLastInput() const = 0;

signals:
    // Emitted on the GUI thread.
    void screenLocked();
    void screenUnlocked();
    void willSleep();
    void didWake();
    void sessionResignedActive();
    void sessionBecameActive();
};

} // namespace platform
