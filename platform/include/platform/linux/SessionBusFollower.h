#pragma once

// A service that watches names or signals on the session bus. A connection's match rules and
// name watches die with it: when the bus comes back after a loss, the program hands the fresh
// connection to each follower, which watches again there and reads afresh what it follows.
#include <QDBusConnection>

namespace platform {

class SessionBusFollower {
public:
    virtual ~SessionBusFollower() = default;
    virtual void followSessionBus(const QDBusConnection& bus) = 0;

protected:
    SessionBusFollower() = default;
    SessionBusFollower(const SessionBusFollower&) = default;
    SessionBusFollower& operator=(const SessionBusFollower&) = default;
};

} // namespace platform
